/*
 * Turns text into screen line segments drawn from a table of stroke glyphs laid out on a 4 by 6
 * cell, with y growing downwards. The text is decoded as UTF-8 one code point at a time, ASCII
 * lower-case letters are folded to upper case, and each result is looked up in the table. The
 * glyph's strokes are scaled and placed at a pen that moves one cell per code point, whether or
 * not a glyph was found. textWidth uses the same advance, so drawCentredText can centre on
 * CENTER_X before building the segments into the caller's scratch list and stroking each one.
 */
#include "game/core/vector_font.h"

namespace zb {

// clang-format off
const std::array<Glyph, 45> VectorFont = { {
        { U'A', 3, { { { 0.0f, 6.0f, 2.0f, 0.0f }, { 2.0f, 0.0f, 4.0f, 6.0f }, { 0.8f, 3.6f, 3.2f, 3.6f } } } },
        { U'B', 9, { { { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 3.0f, 0.0f }, { 3.0f, 0.0f, 4.0f, 1.0f }, { 4.0f, 1.0f, 3.0f, 3.0f }, { 3.0f, 3.0f, 0.0f, 3.0f }, { 3.0f, 3.0f, 4.0f, 4.0f }, { 4.0f, 4.0f, 4.0f, 5.0f }, { 4.0f, 5.0f, 3.0f, 6.0f }, { 3.0f, 6.0f, 0.0f, 6.0f } } } },
        { U'C', 3, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f } } } },
        { U'D', 6, { { { 0.0f, 0.0f, 3.0f, 0.0f }, { 3.0f, 0.0f, 4.0f, 1.0f }, { 4.0f, 1.0f, 4.0f, 5.0f }, { 4.0f, 5.0f, 3.0f, 6.0f }, { 3.0f, 6.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 0.0f, 0.0f } } } },
        { U'E', 4, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f }, { 0.0f, 3.0f, 3.0f, 3.0f } } } },
        { U'F', 3, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 3.0f, 3.0f, 3.0f } } } },
        { U'G', 5, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 2.0f, 3.0f } } } },
        { U'H', 3, { { { 0.0f, 0.0f, 0.0f, 6.0f }, { 4.0f, 0.0f, 4.0f, 6.0f }, { 0.0f, 3.0f, 4.0f, 3.0f } } } },
        { U'I', 3, { { { 1.0f, 0.0f, 3.0f, 0.0f }, { 2.0f, 0.0f, 2.0f, 6.0f }, { 1.0f, 6.0f, 3.0f, 6.0f } } } },
        { U'J', 4, { { { 1.0f, 0.0f, 3.0f, 0.0f }, { 2.0f, 0.0f, 2.0f, 5.0f }, { 2.0f, 5.0f, 1.0f, 6.0f }, { 1.0f, 6.0f, 0.0f, 5.0f } } } },
        { U'K', 3, { { { 0.0f, 0.0f, 0.0f, 6.0f }, { 4.0f, 0.0f, 0.0f, 3.0f }, { 0.0f, 3.0f, 4.0f, 6.0f } } } },
        { U'L', 2, { { { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f } } } },
        { U'M', 4, { { { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 2.0f, 3.0f }, { 2.0f, 3.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 6.0f } } } },
        { U'N', 3, { { { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 4.0f, 0.0f } } } },
        { U'O', 4, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 0.0f, 0.0f } } } },
        { U'P', 4, { { { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 0.0f, 3.0f } } } },
        { U'Q', 9, { { { 1.0f, 0.0f, 3.0f, 0.0f }, { 3.0f, 0.0f, 4.0f, 1.0f }, { 4.0f, 1.0f, 4.0f, 4.0f }, { 4.0f, 4.0f, 3.0f, 5.0f }, { 3.0f, 5.0f, 4.0f, 6.0f }, { 3.0f, 5.0f, 1.0f, 5.0f }, { 1.0f, 5.0f, 0.0f, 4.0f }, { 0.0f, 4.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 1.0f, 0.0f } } } },
        { U'R', 5, { { { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 0.0f, 3.0f }, { 1.0f, 3.0f, 4.0f, 6.0f } } } },
        { U'S', 5, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 3.0f }, { 0.0f, 3.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f } } } },
        { U'T', 2, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 2.0f, 0.0f, 2.0f, 6.0f } } } },
        { U'U', 3, { { { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 4.0f, 0.0f } } } },
        { U'V', 2, { { { 0.0f, 0.0f, 2.0f, 6.0f }, { 2.0f, 6.0f, 4.0f, 0.0f } } } },
        { U'W', 4, { { { 0.0f, 0.0f, 1.0f, 6.0f }, { 1.0f, 6.0f, 2.0f, 3.0f }, { 2.0f, 3.0f, 3.0f, 6.0f }, { 3.0f, 6.0f, 4.0f, 0.0f } } } },
        { U'X', 2, { { { 0.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 0.0f, 0.0f, 6.0f } } } },
        { U'Y', 3, { { { 0.0f, 0.0f, 2.0f, 3.0f }, { 4.0f, 0.0f, 2.0f, 3.0f }, { 2.0f, 3.0f, 2.0f, 6.0f } } } },
        { U'Z', 3, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f } } } },
        { U'0', 5, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 4.0f, 6.0f } } } },
        { U'1', 3, { { { 1.0f, 0.0f, 2.0f, 0.0f }, { 2.0f, 0.0f, 2.0f, 6.0f }, { 1.0f, 6.0f, 3.0f, 6.0f } } } },
        { U'2', 5, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 0.0f, 3.0f }, { 0.0f, 3.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f } } } },
        { U'3', 4, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f }, { 0.0f, 3.0f, 4.0f, 3.0f } } } },
        { U'4', 3, { { { 0.0f, 0.0f, 0.0f, 3.0f }, { 0.0f, 3.0f, 4.0f, 3.0f }, { 4.0f, 0.0f, 4.0f, 6.0f } } } },
        { U'5', 5, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 3.0f }, { 0.0f, 3.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f } } } },
        { U'6', 5, { { { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 0.0f, 3.0f } } } },
        { U'7', 2, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 2.0f, 6.0f } } } },
        { U'8', 5, { { { 0.0f, 0.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 4.0f, 6.0f }, { 4.0f, 6.0f, 0.0f, 6.0f }, { 0.0f, 6.0f, 0.0f, 0.0f }, { 0.0f, 3.0f, 4.0f, 3.0f } } } },
        { U'9', 5, { { { 0.0f, 3.0f, 4.0f, 3.0f }, { 4.0f, 3.0f, 4.0f, 0.0f }, { 4.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 3.0f }, { 4.0f, 3.0f, 4.0f, 6.0f } } } },
        { U' ', 0, {} },
        { U'-', 1, { { { 1.0f, 3.0f, 3.0f, 3.0f } } } },
        { U'.', 4, { { { 1.5f, 5.5f, 2.5f, 5.5f }, { 2.5f, 5.5f, 2.5f, 6.0f }, { 2.5f, 6.0f, 1.5f, 6.0f }, { 1.5f, 6.0f, 1.5f, 5.5f } } } },
        { U'!', 2, { { { 2.0f, 0.0f, 2.0f, 4.0f }, { 2.0f, 5.5f, 2.0f, 6.0f } } } },
        { U'/', 1, { { { 3.5f, 0.0f, 0.5f, 6.0f } } } },
        { U':', 8, { { { 1.5f, 1.5f, 2.5f, 1.5f }, { 2.5f, 1.5f, 2.5f, 2.5f }, { 2.5f, 2.5f, 1.5f, 2.5f }, { 1.5f, 2.5f, 1.5f, 1.5f }, { 1.5f, 4.0f, 2.5f, 4.0f }, { 2.5f, 4.0f, 2.5f, 5.0f }, { 2.5f, 5.0f, 1.5f, 5.0f }, { 1.5f, 5.0f, 1.5f, 4.0f } } } },
        { U'+', 2, { { { 2.0f, 1.5f, 2.0f, 4.5f }, { 0.5f, 3.0f, 3.5f, 3.0f } } } },
        { U'&', 12, { { { 2.0f, 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 2.0f }, { 0.0f, 2.0f, 1.0f, 3.0f }, { 1.0f, 3.0f, 0.0f, 4.0f }, { 0.0f, 4.0f, 0.0f, 5.0f }, { 0.0f, 5.0f, 1.0f, 6.0f }, { 1.0f, 6.0f, 3.0f, 6.0f }, { 3.0f, 6.0f, 4.0f, 5.0f }, { 4.0f, 5.0f, 1.0f, 3.0f }, { 1.0f, 3.0f, 3.0f, 1.0f }, { 3.0f, 1.0f, 2.0f, 0.0f } } } },
        { U'\u00A9', 11, { { { 1.0f, 0.0f, 3.0f, 0.0f }, { 3.0f, 0.0f, 4.0f, 1.0f }, { 4.0f, 1.0f, 4.0f, 5.0f }, { 4.0f, 5.0f, 3.0f, 6.0f }, { 3.0f, 6.0f, 1.0f, 6.0f }, { 1.0f, 6.0f, 0.0f, 5.0f }, { 0.0f, 5.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 1.0f, 0.0f }, { 3.0f, 2.0f, 1.5f, 2.0f }, { 1.5f, 2.0f, 1.5f, 4.0f }, { 1.5f, 4.0f, 3.0f, 4.0f } } } },
} };
// clang-format on

