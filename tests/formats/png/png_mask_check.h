#pragma once
// Checks of the transparency mask the PNG reader fills, against ImageMagick's alpha channel.
#include "tests/formats/peer_tools/peer_tools.h"

#include <cstdlib>

namespace png_mask_check {

inline bool Opaque(const TIEBitmap& mask)
{
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask.ScanLine(y)[x] != 255)
                return false;
    return true;
}

// Largest difference between the mask and ImageMagick's alpha of the file, or -1 when the tool
// failed or the sizes differ.
inline int MaskDifference(const TIEBitmap& mask, const std::string& file, const peer_tools::TTempDir& dir)
{
    const peer_tools::TRgbImage peer = peer_tools::PeerAlpha(dir, file);
    if (!peer.Valid() || peer.width != mask.Width() || peer.height != mask.Height())
        return -1;
    int worst = 0;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            worst = std::max(worst, std::abs(mask.ScanLine(y)[x] - peer.rgb[3 * (size_t(y) * peer.width + x)]));
    return worst;
}

}  // namespace png_mask_check
