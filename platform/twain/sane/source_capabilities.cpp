/*
 * Answers TWAIN capability requests from the options of a SANE device. The constructor reads the
 * options into FOptions and builds FTable, a list of rows that each pair a capability with a
 * getter and an optional setter. Handle finds the row, asks its getter and wraps the answer in a
 * container, or passes a MSG_SET value to the setter. Each setter that changes the device calls
 * Refresh afterwards, so FOptions and every later getter show what the device actually accepted.
 */
#include "platform/twain/sane/source_capabilities.h"

#include "platform/twain/sane/twain_extras.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr double MmPerInch = 25.4;
constexpr double FallbackDpi = 300;

std::string Lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Turns a double into the 32-bit item form of a TWAIN Fix32.
TW_UINT32 Fix(double x) { return Fix32ToItem(DoubleToFix32(x)); }

TCapValue OneBool(bool on) { return TCapValue::One(TWTY_BOOL, on ? 1 : 0); }

// A SANE option on the scale of a TWAIN one: brightness and contrast run from -1000 to 1000,
// the threshold from 0 to 255.
struct TScale {
    double Low, High;
};
constexpr TScale LevelScale{-1000, 1000};
constexpr TScale ThresholdScale{0, 255};

// Maps linearly between the two ranges: a SANE brightness range of -100 to 100 with current 50
// gives -1000 + 150 / 200 × 2000 = 500, and ToSane turns 500 back into 50.
double ToTwain(const TSaneNumbers& n, TScale s) { return s.Low + (n.Current - n.Min) / (n.Max - n.Min) * (s.High - s.Low); }
double ToSane(const TSaneNumbers& n, TScale s, double v) { return n.Min + (v - s.Low) / (s.High - s.Low) * (n.Max - n.Min); }
// Max > Min keeps the divisions in ToTwain and ToSane off zero.
bool Scalable(const TSaneNumbers& n) { return n.Present && n.IsRange && n.Max > n.Min; }

bool Accepts(const TSaneNumbers& n, double v)
{
    if (!n.Present) return false;
    // Allows half a unit either way: a list {75, 150, 300} accepts 150.3, and a range of 50 to
    // 1200 accepts 49.6.
    if (!n.IsRange) return std::any_of(n.List.begin(), n.List.end(), [&](double x) { return std::fabs(x - v) < 0.5; });
    return v >= n.Min - 0.5 && v <= n.Max + 0.5;
}

} // namespace

int PixelTypeOfMode(const std::string& mode)
{
    const std::string m = Lower(mode);
    // Tested in this order, so a mode naming both colour and grey counts as RGB, and one naming
    // grey and black counts as grey. "bw" must be the whole name.
    if (Contains(m, "color") || Contains(m, "colour") || Contains(m, "rgb")) return TWPT_RGB;
    if (Contains(m, "gray") || Contains(m, "grey")) return TWPT_GRAY;
    if (Contains(m, "lineart") || Contains(m, "binary") || Contains(m, "halftone") || Contains(m, "black")
        || Contains(m, "mono") || m == "bw")
        return TWPT_BW;
    // -1 means no TWAIN pixel type fits the mode.
    return -1;
}

bool IsDuplexSource(const std::string& source) { return Contains(Lower(source), "duplex"); }

bool IsFeederSource(const std::string& source)
{
    const std::string s = Lower(source);
    // A duplex source always counts as a feeder source too.
    return Contains(s, "adf") || Contains(s, "feeder") || Contains(s, "automatic") || IsDuplexSource(source);
}

