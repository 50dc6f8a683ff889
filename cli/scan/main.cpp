// numerak-scan: scans one page through the TWAIN session and saves it with SaveToFile.
//
//   numerak-scan --list
//   numerak-scan [--source NAME] [--resolution DPI] [--mode Color|Gray|Lineart]
//                [--area L,T,R,B] [--device-option NAME=VALUE]... OUTPUT
//   numerak-scan --batch [--pages N] [--duplex] [--pdf-images lossless|jpeg[:QUALITY]] [--ocr LANG]
//                [the options above] OUTPUT.pdf|.tif
//
// The area is in millimetres. Device options without a TWAIN capability reach the SANE bridge
// as NUMERAK_SANE_OPTIONS pairs, after any the environment already holds.
// Exit status: 0 a page saved, 1 the scan or the save failed (stderr says why), 2 bad usage.

#include "cli/scan/batch_scan.h"
#include "scan/twain/source_fault.h"
#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"
#include "formats/imageio/lzw_install.h"
#include "platform/twain/sane/option_pairs.h"
#include "scan/twain/twain_params.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace {

// Printed after every usage error, by BadUsage only; failures after the arguments are accepted
// print just their reason.
constexpr const char* Usage =
    "usage: numerak-scan --list\n"
    "       numerak-scan [--source NAME] [--resolution DPI] [--mode Color|Gray|Lineart]\n"
    "                    [--area L,T,R,B] [--device-option NAME=VALUE]... OUTPUT\n"
    "       numerak-scan --batch [--pages N] [--duplex] [--pdf-images lossless|jpeg[:QUALITY]]\n"
    "                    [--ocr LANG] [the options above] OUTPUT\n"
    "       (the area in millimetres; a batch writes one .pdf, .tif or .tiff file)\n";

// The modes by their TWAIN pixel types.
struct TModeName {
    const char* Name;
    int PixelType;
};
// Modes is the order in which --list prints the modes, and the names --mode accepts. A name must
// match exactly, so "color" is refused.
constexpr TModeName Modes[] = {{"Lineart", TWPT_BW}, {"Gray", TWPT_GRAY}, {"Color", TWPT_RGB}};

struct TOptions {
    bool List = false;
    std::string Source;
    std::optional<double> Resolution;
    std::optional<int> PixelType;
    std::optional<TIEFrame> AreaMm;
    std::vector<std::string> DeviceOptions;
    std::string Output;
    TBatchOptions Batch;
};

// Exit status 2 is kept for argument errors. Failures after the arguments are accepted go through
// Failed and exit with 1.
int BadUsage(const std::string& why)
{
    std::cerr << "numerak-scan: " << why << "\n" << Usage;
    return 2;
}

int Failed(const std::string& why)
{
    std::cerr << "numerak-scan: " << why << "\n";
    return 1;
}

// A number is accepted only when strtod consumed the whole text and the result is finite. "300dpi"
// fails because end stops at 'd', and the empty text is refused by its own check. "inf" and "nan"
// parse but fail isfinite.
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

