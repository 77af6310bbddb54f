#pragma once

#include "game/enemies/enemy_fire_patterns.h"
#include "game/enemies/path.h"
#include "platform/base/random.h"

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

    // From now on hands out these values, from the first, and counts draws from 0 again.
    void script(std::vector<double> values)
    {
        m_values = std::move(values);
        m_draws = 0;
    }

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

// Every shot as it was asked for, in order: which pattern, from where, and its arguments.
struct RecordingFire final : EnemyFirePatterns
{
    enum class Kind { Straight, Aimed, Predictive, Spread, Bomb };

    struct Shot
    {
        Kind kind;
        double x, y, z; // px, px, depth
        double targetX = 0, targetY = 0, targetVX = 0; // px, px, px/s
        int count = 1;
        double spreadAngle = 0; // rad
    };

    std::vector<Shot> shots;

    void fireEnemy(double x, double y, double z) override { shots.push_back({ Kind::Straight, x, y, z }); }
    void fireEnemyAimed(double x, double y, double z, double tx, double ty) override
    {
        shots.push_back({ Kind::Aimed, x, y, z, tx, ty });
    }
    void fireEnemyAimedPredictive(double x, double y, double z, double tx, double ty, double tvx) override
    {
        shots.push_back({ Kind::Predictive, x, y, z, tx, ty, tvx });
    }
    void fireEnemySpread(double x, double y, double z, int count, double angle) override
    {
        shots.push_back({ Kind::Spread, x, y, z, 0, 0, 0, count, angle });
    }
    void fireEnemyBomb(double x, double y, double z) override { shots.push_back({ Kind::Bomb, x, y, z }); }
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
