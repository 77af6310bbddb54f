#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stbtt_fontinfo;

namespace zb {

// The bytes of a TrueType file for a font family, or nullopt when the source has none.
using FontSource = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view family)>;

// One TrueType face, read with stb_truetype. Metrics are in font units; scaleForSize() turns them into px.
class Font
{
public:
    // Null, with the reason in *error, when the bytes are not a font stb_truetype can read.
    static std::unique_ptr<Font> load(std::string family, std::vector<std::uint8_t> bytes, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& family() const { return m_family; }
    int glyphIndex(char32_t ch) const; // 0 (.notdef) when the face has no glyph for ch
    float scaleForSize(float sizePx) const; // px per font unit, with sizePx as the em (CSS font-size)
    int ascent() const { return m_ascent; } // font units above the baseline
    int descent() const { return m_descent; } // font units, negative below the baseline
    int lineGap() const { return m_lineGap; } // font units
    int advance(int glyph) const; // font units
    const stbtt_fontinfo& info() const { return *m_info; }

private:
    Font() = default;

    std::string m_family;
    std::vector<std::uint8_t> m_bytes; // stb_truetype reads the file in place
    std::unique_ptr<stbtt_fontinfo> m_info;
    int m_ascent = 0;
    int m_descent = 0;
    int m_lineGap = 0;
};

struct FontSetOptions
{
    std::string defaultFamily = "DejaVu Sans"; // for text objects that name no family
    // Searched in order for a character the text's own family lacks ("◆" in a font of capitals).
    std::vector<std::string> fallbackFamilies = { "DejaVu Sans" };
};

// The faces text is set in, by family, loaded from a FontSource the first time a family is asked for. A family the
// source cannot supply is logged once and then drawn from the fallbacks. Not thread-safe: text is measured and
// drawn on the one thread that runs the surface.
class FontSet
{
public:
    explicit FontSet(FontSource source, FontSetOptions options = {});
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // Replaces the source and forgets every face loaded so far; revision() changes, so caches built on the old
    // faces know to drop them.
    void setSource(FontSource source);
    std::uint64_t revision() const { return m_revision; }

    // The face of a family (empty: the default family), or null when it cannot be had.
    const Font* font(std::string_view family);

    // The face that lines of a text in `family` take their metrics from: the family's own, else the first fallback
    // that loads. Null when no face at all can be had.
    const Font* primary(std::string_view family);

    struct GlyphChoice
    {
        const Font* font = nullptr;
        int glyph = 0;
    };
    // Where ch is drawn from: the primary face if it has the glyph, else the first fallback that has it, else the
    // primary face's .notdef.
    GlyphChoice glyphFor(const Font* primaryFace, char32_t ch);

    const FontSetOptions& options() const { return m_options; }

private:
    FontSource m_source;
    FontSetOptions m_options;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> m_faces; // null entries: tried and failed
    std::vector<const Font*> m_fallbacks; // loaded fallback faces, in order
    bool m_fallbacksLoaded = false;
    std::uint64_t m_revision = 1;
};

// The font set that text objects are measured and drawn with unless a renderer is given another. It starts with
// systemFontSource(); hosts add their embedded fonts with setDefaultFontSource() before the first text is drawn.
FontSet& defaultFontSet();
void setDefaultFontSource(FontSource source);

} // namespace zb
