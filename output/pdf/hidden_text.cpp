/*
 * Turns recognised words into PDF text operators that draw each word invisibly over its place in
 * the image. UTF-8 text is first reduced to WinAnsi bytes: characters with no WinAnsi byte are
 * dropped and ligatures are spelled out. Each word gets its own font size, horizontal scaling and
 * text matrix, so that its advance matches the word's box. All words share one BT/ET block in
 * render mode 3.
 */
#include "output/pdf/hidden_text.h"

#include <algorithm>
#include <cstdint>

#include "output/pdf/pdf_fonts.h"
#include "output/pdf/pdf_format.h"

namespace {

// Code points of WinAnsiEncoding's 0x80-0x9F row, by byte.
struct TWinAnsiExtra {
    char32_t CodePoint;
    uint8_t Byte;
};
constexpr TWinAnsiExtra WinAnsiExtras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// The Latin ligatures a recogniser may return, as their letters.
constexpr const char* Ligatures[] = {"ff", "fi", "fl", "ffi", "ffl", "ft", "st"};

// The next code point of text from position i; a malformed sequence yields U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    // The lead byte is always consumed, so a stray continuation byte gives U+FFFD and advances by
    // one.
    const uint8_t lead = byte(i++);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + size_t(extra) > text.size()) return 0xFFFD;
    // The mask keeps the lead's payload bits. For example, for C3 A9 the mask is 0x1F, giving 3,
    // and (3 << 6) | 0x29 = 0xE9.
    char32_t value = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A byte that is not a continuation byte is left unconsumed, so the next call reads it as
        // a new lead.
        if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (byte(i++) & 0x3F);
    }
    return value;
}

// A string of WinAnsi bytes as a literal PDF string, bytes above 0x7E in octal.
std::string LiteralString(std::string_view bytes) {
    static constexpr char Octal[] = "01234567";
    std::string text = "(";
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        if (c == '(' || c == ')' || c == '\\') {
            text += '\\';
            text += c;
        } else if (b < 0x20 || b > 0x7E) {
            text += '\\';
            // Three octal digits from high to low bits. For example, 0xE9 becomes \351.
            text += Octal[b >> 6];
            text += Octal[(b >> 3) & 7];
            text += Octal[b & 7];
        } else {
            text += c;
        }
    }
    return text + ')';
}

}  // namespace

std::string PdfWinAnsiFromUtf8(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        // Printable ASCII and the 0xA0 to 0xFF range are the same in WinAnsi as in Unicode, so
        // they pass through as single bytes.
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
        } else if (c >= 0xFB00 && c <= 0xFB06) {
            // U+FB00 to U+FB06 index the Ligatures table in order.
            bytes += Ligatures[c - 0xFB00];
        } else {
            const auto* extra = std::find_if(std::begin(WinAnsiExtras), std::end(WinAnsiExtras),
                                             [c](const TWinAnsiExtra& e) { return e.CodePoint == c; });
            // Code points found nowhere, including U+FFFD and control characters, add nothing.
            if (extra != std::end(WinAnsiExtras)) bytes += char(extra->Byte);
        }
    }
    return bytes;
}

std::string PdfHiddenTextOperators(const TPageWords& words, const TPdfFont& font, std::string_view fontResource,
                                   const TPdfImagePlacement& placement) {
    std::string ops;
    for (const TPageWord& word : words) {
        const std::string bytes = PdfWinAnsiFromUtf8(word.Text);
        // A word that leaves no bytes, or that has an empty box, is skipped.
        if (bytes.empty() || word.Right <= word.Left || word.Bottom <= word.Top) continue;
        int units = 0;  // the text's advance in 1/1000 em
        for (const char c : bytes) units += font.GetCharWidth(uint8_t(c));
        // A zero total width would divide by zero in the scaling below.
        if (units <= 0) continue;
        const double size = (word.LineHeight > 0 ? word.LineHeight : word.Bottom - word.Top) * placement.ScaleY;
        // A baseline of 0 counts as unknown, and the box's bottom is used instead.
        const int baseline = word.Baseline > 0 ? word.Baseline : word.Bottom;
        const double width = (word.Right - word.Left) * placement.ScaleX;
        // Tz stretches the text so that its natural width matches the box. For example, a 24-point
        // box with 2000 units at size 12 (24 points natural width) gives 100.
        const double scaling = 100.0 * width / (units * size / 1000.0);
        // BT and render mode 3 (invisible) are written only once, before the first word that is
        // kept.
        if (ops.empty()) ops = "BT\n3 Tr\n";
        ops += '/' + PdfEscapeName(fontResource) + ' ' + PdfFloatToStr(size) + " Tf\n" + PdfFloatToStr(scaling) + " Tz\n" +
               "1 0 0 1 " + PdfFloatToStr(word.Left * placement.ScaleX) + ' ' +
               PdfFloatToStr(placement.PageHeight - baseline * placement.ScaleY) + " Tm\n" + LiteralString(bytes) +
               " Tj\n";
    }
    // ET closes the block only if it was opened, so a page with no usable words gets no operators
    // at all.
    if (!ops.empty()) ops += "ET\n";
    return ops;
}
