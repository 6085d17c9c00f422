/*
 * Checks, measures and shortens UTF-8 text. The functions that need whole characters share one
 * strict decoder, which moves an index forward on success and leaves it alone on failure; the
 * others compare single bytes, which works because bytes of multi-byte characters are 0x80 or
 * higher. Trim and TrimDecimal return views, so the caller's text must outlive their results.
 */
#include "server/TextRules.h"

#include <cstdint>

namespace vat::text {

namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i, or -1.
long Decode(std::string_view s, std::size_t& i)
{
    // Needs i < s.size(). On failure i stays where it was, so a caller that wants to go on must
    // advance it itself, as Quote does.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte gives the number of continuation bytes, the top bits of the code point and the
    // smallest value that length may encode. E4 B8 AD starts with cp 4 and two bytes to come, then
    // grows to 0x138 and 0x4E2D.
    int extra = 0;
    long cp = 0;
    long minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        // A continuation byte in lead position, or a byte from 0xF8 up.
        return -1;
    }
    // The last byte needed is at i + extra, so a sequence cut off by the end of the text fails
    // before it is read.
    if (i + extra >= s.size())
        return -1;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 would give 0, below the minimum 0x80), values past the end of
    // Unicode, and surrogates, which are not characters.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    i += extra + 1;
    return cp;
}

// Both ends are inclusive; a single character has first equal to last.
struct Range {
    long first;
    long last;
};

// Characters outside ASCII that GBK encodes in two bytes (the common blocks: Chinese
// ideographs, CJK punctuation, full-width forms, pinyin letters, Greek and Cyrillic, the
// usual symbols).
constexpr Range kGbkDoubleByte[] = {
    {0x00A4, 0x00A4}, {0x00A7, 0x00A8}, {0x00B0, 0x00B1}, {0x00B7, 0x00B7}, {0x00D7, 0x00D7},
    {0x00E0, 0x00E1}, {0x00E8, 0x00EA}, {0x00EC, 0x00ED}, {0x00F2, 0x00F3}, {0x00F7, 0x00F7},
    {0x00F9, 0x00FA}, {0x00FC, 0x00FC}, {0x0101, 0x0101}, {0x0113, 0x0113}, {0x011B, 0x011B},
    {0x012B, 0x012B}, {0x0144, 0x0144}, {0x0148, 0x0148}, {0x014D, 0x014D}, {0x016B, 0x016B},
    {0x01CE, 0x01CE}, {0x01D0, 0x01D0}, {0x01D2, 0x01D2}, {0x01D4, 0x01D4}, {0x01D6, 0x01D6},
    {0x01D8, 0x01D8}, {0x01DA, 0x01DA}, {0x01DC, 0x01DC}, {0x0251, 0x0251}, {0x0261, 0x0261},
    {0x02C7, 0x02C7}, {0x02C9, 0x02CB}, {0x02D9, 0x02D9}, {0x0391, 0x03A1}, {0x03A3, 0x03A9},
    {0x03B1, 0x03C1}, {0x03C3, 0x03C9}, {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451},
    {0x2010, 0x2010}, {0x2013, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D}, {0x2025, 0x2026},
    {0x2030, 0x2030}, {0x2032, 0x2033}, {0x2035, 0x2035}, {0x203B, 0x203B}, {0x2103, 0x2103},
    {0x2105, 0x2105}, {0x2109, 0x2109}, {0x2116, 0x2116}, {0x2121, 0x2121}, {0x2160, 0x216B},
    {0x2170, 0x2179}, {0x2190, 0x2193}, {0x2196, 0x2199}, {0x2208, 0x2208}, {0x220F, 0x220F},
    {0x2211, 0x2211}, {0x2215, 0x2215}, {0x221A, 0x221A}, {0x221D, 0x2220}, {0x2223, 0x2223},
    {0x2225, 0x2225}, {0x2227, 0x222B}, {0x222E, 0x222E}, {0x2234, 0x2237}, {0x223D, 0x223D},
    {0x2248, 0x2248}, {0x224C, 0x224C}, {0x2252, 0x2252}, {0x2260, 0x2261}, {0x2264, 0x2267},
    {0x226E, 0x226F}, {0x2295, 0x2295}, {0x2299, 0x2299}, {0x22A5, 0x22A5}, {0x22BF, 0x22BF},
    {0x2312, 0x2312}, {0x2460, 0x2469}, {0x2474, 0x249B}, {0x2500, 0x254B}, {0x2550, 0x2573},
    {0x2581, 0x258F}, {0x2593, 0x2595}, {0x25A0, 0x25A1}, {0x25B2, 0x25B3}, {0x25BC, 0x25BD},
    {0x25C6, 0x25C7}, {0x25CB, 0x25CB}, {0x25CE, 0x25CF}, {0x25E2, 0x25E5}, {0x2605, 0x2606},
    {0x2609, 0x2609}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x3000, 0x3003}, {0x3005, 0x3017},
    {0x301D, 0x301E}, {0x3021, 0x3029}, {0x3041, 0x3093}, {0x309B, 0x309E}, {0x30A1, 0x30F6},
    {0x30FC, 0x30FE}, {0x3105, 0x3129}, {0x3220, 0x3229}, {0x3231, 0x3231}, {0x32A3, 0x32A3},
    {0x338E, 0x338F}, {0x339C, 0x339E}, {0x33A1, 0x33A1}, {0x33C4, 0x33C4}, {0x33CE, 0x33CE},
    {0x33D1, 0x33D2}, {0x33D5, 0x33D5}, {0x4E00, 0x9FA5}, {0xE000, 0xE765}, {0xF92C, 0xF92C},
    {0xF979, 0xF979}, {0xF995, 0xF995}, {0xF9E7, 0xF9E7}, {0xF9F1, 0xF9F1}, {0xFA0C, 0xFA0F},
    {0xFA11, 0xFA11}, {0xFA13, 0xFA14}, {0xFA18, 0xFA18}, {0xFA1F, 0xFA21}, {0xFA23, 0xFA24},
    {0xFA27, 0xFA29}, {0xFE30, 0xFE31}, {0xFE33, 0xFE44}, {0xFE49, 0xFE52}, {0xFE54, 0xFE57},
    {0xFE59, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF5E}, {0xFFE0, 0xFFE5},
};

