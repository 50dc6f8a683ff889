#pragma once
// The --pdf-images value: "lossless", "jpeg" or "jpeg:QUALITY" (1 to 100).

#include <string>

#include "output/pdf/compact_image.h"

// False, leaving options as they were, for any other text.
bool ParsePdfImageOption(const std::string& text, TPdfImageOptions& options);
