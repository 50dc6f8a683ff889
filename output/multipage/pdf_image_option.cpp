/*
 * Turns the text of the --pdf-images option into image options. "lossless" and "jpeg" set only
 * Lossless and keep the current quality, while "jpeg:N" also sets JpegQuality.
 */
#include "output/multipage/pdf_image_option.h"

#include <charconv>

bool ParsePdfImageOption(const std::string& text, TPdfImageOptions& options)
{
    if (text == "lossless") {
        options.Lossless = true;
        return true;
    }
    if (text == "jpeg") {
        options.Lossless = false;
        return true;
    }
    const std::string prefix = "jpeg:";
    if (text.rfind(prefix, 0) != 0) return false;
    int quality = 0;
    const char* first = text.data() + prefix.size();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, quality);
    // Rejects a bare "jpeg:", trailing characters such as "jpeg:80x", and any number outside 1 to
    // 100 (so "jpeg:-5" fails on range). Nothing is assigned before this check, so options stay
    // unchanged on every false return.
    if (ec != std::errc() || end != last || first == last || quality < 1 || quality > 100) return false;
    options.Lossless = false;
    options.JpegQuality = quality;
    return true;
}
