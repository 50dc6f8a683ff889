// The only file that speaks SANE's C interface.

#include "platform/twain/sane/sane_device.h"

#include <sane/sane.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Guards CurrentLibrary so that two threads calling Acquire at once cannot both create a library
// and run sane_init twice.
std::mutex LibraryMutex;
// Weak, so it does not keep SANE alive by itself: once every shared_ptr from Acquire is gone the
// library is destroyed and sane_exit runs, and the next Acquire initialises SANE afresh.
std::weak_ptr<TSaneLibrary> CurrentLibrary;

// The switch is on int so that codes beyond SANE_Status's declared members still compile; any code
// not listed here becomes Unknown.
TSaneStatus FromSane(SANE_Status status)
{
    switch (static_cast<int>(status)) {
    case SANE_STATUS_GOOD: return TSaneStatus::Good;
    case SANE_STATUS_UNSUPPORTED: return TSaneStatus::Unsupported;
    case SANE_STATUS_CANCELLED: return TSaneStatus::Cancelled;
    case SANE_STATUS_DEVICE_BUSY: return TSaneStatus::DeviceBusy;
    case SANE_STATUS_INVAL: return TSaneStatus::Inval;
    case SANE_STATUS_EOF: return TSaneStatus::Eof;
    case SANE_STATUS_JAMMED: return TSaneStatus::Jammed;
    case SANE_STATUS_NO_DOCS: return TSaneStatus::NoDocs;
    case SANE_STATUS_COVER_OPEN: return TSaneStatus::CoverOpen;
    case SANE_STATUS_IO_ERROR: return TSaneStatus::IoError;
    case SANE_STATUS_NO_MEM: return TSaneStatus::NoMem;
    case SANE_STATUS_ACCESS_DENIED: return TSaneStatus::AccessDenied;
    case 12: return TSaneStatus::WarmingUp;  // newer backends: lamp warming up
    case 13: return TSaneStatus::HwLocked;  // newer backends: transport lock on
    default: return TSaneStatus::Unknown;
    }
}

// Only the five frame kinds named here have a counterpart; any other frame value becomes Other.
TSaneFrame FromSane(SANE_Frame frame)
{
    switch (frame) {
    case SANE_FRAME_GRAY: return TSaneFrame::Gray;
    case SANE_FRAME_RGB: return TSaneFrame::Rgb;
    case SANE_FRAME_RED: return TSaneFrame::Red;
    case SANE_FRAME_GREEN: return TSaneFrame::Green;
    case SANE_FRAME_BLUE: return TSaneFrame::Blue;
    default: return TSaneFrame::Other;
    }
}

// SANE device fields may be null; a null pointer becomes an empty string instead of being handed
// to std::string.
std::string Text(SANE_String_Const s) { return s ? s : ""; }

