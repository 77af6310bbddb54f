// Draws assets/backdrop.png, the arcade cabinet the touch layout shows: a dark cabinet with a marquee, the screen's
// bezel, and a control panel carrying a steering pad with a left and a right chevron and a FIRE button. Where things
// sit follows the page's touch layout: the screen region and the touch zones are percentages of this picture.
//
//     make_backdrop OUTPUT.png

#include "game/core/vector_font.h"
#include "platform/render/png_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1536; // px
constexpr int kHeight = 2752; // px

struct Rgb
{
    double r, g, b; // 0..1
};

constexpr Rgb kAccent { 0x44 / 255.0, 0x88 / 255.0, 0xFF / 255.0 };
constexpr Rgb kFireRed { 1.0, 0.75, 0.75 };

class Canvas
{
public:
    Canvas()
        : m_pixels(static_cast<std::size_t>(kWidth) * kHeight)
    {
    }

    // Fills a rectangle with rounded corners, blending with coverage so the edges are smooth.
    void roundedRect(double x0, double y0, double x1, double y1, double radius, Rgb colour, double alpha = 1.0)
    {
        forBox(x0 - 1, y0 - 1, x1 + 1, y1 + 1, [&](int x, int y, Rgb& p) {
            const double px = x + 0.5, py = y + 0.5;
            const double qx = std::max(std::abs(px - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius), 0.0);
            const double qy = std::max(std::abs(py - (y0 + y1) / 2) - ((y1 - y0) / 2 - radius), 0.0);
            const double d = std::hypot(qx, qy) - radius;
            blend(p, colour, alpha * std::clamp(0.5 - d, 0.0, 1.0));
        });
    }

    // A vertical gradient over a rectangle.
    void gradient(double x0, double y0, double x1, double y1, Rgb top, Rgb bottom)
    {
        forBox(x0, y0, x1, y1, [&](int, int y, Rgb& p) {
            const double t = std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0);
            p = { top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t };
        });
    }

    // A glowing line: a bright core of the given width and a soft halo around it, added to what is there.
    void glowLine(double x1, double y1, double x2, double y2, double width, Rgb colour, double glow)
    {
        const double reach = width / 2 + glow * 3;
        forBox(std::min(x1, x2) - reach, std::min(y1, y2) - reach, std::max(x1, x2) + reach, std::max(y1, y2) + reach,
            [&](int x, int y, Rgb& p) {
                const double d = distanceToSegment(x + 0.5, y + 0.5, x1, y1, x2, y2);
                const double core = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
                const double halo = 0.55 * std::exp(-std::max(d - width / 2, 0.0) / glow);
                const double a = std::max(core, halo);
                p.r = std::max(p.r, colour.r * a + core * 0.35);
                p.g = std::max(p.g, colour.g * a + core * 0.35);
                p.b = std::max(p.b, colour.b * a + core * 0.35);
            });
    }

    void glowText(const std::string& text, double centreX, double top, double scale, double width, Rgb colour)
    {
        const double left = centreX - zb::textWidth(text, scale) / 2;
        for (const zb::ScreenSegment& s : zb::textToSegments(text, left, top, scale))
            glowLine(s.x1, s.y1, s.x2, s.y2, width, colour, width * 1.5);
    }

    std::vector<std::uint8_t> rgba() const
    {
        std::vector<std::uint8_t> out;
        out.reserve(m_pixels.size() * 4);
        for (const Rgb& p : m_pixels) {
            for (const double c : { p.r, p.g, p.b })
                out.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)));
            out.push_back(255);
        }
        return out;
    }

private:
    template <typename F> void forBox(double x0, double y0, double x1, double y1, F&& f)
    {
        const int xa = std::max(0, static_cast<int>(std::floor(x0))),
                  xb = std::min(kWidth, static_cast<int>(std::ceil(x1)));
        const int ya = std::max(0, static_cast<int>(std::floor(y0)));
        const int yb = std::min(kHeight, static_cast<int>(std::ceil(y1)));
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x)
                f(x, y, m_pixels[static_cast<std::size_t>(y) * kWidth + x]);
    }

    static void blend(Rgb& p, Rgb c, double a)
    {
        p = { p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a };
    }

    static double distanceToSegment(double px, double py, double x1, double y1, double x2, double y2)
    {
        const double dx = x2 - x1, dy = y2 - y1;
        const double length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp(((px - x1) * dx + (py - y1) * dy) / length2, 0.0, 1.0) : 0.0;
        return std::hypot(px - (x1 + t * dx), py - (y1 + t * dy));
    }

    std::vector<Rgb> m_pixels;
};

