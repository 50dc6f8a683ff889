#pragma once
// Writes the component's image to a named output. Image formats go through
// TImageIO::SaveToFile; an output kind that is not an image format gets its own branch here.
#include "formats/imageio/image_io.h"

#include <string>

// False (with the reason in error) when nothing was written.
bool SaveOutput(TImageIO& io, const std::string& fileName, std::string& error);

// Why a load or a save of fileName set Aborting, from what the format registry says of its
// extension: no format, a format without a reader or writer, or a file or image the codec
// refused.
std::string LoadFailureText(const std::string& fileName);
std::string SaveFailureText(const std::string& fileName);
