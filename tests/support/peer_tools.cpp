/*
 * Test helpers that run shell commands and the peer tools, read and write files, and move pictures
 * between TIEBitmap, plain RGB bytes and netpbm files so results can be compared with
 * ImageMagick's decoding. Commands go through std::system or popen. PeerDecode and PeerAlpha have
 * convert write a PPM or PGM into a TTempDir and read it back with ParsePpm, and ImagesMatch
 * compares the pictures. numerak-convert of this build is reached through one quoted command
 * prefix shared by RunConvert, InfoFields and ConvertStatus.
 */
#include "tests/support/peer_tools.h"

#include "tests/support/temp_dir.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <sys/wait.h>

namespace test_support {

// command -v exits with 0 only when the shell finds name as a command; its output is discarded.
bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

std::string MissingTools(std::initializer_list<const char*> names)
{
    std::string missing;
    for (const char* name : names)
        if (!HaveTool(name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
    return missing;
}

std::string MissingPath(const std::string& path) { return std::filesystem::exists(path) ? std::string() : path; }

bool PeersRequired()
{
    const char* required = std::getenv("NUMERAK_REQUIRE_PEERS");
    // A variable that is set but empty counts as unset, so only a non-empty value turns a missing
    // peer into a failure.
    return required && *required;
}

bool RunTool(const std::string& command)
{
    // std::system returns the shell's wait status, so the number printed on failure is that raw
    // status, not the exit code.
    const int status = std::system((command + " 2>/dev/null").c_str());
    if (status != 0)
        std::fprintf(stderr, "command failed (%d): %s\n", status, command.c_str());
    return status == 0;
}

namespace {

// Everything a command started with popen writes on its standard output.
std::string ReadPipe(FILE* pipe)
{
    std::string out;
    std::array<char, 4096> chunk;
    size_t n;
    // Reads in 4096-byte chunks until fread returns 0, at the end of the output or on a read
    // error.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), n);
    return out;
}

}  // namespace

std::string RunOutput(const std::string& command)
{
    // pclose is the deleter, so the pipe is closed and the child waited for on every return path.
    // A failed popen gives an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    return pipe ? ReadPipe(pipe.get()) : std::string();
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TRgbImage ToRgb(const TIEBitmap& bitmap)
{
    TRgbImage image{bitmap.Width(), bitmap.Height(), {}};
    image.rgb.reserve(size_t(image.width) * image.height * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            if (bitmap.PixelFormat() == ipf1Bit) {
                // 1-bit rows pack eight pixels per byte, most significant bit first. For x = 10
                // the code reads byte 1, bit 5, and a set bit becomes white 255.
                const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
                image.rgb.insert(image.rgb.end(), {v, v, v});
            } else {
                // 24-bit rows hold blue, green, red, as Fill24 writes them, so the three bytes are
                // taken in reverse order.
                image.rgb.insert(image.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
            }
        }
    }
    return image;
}

namespace {

// Next header number of a netpbm file, skipping white space and comments; -1 when none.
int PnmNumber(const std::vector<uint8_t>& bytes, size_t& pos)
{
    // A '#' starts a comment that runs to the end of its line; the newline itself is then skipped
    // as white space.
    while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
        if (bytes[pos] == '#')
            while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
        else
            ++pos;
    }
    if (pos >= bytes.size() || !std::isdigit(bytes[pos]))
        return -1;
    int value = 0;
    // Digits stop being read once value reaches 1 << 20, which keeps the int from overflowing on a
    // long run of digits.
    while (pos < bytes.size() && std::isdigit(bytes[pos]) && value < (1 << 20))
        value = value * 10 + (bytes[pos++] - '0');
    return value;
}

}  // namespace

TRgbImage ParsePpm(const std::vector<uint8_t>& bytes)
{
    // Only binary files are taken: P5 has one grey byte per pixel, P6 three RGB bytes.
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return {};
    const size_t channels = bytes[1] == '5' ? 1 : 3;
    size_t pos = 2;
    // A missing number comes back as -1 and fails the size check below.
    const int width = PnmNumber(bytes, pos), height = PnmNumber(bytes, pos), maxval = PnmNumber(bytes, pos);
    // For "P6\n2 1\n255\n" the maxval digits stop at the final newline; this step passes it and
    // leaves pos on the first sample.
    ++pos;  // the one blank before the samples
    // Negative values are clamped to 0 before multiplying, so a -1 cannot wrap the size_t product.
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    // maxval must be 255 so that each sample is one byte. Bytes after the samples are allowed.
    if (width <= 0 || height <= 0 || maxval != 255 || bytes.size() < pos + pixels * channels)
        return {};
    TRgbImage image{width, height, {}};
    if (channels == 3) {
        image.rgb.assign(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + pixels * 3));
    } else {
        image.rgb.reserve(pixels * 3);
        // Each grey byte is repeated three times, so grey 128 becomes 128,128,128.
        for (size_t i = 0; i < pixels; ++i) image.rgb.insert(image.rgb.end(), 3, bytes[pos + i]);
    }
    return image;
}

void WritePpm(const std::string& path, const TRgbImage& image)
{
    // A 2 x 1 image gets the header "P6\n2 1\n255\n" followed by its six rgb bytes.
    const std::string head = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    WriteFile(path, bytes);
}

TRgbImage PeerDecode(const TTempDir& dir, const std::string& file)
{
    const std::string out = dir / "peer-decoded.ppm";
    // -depth 8 and -alpha off make convert write an 8-bit, three-channel PPM that ParsePpm
    // accepts. -strip and +repage drop metadata and any page offset.
    if (!RunTool("convert '" + file + "' -strip -depth 8 +repage -alpha off ppm:'" + out + "'")) return {};
    return ParsePpm(ReadFile(out));
}

TRgbImage PeerAlpha(const TTempDir& dir, const std::string& file)
{
    const std::string out = dir / "peer-alpha.pgm";
    // -alpha extract writes the alpha channel as a grey PGM, which ParsePpm widens to three equal
    // channels.
    if (!RunTool("convert '" + file + "' -strip -depth 8 +repage -alpha extract pgm:'" + out + "'")) return {};
    return ParsePpm(ReadFile(out));
}

::testing::AssertionResult ImagesMatch(const TRgbImage& actual, const TRgbImage& expected, int tolerance)
{
    auto size = [](const TRgbImage& image) { return std::to_string(image.width) + "x" + std::to_string(image.height); };
    // Missing pictures are reported before sizes, so a failed decoding reads as such, for example
    // "actual 0x0".
    if (!actual.Valid() || !expected.Valid())
        return ::testing::AssertionFailure() << "no picture to compare: actual " << size(actual) << ", expected "
                                             << size(expected);
    // The rgb length is also checked against width x height x 3, so the loop below cannot index
    // past either buffer.
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgb.size() != expected.rgb.size() || actual.rgb.size() != size_t(actual.width) * actual.height * 3)
        return ::testing::AssertionFailure() << "sizes differ: actual " << size(actual) << ", expected " << size(expected);
    int worst = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.rgb.size(); ++i) {
        const int difference = std::abs(actual.rgb[i] - expected.rgb[i]);
        // first is set only while worst has not yet passed tolerance, so it marks the earliest
        // failing channel. With tolerance 2 and differences 0, 3, 5, first is 1 and worst ends at
        // 5.
        if (difference > tolerance && worst <= tolerance) first = i;
        worst = std::max(worst, difference);
    }
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    // The channel index becomes a pixel index, reported as x = pixel % width and y = pixel /
    // width.
    const size_t pixel = first / 3;
    auto rgb = [&](const TRgbImage& image) {
        return std::to_string(image.rgb[3 * pixel]) + "," + std::to_string(image.rgb[3 * pixel + 1]) + "," +
               std::to_string(image.rgb[3 * pixel + 2]);
    };
    return ::testing::AssertionFailure() << "largest channel difference " << worst << " over tolerance " << tolerance
                                         << "; first at (" << pixel % size_t(actual.width) << ", "
                                         << pixel / size_t(actual.width) << "): actual " << rgb(actual) << ", expected "
                                         << rgb(expected);
}

