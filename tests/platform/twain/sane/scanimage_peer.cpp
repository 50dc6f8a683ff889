/*
 * Runs scanimage through the shell and reads the PNM image it writes into a TPeerScan, and
 * converts such a scan to RGB bytes for comparison. Token parses the header. RunScanimage reads
 * the header and then exactly one image's worth of raw samples. Scanimage retries runs that fail
 * or run short.
 */
#include "scanimage_peer.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// One header token, skipping comments.
std::string Token(FILE* f)
{
    std::string t;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = fgetc(f)) != EOF && c != '\n') {}
            continue;
        }
        // Returning at the first whitespace after a token consumes exactly the single separator
        // that follows maxval, so the raster data starts at the next byte.
        if (isspace(c)) {
            if (!t.empty()) return t;
            continue;
        }
        t += char(c);
    }
    return t;
}

} // namespace

namespace {

TPeerScan RunScanimage(const std::string& command)
{
    // pclose is the deleter, so the process is reaped on every path, including the throws.
    std::unique_ptr<FILE, int (*)(FILE*)> f(popen(command.c_str(), "r"), pclose);
    if (!f) throw std::runtime_error("cannot run scanimage");
    TPeerScan s;
    const std::string magic = Token(f.get());
    if (magic.size() != 2 || magic[0] != 'P') throw std::runtime_error("scanimage wrote no image: " + command);
    s.Kind = magic[1];
    s.Width = std::stoi(Token(f.get()));
    s.Height = std::stoi(Token(f.get()));
    // P4 bitmaps have no maxval field.
    s.MaxVal = s.Kind == '4' ? 1 : std::stoi(Token(f.get()));
    const std::size_t bytesPerSample = s.MaxVal > 255 ? 2 : 1;
    // P4 packs 8 pixels per byte with each row rounded up, so 13 pixels take 2 bytes. Greymaps
    // take one sample per pixel and pixmaps three.
    const std::size_t rowBytes = s.Kind == '4' ? (s.Width + 7) / 8
                               : std::size_t(s.Width) * (s.Kind == '6' ? 3 : 1) * bytesPerSample;
    s.Data.resize(rowBytes * s.Height);
    // A short read throws, which Scanimage treats as a failed run to retry.
    if (fread(s.Data.data(), 1, s.Data.size(), f.get()) != s.Data.size())
        throw std::runtime_error("scanimage's image is short: " + command);
    return s;
}

} // namespace

TPeerScan Scanimage(const std::string& device, const std::string& arguments)
{
    // The test backend can deadlock in scanimage itself now and then (its reader thread is
    // cancelled while it holds a lock), so a run that hangs is stopped and tried again.
    const std::string command = "timeout 20 scanimage --format=pnm -d '" + device + "' " + arguments + " 2>/dev/null";
    for (int attempt = 1;; ++attempt) {
        try {
            return RunScanimage(command);
        } catch (const std::runtime_error&) {
            // The third failure is rethrown to the test.
            if (attempt == 3) throw;
        }
    }
}

std::vector<std::uint8_t> PeerRgb(const TPeerScan& s)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(s.Width) * s.Height * 3);
    const std::size_t bitRow = (s.Width + 7) / 8;
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x)
            for (int c = 0; c < 3; ++c) {
                // In P4 the most significant bit is the leftmost pixel and 1 means black, giving 0
                // in all three channels. Gray samples are repeated three times.
                if (s.Kind == '4')
                    rgb.push_back((s.Data[y * bitRow + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
                else if (s.Kind == '5')
                    rgb.push_back(s.Data[std::size_t(y) * s.Width + x]);
                else
                    rgb.push_back(s.Data[(std::size_t(y) * s.Width + x) * 3 + c]);
            }
    return rgb;
}
