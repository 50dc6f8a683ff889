#pragma once
// Helpers for tests that cross-check files with the peer tools (netpbm, ImageMagick, libtiff's
// and libjpeg's tools, giflib, pngcheck): running a tool, netpbm files, pixels as plain RGB and
// the one comparison of two pictures, test pictures, and numerak-convert of this build.

#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "tests/support/codec_call.h"
#include "tests/support/peer_required.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

bool HaveTool(const std::string& name);
// Runs a shell command, its error output discarded; true when it exited with 0. A failed
// command is named in the test log.
bool RunTool(const std::string& command);
// Runs a shell command and returns what it printed on stdout.
std::string RunOutput(const std::string& command);

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);

// Pixels as red, green, blue bytes, rows from the top.
struct TRgbImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool Valid() const { return width > 0 && height > 0; }
    friend bool operator==(const TRgbImage&, const TRgbImage&) = default;
};

// A 1-bit or 24-bit bitmap as RGB (1-bit pixels: 0 black, 1 white).
TRgbImage ToRgb(const TIEBitmap& bitmap);
// A binary PPM or PGM with maximum 255, comments allowed; grey becomes RGB. Empty when the
// bytes are not such a file.
TRgbImage ParsePpm(const std::vector<uint8_t>& bytes);
// A raw PPM that the peer tools read.
void WritePpm(const std::string& path, const TRgbImage& image);
// Decodes a file with ImageMagick into RGB; empty when the tool failed.
TRgbImage PeerDecode(const TTempDir& dir, const std::string& file);
// Its alpha channel as grey RGB (255 everywhere for an opaque file); empty when the tool failed.
TRgbImage PeerAlpha(const TTempDir& dir, const std::string& file);
// Both pictures exist (a failed decoding gives none), have one size, and no channel of actual is
// further than tolerance from expected; the failure names the first pixel beyond it.
::testing::AssertionResult ImagesMatch(const TRgbImage& actual, const TRgbImage& expected, int tolerance = 0);

// A colourful picture whose every pixel differs from its neighbours: for lossless codecs.
TRgbImage Pattern(int width, int height);
// A 24-bit bitmap filled by f(x, y) -> TRGB.
template <typename F>
void Fill24(TIEBitmap& bitmap, int width, int height, F f)
{
    bitmap.Allocate(width, height, ipf24RGB);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const TRGB c = f(x, y);
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
    }
}
// A width × height 24-bit picture of gradients, edges and some noise, the same for a given
// seed: for lossy codecs, whose errors it keeps small.
void MakeTestPicture(TIEBitmap& bitmap, int width, int height, int seed = 0);

inline TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) { return TMemoryStream(bytes.data(), bytes.size()); }
// A file of the peer test suites.
std::string PeerSuite(const std::string& relative);
// Runs numerak-convert of this build with the given arguments; true when it exited with 0.
bool RunConvert(const std::string& arguments);
// One field of numerak-convert --info for a file, as "Field=Value"; empty when absent.
std::string InfoField(const std::string& file, const std::string& field);
// Every field of numerak-convert --info for a file, by name; empty when it failed.
std::map<std::string, std::string> InfoFields(const std::string& file);
// Runs numerak-convert with the given arguments; its exit status, with its error output in errors.
int ConvertStatus(const std::string& arguments, std::string& errors);

// A command run to its end through the shell: its exit status (-1 when it did not exit), what it
// wrote on standard output and on standard error.
struct TProgramRun {
    int Status = -1;
    std::string Out, Err;
};
TProgramRun RunProgram(const std::string& command);

// Accepts at most Limit bytes, then reports short writes.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(int64_t limit) : FLimit(limit) {}
    int64_t Write(const void* buffer, int64_t count) override;

private:
    int64_t FLimit;
};

}  // namespace test_support