TRgbImage Pattern(int width, int height)
{
    TRgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.rgb.insert(image.rgb.end(), {uint8_t(x * 9), uint8_t(y * 17 + x), uint8_t(x * y)});
    return image;
}

void MakeTestPicture(TIEBitmap& bitmap, int width, int height, int seed)
{
    // Seeding mt19937 with seed makes the noise, and so the picture, the same on every run for a
    // given seed.
    std::mt19937 noise(static_cast<unsigned>(seed));
    Fill24(bitmap, width, height, [&](int x, int y) {
        // Every third diagonal of 16 x 16 blocks is a flat box of red 220 and blue 40, which gives
        // sharp edges. Elsewhere red is a noisy diagonal ramp and blue a horizontal gradient;
        // green is a vertical gradient everywhere.
        const bool box = (x / 16 + y / 16) % 3 == 0;
        // noise() is called only for pixels outside the boxes, in Fill24's row-by-row order.
        // std::max(1, ...) keeps a width or height of 1 from dividing by zero.
        return CreateRGB(static_cast<uint8_t>(box ? 220 : (x + y + noise() % 16) & 0xFF),
                         static_cast<uint8_t>(y * 255 / std::max(1, height - 1)),
                         static_cast<uint8_t>(box ? 40 : x * 255 / std::max(1, width - 1)));
    });
}

