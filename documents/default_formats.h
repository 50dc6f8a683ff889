#pragma once
// The default-format radio group: for each item, the text stored in the settings and the save
// dialog's file type (1-based) it preselects. Settings and the group's click share this table.

#include <array>

struct TDefaultFormat {
    const char* Text;
    int FilterIndex;
};

// In the order of the group's items: "Tiff", "Bmp", "Jpeg", "Png", "Gif".
inline constexpr std::array<TDefaultFormat, 5> DefaultFormats{{{"tif", 2}, {"bmp", 5}, {"jpeg", 1}, {"png", 4}, {"gif", 12}}};

// The row of item index, or null when no item (or an unknown one) is selected.
inline const TDefaultFormat* DefaultFormatAt(int index)
{
    return index >= 0 && index < int(DefaultFormats.size()) ? &DefaultFormats[static_cast<std::size_t>(index)] : nullptr;
}
