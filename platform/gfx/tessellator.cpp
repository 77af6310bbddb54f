#include "platform/gfx/tessellator.h"

#include <cmath>

namespace zb {
namespace {

struct Band
{
    Vec2 a, b; // centre line end points
    Vec2 n; // unit normal
};

Vec2 sub(Vec2 p, Vec2 q)
{
    return { p.x - q.x, p.y - q.y };
}
Vec2 addScaled(Vec2 p, Vec2 d, float k)
{
    return { p.x + d.x * k, p.y + d.y * k };
}
float cross(Vec2 o, Vec2 a, Vec2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

void emitBand(const Band& band, float halfWidth, std::uint32_t rgba, std::vector<MeshVertex>& out)
{
    // The geometry reaches kFeatherPx past the nominal edge; the shader fades it by distance.
    const float reach = halfWidth + kFeatherPx;
    const Vec2 al = addScaled(band.a, band.n, reach), ar = addScaled(band.a, band.n, -reach);
    const Vec2 bl = addScaled(band.b, band.n, reach), br = addScaled(band.b, band.n, -reach);
    out.push_back({ al.x, al.y, reach, halfWidth, rgba });
    out.push_back({ ar.x, ar.y, -reach, halfWidth, rgba });
    out.push_back({ bl.x, bl.y, reach, halfWidth, rgba });
    out.push_back({ bl.x, bl.y, reach, halfWidth, rgba });
    out.push_back({ ar.x, ar.y, -reach, halfWidth, rgba });
    out.push_back({ br.x, br.y, -reach, halfWidth, rgba });
}

// The quadrilateral between the end edge of one band and the start edge of the next, both through point p.
// The four corners are p +- n1 * hw and p +- n2 * hw; taken in the order +n1, +n2, -n1, -n2 they go round
// their convex hull.
void emitJoin(Vec2 p, Vec2 n1, Vec2 n2, float halfWidth, std::uint32_t rgba, std::vector<MeshVertex>& out)
{
    const Vec2 a = addScaled(p, n1, halfWidth), c = addScaled(p, n1, -halfWidth);
    const Vec2 b = addScaled(p, n2, halfWidth), d = addScaled(p, n2, -halfWidth);
    for (const Vec2& v : { a, b, c, c, d, a })
        out.push_back({ v.x, v.y, 0.0f, kSolidHalfWidth, rgba });
}

} // namespace

void Tessellator::stroke(
    std::span<const Vec2> points, bool closed, float width, std::uint32_t rgba, std::vector<MeshVertex>& out)
{
    const std::size_t count = points.size();
    if (count < 2 || !(width > 0.0f))
        return;
    const float halfWidth = width * 0.5f;
    const bool joins = width > 2.0f;
    const std::size_t segments = closed ? count : count - 1;

    std::size_t drawn = 0; // bands emitted so far in this path
    Band previous {};
    Band first {};
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec2 a = points[i];
        const Vec2 b = points[(i + 1) % count];
        const Vec2 d = sub(b, a);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length == 0.0f)
            continue; // nothing, not a dot; the next band joins to the last one drawn
        const Band band { a, b, { -d.y / length, d.x / length } };
        if (joins && drawn > 0)
            emitJoin(a, previous.n, band.n, halfWidth, rgba, out);
        emitBand(band, halfWidth, rgba, out);
        if (drawn++ == 0)
            first = band;
        previous = band;
    }
    if (closed && joins && drawn > 1)
        emitJoin(first.a, previous.n, first.n, halfWidth, rgba, out);
}

void Tessellator::fill(
    std::span<const Vec2> points, std::uint32_t rgba, std::vector<MeshVertex>& out, std::vector<std::uint32_t>& scratch)
{
    // Ear clipping over the polygon with repeated and collinear points dropped.
    scratch.clear();
    for (std::uint32_t i = 0; i < points.size(); ++i) {
        if (!scratch.empty()) {
            const Vec2 last = points[scratch.back()];
            if (last.x == points[i].x && last.y == points[i].y)
                continue;
        }
        scratch.push_back(i);
    }
    while (scratch.size() > 1) {
        const Vec2 head = points[scratch.front()], tail = points[scratch.back()];
        if (head.x != tail.x || head.y != tail.y)
            break;
        scratch.pop_back();
    }
    if (scratch.size() < 3)
        return;

    float area = 0.0f;
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        const Vec2 p = points[scratch[i]], q = points[scratch[(i + 1) % scratch.size()]];
        area += p.x * q.y - q.x * p.y;
    }
    if (area == 0.0f)
        return;
    const float orientation = area > 0.0f ? 1.0f : -1.0f;

    auto emit = [&](Vec2 v) { out.push_back({ v.x, v.y, 0.0f, kSolidHalfWidth, rgba }); };
    std::size_t guard = 0;
    std::size_t i = 0;
    while (scratch.size() > 3 && guard < scratch.size() * 2) {
        const std::size_t n = scratch.size();
        const std::size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        const Vec2 a = points[scratch[ip]], b = points[scratch[i]], c = points[scratch[in]];
        const float turn = cross(a, b, c) * orientation;
        bool ear = turn > 0.0f;
        for (std::size_t k = 0; ear && k < n; ++k) {
            if (k == ip || k == i || k == in)
                continue;
            const Vec2 p = points[scratch[k]];
            ear = !(cross(a, b, p) * orientation >= 0.0f && cross(b, c, p) * orientation >= 0.0f
                && cross(c, a, p) * orientation >= 0.0f);
        }
        if (turn == 0.0f) {
            scratch.erase(scratch.begin() + static_cast<std::ptrdiff_t>(i)); // collinear: no area to lose
            guard = 0;
        } else if (ear) {
            emit(a), emit(b), emit(c);
            scratch.erase(scratch.begin() + static_cast<std::ptrdiff_t>(i));
            guard = 0;
        } else {
            ++guard;
            ++i;
        }
        if (i >= scratch.size())
            i = 0;
    }
    if (scratch.size() == 3)
        emit(points[scratch[0]]), emit(points[scratch[1]]), emit(points[scratch[2]]);
}

} // namespace zb
