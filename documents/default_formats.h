#pragma once
// The default-format radio group: for each item, the text stored in the settings and the format
// whose save dialog file type it preselects. Settings and the group's click share this table.

#include "formats/imageio/format_table.h"

#include <array>

struct TDefaultFormat {
    const char* Text;
    TImageFileType FileType;
    // The save dialog's file type (1-based) this item preselects.
    int FilterIndex() const { return IESaveTypeIndex(FileType); }
};

// In the order of the group's items: "Tiff", "Bmp", "Jpeg", "Png", "Gif".
inline constexpr std::array<TDefaultFormat, 5> DefaultFormats{
    {{"tif", ftTIFF}, {"bmp", ftBMP}, {"jpeg", ftJPEG}, {"png", ftPNG}, {"gif", ftGIF}}};

// The row of item index, or null when no item (or an unknown one) is selected.
inline const TDefaultFormat* DefaultFormatAt(int index)
{
    return index >= 0 && index < int(DefaultFormats.size()) ? &DefaultFormats[static_cast<std::size_t>(index)] : nullptr;
}