namespace {
// numerak-convert of this build, quoted for the shell.
const std::string ConvertCommand = "'" NUMERAK_BINARY_DIR "/cli/convert/numerak-convert' ";
}  // namespace

// The relative name is appended, after a slash, to the NUMERAK_PEER_SUITES root.
std::string PeerSuite(const std::string& relative) { return std::string(NUMERAK_PEER_SUITES) + "/" + relative; }

bool RunConvert(const std::string& arguments)
{
    // ConvertCommand ends with a space, so the arguments follow the quoted binary directly.
    return RunTool(ConvertCommand + arguments);
}

std::map<std::string, std::string> InfoFields(const std::string& file)
{
    std::map<std::string, std::string> fields;
    // Error output is discarded so that only the key=value lines on standard output are parsed.
    const std::string out = RunOutput(ConvertCommand + "--info '" + file + "' 2>/dev/null");
    size_t start = 0;
    // Only lines that end in a newline are taken. Each is split at its first '=', lines without
    // one are skipped, and a repeated name keeps its last value.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = out.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

std::string InfoField(const std::string& file, const std::string& field)
{
    const auto fields = InfoFields(file);
    const auto found = fields.find(field);
    // The result is "Field=Value" rather than the bare value, so an absent field is the only case
    // that gives an empty string.
    return found == fields.end() ? std::string() : field + "=" + found->second;
}

TProgramRun RunProgram(const std::string& command)
{
    TProgramRun run;
    TTempDir dir;
    const std::string err = dir / "stderr";
    // Standard error goes to a file in a temporary folder, so it can be read after the run apart
    // from standard output.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>'" + err + "'").c_str(), "r"), pclose);
    if (!pipe) return run;
    run.Out = ReadPipe(pipe.get());
    // release hands the FILE to pclose here so that its wait status can be read, and the
    // unique_ptr does not close it a second time.
    const int status = pclose(pipe.release());
    // A command killed by a signal did not exit normally and reports -1.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The error file is read before dir goes out of scope and removes it.
    const std::vector<uint8_t> bytes = ReadFile(err);
    run.Err.assign(bytes.begin(), bytes.end());
    return run;
}

int ConvertStatus(const std::string& arguments, std::string& errors)
{
    const TProgramRun run = RunProgram(ConvertCommand + arguments);
    errors = run.Err;
    return run.Status;
}

int64_t TLimitedStream::Write(const void* buffer, int64_t count)
{
    // The room is FLimit minus Size(), never below 0. With a limit of 10, Size() at 8 and count 5,
    // only 2 bytes are passed on.
    const int64_t room = std::max<int64_t>(0, FLimit - Size());
    return TMemoryStream::Write(buffer, std::min(count, room));
}

}  // namespace test_support
