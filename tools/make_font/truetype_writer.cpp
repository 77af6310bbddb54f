#include "tools/make_font/truetype_writer.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <map>
#include <utility>

namespace zb::font {
namespace {

// Big-endian byte sink: every integer in an sfnt file is big-endian.
class Bytes
{
public:
    void u8(std::uint8_t v) { m_data.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void i64(std::int64_t v)
    {
        u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
        u32(static_cast<std::uint32_t>(v));
    }
    void tag(const char (&t)[5])
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(t[i]));
    }
    void append(const std::vector<std::uint8_t>& other) { m_data.insert(m_data.end(), other.begin(), other.end()); }
    void padTo4()
    {
        while (m_data.size() % 4)
            u8(0);
    }
    void putU32At(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }

    std::size_t size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::vector<std::uint8_t>& data() { return m_data; }

private:
    std::vector<std::uint8_t> m_data;
};

std::uint32_t checksum(const std::vector<std::uint8_t>& data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
        sum += word;
    }
    return sum;
}

struct Box
{
    int xMin = INT_MAX, yMin = INT_MAX, xMax = INT_MIN, yMax = INT_MIN;

    bool empty() const { return xMin > xMax; }
    void add(const FontPoint& p)
    {
        xMin = std::min(xMin, int { p.x });
        yMin = std::min(yMin, int { p.y });
        xMax = std::max(xMax, int { p.x });
        yMax = std::max(yMax, int { p.y });
    }
};

Box boundsOf(const FontGlyph& glyph)
{
    Box box;
    for (const Contour& contour : glyph.contours)
        for (const FontPoint& p : contour)
            box.add(p);
    return box;
}

std::int16_t s16(int v)
{
    assert(v >= INT16_MIN && v <= INT16_MAX);
    return static_cast<std::int16_t>(v);
}

std::uint16_t u16(std::size_t v)
{
    assert(v <= UINT16_MAX);
    return static_cast<std::uint16_t>(v);
}

// Every point on the curve, every coordinate as a full 16-bit delta: larger than the packed forms, but these
// glyphs are a few rectangles each.
std::vector<std::uint8_t> glyphRecord(const FontGlyph& glyph)
{
    Bytes out;
    if (glyph.contours.empty())
        return {}; // an empty glyph has no record: its loca entry has length 0
    const Box box = boundsOf(glyph);
    out.i16(s16(static_cast<int>(glyph.contours.size())));
    out.i16(s16(box.xMin));
    out.i16(s16(box.yMin));
    out.i16(s16(box.xMax));
    out.i16(s16(box.yMax));
    std::size_t end = 0;
    for (const Contour& contour : glyph.contours) {
        assert(contour.size() >= 3 && "a contour needs an area");
        end += contour.size();
        out.u16(u16(end - 1));
    }
    out.u16(0); // no instructions
    constexpr std::uint8_t kOnCurve = 0x01;
    constexpr std::uint8_t kOverlapSimple = 0x40; // tells rasterisers that contours overlap on purpose
    bool first = true;
    for (const Contour& contour : glyph.contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            out.u8(first ? kOnCurve | kOverlapSimple : kOnCurve);
            first = false;
        }
    int previous = 0;
    for (const Contour& contour : glyph.contours)
        for (const FontPoint& p : contour) {
            out.i16(s16(p.x - previous));
            previous = p.x;
        }
    previous = 0;
    for (const Contour& contour : glyph.contours)
        for (const FontPoint& p : contour) {
            out.i16(s16(p.y - previous));
            previous = p.y;
        }
    out.padTo4();
    return out.data();
}

struct Segment
{
    std::uint16_t start, end;
    std::uint16_t firstGlyph;
};

