/*
 * Reads and writes TWAIN capabilities of the open source through the session's CallSource. A read
 * fetches the source's container block, decodes it by container kind (array, enumeration, one
 * value, range) and by item type into a capability list, then frees the block. A write first
 * checks that the source answers a get for that capability, then builds a byte block in the
 * container's layout and sends it. ReadCapabilitiesInto fills the capability record, putting in
 * defaults where the source gives nothing, and clears the change marks. IETW_SetCapabilities later
 * sends back only what was marked changed, after forcing inches as the unit.
 */
#include "scan/twain/twain_capabilities.h"

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The source's container block, freed on every way out.
struct TContainer {
    TW_CAPABILITY cap{};
    // False when the source refused the get; hContainer is then null, so the destructor frees
    // nothing.
    bool ok = false;
    // The get runs in the constructor, so each TContainer is one call to the source.
    TContainer(TTwainSession& session, TW_UINT16 capability) { ok = GetCapability(session, capability, cap); }
    ~TContainer() { FreeContainer(cap); }
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(cap.hContainer); }
    // The size comes from the allocator because TW_CAPABILITY carries no length; it may exceed
    // what was asked for, and it is zero when there is no block.
    size_t Size() const { return cap.hContainer ? malloc_usable_size(cap.hContainer) : 0; }
};

