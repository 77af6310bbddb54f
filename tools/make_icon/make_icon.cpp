// Writes the program's icon: the player's fighter from its wireframe model, in glowing strokes on a dark rounded
// tile, as 1024 x 1024 PNG. With --sizes DIR SOURCE.png it instead writes the sizes the desktop's icon theme asks
// for (DIR/NxN.png): from 48 px up the committed icon scaled down; at 16, 24 and 32 px, where the wireframe's thin
// lines would blur into a blot, a simpler picture drawn for the size: the fighter as a solid arrowhead on the tile.
// With --favicon it writes the page's favicon.ico, the icon at the small sizes a browser's tab, bookmark and address
// bar use.
//
//     make_icon OUTPUT.png
//     make_icon --sizes DIR SOURCE.png
//     make_icon --favicon OUTPUT.ico SOURCE.png

#include "game/core/ship_models.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stb_image_resize.h>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1024; // px
constexpr std::array<int, 8> kThemeSizes { 16, 24, 32, 48, 64, 128, 256, 512 };
constexpr int kLargestSmallIcon = 32; // px; sizes up to this one are drawn for their size, not scaled

struct Canvas
{
    std::vector<float> rgb = std::vector<float>(static_cast<std::size_t>(kSize) * kSize * 3, 0.0f);

    void add(int x, int y, float r, float g, float b)
    {
        float* p = &rgb[(static_cast<std::size_t>(y) * kSize + x) * 3];
        p[0] += r;
        p[1] += g;
        p[2] += b;
    }
};

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A line as the game strokes it: a wide faint halo, a glow and a bright core, added together.
void glowLine(Canvas& canvas, double ax, double ay, double bx, double by, std::array<float, 3> colour)
{
    struct Pass
    {
        double halfWidth; // px
        float strength;
    };
    constexpr std::array<Pass, 3> kPasses { { { 28.0, 0.18f }, { 12.0, 0.45f }, { 4.0, 1.0f } } };
    const int x0 = std::max(0, static_cast<int>(std::min(ax, bx) - 40)),
              x1 = std::min(kSize - 1, static_cast<int>(std::max(ax, bx) + 40));
    const int y0 = std::max(0, static_cast<int>(std::min(ay, by) - 40)),
              y1 = std::min(kSize - 1, static_cast<int>(std::max(ay, by) + 40));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double d = distanceToSegment(x + 0.5, y + 0.5, ax, ay, bx, by);
            float amount = 0;
            for (const Pass& pass : kPasses)
                amount += pass.strength * static_cast<float>(std::clamp(1.0 - d / pass.halfWidth, 0.0, 1.0));
            if (amount > 0)
                canvas.add(x, y, colour[0] * amount, colour[1] * amount, colour[2] * amount);
        }
}

