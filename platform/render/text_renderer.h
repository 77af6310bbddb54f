#pragma once

#include "platform/surface/text_object.h"
#include "platform/text/font_set.h"
#include "platform/text/text_rasterizer.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zb {

using GlName = unsigned int; // a GLuint, spelt without GL headers; the same alias as in renderer.h

// Draws text objects into the bound framebuffer. Each text's coverage lives in a texture of its own that is made
// again only when something that shapes it changes (text, font family, size, outline thickness, the font set's
// faces); colours and alpha are applied while drawing, so changing them costs nothing. Textures of texts that are
// no longer drawn are freed at the end of the draw that no longer lists them.
//
// The box of a text (measureText) is placed with its origin at (x, y) and its top-left corner rounded to a whole
// pixel, so glyphs land 1:1 on the frame. Every call needs the GL context that init() ran in, the destructor too.
class TextRenderer
{
public:
    explicit TextRenderer(FontSet& fonts = defaultFontSet());
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False, with the reason in *error, when the program does not build.
    bool init(std::string* error);

    // Draws the visible texts, in the order given, into the bound framebuffer, which holds a frame of
    // frameWidth x frameHeight px stored top row first (the Renderer's frame). Blends source-over into the colour
    // and leaves the frame's alpha alone. Sets the program, buffer, texture and blend state it uses.
    void draw(std::span<const TextObject* const> textsInDrawOrder, int frameWidth, int frameHeight);

    std::size_t rasterizations() const { return m_rasterizations; } // text bitmaps made so far
    std::size_t cachedTexts() const { return m_entries.size(); }
    TextRasterizer& rasterizer() { return m_rasterizer; }

private:
    // What a text's texture was made from.
    struct Entry
    {
        const TextObject* object = nullptr;
        std::string text;
        std::string fontFamily;
        float fontSizePx = 0.0f;
        float strokeThickness = 0.0f;
        std::uint64_t fontRevision = 0;
        GlName texture = 0; // 0 while the text has no ink
        int left = 0, top = 0, width = 0, height = 0; // the bitmap's place in the box, px
        TextSize box;
        bool used = false; // listed in the current draw
    };

    Entry& entryFor(const TextObject& text);
    bool isCurrent(const Entry& entry, const TextObject& text) const;
    void rebuild(Entry& entry, const TextObject& text);
    void dropUnused();

    TextRasterizer m_rasterizer;
    TextBitmap m_bitmap; // scratch, kept for its storage
    std::vector<Entry> m_entries;
    std::size_t m_rasterizations = 0;
    GlName m_program = 0;
    GlName m_quadBuffer = 0;
    int m_frameSizeUniform = -1;
    int m_rectUniform = -1;
    int m_textureUniform = -1;
    int m_fillUniform = -1;
    int m_strokeUniform = -1;
    int m_alphaUniform = -1;
};

} // namespace zb
