/*
 * Loads TrueType faces with stb_truetype and caches them per family in FontSet. font() asks the
 * source only once per family and keeps a failure as a null entry. glyphFor() loads the fallback
 * list on first use and picks, per character, the first face that has a glyph. setSource() drops
 * every face and fallback pointer and bumps the revision that glyph caches compare against.
 */
#include "platform/text/font_set.h"

#include "platform/text/font_sources.h"

#include <cstdio>
#include <stb_truetype.h>

namespace zb {

Font::~Font() = default;

std::unique_ptr<Font> Font::load(std::string family, std::vector<std::uint8_t> bytes, std::string* error)
{
    const auto fail = [&](const char* why) -> std::unique_ptr<Font> {
        if (error)
            *error = why;
        return nullptr;
    };
    // stb_truetype trusts the tables it reads; this rules out the plainly wrong files (empty, text, truncated
    // headers), not crafted ones. Fonts come from our own assets and the system's font packages.
    if (bytes.size() < 12)
        return fail("the file is too short to be a font");
    // Index 0 takes the first face of a font collection; a negative offset means the bytes are not
    // a font stb_truetype recognises.
    const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0)
        return fail("not a TrueType or OpenType file");
    std::unique_ptr<Font> font(new Font);
    font->m_family = std::move(family);
    // The bytes are moved into the Font before InitFont because stb_truetype keeps pointing into
    // m_bytes for every later lookup.
    font->m_bytes = std::move(bytes);
    font->m_info = std::make_unique<stbtt_fontinfo>();
    if (!stbtt_InitFont(font->m_info.get(), font->m_bytes.data(), offset))
        return fail("stb_truetype cannot read the font's tables");
    stbtt_GetFontVMetrics(font->m_info.get(), &font->m_ascent, &font->m_descent, &font->m_lineGap);
    return font;
}

int Font::glyphIndex(char32_t ch) const
{
    return stbtt_FindGlyphIndex(m_info.get(), static_cast<int>(ch));
}

float Font::scaleForSize(float sizePx) const
{
    return stbtt_ScaleForMappingEmToPixels(m_info.get(), sizePx);
}

int Font::advance(int glyph) const
{
    int advance = 0;
    int leftBearing = 0;
    // The left side bearing is fetched only because the call requires it; just the advance is
    // returned.
    stbtt_GetGlyphHMetrics(m_info.get(), glyph, &advance, &leftBearing);
    return advance;
}

FontSet::FontSet(FontSource source, FontSetOptions options)
    : m_source(std::move(source))
    , m_options(std::move(options))
{
}

FontSet::~FontSet() = default;

void FontSet::setSource(FontSource source)
{
    m_source = std::move(source);
    // m_fallbacks holds raw pointers into m_faces, so both are cleared together, and the reset
    // flag makes the next glyphFor() rebuild the list.
    m_faces.clear();
    m_fallbacks.clear();
    m_fallbacksLoaded = false;
    ++m_revision;
}

const Font* FontSet::font(std::string_view family)
{
    if (family.empty())
        family = m_options.defaultFamily;
    if (const auto found = m_faces.find(family); found != m_faces.end())
        return found->second.get();

    std::unique_ptr<Font> face;
    // A source that is an empty function counts as having no file for the family.
    std::optional<std::vector<std::uint8_t>> bytes = m_source ? m_source(family) : std::nullopt;
    if (!bytes) {
        std::fprintf(stderr, "[TEXT] no font file for the family \"%.*s\"; its text is drawn from the fallbacks\n",
            static_cast<int>(family.size()), family.data());
    } else {
        std::string error;
        face = Font::load(std::string(family), std::move(*bytes), &error);
        if (!face)
            std::fprintf(stderr, "[TEXT] the font of the family \"%.*s\" cannot be read: %s\n",
                static_cast<int>(family.size()), family.data(), error.c_str());
    }
    // A failure is remembered too, so it is logged once and not retried every frame.
    return m_faces.emplace(std::string(family), std::move(face)).first->second.get();
}

const Font* FontSet::primary(std::string_view family)
{
    if (const Font* face = font(family))
        return face;
    // With a null primary face this call only runs the one-time fallback loading; the choice it
    // returns is ignored.
    glyphFor(nullptr, 0); // loads the fallbacks
    return m_fallbacks.empty() ? nullptr : m_fallbacks.front();
}

FontSet::GlyphChoice FontSet::glyphFor(const Font* primaryFace, char32_t ch)
{
    if (!m_fallbacksLoaded) {
        m_fallbacksLoaded = true;
        for (const std::string& family : m_options.fallbackFamilies)
            if (const Font* face = font(family))
                m_fallbacks.push_back(face);
    }
    if (primaryFace)
        if (const int glyph = primaryFace->glyphIndex(ch))
            return { primaryFace, glyph };
    // Skipping the primary face avoids asking it twice when it is also a fallback, as "DejaVu
    // Sans" is by default.
    for (const Font* face : m_fallbacks)
        if (face != primaryFace)
            if (const int glyph = face->glyphIndex(ch))
                return { face, glyph };
    return { primaryFace, 0 };
}

FontSet& defaultFontSet()
{
    // A function-local static, built on the first call with the system font directory as its
    // source.
    static FontSet fonts(systemFontSource());
    return fonts;
}

void setDefaultFontSource(FontSource source)
{
    defaultFontSet().setSource(std::move(source));
}

} // namespace zb
