#pragma once
// Checks of the transparency mask the PNG reader fills, against ImageMagick's alpha channel.
#include "tests/support/peer_tools.h"


namespace png_mask_check {

inline bool Opaque(const TIEBitmap& mask)
{
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask.ScanLine(y)[x] != 255)
                return false;
    return true;
}

// The mask against ImageMagick's alpha channel of the file.
inline ::testing::AssertionResult MaskMatches(const TIEBitmap& mask, const std::string& file,
                                              const test_support::TTempDir& dir, int tolerance = 0)
{
    test_support::TRgbImage ours{mask.Width(), mask.Height(), {}};
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) ours.rgb.insert(ours.rgb.end(), 3, mask.ScanLine(y)[x]);
    return test_support::ImagesMatch(ours, test_support::PeerAlpha(dir, file), tolerance);
}

}  // namespace png_mask_check
