#pragma once
// Words found on a page image, for the invisible text layer of a searchable PDF.

#include <string>
#include <vector>

struct TPageWord {
    std::string Text;  // UTF-8
    // The word's box in image pixels, from the top-left corner; Right and Bottom exclusive.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    // The baseline of the word's line under the word and the line's height, in pixels; 0 for
    // the bottom and height of the box. Words of one line share them, so that text extraction
    // keeps the line together whatever descenders its words have.
    int Baseline = 0, LineHeight = 0;
};

using TPageWords = std::vector<TPageWord>;