TSourceCapabilities::TSourceCapabilities(TSaneDevice& device) : FDevice(device)
{
    Refresh();
    BuildTable();
    // A backend whose current resolution lies outside what it offers (SANE's test backend
    // starts at 0.00076 dpi) would scan a single pixel: take the offered value nearest to
    // 300 dpi instead, the value a source that reports nonsense is taken to offer.
    const TSaneNumbers& r = FOptions.Resolution;
    if (r.Present && !Accepts(r, r.Current)) {
        // A range clamps 300 into Min to Max. A list starts at its first entry and keeps the entry
        // nearest 300: {75, 150, 600} gives 150.
        double best = r.IsRange ? std::clamp(FallbackDpi, r.Min, r.Max) : r.List.empty() ? FallbackDpi : r.List.front();
        for (double v : r.List)
            if (std::fabs(v - FallbackDpi) < std::fabs(best - FallbackDpi)) best = v;
        // Snaps to the step grid: Min 50, Step 7 turns 300 into 50 + round(250 / 7) × 7 = 302.
        if (r.IsRange && r.Step > 0) best = r.Min + std::round((best - r.Min) / r.Step) * r.Step;
        SetResolution(best);
    }
}

void TSourceCapabilities::Refresh() { FOptions = FDevice.ReadOptions(); }

std::vector<TW_UINT16> TSourceCapabilities::PixelTypes() const
{
    std::vector<TW_UINT16> types;
    const auto add = [&](int t) {
        if (t >= 0 && std::find(types.begin(), types.end(), t) == types.end()) types.push_back(TW_UINT16(t));
    };
    // A mode option without a list still counts through its current value.
    std::vector<std::string> modes = FOptions.Mode.List;
    if (modes.empty() && FOptions.Mode.Present) modes.push_back(FOptions.Mode.Current);
    for (const std::string& m : modes) {
        add(PixelTypeOfMode(m));
        // A grey mode that offers 1-bit samples is black and white as well.
        const auto& depths = FOptions.Depth.List;
        if (PixelTypeOfMode(m) == TWPT_GRAY && std::find(depths.begin(), depths.end(), 1.0) != depths.end())
            add(TWPT_BW);
    }
    // Never empty: with no recognised mode the current type is offered alone.
    if (types.empty()) add(PixelType());
    std::sort(types.begin(), types.end());
    return types;
}

TW_UINT16 TSourceCapabilities::PixelType() const
{
    // No mode option, or a mode of unknown kind, is reported as grey.
    const int t = FOptions.Mode.Present ? PixelTypeOfMode(FOptions.Mode.Current) : TWPT_GRAY;
    // Grey at 1 bit is reported as black and white.
    if (t == TWPT_GRAY && FOptions.Depth.Present && FOptions.Depth.Current == 1) return TWPT_BW;
    return TW_UINT16(t < 0 ? TWPT_GRAY : t);
}

bool TSourceCapabilities::SetPixelType(TW_UINT16 type)
{
    const std::vector<TW_UINT16> offered = PixelTypes();
    // Only types PixelTypes offers are tried.
    if (std::find(offered.begin(), offered.end(), type) == offered.end()) return false;
    std::string mode;
    std::string detail;
    // Prefer a mode of the type itself; black and white falls back to a grey mode at 1 bit.
    for (const std::string& m : FOptions.Mode.List)
        if (PixelTypeOfMode(m) == type && mode.empty()) mode = m;
    // Used when no mode is black and white by itself; the first grey mode is chosen and its depth
    // set to 1 below.
    const bool greyAtOneBit = mode.empty() && type == TWPT_BW;
    if (greyAtOneBit)
        for (const std::string& m : FOptions.Mode.List)
            if (PixelTypeOfMode(m) == TWPT_GRAY && mode.empty()) mode = m;
    // Empty mode leaves the device's mode as it is.
    if (!mode.empty() && FDevice.SetOption("mode", mode, detail) != TSaneStatus::Good) return false;
    // Reread before the depth, since a new mode can change the depth option.
    Refresh();
    if (FOptions.Depth.Present) {
        const double depth = greyAtOneBit ? 1 : 8;
        // A failed depth change is fatal only for 1-bit grey; otherwise the final check decides.
        if (FOptions.Depth.Current != depth && FDevice.SetNumber("depth", depth) != TSaneStatus::Good
            && greyAtOneBit)
            return false;
        Refresh();
    }
    // Succeeds only if the device now reports the requested type.
    return PixelType() == type;
}

