#pragma once
// How the tools' --pdf-images option names the storage of colour and grey pages: "lossless",
// "jpeg" or "jpeg:QUALITY" (1 to 100).

#include <string>

#include "output/pdf/compact_image.h"

inline constexpr const char* PdfImageOptionHelp = "--pdf-images needs lossless, jpeg or jpeg:QUALITY (1 to 100)";

// False, leaving options as they were, for any other text.
bool ParsePdfImageOption(const std::string& text, TPdfImageOptions& options);