template <typename T>
T Read(const uint8_t* p)
{
    // Bytes are copied out rather than cast, since an item inside the block need not be aligned
    // for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One item of a numeric type as a double; false for types that are not numbers.
bool ReadItem(const uint8_t* p, TW_UINT16 type, double& value)
{
    // TWTY_BOOL is read as the 16-bit value it is stored in; any type not listed, such as a
    // string, makes the caller's read fail.
    switch (type) {
    case TWTY_INT8: value = Read<TW_INT8>(p); return true;
    case TWTY_UINT8: value = Read<TW_UINT8>(p); return true;
    case TWTY_INT16: value = Read<TW_INT16>(p); return true;
    case TWTY_UINT16:
    case TWTY_BOOL: value = Read<TW_UINT16>(p); return true;
    case TWTY_INT32: value = Read<TW_INT32>(p); return true;
    case TWTY_UINT32: value = Read<TW_UINT32>(p); return true;
    case TWTY_FIX32: value = Fix32ToDouble(Read<TW_FIX32>(p)); return true;
    default: return false;
    }
}

// The list is filled by the container's declared item type, within the block's size.
template <typename T>
bool ReadList(TTwainSession& session, TW_UINT16 capability, TIECapabilityList<T>& list)
{
    // The container lives to the end of the function, so every return below frees the block.
    TContainer container(session, capability);
    if (!container.ok || !container.Bytes()) return false;
    const uint8_t* p = container.Bytes();
    const uint64_t size = container.Size();
    // Emptied before any check on the content. Filling through Add and the setters marks the list
    // as changed; ReadCapabilitiesInto clears those marks after reading.
    list.Clear();
    const auto convert = [](double v) -> T {
        // Integer lists truncate toward zero: 2.75 becomes 2, and -2.75 becomes -2.
        if constexpr (std::is_integral_v<T>) return T(std::trunc(v));
        else return v;
    };
    // Every container starts with a 16-bit item type; a block shorter than that holds nothing to
    // read.
    if (size < 2) return false;
    const TW_UINT16 type = Read<TW_UINT16>(p);
    // An item size of zero is refused by the array, enumeration and range branches.
    const unsigned itemSize = TWItemSize(type);
    double v = 0;
    switch (container.cap.ConType) {
    case TWON_ARRAY:
    case TWON_ENUMERATION: {
        // Array and enumeration differ only in where the item list begins: an enumeration carries
        // its current and default indexes before it.
        const uint64_t header = container.cap.ConType == TWON_ARRAY ? offsetof(TW_ARRAY, ItemList)
                                                                    : offsetof(TW_ENUMERATION, ItemList);
        if (size < header || itemSize == 0) return false;
        // The item count sits right after the 16-bit item type in both layouts.
        const uint64_t count = Read<TW_UINT32>(p + 2);
        // Division instead of multiplication, so a huge count cannot overflow: with 40 bytes past
        // the header and 4-byte items, any count above 10 is refused.
        if (count > (size - header) / itemSize) return false;  // claims more items than it holds
        for (uint64_t i = 0; i < count; ++i) {
            // A single item that is not a number fails the whole read.
            if (!ReadItem(p + header + i * itemSize, type, v)) return false;
            list.Add(convert(v));
        }
        // Only an enumeration names a current item, by index; an index past the end is ignored,
        // and Current stays at zero from Clear.
        if (container.cap.ConType == TWON_ENUMERATION) {
            const TW_UINT32 current = Read<TW_UINT32>(p + offsetof(TW_ENUMERATION, CurrentIndex));
            if (current < count) list.SetCurrent(list.Item(int(current)));
        }
        return true;
    }
    case TWON_ONEVALUE:
        // The value follows the 2-byte item type.
        if (size < sizeof(TW_ONEVALUE) || !ReadItem(p + 2, type, v)) return false;
        // A source that reports a negative resolution is taken to offer 300 dpi.
        if ((capability == ICAP_XRESOLUTION || capability == ICAP_YRESOLUTION) && v < 0) v = 300;
        // A single value becomes a one-item list whose only item is also current.
        list.Add(convert(v));
        list.SetCurrent(convert(v));
        return true;
    case TWON_RANGE: {
        // The range fields are 32 bits wide, so an item type wider than 4 bytes is refused.
        if (size < sizeof(TW_RANGE) || itemSize == 0 || itemSize > 4) return false;
        double low, high, step, current;
        if (!ReadItem(p + offsetof(TW_RANGE, MinValue), type, low) ||
            !ReadItem(p + offsetof(TW_RANGE, MaxValue), type, high) ||
            !ReadItem(p + offsetof(TW_RANGE, StepSize), type, step) ||
            !ReadItem(p + offsetof(TW_RANGE, CurrentValue), type, current))
            return false;
        // A range fills only the current value and the bounds; Items stays empty, so IndexOf on
        // this list gives -1.
        list.SetCurrent(convert(current));
        list.SetLow(convert(low));
        list.SetHigh(convert(high));
        list.SetStep(convert(step));
        return true;
    }
    default:
        return false;
    }
}

// Only a one-value answer counts; a list or a range for this capability yields false, and the
// caller keeps its default.
bool ReadOne(TTwainSession& session, TW_UINT16 capability, double& value)
{
    TContainer container(session, capability);
    if (!container.ok || container.cap.ConType != TWON_ONEVALUE || container.Size() < sizeof(TW_ONEVALUE))
        return false;
    // The item type at the start of the block picks how the value is decoded.
    return ReadItem(container.Bytes() + 2, Read<TW_UINT16>(container.Bytes()), value);
}

// Every set first asks the source for the capability and gives up when it cannot answer.
bool Supported(TTwainSession& session, TW_UINT16 capability) { return TContainer(session, capability).ok; }

// Copies the block into memory from calloc, hands it to the source with MSG_SET, and frees it
// afterwards whether or not the set succeeded.
bool SendContainer(TTwainSession& session, TW_UINT16 capability, TW_UINT16 conType, const std::vector<uint8_t>& block)
{
    void* memory = std::calloc(1, block.size());
    if (!memory) return false;
    std::memcpy(memory, block.data(), block.size());
    TW_CAPABILITY cap{capability, conType, memory};
    const bool ok = session.CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    std::free(memory);
    return ok;
}

// Appends the raw bytes of value; successive fields go back to back, with no padding between them.
template <typename T>
void Put(std::vector<uint8_t>& block, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    block.insert(block.end(), p, p + sizeof value);
}

// A one-value container: the 16-bit item type, then a 32-bit item field. With type TWTY_UINT16 and
// item 5, the block is 6 bytes.
bool SendOne(TTwainSession& session, TW_UINT16 capability, TW_UINT16 type, TW_UINT32 item)
{
    std::vector<uint8_t> block;
    Put(block, type);
    Put(block, item);
    return SendContainer(session, capability, TWON_ONEVALUE, block);
}

// Items, then current value, then (for doubles) the range: whatever Changed names.
template <typename T, typename ToItem>
bool SendList(TTwainSession& session, TW_UINT16 capability, const TIECapabilityList<T>& list, TW_UINT16 type,
              unsigned itemSize, ToItem toItem, bool withRange)
{
    // A source that cannot even report the capability gets nothing sent.
    if (!Supported(session, capability)) return false;
    bool result = true;
    // Changed items go as an enumeration: the type, the count, the current index, a default index
    // of 0, then each item.
    if (list.Has(lcItems)) {
        std::vector<uint8_t> block;
        Put(block, type);
        Put(block, TW_UINT32(list.Count()));
        const int current = list.IndexOf(list.Current());
        // A current value that is not among the items sends index 0.
        Put(block, TW_UINT32(current < 0 ? 0 : current));
        Put(block, TW_UINT32(0));
        for (T item : list.Items()) {
            const TW_UINT32 value = toItem(item);
            // Only the first itemSize bytes of each 32-bit item are copied (2 for UINT16, 4 for
            // FIX32); on a little-endian host these are its low bytes.
            block.insert(block.end(), reinterpret_cast<const uint8_t*>(&value),
                         reinterpret_cast<const uint8_t*>(&value) + itemSize);
        }
        result = SendContainer(session, capability, TWON_ENUMERATION, block);
    }
    // A changed current value is also sent alone as a one value; result keeps only the outcome of
    // the last send made.
    if (list.Has(lcCurrent)) result = SendOne(session, capability, type, toItem(list.Current()));
    // The range layout, in order: type, low, high, step, a default of 0, then current.
    if (withRange && list.Has(lcRange)) {
        std::vector<uint8_t> block;
        Put(block, type);
        Put(block, toItem(list.Low()));
        Put(block, toItem(list.High()));
        Put(block, toItem(list.Step()));
        Put(block, TW_UINT32(0));
        Put(block, toItem(list.Current()));
        result = SendContainer(session, capability, TWON_RANGE, block);
    }
    return result;
}

// Keeps the low 16 bits: 65537 becomes 1, and -1 becomes 65535.
TW_UINT32 AsUINT16Item(int32_t v) { return TW_UINT16(v); }
// A double becomes a FIX32 packed into the 32-bit item field.
TW_UINT32 AsFix32Item(double v) { return Fix32ToItem(DoubleToFix32(v)); }

TW_FRAME ToFrame(const TIEFrame& f)
{
    return TW_FRAME{DoubleToFix32(f.Left), DoubleToFix32(f.Top), DoubleToFix32(f.Right), DoubleToFix32(f.Bottom)};
}

}  // namespace