// Percent of the picture's width or height, in px.
constexpr double px(double percent)
{
    return percent / 100.0 * kWidth;
}
constexpr double py(double percent)
{
    return percent / 100.0 * kHeight;
}

void drawChevron(Canvas& canvas, double tipX, double centreY, double size, bool pointsLeft)
{
    const double back = pointsLeft ? tipX + size * 0.6 : tipX - size * 0.6;
    canvas.glowLine(back, centreY - size, tipX, centreY, 14, kAccent, 16);
    canvas.glowLine(tipX, centreY, back, centreY + size, 14, kAccent, 16);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_backdrop OUTPUT.png\n");
        return 2;
    }
    Canvas canvas;
    // The cabinet body, darker at the sides.
    canvas.gradient(0, 0, kWidth, kHeight, { 0.05, 0.055, 0.08 }, { 0.02, 0.02, 0.03 });
    canvas.roundedRect(px(1.2), py(0.6), px(98.8), py(99.4), 28, { 0.07, 0.075, 0.10 });

    // Marquee with the name in glowing strokes.
    canvas.roundedRect(px(3.6), py(2.2), px(96.4), py(14.6), 22, { 0.01, 0.01, 0.02 });
    canvas.glowText("ZENOBLAST", kWidth / 2.0, py(5.3), 22, 9, kAccent);
    canvas.glowLine(px(12), py(13.0), px(88), py(13.0), 4, kAccent, 10);

    // The screen's bezel; the page lays the game over the black glass (17.4 % from the top, 3.6 % from the left,
    // 92.8 % of the width, 768 : 672).
    const double screenTop = py(17.4), screenLeft = px(3.6), screenWidth = px(92.8);
    const double screenBottom = screenTop + screenWidth * 672.0 / 768.0;
    canvas.roundedRect(
        screenLeft - 26, screenTop - 26, screenLeft + screenWidth + 26, screenBottom + 26, 30, { 0.13, 0.135, 0.16 });
    canvas.roundedRect(
        screenLeft - 4, screenTop - 4, screenLeft + screenWidth + 4, screenBottom + 4, 10, { 0.0, 0.0, 0.0 });

    // The control panel, a shade lighter, with an accent line along its top edge.
    canvas.roundedRect(px(1.8), py(66.0), px(98.2), py(98.8), 24, { 0.10, 0.105, 0.135 });
    canvas.glowLine(px(4), py(66.4), px(96), py(66.4), 3, kAccent, 8);

    // Steering pad under the swipe zone (80 % from the top, 2 % from the left, 64 % wide, 17 % tall).
    const double padX0 = px(4), padX1 = px(64), padY0 = py(81.5), padY1 = py(95.5);
    canvas.roundedRect(padX0, padY0, padX1, padY1, 40, { 0.03, 0.035, 0.05 });
    canvas.glowLine(padX0 + 60, (padY0 + padY1) / 2, padX1 - 60, (padY0 + padY1) / 2, 3, kAccent, 6);
    const double chevron = (padY1 - padY0) * 0.28;
    drawChevron(canvas, padX0 + 90, (padY0 + padY1) / 2, chevron, true);
    drawChevron(canvas, padX1 - 90, (padY0 + padY1) / 2, chevron, false);

    // FIRE button under the fire zone (80 % from the top, 68 % from the left, 30 % wide, 17 % tall).
    const double fireX = px(83), fireY = py(86.5), fireR = px(11.5);
    canvas.roundedRect(fireX - fireR - 16, fireY - fireR - 16, fireX + fireR + 16, fireY + fireR + 16, fireR + 16,
        { 0.16, 0.05, 0.07 });
    canvas.roundedRect(fireX - fireR, fireY - fireR, fireX + fireR, fireY + fireR, fireR, { 0.55, 0.08, 0.12 });
    canvas.roundedRect(fireX - fireR * 0.8, fireY - fireR * 0.85, fireX + fireR * 0.8, fireY + fireR * 0.6, fireR * 0.8,
        { 0.75, 0.14, 0.18 }, 0.6);
    canvas.glowText("FIRE", fireX, fireY - 33, 11, 6, kFireRed);

    std::string error;
    if (!zb::writePng(argv[1], kWidth, kHeight, canvas.rgba(), &error)) {
        std::fprintf(stderr, "make_backdrop: %s\n", error.c_str());
        return 1;
    }
    std::printf("make_backdrop: %s, %d x %d\n", argv[1], kWidth, kHeight);
    return 0;
}
