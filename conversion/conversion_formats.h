#pragma once
// The formats of the conversion page's two lists, in list order. An item's text is both the
// extension the listed source files carry and the one the converted files get.

#include "formats/core/io_params.h"

#include <span>

struct TConversionFormat {
    const char* Item;
    TImageFileType FileType;
};

std::span<const TConversionFormat> ConversionFormats();

// The destination item once either list has changed: the two lists never show the same format,
// and the destination is the one that yields ("tif" gives way to "gif", any other to "tif").
int ResolveFormatClash(int sourceItem, int targetItem);
