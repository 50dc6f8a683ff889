#pragma once
// The open and save dialogs of images: their file-type lists, the save dialog's extension
// rules, and the Qt dialogs with an image preview (used when the program's dialogs are the
// real ones; a scripted provider answers them in tests).

#include "formats/core/io_params.h"
#include "platform/dialogs/dialogs.h"

#include <QString>
#include <optional>

// Offered by the open dialog although the format table has no row for it: AVI video.
inline constexpr const char* VideoExtension = "avi";
inline constexpr const char* VideoFormatName = "Video for Windows (AVI)";

// "All graphics", one entry per readable format of the format table, then AVI.
QString OpenImageFilter();
// The file types of the save dialog that can be written, in their order.
QString SaveImageFilter();
// First extension (with its dot, lower case) of save file type index (1-based); empty when out of range.
QString SaveTypeExtension(int filterIndex);
// The BMP types choose the header form: a ".bmp" name saved as "OS/2 Bitmap (BMP)" gets the
// 12-byte OS/2 header, as "Windows Bitmap (BMP)" the 40-byte Windows one. Other names and
// types leave params alone.
void ApplySaveTypeForm(const QString& fileName, int filterIndex, TIOParamsVals& params);
// The name box after the user picks another type: cut at the first "." of the file's own name
// (a dot in a folder of a full path stays) and add that type's extension.
QString NameForSaveType(const QString& fileName, int filterIndex);
// A confirmed name without an extension gets the selected type's.
QString WithSaveTypeExtension(const QString& fileName, int filterIndex);

std::optional<TFileDialogAnswer> OpenImageFile(const TFileDialogOptions& options);
// The returned name already carries an extension.
std::optional<TFileDialogAnswer> SaveImageFile(const TFileDialogOptions& options);
