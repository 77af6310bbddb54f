#pragma once

#include "platform/base/background.h"
#include "platform/image/image.h"
#include "platform/surface/image_object.h"
#include "platform/surface/textures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zb {

using GlName = unsigned int; // a GLuint, spelt without GL headers; the same alias as in renderer.h

// Draws image objects into the bound framebuffer. A picture drawn much smaller than its own size is first halved
// on the CPU (2 x 2 boxes, premultiplied) as often as the scale allows, since ES 2 and WebGL 1 give pictures whose
// sides are not powers of two no mipmaps: bilinear sampling then reads at most about two texels per pixel and
// thin lines do not break up. Each (picture, halving) pair is uploaded once and kept while the renderer lives. A
// picture listed while still faded out is halved in the background (see BackgroundResult) and uploaded once that
// is done, or at the latest when it is first drawn, so its preparation holds up no frame before it is seen.
// Every call needs the GL context that init() ran in, the destructor too.
class ImageRenderer
{
public:
    ImageRenderer() = default;
    ~ImageRenderer();
    ImageRenderer(const ImageRenderer&) = delete;
    ImageRenderer& operator=(const ImageRenderer&) = delete;

    // Builds the program. False, with the reason in *error, when it does not build. draw() calls it at the first
    // picture, so a renderer that never draws one never builds it.
    bool init(std::string* error);

    // Draws one image, placed by its origin and scale, tinted and faded, blended additively (colour x alpha added)
    // or source-over; the frame's alpha is left alone. Nothing for an invisible image or an empty picture; a
    // transparent one draws nothing but has its texture prepared. Sets the program, buffer, texture and blend state
    // it uses.
    void draw(const ImageObject& image, Textures::Entry picture, int frameWidth, int frameHeight);

    // How many times a picture drawn at scale is halved before upload: the most that keeps it at least as large
    // as drawn.
    static int halvingsFor(float scale);

    std::size_t uploads() const { return m_uploads; } // textures made so far

private:
    struct Entry
    {
        std::uint64_t pictureId;
        int halvings;
        GlName texture;
    };

    struct Pending
    {
        std::uint64_t pictureId;
        int halvings;
        BackgroundResult<ImagePixels> level;
    };

    // The texture, made now when `wait`; otherwise 0 until the background halving is done.
    GlName textureFor(const Textures::Entry& picture, int halvings, bool wait);
    GlName upload(const ImagePixels& level);

    std::vector<Entry> m_entries;
    std::vector<Pending> m_pending;
    std::size_t m_uploads = 0;
    bool m_initialised = false; // init() was tried
    GlName m_program = 0;
    GlName m_quadBuffer = 0;
    int m_frameSizeUniform = -1;
    int m_rectUniform = -1;
    int m_textureUniform = -1;
    int m_tintUniform = -1;
    int m_alphaUniform = -1;
};

// A picture with its colours multiplied by its alpha, halved `halvings` times by averaging 2 x 2 boxes (an odd
// last row or column is folded into the one before). Exposed for tests.
ImagePixels premultipliedHalvings(const ImagePixels& picture, int halvings);

} // namespace zb
