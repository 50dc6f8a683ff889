#include "scan/colour_names.h"

#include <array>

namespace {
// Indexed by the TWAIN pixel-type code (TWPT_BW .. TWPT_CIELAB).
constexpr std::array<const char*, 10> Names{
    "Noir & Blanc", "Echelle de Gris", "RVB", "Palette", "CMY", "CMYK", "YUV", "YUVK", "CIEXYZ", "LAB",
};
}  // namespace

QString ColourName(int pixelType)
{
    if (pixelType < 0 || pixelType >= int(Names.size())) return QStringLiteral("Inconnu");
    return QString::fromUtf8(Names[std::size_t(pixelType)]);
}
