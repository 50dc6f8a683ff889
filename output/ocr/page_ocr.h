#pragma once
// Finds the words of page images with Tesseract. One recogniser loads its language data once
// and reads any number of pages.

#include <memory>
#include <stdexcept>
#include <string>

#include "output/pdf/page_words.h"

class TIEBitmap;

// Text recognition could not start or failed; the message says why and what to do.
class EOcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPageOcr {
public:
    // languages: Tesseract's names, several joined by '+' ("fra", "fra+eng"). Throws EOcrError
    // for a malformed name or missing language data, naming the package to install.
    explicit TPageOcr(const std::string& languages);
    ~TPageOcr();
    TPageOcr(const TPageOcr&) = delete;
    TPageOcr& operator=(const TPageOcr&) = delete;

    // The words of bitmap, scanned at dpi (0 when unknown), in reading order.
    TPageWords Recognize(const TIEBitmap& bitmap, int dpi);

private:
    struct TEngine;
    std::unique_ptr<TEngine> FEngine;
};

// The Debian packages holding the data of languages ("tesseract-ocr-fra, tesseract-ocr-eng").
std::string OcrLanguagePackages(const std::string& languages);