// Format 4: runs of consecutive characters on consecutive glyphs share one segment with an idDelta.
std::vector<std::uint8_t> cmapTable(const std::map<char32_t, std::uint16_t>& charToGlyph)
{
    std::vector<Segment> segments;
    for (const auto& [ch, glyph] : charToGlyph) {
        assert(ch < 0xFFFF && "format 4 holds the basic multilingual plane only");
        const auto code = static_cast<std::uint16_t>(ch);
        if (!segments.empty() && segments.back().end + 1 == code
            && segments.back().firstGlyph + (segments.back().end - segments.back().start) + 1 == glyph)
            segments.back().end = code;
        else
            segments.push_back({ code, code, glyph });
    }
    segments.push_back({ 0xFFFF, 0xFFFF, 0 }); // the required closing segment (maps to glyph 0)

    const std::size_t count = segments.size();
    std::uint16_t searchRange = 2;
    std::uint16_t entrySelector = 0;
    while (searchRange * 2 <= count * 2) {
        searchRange = static_cast<std::uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    Bytes sub;
    sub.u16(4); // format
    sub.u16(u16(16 + count * 8)); // length
    sub.u16(0); // language
    sub.u16(u16(count * 2));
    sub.u16(searchRange);
    sub.u16(entrySelector);
    sub.u16(u16(count * 2 - searchRange));
    for (const Segment& s : segments)
        sub.u16(s.end);
    sub.u16(0); // reservedPad
    for (const Segment& s : segments)
        sub.u16(s.start);
    for (const Segment& s : segments)
        sub.u16(s.start == 0xFFFF ? 1 : static_cast<std::uint16_t>(s.firstGlyph - s.start)); // modulo 65536
    for (std::size_t i = 0; i < count; ++i)
        sub.u16(0); // idRangeOffset: no glyph id array

    // One subtable, listed for Unicode BMP (0, 3) and Windows Unicode BMP (3, 1).
    Bytes out;
    out.u16(0); // version
    out.u16(2);
    out.u16(0);
    out.u16(3);
    out.u32(4 + 2 * 8);
    out.u16(3);
    out.u16(1);
    out.u32(4 + 2 * 8);
    out.append(sub.data());
    return out.data();
}

std::vector<std::uint8_t> nameTable(const FontDescription& font)
{
    const std::string full = font.family + " " + font.style;
    std::string postScript = font.family + "-" + font.style;
    std::erase(postScript, ' ');
    const std::vector<std::pair<std::uint16_t, std::string>> names = {
        { 0, font.copyright },
        { 1, font.family },
        { 2, font.style },
        { 3, full + " " + font.version },
        { 4, full },
        { 5, "Version " + font.version },
        { 6, postScript },
    };
    Bytes strings;
    Bytes out;
    out.u16(0); // format
    out.u16(u16(names.size()));
    out.u16(u16(6 + names.size() * 12)); // offset of the string storage
    for (const auto& [id, text] : names) {
        const std::size_t offset = strings.size();
        for (const char c : text) {
            assert(static_cast<unsigned char>(c) < 0x80 && "names are ASCII, stored as UTF-16BE");
            strings.u16(static_cast<std::uint16_t>(c));
        }
        out.u16(3); // Windows
        out.u16(1); // Unicode BMP
        out.u16(0x0409); // English (United States)
        out.u16(id);
        out.u16(u16(strings.size() - offset));
        out.u16(u16(offset));
    }
    out.append(strings.data());
    return out.data();
}

struct TableEntry
{
    const char* tag;
    std::vector<std::uint8_t> data;
};

} // namespace