int writeIcon(const char* path)
{
    Canvas canvas;
    // The model's extent, to fit it in the middle two thirds of the tile.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const zb::Segment3& s : zb::PlayerShipModel)
        for (const auto& p : { s.from, s.to }) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
    const double scale = 0.62 * kSize / std::max(maxX - minX, maxY - minY);
    const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
    const auto toX = [&](float x) { return kSize / 2.0 + (x - cx) * scale; };
    const auto toY = [&](float y) { return kSize / 2.0 + (y - cy) * scale; };
    for (const zb::Segment3& s : zb::PlayerShipModel) {
        // The fighter's body in white-blue, its accents in the game's red.
        const std::array<float, 3> colour
            = s.c ? std::array<float, 3> { 1.0f, 0.3f, 0.35f } : std::array<float, 3> { 0.55f, 0.8f, 1.0f };
        glowLine(canvas, toX(s.from[0]), toY(s.from[1]), toX(s.to[0]), toY(s.to[1]), colour);
    }

    // A dark tile with rounded corners and a thin accent rim, transparent outside it.
    constexpr double kRadius = 180.0, kMargin = 24.0;
    std::vector<unsigned char> out(static_cast<std::size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double qx = std::max(std::abs(px - kSize / 2.0) - (kSize / 2.0 - kMargin - kRadius), 0.0);
            const double qy = std::max(std::abs(py - kSize / 2.0) - (kSize / 2.0 - kMargin - kRadius), 0.0);
            const double edge = std::hypot(qx, qy) - kRadius; // < 0 inside the tile
            const double coverage = std::clamp(0.5 - edge, 0.0, 1.0);
            const double rim = std::clamp(1.0 - std::abs(edge + 6.0) / 3.0, 0.0, 1.0);
            const float* c = &canvas.rgb[(static_cast<std::size_t>(y) * kSize + x) * 3];
            const std::array<double, 3> background { 0.02, 0.03, 0.06 };
            const std::array<double, 3> accent { 0x44 / 255.0, 0x88 / 255.0, 1.0 };
            unsigned char* o = &out[(static_cast<std::size_t>(y) * kSize + x) * 4];
            for (int i = 0; i < 3; ++i) {
                const double v = background[i] + c[i] + accent[i] * rim * 0.8;
                o[i] = static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            }
            o[3] = static_cast<unsigned char>(std::lround(coverage * 255.0));
        }
    if (!stbi_write_png(path, kSize, kSize, 4, out.data(), kSize * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

// The small icon: the tile filling the square, and on it the fighter's outline (nose, wings, tail notch) as one
// solid shape in the large icon's red, with the cockpit's dark slot from 24 px up. Drawn at 4 x 4 samples a pixel, so
// its edges are smooth without the blur of a scaled-down picture.
std::vector<unsigned char> smallIcon(int size)
{
    constexpr int kSamples = 4;
    struct Point
    {
        double x, y; // fractions of the icon's side
    };
    constexpr std::array<Point, 6> kArrow { { { 0.5, 0.13 }, { 0.87, 0.78 }, { 0.62, 0.66 }, { 0.5, 0.80 },
        { 0.38, 0.66 }, { 0.13, 0.78 } } };
    const auto inside = [](const auto& polygon, double x, double y) {
        bool in = false;
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const Point a = polygon[i], b = polygon[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
    const double radius = 0.2; // of the side
    const double margin = size <= 16 ? 0.0 : 1.0 / size;
    std::vector<unsigned char> out(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::array<double, 3> colour {};
            double tile = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples) / size;
                    const double v = (y + (sy + 0.5) / kSamples) / size;
                    const double qx = std::max(std::abs(u - 0.5) - (0.5 - margin - radius), 0.0);
                    const double qy = std::max(std::abs(v - 0.5) - (0.5 - margin - radius), 0.0);
                    if (std::hypot(qx, qy) > radius)
                        continue;
                    tile += 1;
                    std::array<double, 3> c { 0.02, 0.03, 0.06 };
                    // The cockpit's dark slot, as the large icon's hollow hull shows it, where there is room for it.
                    const bool cockpit = size >= 24 && std::abs(u - 0.5) < 0.045 && v > 0.36 && v < 0.64;
                    if (inside(kArrow, u, v) && !cockpit)
                        c = { 0.9, 0.33, 0.4 };
                    for (int i = 0; i < 3; ++i)
                        colour[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
                }
            unsigned char* o = &out[(static_cast<std::size_t>(y) * size + x) * 4];
            for (int i = 0; i < 3; ++i) {
                const double average = tile > 0 ? colour[static_cast<std::size_t>(i)] / tile : 0.0;
                o[i] = static_cast<unsigned char>(std::lround(std::clamp(average, 0.0, 1.0) * 255.0));
            }
            o[3] = static_cast<unsigned char>(std::lround(tile / (kSamples * kSamples) * 255.0));
        }
    return out;
}

int writeSizes(const std::string& dir, const char* source)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(source, &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", source);
        return 1;
    }
    int status = 0;
    for (const int size : kThemeSizes) {
        std::vector<unsigned char> scaled(static_cast<std::size_t>(size) * size * 4);
        if (size <= kLargestSmallIcon)
            scaled = smallIcon(size);
        else
            stbir_resize_uint8_srgb(pixels, w, h, 0, scaled.data(), size, size, 0, 4, 3, 0);
        const std::string path = dir + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!stbi_write_png(path.c_str(), size, size, 4, scaled.data(), size * 4)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    stbi_image_free(pixels);
    return status;
}

// A browser's tab, its bookmarks and a page's shortcut take 16, 32 and 48 px; larger uses go to icon.png.
constexpr std::array<int, 3> kFaviconSizes { 16, 32, 48 };

void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void putLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

// An ICO file whose images are PNGs, as every current browser reads them: a 6-byte header, a 16-byte entry for
// each image, then the images.
int writeFavicon(const char* path, const char* source)
{
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(source, &w, &h, &channels, 4);
    if (!pixels) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", source);
        return 1;
    }
    std::vector<std::vector<unsigned char>> images;
    for (const int size : kFaviconSizes) {
        std::vector<unsigned char> scaled(static_cast<std::size_t>(size) * size * 4);
        stbir_resize_uint8_srgb(pixels, w, h, 0, scaled.data(), size, size, 0, 4, 3, 0);
        images.emplace_back();
        stbi_write_png_to_func(appendBytes, &images.back(), size, size, 4, scaled.data(), size * 4);
    }
    stbi_image_free(pixels);

    std::vector<unsigned char> file;
    putLittleEndian(file, 0, 2); // reserved
    putLittleEndian(file, 1, 2); // an icon, not a cursor
    putLittleEndian(file, kFaviconSizes.size(), 2);
    std::uint32_t offset = 6 + 16 * kFaviconSizes.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<unsigned char>(kFaviconSizes[i])); // width
        file.push_back(static_cast<unsigned char>(kFaviconSizes[i])); // height
        file.push_back(0); // no palette
        file.push_back(0); // reserved
        putLittleEndian(file, 1, 2); // colour planes
        putLittleEndian(file, 32, 2); // bits per pixel
        putLittleEndian(file, images[i].size(), 4);
        putLittleEndian(file, offset, 4);
        offset += images[i].size();
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());

    std::FILE* out = std::fopen(path, "wb");
    const bool written = out && std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (out)
        std::fclose(out);
    if (!written) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return writeIcon(argv[1]);
    if (argc == 4 && std::string(argv[1]) == "--sizes")
        return writeSizes(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--favicon")
        return writeFavicon(argv[2], argv[3]);
    std::fprintf(stderr,
        "usage: make_icon OUTPUT.png | make_icon --sizes DIR SOURCE.png | make_icon --favicon OUTPUT.ico SOURCE.png\n");
    return 2;
}
