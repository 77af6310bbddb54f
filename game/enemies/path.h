#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

// Flight paths: every route an enemy flies is a pure function of a progress value t (nominally 0 to 1) that returns a
// world point. Builders fix their points once; the enemy samples the path every frame.

namespace zb {

struct Point3
{
    double x = 0; // px
    double y = 0; // px
    double z = 0; // depth; 0 is the fighter's plane
};

constexpr double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Eases 0..1 onto 0..1 with zero slope at both ends; meant for t within [0, 1].
constexpr double smoothstep(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// One coordinate of the quadratic Bezier curve from a through the control point b to c.
constexpr double quadBezier(double a, double b, double c, double t)
{
    const double u = 1.0 - t;
    return u * u * a + 2.0 * u * t * b + t * t * c;
}

// A path held by value: a plain function and the fixed points its builder computed, copied into a small buffer.
// Building, copying and sampling one never touches the heap, so an enemy can switch paths mid-game for free.
class Path
{
public:
    static constexpr std::size_t CAPACITY = 12 * sizeof(double); // bytes of fixed points a path may keep

    Path() = default;

    // Shape: a trivially copyable struct of fixed points with `Point3 at(double t) const`.
    template <typename Shape> static Path of(const Shape& shape)
    {
        static_assert(std::is_trivially_copyable_v<Shape>, "a path's fixed points are copied as bytes");
        static_assert(sizeof(Shape) <= CAPACITY, "too many fixed points for one path");
        Path path;
        std::memcpy(path.m_storage.data(), &shape, sizeof(Shape));
        path.m_sample = [](const Storage& storage, double t) {
            Shape copy;
            std::memcpy(&copy, storage.data(), sizeof(Shape));
            return copy.at(t);
        };
        return path;
    }

    Point3 operator()(double t) const
    {
        assert(m_sample && "sampling an empty path");
        return m_sample(m_storage, t);
    }

    explicit operator bool() const { return m_sample != nullptr; }

private:
    using Storage = std::array<std::byte, CAPACITY>;

    alignas(double) Storage m_storage {};
    Point3 (*m_sample)(const Storage&, double) = nullptr;
};

} // namespace zb