// Relies on the table being in ascending order without overlaps: the search gives up at the first
// range that starts beyond cp. 0x00A5 passes the range ending at 0x00A4, meets the one starting at
// 0x00A7 and is reported as absent. A range added out of order could hide later ones.
bool IsGbkDoubleByte(long cp)
{
    for (const Range& r : kGbkDoubleByte) {
        if (cp < r.first)
            return false;
        if (cp <= r.last)
            return true;
    }
    return false;
}

}  // namespace

bool IsValidUtf8(std::string_view s)
{
    // The loop has no increment because Decode advances i. Empty text is valid.
    for (std::size_t i = 0; i < s.size();) {
        if (Decode(s, i) < 0)
            return false;
    }
    return true;
}

std::string_view Trim(std::string_view s)
{
    // The unsigned cast matters: where char is signed, the bytes of Chinese characters are
    // negative and would be trimmed as if below 32.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

bool HasControlCharacters(std::string_view s)
{
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127)
            return true;
    }
    return false;
}

// Adds 1 for ASCII and 2 for characters in the table, so "增值税A" takes 7 bytes and empty text 0.
// One character outside both makes the whole result -1 rather than a partial count.
long GbkLength(std::string_view utf8)
{
    long bytes = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = Decode(utf8, i);
        if (cp < 0)
            return -1;
        if (cp < 0x80 || cp == 0x20AC)  // the euro sign is byte 0x80 in code page 936
            bytes += 1;
        else if (IsGbkDoubleByte(cp))
            bytes += 2;
        else
            return -1;
    }
    return bytes;
}

std::string Quote(std::string_view value)
{
    constexpr std::size_t kMaxCharacters = 40;
    std::string out;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size();) {
        // Tested while input remains, so a text of exactly 40 characters is shown whole and the
        // ellipsis appears from the 41st on.
        if (characters == kMaxCharacters) {
            out += "…";
            break;
        }
        const std::size_t start = i;
        const long cp = Decode(value, i);
        if (cp < 0) {
            out += '?';
            i = start + 1;
        } else if (cp < 32 || cp == 127) {
            // Control characters are masked too, so a line break in a value cannot split the error
            // text.
            out += '?';
        } else {
            out.append(value.substr(start, i - start));
        }
        ++characters;
    }
    return out;
}

std::string_view TrimDecimal(std::string_view s)
{
    // Zeros are removed only when there is a decimal point; otherwise "100" would shrink to "1".
    // The point stops the loop, so "100.00" becomes "100." and then "100".
    if (s.find('.') != std::string_view::npos) {
        while (!s.empty() && s.back() == '0')
            s.remove_suffix(1);
        if (!s.empty() && s.back() == '.')
            s.remove_suffix(1);
    }
    // Catches what stripping can leave: ".0" ends empty and "-0.00" ends as "-0", and both become
    // plain "0". Empty input gives "0" as well.
    if (s.empty() || s == "-" || s == "-0")
        return "0";
    return s;
}

}  // namespace vat::text
