#pragma once

#include "game/enemies/enemy_fire_patterns.h"
#include "game/enemies/path.h"
#include "platform/surface/random.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace zb::test {

// Hands out the given values in turn, starting over at the end, and counts the draws.
class ScriptedRandom final : public Random
{
public:
    explicit ScriptedRandom(std::vector<double> values = { 0.5 })
        : m_values(std::move(values))
    {
    }

    double next() override { return m_values[m_draws++ % m_values.size()]; }
    std::size_t draws() const { return m_draws; }

private:
    std::vector<double> m_values;
    std::size_t m_draws = 0;
};

// Enemy fire goes nowhere; the counts show whether anybody fired.
struct CountingFire final : EnemyFirePatterns
{
    int shots = 0;

    void fireEnemy(double, double, double) override { ++shots; }
    void fireEnemyAimed(double, double, double, double, double) override { ++shots; }
    void fireEnemyAimedPredictive(double, double, double, double, double, double) override { ++shots; }
    void fireEnemySpread(double, double, double, int, double) override { ++shots; }
    void fireEnemyBomb(double, double, double) override { ++shots; }
};

// A straight path from a to b.
struct Line
{
    Point3 a;
    Point3 b;

    Point3 at(double t) const { return { lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t) }; }
};

inline Path linePath(Point3 a, Point3 b)
{
    return Path::of(Line { a, b });
}

} // namespace zb::test
