#pragma once
// numerak-convert --merge OUTPUT INPUT... [--pdf-images lossless|jpeg[:QUALITY]] [--ocr LANG]:
// every page of the inputs, in order, into one multi-page PDF or TIFF.

#include <string>
#include <vector>

// Whether the arguments ask for a merge.
bool IsMergeCommand(const std::vector<std::string>& args);
// Runs the merge; the exit status: 0 written, 1 an input or the output failed (stderr names it
// and why; an existing output is left as it was), 2 bad usage.
int RunMerge(const std::vector<std::string>& args);
