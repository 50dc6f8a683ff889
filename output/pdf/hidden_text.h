#pragma once
// The invisible text of a searchable page: each word drawn in text render mode 3 (neither
// filled nor stroked) over its place on the image, stretched to the width of its box, so that
// text extraction finds it and a viewer selects it where the reader sees it.

#include <string>
#include <string_view>

#include "output/pdf/page_words.h"

class TPdfFont;

// Where the image lies on the page: points per image pixel and the page height in points.
struct TPdfImagePlacement {
    double ScaleX = 1, ScaleY = 1;
    double PageHeight = 0;
};

// The content operators for words, in the font registered on the page as fontResource. Words
// with no character the font's encoding holds are left out.
std::string PdfHiddenTextOperators(const TPageWords& words, const TPdfFont& font, std::string_view fontResource,
                                   const TPdfImagePlacement& placement);

// UTF-8 as WinAnsiEncoding bytes: characters the encoding lacks become nothing, the common
// ligatures their letters.
std::string PdfWinAnsiFromUtf8(std::string_view text);