bool TSourceCapabilities::SetResolution(double dpi)
{
    if (!Accepts(FOptions.Resolution, dpi)) return false;
    // Devices without a single resolution option get x and y set to the same value.
    const std::string name = FDevice.HasActiveOption("resolution") ? "resolution" : "x-resolution";
    bool ok = FDevice.SetNumber(name, dpi) == TSaneStatus::Good;
    if (ok && name == "x-resolution" && FDevice.HasActiveOption("y-resolution"))
        ok = FDevice.SetNumber("y-resolution", dpi) == TSaneStatus::Good;
    // Rereads even after a failure, since the x value may already have changed.
    Refresh();
    return ok;
}

bool TSourceCapabilities::FeederSelected() const
{
    return FOptions.Source.Present && IsFeederSource(FOptions.Source.Current);
}

bool TSourceCapabilities::DuplexSelected() const
{
    return FOptions.Source.Present && IsDuplexSource(FOptions.Source.Current);
}

bool TSourceCapabilities::SetSource(bool feeder, bool duplex)
{
    // Nothing to do when the current source already has both traits.
    if (FeederSelected() == feeder && DuplexSelected() == duplex) return true;
    for (const std::string& s : FOptions.Source.List) {
        // The first listed source with exactly the wanted traits is taken; none gives false.
        if (IsFeederSource(s) != feeder || IsDuplexSource(s) != duplex) continue;
        std::string detail;
        const bool ok = FDevice.SetOption("source", s, detail) == TSaneStatus::Good;
        Refresh();
        return ok;
    }
    return false;
}

bool TSourceCapabilities::GetFrame(TW_FRAME& frame) const
{
    const TSaneOptions& o = FOptions;
    // All four corners must be in millimetres. 215.9 mm becomes 8.5 inches.
    if (!o.TlX.Millimetres || !o.TlY.Millimetres || !o.BrX.Millimetres || !o.BrY.Millimetres) return false;
    frame.Left = DoubleToFix32(o.TlX.Current / MmPerInch);
    frame.Top = DoubleToFix32(o.TlY.Current / MmPerInch);
    frame.Right = DoubleToFix32(o.BrX.Current / MmPerInch);
    frame.Bottom = DoubleToFix32(o.BrY.Current / MmPerInch);
    return true;
}