std::vector<std::uint8_t> writeTrueType(const FontDescription& font)
{
    assert(!font.glyphs.empty() && font.glyphs.front().codePoints.empty() && "glyph 0 is .notdef");
    assert(font.vendor.size() == 4);

    std::map<char32_t, std::uint16_t> charToGlyph;
    for (std::size_t g = 0; g < font.glyphs.size(); ++g)
        for (const char32_t ch : font.glyphs[g].codePoints) {
            [[maybe_unused]] const bool added = charToGlyph.emplace(ch, u16(g)).second;
            assert(added && "a character maps to one glyph");
        }

    // glyf and loca, with the overall and per-glyph metrics they imply.
    Bytes glyf;
    Bytes loca;
    Box fontBox;
    int minLeft = INT_MAX, minRight = INT_MAX, maxExtent = INT_MIN;
    std::uint16_t maxAdvance = 0;
    std::size_t maxPoints = 0, maxContours = 0;
    long advanceSum = 0;
    for (const FontGlyph& glyph : font.glyphs) {
        loca.u32(static_cast<std::uint32_t>(glyf.size()));
        glyf.append(glyphRecord(glyph));
        maxAdvance = std::max(maxAdvance, glyph.advance);
        advanceSum += glyph.advance;
        const Box box = boundsOf(glyph);
        if (box.empty())
            continue;
        fontBox.add({ s16(box.xMin), s16(box.yMin) });
        fontBox.add({ s16(box.xMax), s16(box.yMax) });
        minLeft = std::min(minLeft, box.xMin);
        minRight = std::min(minRight, glyph.advance - box.xMax);
        maxExtent = std::max(maxExtent, box.xMax);
        std::size_t points = 0;
        for (const Contour& contour : glyph.contours)
            points += contour.size();
        maxPoints = std::max(maxPoints, points);
        maxContours = std::max(maxContours, glyph.contours.size());
    }
    loca.u32(static_cast<std::uint32_t>(glyf.size()));
    assert(!fontBox.empty() && "a font needs at least one drawn glyph");

    Bytes head;
    head.u32(0x00010000); // version 1.0
    head.u32(0x00010000); // fontRevision 1.0
    head.u32(0); // checkSumAdjustment, filled in last
    head.u32(0x5F0F3CF5); // magic
    head.u16(0x000B); // baseline at y 0, left side bearing at x 0, integer scaling
    head.u16(font.unitsPerEm);
    head.i64(font.timestamp);
    head.i64(font.timestamp);
    head.i16(s16(fontBox.xMin));
    head.i16(s16(fontBox.yMin));
    head.i16(s16(fontBox.xMax));
    head.i16(s16(fontBox.yMax));
    head.u16(0); // macStyle: regular
    head.u16(8); // lowestRecPPEM
    head.i16(2); // fontDirectionHint: left to right with neutrals
    head.i16(1); // indexToLocFormat: 32-bit offsets
    head.i16(0); // glyphDataFormat

    const auto glyphCount = u16(font.glyphs.size());
    Bytes hhea;
    hhea.u32(0x00010000);
    hhea.i16(font.ascender);
    hhea.i16(font.descender);
    hhea.i16(0); // lineGap
    hhea.u16(maxAdvance);
    hhea.i16(s16(minLeft));
    hhea.i16(s16(minRight));
    hhea.i16(s16(maxExtent));
    hhea.i16(1); // caretSlopeRise: upright
    hhea.i16(0); // caretSlopeRun
    hhea.i16(0); // caretOffset
    for (int i = 0; i < 4; ++i)
        hhea.i16(0);
    hhea.i16(0); // metricDataFormat
    hhea.u16(glyphCount); // numberOfHMetrics: every glyph has its own entry

    Bytes hmtx;
    for (const FontGlyph& glyph : font.glyphs) {
        const Box box = boundsOf(glyph);
        hmtx.u16(glyph.advance);
        hmtx.i16(box.empty() ? 0 : s16(box.xMin));
    }

    Bytes maxp;
    maxp.u32(0x00010000); // version 1.0: TrueType outlines
    maxp.u16(glyphCount);
    maxp.u16(u16(maxPoints));
    maxp.u16(u16(maxContours));
    maxp.u16(0); // maxCompositePoints
    maxp.u16(0); // maxCompositeContours
    maxp.u16(2); // maxZones
    for (int i = 0; i < 9; ++i)
        maxp.u16(0); // twilight points, storage, function and instruction definitions, stack, sizes, components

    const char32_t firstChar = charToGlyph.empty() ? 0 : charToGlyph.begin()->first;
    const char32_t lastChar = charToGlyph.empty() ? 0 : charToGlyph.rbegin()->first;
    Bytes os2;
    os2.u16(4); // version
    os2.i16(s16(static_cast<int>(advanceSum / static_cast<long>(font.glyphs.size())))); // xAvgCharWidth
    os2.u16(400); // usWeightClass: regular
    os2.u16(5); // usWidthClass: medium
    os2.u16(0); // fsType: installable
    const int em = font.unitsPerEm;
    os2.i16(s16(em * 65 / 100)); // subscript x size
    os2.i16(s16(em * 60 / 100)); // subscript y size
    os2.i16(0); // subscript x offset
    os2.i16(s16(em * 75 / 1000)); // subscript y offset
    os2.i16(s16(em * 65 / 100)); // superscript x size
    os2.i16(s16(em * 60 / 100)); // superscript y size
    os2.i16(0); // superscript x offset
    os2.i16(s16(em * 35 / 100)); // superscript y offset
    os2.i16(font.strokeWidth); // yStrikeoutSize
    os2.i16(s16(font.capHeight / 2)); // yStrikeoutPosition
    os2.i16(0); // sFamilyClass
    // PANOSE: Latin text, any serif, book weight, and monospaced when every advance is the same.
    const std::uint8_t panose[10] = { 2, 0, 5, static_cast<std::uint8_t>(font.monospaced ? 9 : 0), 0, 0, 0, 0, 0, 0 };
    for (const std::uint8_t p : panose)
        os2.u8(p);
    os2.u32(lastChar >= 0x80 ? 0x3 : 0x1); // ulUnicodeRange1: Basic Latin, and Latin-1 Supplement when used
    os2.u32(0);
    os2.u32(0);
    os2.u32(0);
    for (const char c : font.vendor)
        os2.u8(static_cast<std::uint8_t>(c));
    os2.u16(0x0040 | 0x0080); // fsSelection: REGULAR, USE_TYPO_METRICS
    os2.u16(static_cast<std::uint16_t>(firstChar));
    os2.u16(static_cast<std::uint16_t>(lastChar));
    os2.i16(font.ascender); // sTypoAscender
    os2.i16(font.descender); // sTypoDescender
    os2.i16(0); // sTypoLineGap
    os2.u16(static_cast<std::uint16_t>(std::max<int>(font.ascender, fontBox.yMax))); // usWinAscent
    os2.u16(static_cast<std::uint16_t>(std::max<int>(-font.descender, -fontBox.yMin))); // usWinDescent
    os2.u32(0x1); // ulCodePageRange1: Latin 1
    os2.u32(0);
    os2.i16(font.capHeight); // sxHeight: no lower case, small letters are drawn as capitals
    os2.i16(font.capHeight); // sCapHeight
    os2.u16(0); // usDefaultChar
    os2.u16(0x20); // usBreakChar
    os2.u16(1); // usMaxContext: no ligatures or kerning

    Bytes post;
    post.u32(0x00030000); // version 3.0: no glyph names
    post.u32(0); // italicAngle
    post.i16(s16(-font.strokeWidth * 2)); // underlinePosition
    post.i16(font.strokeWidth); // underlineThickness
    post.u32(font.monospaced ? 1 : 0); // isFixedPitch
    for (int i = 0; i < 4; ++i)
        post.u32(0); // memory use hints

    // Table records sorted by tag, as the format requires (upper case sorts before lower case).
    std::vector<TableEntry> tables = {
        { "OS/2", os2.data() },
        { "cmap", cmapTable(charToGlyph) },
        { "glyf", glyf.data() },
        { "head", head.data() },
        { "hhea", hhea.data() },
        { "hmtx", hmtx.data() },
        { "loca", loca.data() },
        { "maxp", maxp.data() },
        { "name", nameTable(font) },
        { "post", post.data() },
    };
    assert(std::is_sorted(tables.begin(), tables.end(),
        [](const TableEntry& a, const TableEntry& b) { return std::string(a.tag) < std::string(b.tag); }));

    const auto tableCount = u16(tables.size());
    std::uint16_t searchRange = 16;
    std::uint16_t entrySelector = 0;
    while (searchRange * 2 <= tableCount * 16) {
        searchRange = static_cast<std::uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    Bytes file;
    file.u32(0x00010000); // sfnt version: TrueType outlines
    file.u16(tableCount);
    file.u16(searchRange);
    file.u16(entrySelector);
    file.u16(static_cast<std::uint16_t>(tableCount * 16 - searchRange));
    std::size_t offset = 12 + tables.size() * 16;
    std::size_t headOffset = 0;
    for (const TableEntry& table : tables) {
        for (int i = 0; i < 4; ++i)
            file.u8(static_cast<std::uint8_t>(table.tag[i]));
        file.u32(checksum(table.data));
        file.u32(static_cast<std::uint32_t>(offset));
        file.u32(static_cast<std::uint32_t>(table.data.size()));
        if (std::string(table.tag) == "head")
            headOffset = offset;
        offset += (table.data.size() + 3) / 4 * 4;
    }
    for (const TableEntry& table : tables) {
        file.append(table.data);
        file.padTo4();
    }
    // The whole file then sums to this magic value; head's own checksum above was taken with the field at 0.
    file.putU32At(headOffset + 8, 0xB1B0AFBAu - checksum(file.data()));
    return std::move(file.data());
}

} // namespace zb::font