// Empty when the arguments are good, else why not.
std::string Parse(int argc, char** argv, TOptions& o)
{
    // An option that takes a value moves i past that value through value(), so the loop resumes at
    // the next argument. An option at the very end has no value, so value() returns false and the
    // option's message is returned.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        // Batch arguments are offered first. ParseBatchArgument returns true for an argument it
        // owns, and a non-empty why then means its value was bad. Because why is declared inside
        // the if, it starts empty for each argument.
        if (std::string why; ParseBatchArgument(argc, argv, i, o.Batch, why)) {
            if (!why.empty()) return why;
        } else if (arg == "--list") {
            o.List = true;
        } else if (arg == "--source") {
            if (!value(o.Source) || o.Source.empty()) return "--source needs a name";
        } else if (arg == "--resolution") {
            double dpi = 0;
            if (!value(v) || !ParseNumber(v, dpi) || dpi <= 0 || dpi > 100000) return "--resolution needs a positive number of dpi";
            o.Resolution = dpi;
        } else if (arg == "--mode") {
            if (!value(v)) return "--mode needs Color, Gray or Lineart";
            // No match leaves PixelType unset after a first --mode, and the check below reports
            // the unknown name.
            for (const TModeName& m : Modes)
                if (v == m.Name) o.PixelType = m.PixelType;
            if (!o.PixelType) return "unknown mode \"" + v + "\" (Color, Gray or Lineart)";
        } else if (arg == "--area") {
            std::vector<double> edge;
            // A comma is appended so that every part, the last one included, ends with a
            // separator, and the stream reaches eof only after all parts were read.
            // "10,20,110,170" gives four numbers and eof. "10,x,110,170" stops at "x" before eof.
            // When value() fails, the stream is empty and edge stays empty.
            std::stringstream parts(value(v) ? v + "," : "");
            std::string part;
            double number = 0;
            while (std::getline(parts, part, ',') && ParseNumber(part, number) && number >= 0) edge.push_back(number);
            // Five parts or more fail the size check. Equal edges are refused too, so the area
            // always has a width and a height.
            if (!parts.eof() || edge.size() != 4 || edge[2] <= edge[0] || edge[3] <= edge[1])
                return "--area needs L,T,R,B in millimetres, right of left and below top";
            o.AreaMm = TIEFrame{edge[0], edge[1], edge[2], edge[3]};
        } else if (arg == "--device-option") {
            // The '=' may not come first, but the value after it may be empty. A ';' is refused
            // because main joins the pairs with ';'.
            if (!value(v) || v.find('=') == std::string::npos || v.front() == '=' || v.find(';') != std::string::npos)
                return "--device-option needs NAME=VALUE (without ';')";
            o.DeviceOptions.push_back(v);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (o.Output.empty()) {
            // A lone "-" becomes the output name, since only arguments longer than one character
            // that start with '-' count as options.
            o.Output = arg;
        } else {
            return "more than one output file";
        }
    }
    // With --list, the other options are accepted and ignored, but an output file is refused.
    if (o.List) return o.Output.empty() ? "" : "--list takes no output file";
    if (o.Output.empty()) return "no output file";
    // CheckBatchOptions is asked for every scan. For a batch, its answer ends the checks, whether
    // empty or not, and the extension lookup below then applies only to single pages.
    if (const std::string why = CheckBatchOptions(o.Batch, o.Output); !why.empty() || o.Batch.Batch) return why;
    const TFileFormatInfo* format = IEFindFormatByExtension(IEFileExtension(o.Output));
    if (!format || !IECanWrite(*format)) return "cannot tell the format to write from the name " + o.Output;
    return {};
}

// Uses the stream's default format of six significant digits: 300 gives "300", 150.5 gives
// "150.5".
std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// An empty list with a positive High is a range, printed as "Low-High dpi". An empty list with no
// High is "unknown". Otherwise the values are joined: 150 and 300 give "150,300 dpi".
std::string Resolutions(TIEDoubleList& list)
{
    if (list.Count() == 0)
        return list.High() > 0 ? Number(list.Low()) + "-" + Number(list.High()) + " dpi" : "unknown";
    std::string text;
    for (double v : list.Items()) text += (text.empty() ? "" : ",") + Number(v);
    return text + " dpi";
}

// Only the three modes of Modes are named, in their order there, whatever else the list holds.
std::string ModesOf(TIEIntegerList& list)
{
    std::string text;
    for (const TModeName& m : Modes)
        if (list.IndexOf(m.PixelType) >= 0) text += (text.empty() ? "" : ",") + std::string(m.Name);
    return text.empty() ? "unknown" : text;
}

// Why no source could be found.
std::string NoScanner(TIETWainParams& params)
{
    // A null manager entry means no source manager was loaded. Otherwise the last source fault
    // explains, and the generic text is used when it is empty.
    if (!params.Shared.Entry) return "no scanner found (no TWAIN source manager could be loaded)";
    const std::string why = LastSourceFault(params);
    return why.empty() ? "no scanner found" : why;
}

// Selects each source in turn so that the capability queries below describe that source. "flatbed"
// is printed for every source without a query.
int ListSources(TIETWainParams& params)
{
    const int count = params.GetSourceCount();
    if (count == 0) return Failed(NoScanner(params));
    for (int i = 0; i < count; ++i) {
        params.SelectSource(i);
        std::string sources = "flatbed";
        if (params.FeedAutomatically()) sources += ",feeder";
        if (params.CanDuplex()) sources += ",duplex";
        std::cout << params.GetSourceName(i) << "\n"
                  << "  resolutions: " << Resolutions(params.ResolutionX()) << "\n"
                  << "  modes: " << ModesOf(params.PixelTypes()) << "\n"
                  << "  sources: " << sources << "\n";
    }
    return 0;
}

// The source by name, or the first one.
std::optional<int> FindSource(TIETWainParams& params, const std::string& name)
{
    const int count = params.GetSourceCount();
    if (count == 0) return std::nullopt;
    if (name.empty()) return 0;
    for (int i = 0; i < count; ++i)
        if (params.GetSourceName(i) == name) return i;
    return std::nullopt;
}