TW_UINT16 TSourceCapabilities::SetFrame(const TW_FRAME& frame, TW_UINT16& condition)
{
    TW_FRAME current;
    const double l = Fix32ToDouble(frame.Left) * MmPerInch, t = Fix32ToDouble(frame.Top) * MmPerInch;
    const double r = Fix32ToDouble(frame.Right) * MmPerInch, b = Fix32ToDouble(frame.Bottom) * MmPerInch;
    // Without millimetre corners the frame cannot be mapped, so the request is refused as a
    // protocol error.
    if (!GetFrame(current)) {
        condition = TWCC_BADPROTOCOL;
        return TWRC_FAILURE;
    }
    // Rejects an empty or inverted area before touching the device.
    if (!(r > l && b > t)) {
        condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    // Listed values are passed on as they are; the device decides on them.
    const auto clamp = [](const TSaneNumbers& n, double v) { return n.IsRange ? std::clamp(v, n.Min, n.Max) : v; };
    // Two passes, so that whichever way the area moves no single step inverts it for good.
    const std::pair<const char*, double> steps[] = {
        {"br-x", clamp(FOptions.BrX, r)}, {"br-y", clamp(FOptions.BrY, b)},
        {"tl-x", clamp(FOptions.TlX, l)}, {"tl-y", clamp(FOptions.TlY, t)},
    };
    // First pass, results ignored: moving an area from 100–150 mm to 0–50 mm, setting br-x to 50
    // while tl-x is still 100 can fail, but succeeds in the second pass once tl-x is 0.
    for (const auto& [name, value] : steps) FDevice.SetNumber(name, value);
    bool ok = true;
    // ok sits last so that every option is set even after a failure.
    for (const auto& [name, value] : steps) ok = FDevice.SetNumber(name, value) == TSaneStatus::Good && ok;
    Refresh();
    if (!ok) {
        condition = TWCC_BADVALUE;
        return TWRC_FAILURE;
    }
    // The device may round or clamp a corner; TWRC_CHECKSTATUS then tells the caller to read the
    // frame back.
    const bool exact = FOptions.TlX.Current == l && FOptions.TlY.Current == t && FOptions.BrX.Current == r
                    && FOptions.BrY.Current == b;
    return exact ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
}

void TSourceCapabilities::BuildTable()
{
    // Each getter returns nullopt when the device lacks the option, and Handle then reports the
    // capability as unsupported.
    const auto resolution = [this]() -> std::optional<TCapValue> {
        const TSaneNumbers& n = FOptions.Resolution;
        if (!n.Present) return std::nullopt;
        if (n.IsRange)
            return TCapValue::Range(TWTY_FIX32, Fix(n.Min), Fix(n.Max), Fix(n.Step > 0 ? n.Step : 1), Fix(n.Current));
        std::vector<TW_UINT32> items;
        for (double v : n.List) items.push_back(Fix(v));
        return TCapValue::Enum(TWTY_FIX32, items, Fix(n.Current));
    };
    const auto scaled = [this](const TSaneNumbers TSaneOptions::*option, TScale s) {
        return [this, option, s]() -> std::optional<TCapValue> {
            const TSaneNumbers& n = FOptions.*option;
            if (!Scalable(n)) return std::nullopt;
            // Reported on the TWAIN scale in steps of 1, with the current value mapped by ToTwain.
            return TCapValue::Range(TWTY_FIX32, Fix(s.Low), Fix(s.High), Fix(1), Fix(ToTwain(n, s)));
        };
    };
    const auto setScaled = [this](const char* name, const TSaneNumbers TSaneOptions::*option, TScale s) {
        return [this, name, option, s](double v) {
            const TSaneNumbers& n = FOptions.*option;
            // Values outside the TWAIN scale are refused, not clamped.
            if (!Scalable(n) || v < s.Low || v > s.High) return false;
            const bool ok = FDevice.SetNumber(name, ToSane(n, s, v)) == TSaneStatus::Good;
            Refresh();
            return ok;
        };
    };
    const auto physical = [this](const TSaneNumbers TSaneOptions::*option) {
        return [this, option]() -> std::optional<TCapValue> {
            const TSaneNumbers& n = FOptions.*option;
            if (!n.Present || !n.Millimetres) return std::nullopt;
            // The largest bottom-right value is taken as the size of the bed, in inches.
            const double mm = n.IsRange ? n.Max : n.List.empty() ? n.Current : *std::max_element(n.List.begin(), n.List.end());
            return TCapValue::One(TWTY_FIX32, Fix(mm / MmPerInch));
        };
    };
    const auto hasFeeder = [this] {
        return std::any_of(FOptions.Source.List.begin(), FOptions.Source.List.end(), IsFeederSource);
    };
    const auto hasDuplex = [this] {
        return std::any_of(FOptions.Source.List.begin(), FOptions.Source.List.end(), IsDuplexSource);
    };
    const auto paperSensor = [this](bool& loaded) {
        // The first switch the device can read answers; if none can be read, the device has no
        // paper sensor.
        for (const char* name : {"page-loaded", "adf-loaded", "paper-loaded", "document-loaded"})
            if (FDevice.ReadSwitch(name, loaded)) return true;
        return false;
    };
    const auto onlyValue = [](TW_UINT32 only) { return [only](double v) { return v == only; }; };

    // X and Y resolution share one getter and setter, so setting either sets both. The flavour,
    // transfer mechanism, transfer count and indicator rows only store values in members; the
    // setters assign inside a comma expression and then return true. CAP_XFERCOUNT stores -1 as
    // given and reports it as the INT16 bit pattern 0xFFFF. Enabling the feeder keeps duplex only
    // if it was already selected; enabling duplex also selects a feeder, and disabling it leaves
    // the feeder state as it was. Autofeed exists only with a feeder source and then accepts any
    // value.
    FTable = {
        {ICAP_UNITS, [] { return TCapValue::One(TWTY_UINT16, TWUN_INCHES); }, onlyValue(TWUN_INCHES)},
        {ICAP_XRESOLUTION, resolution, [this](double v) { return SetResolution(v); }},
        {ICAP_YRESOLUTION, resolution, [this](double v) { return SetResolution(v); }},
        {ICAP_PIXELTYPE,
         [this] {
             // Enumerates every offered type, with the current one as the current item.
             std::vector<TW_UINT32> items;
             for (TW_UINT16 t : PixelTypes()) items.push_back(t);
             return TCapValue::Enum(TWTY_UINT16, items, PixelType());
         },
         [this](double v) { return v >= 0 && v <= TWPT_RGB && SetPixelType(TW_UINT16(v)); }},
        {ICAP_BITDEPTH,
         [this] { return TCapValue::One(TWTY_UINT16, PixelType() == TWPT_BW ? 1 : 8); },
         [this](double v) { return v == (PixelType() == TWPT_BW ? 1 : 8); }},
        {ICAP_PIXELFLAVOR,
         [this] { return TCapValue::Enum(TWTY_UINT16, {TWPF_CHOCOLATE, TWPF_VANILLA}, Vanilla ? TWPF_VANILLA : TWPF_CHOCOLATE); },
         [this](double v) { return (v == TWPF_CHOCOLATE || v == TWPF_VANILLA) && ((Vanilla = v == TWPF_VANILLA), true); }},
        {ICAP_PLANARCHUNKY, [] { return TCapValue::One(TWTY_UINT16, TWPC_CHUNKY); }, onlyValue(TWPC_CHUNKY)},
        {ICAP_COMPRESSION, [] { return TCapValue::One(TWTY_UINT16, TWCP_NONE); }, onlyValue(TWCP_NONE)},
        {ICAP_XFERMECH,
         [this] { return TCapValue::Enum(TWTY_UINT16, {TWSX_NATIVE, TWSX_MEMORY}, MemoryTransfer ? TWSX_MEMORY : TWSX_NATIVE); },
         [this](double v) { return (v == TWSX_NATIVE || v == TWSX_MEMORY) && ((MemoryTransfer = v == TWSX_MEMORY), true); }},
        {ICAP_PHYSICALWIDTH, physical(&TSaneOptions::BrX), nullptr},
        {ICAP_PHYSICALHEIGHT, physical(&TSaneOptions::BrY), nullptr},
        {ICAP_BRIGHTNESS, scaled(&TSaneOptions::Brightness, LevelScale), setScaled("brightness", &TSaneOptions::Brightness, LevelScale)},
        {ICAP_CONTRAST, scaled(&TSaneOptions::Contrast, LevelScale), setScaled("contrast", &TSaneOptions::Contrast, LevelScale)},
        {ICAP_THRESHOLD, scaled(&TSaneOptions::Threshold, ThresholdScale), setScaled("threshold", &TSaneOptions::Threshold, ThresholdScale)},
        {CAP_XFERCOUNT, [this] { return TCapValue::One(TWTY_INT16, TW_UINT32(TW_UINT16(TW_INT16(XferCount)))); },
         [this](double v) { return (v == -1 || (v >= 1 && v <= 0x7fff)) && ((XferCount = int(v)), true); }},
        {CAP_INDICATORS, [this] { return OneBool(ShowIndicators); }, [this](double v) { return (ShowIndicators = v != 0), true; }},
        {CAP_UICONTROLLABLE, [] { return OneBool(true); }, nullptr},
        {CAP_DEVICEONLINE, [] { return OneBool(true); }, nullptr},
        {CAP_FEEDERENABLED, [this] { return OneBool(FeederSelected()); },
         [this](double v) { return SetSource(v != 0, v != 0 && DuplexSelected()); }},
        {CAP_AUTOFEED,
         [hasFeeder]() -> std::optional<TCapValue> { if (!hasFeeder()) return std::nullopt; return OneBool(true); },
         [hasFeeder](double) { return hasFeeder(); }},
        {CAP_FEEDERLOADED,
         [paperSensor]() -> std::optional<TCapValue> {
             // Without a readable sensor the capability is unsupported, not false.
             bool loaded = false;
             if (!paperSensor(loaded)) return std::nullopt;
             return OneBool(loaded);
         },
         nullptr},
        {CAP_PAPERDETECTABLE, [paperSensor] { bool loaded; return OneBool(paperSensor(loaded)); }, nullptr},
        {CAP_DUPLEX, [hasDuplex] { return TCapValue::One(TWTY_UINT16, hasDuplex() ? TWDX_1PASSDUPLEX : TWDX_NONE); }, nullptr},
        {CAP_DUPLEXENABLED, [this] { return OneBool(DuplexSelected()); },
         [this](double v) { return SetSource(v != 0 || FeederSelected(), v != 0); }},
    };
    // Listed last so that it names every row above.
    FTable.push_back({CAP_SUPPORTEDCAPS,
                      [this] {
                          std::vector<TW_UINT32> caps{CAP_SUPPORTEDCAPS};
                          // Rows whose getter returns nothing are left out, so the list follows
                          // the device's current options.
                          for (const TCapRow& row : FTable)
                              if (row.Cap != CAP_SUPPORTEDCAPS && row.Get()) caps.push_back(row.Cap);
                          return TCapValue::Array(TWTY_UINT16, caps);
                      },
                      nullptr});
}

const TSourceCapabilities::TCapRow* TSourceCapabilities::Find(TW_UINT16 cap) const
{
    for (const TCapRow& row : FTable)
        if (row.Cap == cap) return &row;
    return nullptr;
}

TW_UINT16 TSourceCapabilities::Handle(TW_UINT16 msg, TW_CAPABILITY& cap, bool settable, TW_UINT16& condition)
{
    // A missing row and a getter that returns nothing both mean the capability is unsupported.
    const TCapRow* row = Find(cap.Cap);
    const std::optional<TCapValue> value = row ? row->Get() : std::nullopt;
    if (!value) {
        condition = TWCC_CAPUNSUPPORTED;
        return TWRC_FAILURE;
    }
    const auto answer = [&](const TCapValue& v) {
        cap.hContainer = MakeContainer(v, cap.ConType);
        if (!cap.hContainer) {
            condition = TWCC_LOWMEMORY;
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    };
    switch (msg) {
    case MSG_GET:
    // MSG_RESET answers like MSG_GET and sets nothing back.
    case MSG_RESET:
        return answer(*value);
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
        // Arrays go back whole; other shapes are cut down to the current item, which also stands
        // in as the default.
        return answer(value->Shape == TWON_ARRAY ? *value : value->AsCurrent());
    case MSG_QUERYSUPPORT:
        return answer(TCapValue::One(TWTY_INT32, TWQC_GET | TWQC_GETCURRENT | TWQC_GETDEFAULT | TWQC_RESET
                                                     | (row->Set ? TWQC_SET : 0)));
    case MSG_SET: {
        // A read-only row is refused before the state is checked.
        if (!row->Set) {
            condition = TWCC_CAPBADOPERATION;
            return TWRC_FAILURE;
        }
        if (!settable) {
            condition = TWCC_CAPSEQERROR;
            return TWRC_FAILURE;
        }
        TW_UINT16 itemType = 0;
        TW_UINT32 item = 0;
        // The container's item is read as one number and converted to double before the row's
        // setter sees it.
        if (!ReadSetValue(cap, itemType, item) || !row->Set(ItemAsDouble(itemType, item))) {
            condition = TWCC_BADVALUE;
            return TWRC_FAILURE;
        }
        return TWRC_SUCCESS;
    }
    default:
        condition = TWCC_CAPBADOPERATION;
        return TWRC_FAILURE;
    }
}