bool GetCapability(TTwainSession& session, TW_UINT16 capability, TW_CAPABILITY& cap)
{
    // TWON_DONTCARE16 lets the source choose the container kind it answers with.
    cap = TW_CAPABILITY{capability, TWON_DONTCARE16, nullptr};
    if (session.CallSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &cap)) return true;
    cap.hContainer = nullptr;  // nothing of a refused get is ours to free
    return false;
}

// Nulls the handle, so freeing the same record again does nothing.
void FreeContainer(TW_CAPABILITY& cap)
{
    std::free(cap.hContainer);
    cap.hContainer = nullptr;
}

// Any numeric item type is accepted, not only UINT16, and the values are truncated to integers.
bool GetUINT16asInteger(TTwainSession& session, TW_UINT16 capability, TIEIntegerList& list)
{
    return ReadList(session, capability, list);
}

// Any numeric item type is accepted and kept as a double.
bool GetFix32asDouble(TTwainSession& session, TW_UINT16 capability, TIEDoubleList& list)
{
    return ReadList(session, capability, list);
}

// Any numeric one-value item is accepted, not only FIX32.
bool GetOneFIX32asDouble(TTwainSession& session, TW_UINT16 capability, double& value)
{
    return ReadOne(session, capability, value);
}

// Any nonzero number reads as true.
bool GetOneBool(TTwainSession& session, TW_UINT16 capability, bool& value)
{
    double v = 0;
    if (!ReadOne(session, capability, v)) return false;
    value = v != 0;
    return true;
}

