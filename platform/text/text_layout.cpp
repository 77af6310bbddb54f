/*
 * Measures and lays out text objects with one walk over the UTF-8 text using the font set's
 * metrics; measureText discards the placed glyphs and layoutText stores them.
 */
#include "platform/text/text_layout.h"

#include "platform/text/utf8.h"

#include <algorithm>

namespace zb {
namespace {

// The one walk through a text that measuring and layout share, so the two can never disagree. Calls
// place(PlacedGlyph) for every character and returns the box.
template <typename Place> TextSize walkText(FontSet& fonts, const TextObject& text, Place&& place)
{
    // The negated comparison also rejects a NaN size.
    if (text.text.empty() || !(text.fontSizePx > 0.0f))
        return {};
    const Font* primary = fonts.primary(text.fontFamily);
    if (!primary)
        return {};
    const float scale = primary->scaleForSize(text.fontSizePx);
    const float ascent = static_cast<float>(primary->ascent()) * scale;
    // Every line takes its metrics from the primary face, even where glyphs come from fallbacks;
    // descent is negative, so ascent minus descent is the full height.
    const float lineHeight = static_cast<float>(primary->ascent() - primary->descent()) * scale;
    const float lineGap = static_cast<float>(primary->lineGap()) * scale;
    const float stroke = std::max(text.strokeThickness, 0.0f);

    float widest = 0.0f;
    float pen = 0.0f;
    int lines = 1;
    const std::string_view chars = text.text;
    for (std::size_t i = 0; i < chars.size();) {
        const char32_t ch = decodeUtf8(chars, i);
        if (ch == U'\n') {
            widest = std::max(widest, pen);
            pen = 0.0f;
            ++lines;
            continue;
        }
        const FontSet::GlyphChoice choice = fonts.glyphFor(primary, ch);
        // A fallback glyph is scaled by its own face, so the same px em applies to it.
        const float glyphScale = choice.font == primary ? scale : choice.font->scaleForSize(text.fontSizePx);
        // With ascent 20 px, descent -5 px, line gap 2 px and stroke 4, the first baseline is at
        // 22 and the second at 49.
        const float baseline = stroke / 2.0f + ascent + static_cast<float>(lines - 1) * (lineHeight + lineGap);
        place(PlacedGlyph { choice.font, choice.glyph, glyphScale, stroke / 2.0f + pen, baseline });
        pen += static_cast<float>(choice.font->advance(choice.glyph)) * glyphScale;
    }
    widest = std::max(widest, pen);
    const auto lineCount = static_cast<float>(lines);
    // For those numbers two lines measure 2 x 25 + 2 + 4 = 56 px tall; a trailing newline still
    // counts as a line.
    return { widest + stroke, lineCount * lineHeight + (lineCount - 1.0f) * lineGap + stroke };
}

} // namespace

TextSize measureText(FontSet& fonts, const TextObject& text)
{
    return walkText(fonts, text, [](const PlacedGlyph&) {});
}

TextSize measureText(const TextObject& text)
{
    return measureText(defaultFontSet(), text);
}

void layoutText(FontSet& fonts, const TextObject& text, TextLayout& out)
{
    // Clearing keeps the vector's capacity for the next layout.
    out.glyphs.clear();
    out.size = walkText(fonts, text, [&](const PlacedGlyph& glyph) { out.glyphs.push_back(glyph); });
}

} // namespace zb