// What the source offers; empty when the request fits.
std::string CheckOffered(TIETWainParams& params, const TOptions& o)
{
    // A source whose pixel-type list is empty is not held to the request; only a non-empty list
    // lacking the mode refuses it.
    if (o.PixelType && params.PixelTypes().Count() > 0 && params.PixelTypes().IndexOf(*o.PixelType) < 0)
        return "the scanner does not offer this mode (it offers " + ModesOf(params.PixelTypes()) + ")";
    TIEDoubleList& dpi = params.ResolutionX();
    // Listed resolutions must match exactly: 301 against 150,300,600 fails. A range accepts Low
    // through High inclusive. With no list and no High, any resolution passes.
    if (o.Resolution && (dpi.Count() > 0 ? dpi.IndexOf(*o.Resolution) < 0
                                         : dpi.High() > 0 && (*o.Resolution < dpi.Low() || *o.Resolution > dpi.High())))
        return "the scanner does not offer " + Number(*o.Resolution) + " dpi (it offers " + Resolutions(dpi) + ")";
    return {};
}

// The source is selected first, since CheckOffered and the capability settings below read the
// selected source. A batch then takes over with those settings, and the exit status is its own.
int Scan(TImageIO& io, const TOptions& o)
{
    TIETWainParams& params = io.ScannerParams();
    const std::optional<int> index = FindSource(params, o.Source);
    if (!index) {
        if (!o.Source.empty() && params.GetSourceCount() > 0) return Failed("no scanner named \"" + o.Source + "\" (try --list)");
        return Failed(NoScanner(params));
    }
    params.SelectSource(*index);
    if (const std::string why = CheckOffered(params, o); !why.empty()) return Failed(why);
    params.ShowSourceDialog = false;
    params.MemoryTransfer = true;
    // The window's own progress line takes the place of the bridge's window.
    params.Caps.ShowProgress = false;
    if (o.PixelType) params.Caps.PixelTypes.SetCurrent(*o.PixelType);
    if (o.Resolution) {
        params.Caps.ResolutionX.SetCurrent(*o.Resolution);
        params.Caps.ResolutionY.SetCurrent(*o.Resolution);
    }
    if (o.AreaMm) {
        params.Caps.UseFrame = true;
        // Frame takes inches: each millimetre edge is divided by 25.4. So 25.4,0,215.9,279.4
        // becomes 1,0,8.5,11.
        params.Caps.Frame = {o.AreaMm->Left / 25.4, o.AreaMm->Top / 25.4, o.AreaMm->Right / 25.4, o.AreaMm->Bottom / 25.4};
    }
    if (o.Batch.Batch) return ScanBatch(io, o.Batch, o.Output);
    const bool terminal = isatty(STDERR_FILENO);
    // Progress is drawn only when stderr is a terminal, so redirected output gets no carriage
    // returns. The percentage is clamped to 0–100 and padded to three digits, so each redraw keeps
    // the width of the line.
    if (terminal)
        io.OnProgress = [](void*, int percent) { std::fprintf(stderr, "\rScanning... %3d%%", std::clamp(percent, 0, 100)); };
    const bool scanned = io.ScanToImage();
    // The progress line stays for a page scanned and goes for a failure, which says why instead.
    if (terminal) std::fprintf(stderr, scanned ? "\n" : "\r\033[K");
    if (!scanned) {
        const std::string why = LastSourceFault(params);
        return Failed("scan failed: " + (why.empty() ? std::string("the scanner delivered no image") : why));
    }
    try {
        io.SaveToFile(o.Output);
    } catch (const std::exception& e) {
        return Failed(o.Output + ": " + e.what());
    }
    // SaveToFile can return without throwing and set Aborting when this image cannot be written in
    // the chosen format.
    if (io.Aborting) return Failed(o.Output + ": cannot write this image in this format");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TOptions o;
    if (const std::string why = Parse(argc, argv, o); !why.empty()) return BadUsage(why);
    IEInstallProgramLzwRoutines();
    if (!o.DeviceOptions.empty()) {
        // Pairs already in the environment come first, and each --device-option is added after
        // them with ';'. For example, "a=1" and --device-option b=2 give "a=1;b=2". The variable
        // is set before the TImageIO below is created.
        const char* before = std::getenv(SaneOptionsVariable);
        std::string pairs = before ? before : "";
        for (const std::string& d : o.DeviceOptions) pairs += (pairs.empty() ? "" : ";") + d;
        setenv(SaneOptionsVariable, pairs.c_str(), 1);
    }
    TImageIO io;
    return o.List ? ListSources(io.ScannerParams()) : Scan(io, o);
}