bool GetOneString(TTwainSession& session, TW_UINT16 capability, std::string& value)
{
    TContainer container(session, capability);
    if (!container.ok || container.cap.ConType != TWON_ONEVALUE || container.Size() < sizeof(TW_ONEVALUE))
        return false;
    // The fixed size of the string type caps the read, and so does the room in the block past its
    // 2-byte type field.
    const unsigned length = TWItemSize(Read<TW_UINT16>(container.Bytes()));
    const TW_UINT16 type = Read<TW_UINT16>(container.Bytes());
    // Only the fixed-size string types from STR32 to STR255 are accepted.
    if (type < TWTY_STR32 || type > TWTY_STR255) return false;
    const size_t room = std::min<size_t>(length, container.Size() - 2);
    const char* text = reinterpret_cast<const char*>(container.Bytes() + 2);
    // strnlen stops within that room, so a string that lacks its terminator still ends inside the
    // block.
    value.assign(text, strnlen(text, room));
    return true;
}

// A boolean goes as a 16-bit one value, 1 or 0, and only if the source can report the capability.
bool SetOnBoolCapability(TTwainSession& session, TW_UINT16 capability, bool value)
{
    return Supported(session, capability) && SendOne(session, capability, TWTY_BOOL, value ? 1 : 0);
}

bool SetOneUINT16Capability(TTwainSession& session, TW_UINT16 capability, TW_UINT16 value)
{
    return Supported(session, capability) && SendOne(session, capability, TWTY_UINT16, value);
}

bool SetOneDoubleAsFIX32Capability(TTwainSession& session, TW_UINT16 capability, double value)
{
    return Supported(session, capability) && SendOne(session, capability, TWTY_FIX32, AsFix32Item(value));
}

// Only the parts marked changed are sent, and never a range for an integer list.
bool SetIntegerAsUINT16Capability(TTwainSession& session, TW_UINT16 capability, const TIEIntegerList& list)
{
    return SendList(session, capability, list, TWTY_UINT16, 2, AsUINT16Item, /*withRange=*/false);
}

// Doubles may also send their range when low, high or step were set.
bool SetDoubleAsFIX32Capability(TTwainSession& session, TW_UINT16 capability, const TIEDoubleList& list)
{
    return SendList(session, capability, list, TWTY_FIX32, 4, AsFix32Item, /*withRange=*/true);
}

// The frame edges are read as FIX32 values in the source's current unit.
bool GetAcquireFrame(TTwainSession& session, TIEFrame& frame)
{
    TW_IMAGELAYOUT layout{};
    if (!session.CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout)) return false;
    frame = TIEFrame{Fix32ToDouble(layout.Frame.Left), Fix32ToDouble(layout.Frame.Top),
                     Fix32ToDouble(layout.Frame.Right), Fix32ToDouble(layout.Frame.Bottom)};
    return true;
}

