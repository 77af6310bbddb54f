/*
 * Parses "#rgb" or "#rrggbb", in either letter case, into 0xRRGGBB. Nibbles are accumulated, and
 * hexDigit's -1 for any other character rejects the whole string.
 */
#include "platform/surface/text_object.h"

namespace zb {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<Color> parseHexColor(std::string_view css)
{
    if (css.empty() || css.front() != '#')
        return std::nullopt;
    css.remove_prefix(1);
    // The length is checked before any digit is read, so "#12345" and "#12345678" are rejected
    // outright.
    if (css.size() != 3 && css.size() != 6)
        return std::nullopt;
    Color color = 0;
    for (const char c : css) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        const auto nibble = static_cast<Color>(digit);
        // "#8df" doubles each digit: 0x88DDFF.
        color = css.size() == 3 ? (color << 8) | (nibble << 4) | nibble : (color << 4) | nibble;
    }
    return color;
}

} // namespace zb
