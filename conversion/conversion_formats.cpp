/*
 * Holds the conversion list's formats in order and picks the destination item when both lists
 * would name one format.
 */
#include "conversion/conversion_formats.h"

namespace {
const TConversionFormat Formats[] = {
    {"tif", ftTIFF}, {"gif", ftGIF}, {"bmp", ftBMP}, {"jpg", ftJPEG}, {"png", ftPNG},
};
}  // namespace

std::span<const TConversionFormat> ConversionFormats()
{
    return Formats;
}

int ResolveFormatClash(int sourceItem, int targetItem)
{
    // When the items differ, the destination stands. When both are 0, it becomes 1; any other
    // shared item becomes 0.
    if (sourceItem != targetItem) return targetItem;
    return sourceItem == 0 ? 1 : 0;
}
