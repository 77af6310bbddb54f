#include "game/effects/explosion_renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace zb {
namespace {

float f(double v)
{
    return static_cast<float>(v);
}

// c × 13 / 10 in integers equals truncating c × 1.3 for every byte, without a rounding doubt at multiples of ten.
Color brightenChannel(Color color, int shift)
{
    const Color channel = (color >> shift) & 0xFFu;
    return std::min<Color>(255u, channel * 13u / 10u) << shift;
}

} // namespace

Color brightenColor(Color color)
{
    return brightenChannel(color, 16) | brightenChannel(color, 8) | brightenChannel(color, 0);
}

ExplosionRenderer::ExplosionRenderer(Random& random)
    : m_random(&random)
{
}

Explosion& ExplosionRenderer::acquire()
{
    if (m_liveCount == m_explosions.size()) {
        Explosion& fresh = m_explosions.emplace_back();
        fresh.particles.reserve(PARTICLE_RESERVE);
    }
    Explosion& burst = m_explosions[m_liveCount++];
    burst.particles.clear();
    return burst;
}

void ExplosionRenderer::spawn(double x, double y, Color color, int count)
{
    const Color bright = brightenColor(color);
    Explosion& burst = acquire();
    burst.elapsed = 0;
    burst.crt = crtMode;
    burst.ox = x;
    burst.oy = y;

    if (crtMode) {
        // Three angles mirrored into four quadrants: the horizontal rays come twice and no ray points straight up
        // or down. That is the look of the star, so the doubled rays stay.
        for (const double phi : { 0.0, std::numbers::pi / 6, std::numbers::pi / 3 }) {
            const double c = CRT_RAY_SPEED * std::cos(phi);
            const double s = CRT_RAY_SPEED * std::sin(phi);
            for (const auto& [vx, vy] : { std::pair { c, s }, { -c, s }, { c, -s }, { -c, -s } })
                burst.particles.push_back({ x, y, vx, vy, bright, 1.0 });
        }
        return;
    }

    for (int i = 0; i < count; ++i) {
        // The draw order per particle (angle jitter, speed, length) is fixed, so a seed reproduces a burst.
        const double u1 = m_random->next();
        const double u2 = m_random->next();
        const double u3 = m_random->next();
        const double angle = double(i) / count * 2 * std::numbers::pi + (u1 - 0.5) * 0.5;
        const double speed = PARTICLE_SPEED * (0.5 + u2 * 0.8);
        burst.particles.push_back({ x, y, std::cos(angle) * speed, std::sin(angle) * speed, bright, 0.8 + u3 * 0.6 });
    }
}

void ExplosionRenderer::update(double deltaMs)
{
    assert(deltaMs >= 0);
    const double dt = deltaMs / 1000;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_liveCount; ++i) {
        Explosion& burst = m_explosions[i];
        burst.elapsed += deltaMs;
        if (!burst.crt) {
            // Drag is per call, not per second: a faster display slows the streaks sooner. The look was tuned at
            // 60 calls a second and is kept as it is.
            for (ExplosionParticle& p : burst.particles) {
                p.x += p.vx * dt;
                p.y += p.vy * dt;
                p.vx *= VECTOR_DRAG;
                p.vy *= VECTOR_DRAG;
            }
        }
        const double lifetime = burst.crt ? CRT_LIFETIME_MS : VECTOR_LIFETIME_MS;
        if (burst.elapsed >= lifetime)
            continue;
        // Swapping keeps the live ones in spawn order and parks the finished ones, storage and all, behind them.
        if (kept != i)
            std::swap(m_explosions[kept], burst);
        ++kept;
    }
    m_liveCount = kept;
}

void ExplosionRenderer::draw(GraphicsLayer& layer) const
{
    for (const Explosion& burst : explosions()) {
        if (burst.particles.empty())
            continue;
        if (burst.crt)
            drawCrt(layer, burst);
        else
            drawVector(layer, burst);
    }
}

// All streaks of a burst share colour and opacity, so they go out as one path of separate sub-paths.
void ExplosionRenderer::drawVector(GraphicsLayer& layer, const Explosion& burst) const
{
    const double fade = 1 - burst.elapsed / VECTOR_LIFETIME_MS;
    if (fade <= 0)
        return;
    const float alpha = f(fade * fade);
    layer.lineStyle(
        STREAK_WIDTH, burst.particles.front().color, reduceFlashing ? std::min(alpha, REDUCED_FLASH_ALPHA) : alpha);
    layer.beginPath();
    for (const ExplosionParticle& p : burst.particles) {
        // The tail trails along the velocity, so a streak shortens as its particle slows.
        const double reach = STREAK_LENGTH * p.length / PARTICLE_SPEED;
        layer.moveTo(f(p.x - p.vx * reach), f(p.y - p.vy * reach));
        layer.lineTo(f(p.x), f(p.y));
    }
    layer.strokePath();
}

void ExplosionRenderer::drawCrt(GraphicsLayer& layer, const Explosion& burst) const
{
    const double u = burst.elapsed / CRT_LIFETIME_MS;
    if (u >= 1)
        return;
    const auto stage = static_cast<std::size_t>(std::clamp(std::floor(3 * u), 0.0, 2.0));
    const double radius = CRT_RADIUS * CRT_STAGE_RADII[stage];
    const double dash = CRT_DASH_BASE + CRT_DASH_STEP * double(stage);
    const float alpha = CRT_STAGE_ALPHAS[stage];
    layer.lineStyle(
        CRT_LINE_WIDTH, burst.particles.front().color, reduceFlashing ? std::min(alpha, REDUCED_FLASH_ALPHA) : alpha);
    layer.beginPath();
    for (const ExplosionParticle& p : burst.particles) {
        const double speed = std::hypot(p.vx, p.vy);
        if (speed < 0.01)
            continue;
        const double dx = p.vx / speed;
        const double dy = p.vy / speed;
        const double headX = burst.ox + dx * radius;
        const double headY = burst.oy + dy * radius;
        layer.moveTo(f(headX - dx * dash), f(headY - dy * dash));
        layer.lineTo(f(headX), f(headY));
    }
    layer.strokePath();
}

} // namespace zb