bool SetAcquireFrame(TTwainSession& session, const TIEFrame& frame)
{
    // Only the frame is filled; the layout's other fields are sent as zeros.
    TW_IMAGELAYOUT layout{};
    layout.Frame = ToFrame(frame);
    return session.CallSource(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
}

// Switches the unit to inches when the source reports another one; a source that cannot report its
// unit is left alone.
void EnsureInches(TTwainSession& session)
{
    TIEIntegerList units;
    if (GetUINT16asInteger(session, ICAP_UNITS, units) && units.Current() != TWUN_INCHES) {
        // Only the current value: sending back the items as read would restrict the source to
        // the unit it had and make it refuse inches.
        units.ClearChanged();
        units.SetCurrent(TWUN_INCHES);
        SetIntegerAsUINT16Capability(session, ICAP_UNITS, units);
    }
}

void ReadCapabilitiesInto(TTwainSession& session, TTwainCapabilities& caps)
{
    // Inches first, so the resolutions and physical sizes below are read in that unit.
    EnsureInches(session);
    // ReadList returns before clearing when the source refuses the get, so the list is cleared
    // here to drop its old values.
    const auto listOrCleared = [&](TW_UINT16 capability, auto& list) {
        bool ok;
        if constexpr (std::is_same_v<std::decay_t<decltype(list)>, TIEDoubleList>) ok = GetFix32asDouble(session, capability, list);
        else ok = GetUINT16asInteger(session, capability, list);
        if (!ok) list.Clear();
        return ok;
    };
    listOrCleared(ICAP_XRESOLUTION, caps.ResolutionX);
    listOrCleared(ICAP_YRESOLUTION, caps.ResolutionY);
    // A scaling the source cannot report gets the single item 1.0.
    if (!listOrCleared(ICAP_XSCALING, caps.ScalingX)) caps.ScalingX.Add(1.0);
    if (!listOrCleared(ICAP_YSCALING, caps.ScalingY)) caps.ScalingY.Add(1.0);
    listOrCleared(ICAP_CONTRAST, caps.ContrastValues);
    listOrCleared(ICAP_BRIGHTNESS, caps.BrightnessValues);
    double value = 0;
    // The default is 128; IETW_SetCapabilities sends the threshold only when it differs from 128.
    caps.ThresholdLevel = GetOneFIX32asDouble(session, ICAP_THRESHOLD, value) ? int(std::trunc(value)) : 128;
    listOrCleared(ICAP_PIXELTYPE, caps.PixelTypes);
    // Gamma defaults to 2.2, and each physical size defaults to 0.
    caps.GammaValue = GetOneFIX32asDouble(session, ICAP_GAMMA, value) ? value : 2.2;
    caps.MaxScanHeight = GetOneFIX32asDouble(session, ICAP_PHYSICALHEIGHT, value) ? value : 0;
    caps.MaxScanWidth = GetOneFIX32asDouble(session, ICAP_PHYSICALWIDTH, value) ? value : 0;
    const struct {
        TW_UINT16 capability;
        bool TTwainCapabilities::*field;
    } flags[] = {
        {CAP_FEEDERENABLED, &TTwainCapabilities::UseFeeder},
        {CAP_AUTOFEED, &TTwainCapabilities::FeedAutomatically},
        {CAP_FEEDERLOADED, &TTwainCapabilities::FeederHasPaper},
        {CAP_PAPERDETECTABLE, &TTwainCapabilities::CanDetectPaper},
        {CAP_DUPLEXENABLED, &TTwainCapabilities::UseDuplex},
        {CAP_DUPLEX, &TTwainCapabilities::CanDuplex},
    };
    // Each flag is written through its member pointer; a source that cannot answer leaves it
    // false.
    for (const auto& flag : flags)
        if (!GetOneBool(session, flag.capability, caps.*flag.field)) caps.*flag.field = false;
    // An unreadable orientation gets the single item TWOR_ROT0.
    if (!listOrCleared(ICAP_ORIENTATION, caps.Orientations)) caps.Orientations.Add(TWOR_ROT0);
    listOrCleared(ICAP_SUPPORTEDSIZES, caps.PageSizes);
    if (!GetOneBool(session, CAP_INDICATORS, caps.ShowProgress)) caps.ShowProgress = true;
    // The frame is read only when UseFrame is set; otherwise caps.Frame keeps what it had.
    if (caps.UseFrame) GetAcquireFrame(session, caps.Frame);
    // The reads above marked every list as changed; clearing those marks makes
    // IETW_SetCapabilities send only what is altered afterwards.
    for (TIEDoubleList* list : {&caps.ResolutionX, &caps.ResolutionY, &caps.ScalingX, &caps.ScalingY,
                                &caps.ContrastValues, &caps.BrightnessValues})
        list->ClearChanged();
    for (TIEIntegerList* list : {&caps.PixelTypes, &caps.Orientations, &caps.PageSizes}) list->ClearChanged();
}

// The negotiation, in its fixed order. Every step is tried whatever the previous ones gave;
// a refused setting leaves the source's own value in force.
void TTwainSession::IETW_SetCapabilities()
{
    TTwainCapabilities& caps = Params.Caps;
    TTwainSession& session = *this;
    // Inches first, so the resolutions and frame sent below are taken in that unit.
    EnsureInches(session);

    // Asks for TWPF_CHOCOLATE, then reads back what the source actually uses; a source still on
    // TWPF_VANILLA sets InvertBlackWhite.
    SetOneUINT16Capability(session, ICAP_PIXELFLAVOR, TWPF_CHOCOLATE);
    TIEIntegerList flavour;
    InvertBlackWhite = GetUINT16asInteger(session, ICAP_PIXELFLAVOR, flavour) && flavour.Current() == TWPF_VANILLA;

    if (caps.ContrastValues.ChangedAny()) SetDoubleAsFIX32Capability(session, ICAP_CONTRAST, caps.ContrastValues);
    if (caps.BrightnessValues.ChangedAny()) SetDoubleAsFIX32Capability(session, ICAP_BRIGHTNESS, caps.BrightnessValues);
    // 128 is the default ReadCapabilitiesInto gives, so only another value is sent.
    if (caps.ThresholdLevel != 128) SetOneDoubleAsFIX32Capability(session, ICAP_THRESHOLD, caps.ThresholdLevel);

    const struct {
        TW_UINT16 capability;
        TIEDoubleList& list;
    } geometry[] = {{ICAP_XRESOLUTION, caps.ResolutionX}, {ICAP_YRESOLUTION, caps.ResolutionY},
                    {ICAP_XSCALING, caps.ScalingX}, {ICAP_YSCALING, caps.ScalingY}};
    // Sent only when changed since the read; a resolution of 300 set through SetCurrent marks only
    // lcCurrent, so it goes as one FIX32 value.
    for (const auto& g : geometry)
        if (g.list.ChangedAny()) SetDoubleAsFIX32Capability(session, g.capability, g.list);

    // Colour spaces past RGB are asked for as RGB.
    if (caps.PixelTypes.Current() > TWPT_RGB) caps.PixelTypes.SetCurrent(TWPT_RGB);
    // A refused pixel type blocks the planar switch below and ends on native transfer.
    bool pixelTypeAccepted = SetIntegerAsUINT16Capability(session, ICAP_PIXELTYPE, caps.PixelTypes);

    TIEIntegerList planar;
    // Chunky RGB is asked for only when the source uses another arrangement and RGB was accepted;
    // a refusal here counts as a refused pixel type.
    if (GetUINT16asInteger(session, ICAP_PLANARCHUNKY, planar) && planar.Current() != TWPC_CHUNKY &&
        pixelTypeAccepted && caps.PixelTypes.Current() == TWPT_RGB)
        pixelTypeAccepted = SetOneUINT16Capability(session, ICAP_PLANARCHUNKY, TWPC_CHUNKY);

    // Memory transfer stays only if the source lists it, accepts it and reads back as using it;
    // any other answer falls back to native.
    if (Mechanism == tmMemory && pixelTypeAccepted) {
        TIEIntegerList mechanisms;
        // A failed read leaves mechanisms empty, so IndexOf gives -1 and native is chosen.
        GetUINT16asInteger(session, ICAP_XFERMECH, mechanisms);
        if (mechanisms.IndexOf(TWSX_MEMORY) < 0) {
            Mechanism = tmNative;
        } else if (!SetOneUINT16Capability(session, ICAP_XFERMECH, TWSX_MEMORY) ||
                   !GetUINT16asInteger(session, ICAP_XFERMECH, mechanisms) || mechanisms.Current() != TWSX_MEMORY) {
            Mechanism = tmNative;
        }
    } else if (!pixelTypeAccepted) {
        // Whatever mechanism was asked for, a refused pixel type ends on native.
        Mechanism = tmNative;
    }

    // A batch takes every sheet of the feeder in one enabling.
    session.WholeFeeder = session.Params.OnMorePages && Supported(session, CAP_XFERCOUNT) &&
                          SendOne(session, CAP_XFERCOUNT, TWTY_INT16, TW_UINT16(-1));
    // The feeder flag is sent whatever its value, so a false UseFeeder also turns the feeder off;
    // auto-feed is sent only when the feeder is used.
    SetOnBoolCapability(session, CAP_FEEDERENABLED, caps.UseFeeder);
    if (caps.UseFeeder) SetOnBoolCapability(session, CAP_AUTOFEED, caps.FeedAutomatically);
    // Orientations and page sizes go only when changed since the read.
    if (caps.Orientations.ChangedAny()) SetIntegerAsUINT16Capability(session, ICAP_ORIENTATION, caps.Orientations);
    if (caps.PageSizes.ChangedAny()) SetIntegerAsUINT16Capability(session, ICAP_SUPPORTEDSIZES, caps.PageSizes);
    // Indicators and duplex are always sent, and a refusal of either is ignored.
    SetOnBoolCapability(session, CAP_INDICATORS, caps.ShowProgress);
    SetOnBoolCapability(session, CAP_DUPLEXENABLED, caps.UseDuplex);
    // The frame goes last, and only when UseFrame is set.
    if (caps.UseFrame) SetAcquireFrame(session, caps.Frame);
}
