#pragma once
// numerak-scan --batch: every page of the feeder into one multi-page TIFF or PDF. A source that
// feeds on gives all its sheets in one session; with another, each page is a session of its
// own. The batch ends when the feeder reports no paper or after the number of pages asked for.

#include <string>

#include "output/multipage/multi_page_file.h"

class TImageIO;

struct TBatchOptions {
    bool Batch = false;
    int Pages = 0;  // 0: until the feeder is empty
    bool Duplex = false;
    bool PdfImagesGiven = false;
    TMultiPageOptions Output;
};

// Takes the batch arguments at argv[i] (and its value); false when argv[i] is not one. why is
// set for a bad value.
bool ParseBatchArgument(int argc, char** argv, int& i, TBatchOptions& batch, std::string& why);
// Empty when the batch options fit together and with the output, else why not.
std::string CheckBatchOptions(const TBatchOptions& batch, const std::string& output);

// Scans with the selected and configured source of io into output. Exit status: 0 every page
// saved; 1 nothing saved (an empty feeder before the first page, an unwritable file...) or a
// failure after some pages, which are then saved and the failing page named.
int ScanBatch(TImageIO& io, const TBatchOptions& batch, const std::string& output);
