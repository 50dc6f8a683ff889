#pragma once
// Words found on a page image, for the invisible text layer of a searchable PDF.

#include <string>
#include <vector>

struct TPageWord {
    std::string Text;  // UTF-8
    // The word's box in image pixels, from the top-left corner; Right and Bottom exclusive.
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

using TPageWords = std::vector<TPageWord>;