namespace {

// Decodes one UTF-8 code point at text[i] and advances i; malformed bytes come out as U+FFFD one byte at a time.
char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    // Needs i < text.size(). The lead byte is always consumed, so the loop in each caller always
    // advances.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    // The lead's high bits give the number of continuation bytes, and its low bits start the code
    // point. A stray continuation byte or a lead of 0xF8 and above falls to the else and yields
    // U+FFFD.
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07;
    else
        return 0xFFFD;
    // Each continuation adds six bits. For example, 0xC2 0xA9 gives (0x02 << 6) | 0x29 = 0xA9,
    // which is the © glyph in the table.
    for (int k = 0; k < extra; ++k) {
        // At a truncated or broken sequence the offending byte is not consumed, so the next call
        // decodes it afresh as a lead.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

// Only a to z are folded. Any other code point is returned unchanged, so letters outside ASCII
// find no glyph.
char32_t toUpper(char32_t ch)
{
    return (ch >= U'a' && ch <= U'z') ? ch - (U'a' - U'A') : ch;
}

} // namespace

// A linear scan of the 45 entries in which the first match wins. Returns null for any character
// the table lacks, including U+FFFD.
const Glyph* findGlyph(char32_t ch)
{
    for (const Glyph& glyph : VectorFont)
        if (glyph.ch == ch)
            return &glyph;
    return nullptr;
}

void textToSegments(
    std::string_view text, double x, double y, double scale, double spacing, std::vector<ScreenSegment>& out)
{
    // Clearing keeps the vector's capacity, so a warm scratch list is refilled without allocating,
    // and its old contents never leak into the result.
    out.clear();
    // One glyph cell is 4 units wide plus the gap, both scaled. With scale 2 and spacing 1 the
    // advance is 4 * 2 + 1 * 2 = 10 px.
    const double advance = 4.0 * scale + spacing * scale;
    double pen = x;
    for (std::size_t i = 0; i < text.size();) {
        // The pen still advances past characters without a glyph. This keeps their blank space
        // equal to what textWidth counts, so centring stays right.
        if (const Glyph* glyph = findGlyph(toUpper(nextCodePoint(text, i)))) {
            // Glyph coordinates are offsets from the pen and from the top y, multiplied by scale.
            // Every segment gets colour flag 0.
            for (const GlyphStroke& s : glyph->used())
                out.push_back({ pen + s.x1 * scale, y + s.y1 * scale, pen + s.x2 * scale, y + s.y2 * scale, 0 });
        }
        pen += advance;
    }
}

// An allocating convenience form that returns a fresh list filled by the overload above.
std::vector<ScreenSegment> textToSegments(std::string_view text, double x, double y, double scale, double spacing)
{
    std::vector<ScreenSegment> out;
    textToSegments(text, x, y, scale, spacing, out);
    return out;
}

// Counts decoded code points, not bytes. Each malformed byte that decodes to U+FFFD counts as one
// character, just as textToSegments advances for it.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        nextCodePoint(text, i);
    return count;
}

// The width is n advances minus the one trailing gap. For "AB" with scale 2 and spacing 1: 2 * 10
// - 2 = 18 px, which is two 8 px glyphs and one 2 px gap. Empty text gives -spacing * scale.
double textWidth(std::string_view text, double scale, double spacing)
{
    const double advance = 4.0 * scale + spacing * scale;
    return static_cast<double>(characterCount(text)) * advance - spacing * scale;
}

void drawCentredText(GraphicsLayer& layer, std::string_view text, double top, double scale, double spacing, Color color,
    std::vector<ScreenSegment>& scratch)
{
    // The left edge is half the width left of the screen centre, so the text is centred only
    // horizontally. top is the y where the glyph cells start.
    const double x = GameConstants.CENTER_X - textWidth(text, scale, spacing) / 2;
    // The caller's scratch list is overwritten each call, which lets a per-frame caller avoid
    // allocating once its capacity has grown.
    textToSegments(text, x, top, scale, spacing, scratch);
    // Each segment is stroked with the default three glow passes in the given colour, on whatever
    // blend the layer uses.
    for (const ScreenSegment& s : scratch)
        drawGlowLine(layer, s, color);
}

} // namespace zb