// Fixed options hold 16.16 fixed-point words, so SANE_UNFIX turns 98304 into 1.5; integer words
// are taken as they are.
double WordValue(const SANE_Option_Descriptor& d, SANE_Word w)
{
    return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

// Numeric means an int or fixed option holding at least one word; a smaller size would leave the
// one-word buffers below too small for the value.
bool IsNumeric(const SANE_Option_Descriptor& d)
{
    return (d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED) && d.size >= int(sizeof(SANE_Word));
}

// Matches each spelling ignoring case, so "YES" and "On" both set on to true. The assignments
// inside the returns set on and yield true in both cases; text in neither list returns false and
// leaves on untouched.
bool ParseSwitch(const std::string& v, bool& on)
{
    static const char* const yes[] = {"yes", "true", "on", "1"};
    static const char* const no[] = {"no", "false", "off", "0"};
    for (const char* y : yes) if (strcasecmp(v.c_str(), y) == 0) return on = true;
    for (const char* n : no) if (strcasecmp(v.c_str(), n) == 0) return !(on = false);
    return false;
}

// Parses the whole string: "300" succeeds, while "300dpi" fails because end stops at 'd'. Overflow
// (errno set), infinity and NaN are refused, so only a finite number reaches SetNumber.
bool ParseNumber(const std::string& v, double& out)
{
    if (v.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(v.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(out);
}

} // namespace

// Returns the live library while any holder still has one, otherwise creates a new one under the
// lock; the constructor is private, hence new rather than make_shared.
std::shared_ptr<TSaneLibrary> TSaneLibrary::Acquire()
{
    std::lock_guard lock(LibraryMutex);
    if (auto library = CurrentLibrary.lock()) return library;
    std::shared_ptr<TSaneLibrary> library(new TSaneLibrary);
    CurrentLibrary = library;
    return library;
}

TSaneLibrary::TSaneLibrary()
{
    SANE_Int version = 0;
    // The version out-parameter is required by the call but not used afterwards.
    sane_init(&version, nullptr);
}

TSaneLibrary::~TSaneLibrary() { sane_exit(); }

std::vector<TSaneDeviceInfo> TSaneLibrary::Devices()
{
    std::vector<TSaneDeviceInfo> out;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for networked devices as well as local ones; on a failed call or a null list
    // the result is empty.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    // The array is null-terminated and owned by SANE, valid only until the next sane_get_devices
    // or sane_exit, so each entry is copied into strings at once.
    for (const SANE_Device** d = list; *d; ++d)
        out.push_back({Text((*d)->name), Text((*d)->vendor), Text((*d)->model), Text((*d)->type)});
    return out;
}

// Holds the library reference next to the handle, so SANE stays initialised while any device is
// open, whatever the caller does with its own reference.
struct TSaneDevice::TImpl {
    std::shared_ptr<TSaneLibrary> Library;
    SANE_Handle Handle = nullptr;

    // The descriptor and number of an active option, or null.
    const SANE_Option_Descriptor* Find(const std::string& name, SANE_Int& index) const
    {
        // Option 0 is SANE's option count, an int; a device whose first descriptor is not an int,
        // or whose count cannot be read, is treated as having no options.
        SANE_Int count = 0;
        const SANE_Option_Descriptor* first = sane_get_option_descriptor(Handle, 0);
        if (!first || first->type != SANE_TYPE_INT
            || sane_control_option(Handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return nullptr;
        // Searches from option 1 for the first exact name match that is active; an inactive option
        // is passed over as if absent. index receives the option number for the control calls that
        // follow.
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle, i);
            if (d && d->name && name == d->name && SANE_OPTION_IS_ACTIVE(d->cap)) {
                index = i;
                return d;
            }
        }
        return nullptr;
    }

    TSaneNumbers Numbers(const std::string& name) const
    {
        TSaneNumbers n;
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = Find(name, index);
        if (!d || !IsNumeric(*d)) return n;
        // Room for the whole value, at least one word, since SANE writes the option's full size;
        // an array of 4 words gets 4, but only the first element becomes Current.
        std::vector<SANE_Word> value(std::max<size_t>(1, d->size / sizeof(SANE_Word)));
        if (sane_control_option(Handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return n;
        n.Current = WordValue(*d, value[0]);
        n.Millimetres = d->unit == SANE_UNIT_MM;
        // Step is the range's quantisation, 0 when any value between the bounds is allowed. A
        // range with Max below Min comes back with IsRange set but Present still false.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            n.IsRange = true;
            n.Min = WordValue(*d, d->constraint.range->min);
            n.Max = WordValue(*d, d->constraint.range->max);
            n.Step = WordValue(*d, d->constraint.range->quant);
            if (n.Max < n.Min) return n;
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
            // The first word is the count; a backend's count is trusted only up to a sane bound.
            const SANE_Word count = d->constraint.word_list[0];
            if (count < 0 || count > 4096) return n;
            // The count word is followed by exactly count values, read from index 1 through count.
            for (SANE_Word i = 1; i <= count; ++i) n.List.push_back(WordValue(*d, d->constraint.word_list[i]));
        } else {
            // With no constraint the option is reported as a one-point range at its current value.
            n.IsRange = true;
            n.Min = n.Max = n.Current;
        }
        n.Present = true;
        return n;
    }

    TSaneTexts Texts(const std::string& name) const
    {
        TSaneTexts t;
        SANE_Int index = 0;
        const SANE_Option_Descriptor* d = Find(name, index);
        // Strings are read only when their declared size lies between 1 and 65536 bytes.
        if (!d || d->type != SANE_TYPE_STRING || d->size <= 0 || d->size > 65536) return t;
        // One byte beyond the declared size stays zero, so c_str below ends even if the backend
        // fills every byte without a terminator.
        std::string value(size_t(d->size) + 1, '\0');
        if (sane_control_option(Handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return t;
        t.Current = value.c_str();
        // The list ends at a null entry; at most 256 names are copied.
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
            for (const SANE_String_Const* s = d->constraint.string_list; *s && t.List.size() < 256; ++s)
                t.List.push_back(*s);
        t.Present = true;
        return t;
    }
};

std::unique_ptr<TSaneDevice> TSaneDevice::Open(std::shared_ptr<TSaneLibrary> library,
                                               const std::string& name, TSaneStatus& status)
{
    auto impl = std::make_unique<TImpl>();
    impl->Library = std::move(library);
    // sane_open writes the handle; Good with a null handle is still a failure, reported as Inval,
    // so a returned device always holds a handle.
    status = FromSane(sane_open(name.c_str(), &impl->Handle));
    if (status != TSaneStatus::Good || !impl->Handle) {
        if (status == TSaneStatus::Good) status = TSaneStatus::Inval;
        return nullptr;
    }
    return std::unique_ptr<TSaneDevice>(new TSaneDevice(std::move(impl)));
}

TSaneDevice::TSaneDevice(std::unique_ptr<TImpl> impl) : F(std::move(impl)) {}

TSaneDevice::~TSaneDevice()
{
    // Cancelling first ends any scan still running before the handle closes. F, and with it the
    // library reference, is released after this body, so a following sane_exit comes after
    // sane_close.
    sane_cancel(F->Handle);
    sane_close(F->Handle);
}

TSaneOptions TSaneDevice::ReadOptions() const
{
    TSaneOptions o;
    o.Resolution = F->Numbers("resolution");
    // When "resolution" is absent or inactive, the x resolution stands in for it.
    if (!o.Resolution.Present) o.Resolution = F->Numbers("x-resolution");
    o.Mode = F->Texts("mode");
    o.Depth = F->Numbers("depth");
    o.Source = F->Texts("source");
    o.TlX = F->Numbers("tl-x");
    o.TlY = F->Numbers("tl-y");
    o.BrX = F->Numbers("br-x");
    o.BrY = F->Numbers("br-y");
    o.Brightness = F->Numbers("brightness");
    o.Contrast = F->Numbers("contrast");
    o.Threshold = F->Numbers("threshold");
    return o;
}

bool TSaneDevice::HasActiveOption(const std::string& name) const
{
    SANE_Int index = 0;
    return F->Find(name, index) != nullptr;
}

bool TSaneDevice::ReadSwitch(const std::string& name, bool& on) const
{
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = F->Find(name, index);
    SANE_Bool value = SANE_FALSE;
    // A switch must be a BOOL of exactly one SANE_Bool; anything else, or a failed read, returns
    // false and leaves on unchanged.
    if (!d || d->type != SANE_TYPE_BOOL || d->size != sizeof(SANE_Bool)
        || sane_control_option(F->Handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return false;
    on = value != SANE_FALSE;
    return true;
}

TSaneStatus TSaneDevice::SetOption(const std::string& name, const std::string& value, std::string& detail)
{
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = F->Find(name, index);
    if (!d) {
        detail = "no such device option (or not active now): " + name;
        return TSaneStatus::Inval;
    }
    // Options the software cannot set are refused before any call to the device.
    if (!SANE_OPTION_IS_SETTABLE(d->cap)) {
        detail = "device option cannot be set: " + name;
        return TSaneStatus::Inval;
    }
    // Starts as INVAL, so every break out of the switch without a successful call, such as
    // unparsable text, reports Inval with the detail below.
    SANE_Status status = SANE_STATUS_INVAL;
    switch (d->type) {
    case SANE_TYPE_BOOL: {
        bool on = false;
        if (!ParseSwitch(value, on)) break;
        SANE_Bool b = on ? SANE_TRUE : SANE_FALSE;
        status = sane_control_option(F->Handle, index, SANE_ACTION_SET_VALUE, &b, nullptr);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        double number = 0;
        if (!IsNumeric(*d) || !ParseNumber(value, number)) break;
        // Numbers go through SetNumber, which checks the magnitude and fills arrays; its status is
        // returned as it is, with no detail text.
        return SetNumber(name, number);
    }
    case SANE_TYPE_STRING: {
        // The text plus its terminator must fit the option's size, so size 8 takes at most 7
        // characters. Padding with zeros to the full size hands SANE a buffer of exactly the size
        // it declared.
        if (d->size <= 0 || value.size() >= size_t(d->size)) break;
        std::string buffer(value);
        buffer.resize(size_t(d->size), '\0');
        status = sane_control_option(F->Handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        break;
    }
    case SANE_TYPE_BUTTON:
        // Buttons take no value; setting one triggers its action.
        status = sane_control_option(F->Handle, index, SANE_ACTION_SET_VALUE, nullptr, nullptr);
        break;
    default:
        break;
    }
    if (status != SANE_STATUS_GOOD) detail = "device option " + name + " refuses the value \"" + value + "\"";
    return FromSane(status);
}

TSaneStatus TSaneDevice::SetNumber(const std::string& name, double value)
{
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = F->Find(name, index);
    if (!d || !IsNumeric(*d) || !SANE_OPTION_IS_SETTABLE(d->cap)) return TSaneStatus::Inval;
    // A fixed word is a signed 16.16 value, so its magnitude must stay below 32768; an int word
    // must stay within a 32-bit int. Values beyond these are refused rather than wrapped.
    if (d->type == SANE_TYPE_FIXED ? std::fabs(value) >= 32768.0 : std::fabs(value) >= 2147483647.0)
        return TSaneStatus::Inval;
    // Arrays (gamma tables) take the value in every element.
    std::vector<SANE_Word> words(std::max<size_t>(1, d->size / sizeof(SANE_Word)),
                                 d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(std::lround(value)));
    // info receives SANE's flags on what the set changed, but they are not inspected here.
    SANE_Int info = 0;
    return FromSane(sane_control_option(F->Handle, index, SANE_ACTION_SET_VALUE, words.data(), &info));
}

TSaneStatus TSaneDevice::Start() { return FromSane(sane_start(F->Handle)); }

TSaneStatus TSaneDevice::GetParameters(TSaneParameters& p)
{
    // Zero-initialised; only a Good call copies fields into p, so on failure p is left untouched.
    SANE_Parameters s{};
    const SANE_Status status = sane_get_parameters(F->Handle, &s);
    if (status != SANE_STATUS_GOOD) return FromSane(status);
    p.Format = FromSane(s.format);
    p.LastFrame = s.last_frame != SANE_FALSE;
    p.BytesPerLine = s.bytes_per_line;
    p.PixelsPerLine = s.pixels_per_line;
    p.Lines = s.lines;
    p.Depth = s.depth;
    return TSaneStatus::Good;
}

TSaneStatus TSaneDevice::Read(std::uint8_t* buffer, int maxLength, int& length)
{
    SANE_Int got = 0;
    const SANE_Status status = sane_read(F->Handle, buffer, maxLength, &got);
    // Clamped to 0..maxLength so a backend claiming more bytes than the buffer holds cannot push
    // the caller past it; any non-Good status, Eof included, gives length 0.
    length = status == SANE_STATUS_GOOD ? std::clamp<SANE_Int>(got, 0, maxLength) : 0;
    return FromSane(status);
}

// By the header's thread rule this may come from another thread while Read blocks.
void TSaneDevice::Cancel() { sane_cancel(F->Handle); }
