#include "tools/make_logo/logo_builder.h"

#include "game/core/vector_font.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace zb::logo {
namespace {

constexpr std::string_view kWord = "ZENOBLAST";
constexpr double kCellWidth = 4; // font units
constexpr double kCellHeight = 6; // font units
constexpr double kSpacing = 2; // font units between cells
constexpr double kUnitX = 45; // px per font unit across
constexpr double kUnitY = 92; // px per font unit down: tall letters, since the picture is shown small
constexpr double kSlant = 0.18; // px across per px up, so the word leans forward
constexpr double kBandRadius = 27; // px, half the thickness of a letter's band
constexpr double kOutline = 11; // px, width of the drawn outline
constexpr double kWordCentreY = 700; // px
constexpr double kBarGap = 120; // px between the baseline and the bar's centre line
constexpr double kBarRadius = 16; // px

struct Segment
{
    double x1, y1, x2, y2; // px
};

struct Capsule
{
    Segment s;
    double radius; // px
};

double distanceToSegment(double px, double py, const Segment& s)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (s.x1 + t * dx), ey = py - (s.y1 + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

std::vector<Capsule> wordmarkShapes()
{
    const double wordWidth = (static_cast<double>(kWord.size()) * (kCellWidth + kSpacing) - kSpacing) * kUnitX;
    const double top = kWordCentreY - kCellHeight * kUnitY / 2;
    const double baseline = top + kCellHeight * kUnitY;
    // The slant moves the top right; centre the word on its middle height.
    const double left = (WIDTH - wordWidth) / 2;
    const auto place = [&](double ux, double uy, double cellLeft) {
        const double y = top + uy * kUnitY;
        return std::pair { left + (cellLeft + ux) * kUnitX + (kWordCentreY - y) * kSlant, y };
    };

    std::vector<Capsule> shapes;
    for (std::size_t i = 0; i < kWord.size(); ++i) {
        const double cellLeft = static_cast<double>(i) * (kCellWidth + kSpacing);
        for (const GlyphStroke& stroke : findGlyph(static_cast<char32_t>(kWord[i]))->used()) {
            const auto [x1, y1] = place(stroke.x1, stroke.y1, cellLeft);
            const auto [x2, y2] = place(stroke.x2, stroke.y2, cellLeft);
            shapes.push_back({ { x1, y1, x2, y2 }, kBandRadius });
        }
    }
    // The bar under the word runs from below its first letter to below its last, slanted like the letters.
    const double barY = baseline + kBarGap;
    const double shift = (kWordCentreY - barY) * kSlant;
    shapes.push_back({ { left + shift, barY, left + wordWidth + shift, barY }, kBarRadius });
    return shapes;
}

} // namespace

ImagePixels drawLogo()
{
    const std::vector<Capsule> shapes = wordmarkShapes();
    ImagePixels image;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.rgba.assign(image.byteCount(), 0);
    const double reach = kOutline / 2 + 1;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Signed distance to the union of the bands: negative inside.
            double inside = 1e9;
            for (const Capsule& c : shapes) {
                const Segment& s = c.s;
                const double margin = c.radius + reach;
                if (px < std::min(s.x1, s.x2) - margin || px > std::max(s.x1, s.x2) + margin
                    || py < std::min(s.y1, s.y2) - margin || py > std::max(s.y1, s.y2) + margin)
                    continue;
                inside = std::min(inside, distanceToSegment(px, py, s) - c.radius);
            }
            const double coverage = std::clamp(kOutline / 2 + 0.5 - std::abs(inside), 0.0, 1.0);
            if (coverage <= 0)
                continue;
            std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
        }
    }
    return image;
}

} // namespace zb::logo
