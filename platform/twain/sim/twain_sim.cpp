/*
 * Acts as a scripted TWAIN source manager. DSM_Entry sends each triplet to Manager when there is
 * no destination and to Source when there is one. Both check the state order and answer from the
 * TSimScript that TwainSimReset installs, all through one process-wide TSimState. Each call
 * appends a text line to the log that TwainSimLog returns. Each failure stores a condition code
 * that a later DAT_STATUS reads back. Containers for MSG_GET are calloc blocks for the application
 * to free, while MSG_SET containers are decoded into the log and, when the script allows, into the
 * held capability.
 */
#include "platform/twain/sim/twain_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exactly one instance exists, and TwainSimReset replaces it whole, so every counter and flag
// below starts from its default for each script.
struct TSimState {
    TSimScript script;
    std::vector<std::string> log;
    bool managerOpen = false;
    int opened = -1;  // index of the open source
    // Stays 0 while no source is open; Manager sets 4 on MSG_OPENDS and Source moves it between 4
    // and 7.
    int sourceState = 0;  // 4 open, 5 enabled, 6 transfer ready, 7 transferring
    // Index of the source the next MSG_GETNEXT reports; MSG_GETFIRST rewinds it to 0.
    size_t cursor = 0;
    // Rewound to 0 at each successful MSG_ENABLEDS, so every enabling replays the script's Events
    // from the start.
    size_t eventIndex = 0;
    size_t stripIndex = 0;
    bool ended = false;  // the current image's last strip delivered, or MSG_ENDXFER seen
    // Only Fail and a refused capability set write this, so DAT_STATUS reports the last failure
    // even after later calls succeed.
    TW_UINT16 condition = TWCC_SUCCESS;
    std::string openedName;
    TW_USERINTERFACE lastUi{};
    TW_FRAME lastLayout{};
};

// A function-local static is built on first use, which works whether DSM_Entry or TwainSimReset
// runs first.
TSimState& Sim()
{
    static TSimState state;
    return state;
}

// Unknown values read as "?", so each log line keeps its "DG DAT MSG" word count.
const char* Name(const std::map<unsigned, const char*>& table, unsigned value)
{
    const auto it = table.find(value);
    return it == table.end() ? "?" : it->second;
}

const std::map<unsigned, const char*> kGroups{{DG_CONTROL, "CONTROL"}, {DG_IMAGE, "IMAGE"}};
const std::map<unsigned, const char*> kTypes{
    {DAT_CAPABILITY, "CAPABILITY"}, {DAT_EVENT, "EVENT"}, {DAT_IDENTITY, "IDENTITY"},
    {DAT_PARENT, "PARENT"}, {DAT_PENDINGXFERS, "PENDINGXFERS"}, {DAT_SETUPMEMXFER, "SETUPMEMXFER"},
    {DAT_STATUS, "STATUS"}, {DAT_USERINTERFACE, "USERINTERFACE"}, {DAT_IMAGEINFO, "IMAGEINFO"},
    {DAT_IMAGELAYOUT, "IMAGELAYOUT"}, {DAT_IMAGEMEMXFER, "IMAGEMEMXFER"},
    {DAT_IMAGENATIVEXFER, "IMAGENATIVEXFER"}};
const std::map<unsigned, const char*> kMessages{
    {MSG_GET, "GET"}, {MSG_GETFIRST, "GETFIRST"}, {MSG_GETNEXT, "GETNEXT"}, {MSG_SET, "SET"},
    {MSG_RESET, "RESET"}, {MSG_OPENDSM, "OPENDSM"}, {MSG_CLOSEDSM, "CLOSEDSM"}, {MSG_OPENDS, "OPENDS"},
    {MSG_CLOSEDS, "CLOSEDS"}, {MSG_DISABLEDS, "DISABLEDS"}, {MSG_ENABLEDS, "ENABLEDS"},
    {MSG_PROCESSEVENT, "PROCESSEVENT"}, {MSG_ENDXFER, "ENDXFER"}};
const std::map<unsigned, const char*> kCapabilities{
    {ICAP_PIXELTYPE, "ICAP_PIXELTYPE"}, {ICAP_UNITS, "ICAP_UNITS"}, {ICAP_XFERMECH, "ICAP_XFERMECH"},
    {CAP_CAPTION, "CAP_CAPTION"}, {CAP_FEEDERENABLED, "CAP_FEEDERENABLED"},
    {CAP_FEEDERLOADED, "CAP_FEEDERLOADED"}, {CAP_AUTOFEED, "CAP_AUTOFEED"}, {CAP_INDICATORS, "CAP_INDICATORS"},
    {CAP_PAPERDETECTABLE, "CAP_PAPERDETECTABLE"}, {CAP_DUPLEX, "CAP_DUPLEX"},
    {CAP_DUPLEXENABLED, "CAP_DUPLEXENABLED"}, {ICAP_BRIGHTNESS, "ICAP_BRIGHTNESS"},
    {ICAP_CONTRAST, "ICAP_CONTRAST"}, {ICAP_GAMMA, "ICAP_GAMMA"}, {ICAP_ORIENTATION, "ICAP_ORIENTATION"},
    {ICAP_PHYSICALWIDTH, "ICAP_PHYSICALWIDTH"}, {ICAP_PHYSICALHEIGHT, "ICAP_PHYSICALHEIGHT"},
    {ICAP_XRESOLUTION, "ICAP_XRESOLUTION"}, {ICAP_YRESOLUTION, "ICAP_YRESOLUTION"},
    {ICAP_PIXELFLAVOR, "ICAP_PIXELFLAVOR"}, {ICAP_PLANARCHUNKY, "ICAP_PLANARCHUNKY"},
    {ICAP_SUPPORTEDSIZES, "ICAP_SUPPORTEDSIZES"}, {ICAP_THRESHOLD, "ICAP_THRESHOLD"},
    {ICAP_XSCALING, "ICAP_XSCALING"}, {ICAP_YSCALING, "ICAP_YSCALING"}};
const std::map<unsigned, const char*> kContainers{
    {TWON_ARRAY, "ARRAY"}, {TWON_ENUMERATION, "ENUMERATION"}, {TWON_ONEVALUE, "ONEVALUE"}, {TWON_RANGE, "RANGE"}};
const std::map<unsigned, const char*> kItemTypes{
    {TWTY_INT16, "INT16"}, {TWTY_INT32, "INT32"}, {TWTY_UINT16, "UINT16"}, {TWTY_UINT32, "UINT32"},
    {TWTY_BOOL, "BOOL"}, {TWTY_FIX32, "FIX32"}, {TWTY_STR255, "STR255"}};

// Uses %g, e.g. 300 gives "300", 2.5 gives "2.5" and 1000000 gives "1e+06".
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

TW_UINT32 Encode(double v, TW_UINT16 type)
{
    switch (type) {
    case TWTY_FIX32: return Fix32ToItem(DoubleToFix32(v));
    case TWTY_INT8: return TW_UINT8(TW_INT8(v));
    case TWTY_INT16: return TW_UINT16(TW_INT16(v));
    case TWTY_INT32: return TW_UINT32(TW_INT32(v));
    default: return TW_UINT32(v);
    }
}

// Reads min(4, item size) bytes into the low bytes of raw on a little-endian host. An unknown type
// has size 0 and decodes as 0, and INT16 0xFFFF is sign-extended back to -1.
double Decode(const uint8_t* p, TW_UINT16 type)
{
    TW_UINT32 raw = 0;
    std::memcpy(&raw, p, std::min(4u, TWItemSize(type)));
    switch (type) {
    case TWTY_FIX32: return Fix32ToDouble(ItemToFix32(raw));
    case TWTY_INT16: return TW_INT16(raw);
    case TWTY_INT32: return TW_INT32(raw);
    case TWTY_UINT16:
    case TWTY_BOOL: return TW_UINT16(raw);
    default: return raw;
    }
}

// calloc zero-fills the block, so unset fields such as DefaultIndex, DefaultValue and string
// padding read as zero. The receiver frees it with free().
void* Block(size_t size) { return std::calloc(1, size); }

// Stores the condition for a later DAT_STATUS and always answers TWRC_FAILURE.
TW_UINT16 Fail(TW_UINT16 condition)
{
    Sim().condition = condition;
    return TWRC_FAILURE;
}

// Returns null for a container type outside the four handled.
void* BuildContainer(const TSimCapability& c)
{
    const unsigned itemSize = TWItemSize(c.ItemType);
    switch (c.ConType) {
    case TWON_ONEVALUE: {
        // A string item starts at the Item field, so the block is 2 + item size bytes. At most
        // item size - 1 characters are copied, so the zero fill keeps a NUL, e.g. up to 255
        // characters in a 258-byte STR255 block.
        if (c.ItemType >= TWTY_STR32 && c.ItemType <= TWTY_STR255) {
            auto* p = static_cast<uint8_t*>(Block(2 + itemSize));
            std::memcpy(p, &c.ItemType, 2);
            std::memcpy(p + 2, c.Text.data(), std::min<size_t>(c.Text.size(), itemSize - 1));
            return p;
        }
        auto* one = static_cast<TW_ONEVALUE*>(Block(sizeof(TW_ONEVALUE)));
        one->ItemType = c.ItemType;
        one->Item = Encode(c.Current, c.ItemType);
        return one;
    }
    case TWON_ENUMERATION:
    case TWON_ARRAY: {
        // ItemList sits at offset 6 in an array and 14 in an enumeration, as the static asserts in
        // twain_types.h fix.
        const size_t header = c.ConType == TWON_ARRAY ? offsetof(TW_ARRAY, ItemList) : offsetof(TW_ENUMERATION, ItemList);
        auto* p = static_cast<uint8_t*>(Block(header + c.Items.size() * itemSize));
        // NumItems adds ExtraClaimedItems to the real count while the block is sized for the real
        // items only, e.g. 3 items with 2 extra claim 5.
        const TW_UINT32 count = TW_UINT32(c.Items.size()) + c.ExtraClaimedItems;
        std::memcpy(p, &c.ItemType, 2);
        std::memcpy(p + 2, &count, 4);
        // Only an enumeration carries CurrentIndex, at offset 6, and its DefaultIndex stays zero.
        if (c.ConType == TWON_ENUMERATION) std::memcpy(p + 6, &c.CurrentIndex, 4);
        for (size_t i = 0; i < c.Items.size(); ++i) {
            const TW_UINT32 item = Encode(c.Items[i], c.ItemType);
            // Copies the low itemSize bytes of the encoded slot, e.g. 2 bytes for a UINT16 item.
            std::memcpy(p + header + i * itemSize, &item, itemSize);
        }
        return p;
    }
    // DefaultValue is left zero; the other four fields come from the script.
    case TWON_RANGE: {
        auto* r = static_cast<TW_RANGE*>(Block(sizeof(TW_RANGE)));
        r->ItemType = c.ItemType;
        r->MinValue = Encode(c.Low, c.ItemType);
        r->MaxValue = Encode(c.High, c.ItemType);
        r->StepSize = Encode(c.Step, c.ItemType);
        r->CurrentValue = Encode(c.Current, c.ItemType);
        return r;
    }
    }
    return nullptr;
}

// Describes a container the application sent, and takes it into the source's values.
std::string TakeContainer(const TW_CAPABILITY& cap, TSimCapability* held, bool take)
{
    // A set with no container is logged as "null" and changes nothing. A range is only described,
    // never taken.
    const auto* p = static_cast<const uint8_t*>(cap.hContainer);
    if (!p) return "null";
    TW_UINT16 type;
    std::memcpy(&type, p, 2);
    std::string text = std::string(Name(kContainers, cap.ConType)) + " " + Name(kItemTypes, type);
    const unsigned itemSize = TWItemSize(type);
    if (cap.ConType == TWON_ONEVALUE) {
        const double v = Decode(p + 2, type);
        text += " " + Number(v);
        if (take && held) {
            // An enumeration keeps its list and moves its current index to the value.
            held->Current = v;
            const auto at = std::find(held->Items.begin(), held->Items.end(), v);
            // A value missing from the list is appended, so setting 600 on {75,150,300} gives
            // {75,150,300,600} with CurrentIndex 3.
            if (at == held->Items.end()) held->Items.push_back(v);
            held->CurrentIndex = TW_UINT32(std::find(held->Items.begin(), held->Items.end(), v) - held->Items.begin());
        }
    } else if (cap.ConType == TWON_ENUMERATION) {
        // Counts and the current index are read unaligned with memcpy at their packed offsets 2
        // and 6.
        TW_UINT32 count, current;
        std::memcpy(&count, p + 2, 4);
        std::memcpy(&current, p + 6, 4);
        text += " [";
        std::vector<double> items;
        for (TW_UINT32 i = 0; i < count; ++i) {
            items.push_back(Decode(p + offsetof(TW_ENUMERATION, ItemList) + i * itemSize, type));
            text += (i ? "," : "") + Number(items.back());
        }
        text += "] " + std::to_string(current);
        if (take && held) {
            held->Items = items;
            held->CurrentIndex = current;
            // An out-of-range current index is still stored, but Current keeps its old value.
            if (current < items.size()) held->Current = items[current];
        }
    } else if (cap.ConType == TWON_RANGE) {
        TW_RANGE r;
        std::memcpy(&r, p, sizeof r);
        // Decodes MinValue, MaxValue, StepSize and CurrentValue at offsets 2, 6, 10 and 18,
        // skipping DefaultValue at 14.
        text += " " + Number(Decode(p + 2, type)) + ".." + Number(Decode(p + 6, type)) + "/" +
                Number(Decode(p + 10, type)) + " " + Number(Decode(p + 18, type));
    }
    return text;
}

// Returns null while no source is open, which Source answers with TWCC_BADDEST.
TSimSource* OpenSource()
{
    TSimState& s = Sim();
    return s.opened >= 0 ? &s.script.Sources[size_t(s.opened)] : nullptr;
}

TW_UINT16 Manager(TW_UINT16 dat, TW_UINT16 msg, void* data, std::string& line)
{
    TSimState& s = Sim();
    // MSG_OPENDSM is checked before the open test so that it works on a closed manager. A second
    // open fails, and a scripted failure leaves the manager closed.
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        if (s.managerOpen) return Fail(TWCC_SEQERROR);
        if (s.script.OpenManagerReturn == TWRC_SUCCESS) s.managerOpen = true;
        return s.script.OpenManagerReturn;
    }
    // Status is answered in every state, even before the manager opens.
    if (dat == DAT_STATUS) {
        static_cast<TW_STATUS*>(data)->ConditionCode = s.condition;
        return TWRC_SUCCESS;
    }
    if (!s.managerOpen) return Fail(TWCC_SEQERROR);
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        // The manager cannot close while a source is still open.
        if (s.opened >= 0) return Fail(TWCC_SEQERROR);
        s.managerOpen = false;
        return TWRC_SUCCESS;
    }
    if (dat != DAT_IDENTITY) return Fail(TWCC_BADPROTOCOL);
    auto* identity = static_cast<TW_IDENTITY*>(data);
    switch (msg) {
    case MSG_GETFIRST:
    case MSG_GETNEXT: {
        if (msg == MSG_GETFIRST) s.cursor = 0;
        // Past the last source the answer is the script's EndOfListReturn. Each source's Id is its
        // index plus one, e.g. 2 for the second source.
        if (s.cursor >= s.script.Sources.size()) return s.script.EndOfListReturn;
        *identity = TW_IDENTITY{};
        identity->Id = TW_UINT32(s.cursor + 1);
        identity->ProtocolMajor = TWON_PROTOCOLMAJOR;
        identity->ProtocolMinor = TWON_PROTOCOLMINOR;
        std::snprintf(identity->ProductName, sizeof identity->ProductName, "%s",
                      s.script.Sources[s.cursor].ProductName.c_str());
        ++s.cursor;
        return TWRC_SUCCESS;
    }
    case MSG_OPENDS: {
        if (s.opened >= 0) return Fail(TWCC_SEQERROR);
        // Bounded to 33 characters so an unterminated 34-byte field stays within the identity.
        const std::string name(identity->ProductName, strnlen(identity->ProductName, 33));
        line += " " + (name.empty() ? std::string("(default)") : name);
        // An empty name opens DefaultSource. A named lookup keeps the last match and ends at
        // Sources.size() when none matches, which gives TWCC_NODS.
        size_t index = s.script.DefaultSource;
        if (!name.empty()) {
            index = s.script.Sources.size();
            for (size_t i = 0; i < s.script.Sources.size(); ++i)
                if (s.script.Sources[i].ProductName == name) index = i;
        }
        if (index >= s.script.Sources.size()) return Fail(TWCC_NODS);
        const TSimSource& source = s.script.Sources[index];
        // Any scripted OpenReturn other than success fails with the script's OpenCondition.
        if (source.OpenReturn != TWRC_SUCCESS) return Fail(source.OpenCondition);
        s.opened = int(index);
        s.sourceState = 4;
        s.openedName = source.ProductName;
        identity->Id = TW_UINT32(index + 1);
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        // Only state 4 may close, so an enabled source must be disabled first.
        if (s.opened < 0 || s.sourceState != 4) return Fail(TWCC_SEQERROR);
        s.opened = -1;
        s.sourceState = 0;
        return TWRC_SUCCESS;
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

// MSG_GET works in any source state, while MSG_SET needs state 4. A capability the script lacks
// fails the get with TWCC_CAPUNSUPPORTED and the set with TWCC_BADVALUE.
TW_UINT16 Capability(TSimSource& source, TW_UINT16 msg, TW_CAPABILITY* cap, std::string& line)
{
    TSimState& s = Sim();
    line += std::string(" ") + Name(kCapabilities, cap->Cap);
    const auto it = source.Capabilities.find(cap->Cap);
    if (msg == MSG_GET) {
        if (it == source.Capabilities.end()) return Fail(TWCC_CAPUNSUPPORTED);
        if (it->second.GetReturn != TWRC_SUCCESS) return Fail(TWCC_BUMMER);
        cap->ConType = it->second.ConType;
        cap->hContainer = BuildContainer(it->second);
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET) return Fail(TWCC_BADPROTOCOL);
    if (s.sourceState != 4) return Fail(TWCC_SEQERROR);
    TSimCapability* held = it == source.Capabilities.end() ? nullptr : &it->second;
    const TW_UINT16 rc = held ? held->SetReturn : TW_UINT16(TWRC_FAILURE);
    // The sent container is logged even when the set is refused, but it is taken only on success
    // with TakeSets.
    line += " " + TakeContainer(*cap, held, rc == TWRC_SUCCESS && held && held->TakeSets);
    if (rc != TWRC_SUCCESS) s.condition = TWCC_BADVALUE;
    return rc;
}

// Once the strips run out, the scripted EndlessStripReturn repeats on every call, or failure with
// TWCC_BUMMER when none is scripted.
TW_UINT16 MemoryStrip(TSimSource& source, TW_IMAGEMEMXFER* xfer)
{
    TSimState& s = Sim();
    if (s.stripIndex >= source.Strips.size())
        return source.EndlessStripReturn ? *source.EndlessStripReturn : Fail(TWCC_BUMMER);
    const TSimStrip& strip = source.Strips[s.stripIndex++];
    xfer->Compression = TWCP_NONE;
    xfer->BytesPerRow = strip.BytesPerRow;
    xfer->Columns = strip.Columns;
    xfer->Rows = strip.Rows;
    xfer->XOffset = strip.XOffset;
    xfer->YOffset = strip.YOffset;
    // Copies only what fits in the application's buffer and nothing when TheMem is null; a
    // scripted BytesWritten overrides the copied count.
    const size_t bytes = std::min<size_t>(strip.Data.size(), xfer->Memory.Length);
    if (xfer->Memory.TheMem) std::memcpy(xfer->Memory.TheMem, strip.Data.data(), bytes);
    xfer->BytesWritten = strip.BytesWritten ? *strip.BytesWritten : TW_UINT32(bytes);
    return strip.Return;
}

// Any non-null destination reaches the open source whatever its Id. Every group other than
// DG_CONTROL falls to the image switch.
TW_UINT16 Source(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data, std::string& line)
{
    TSimState& s = Sim();
    TSimSource* source = OpenSource();
    if (!source) return Fail(TWCC_BADDEST);
    int& state = s.sourceState;
    if (dg == DG_CONTROL) {
        switch (dat) {
        case DAT_CAPABILITY: return Capability(*source, msg, static_cast<TW_CAPABILITY*>(data), line);
        case DAT_STATUS: static_cast<TW_STATUS*>(data)->ConditionCode = s.condition; return TWRC_SUCCESS;
        case DAT_USERINTERFACE:
            if (msg == MSG_ENABLEDS) {
                if (state != 4) return Fail(TWCC_SEQERROR);
                // The user interface is recorded before the scripted answer, so
                // TwainSimLastUserInterface shows it even when enabling fails.
                s.lastUi = *static_cast<TW_USERINTERFACE*>(data);
                if (source->EnableReturn == TWRC_FAILURE) return Fail(TWCC_OPERATIONERROR);
                // A scripted EnableReturn other than failure, such as TWRC_CANCEL, still enables
                // the source.
                state = 5;
                s.eventIndex = 0;
                return source->EnableReturn;
            }
            if (msg == MSG_DISABLEDS) {
                if (state != 5) return Fail(TWCC_SEQERROR);
                state = 4;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        case DAT_EVENT: {
            if (state < 5) return Fail(TWCC_SEQERROR);
            auto* event = static_cast<TW_EVENT*>(data);
            event->TWMessage = MSG_NULL;
            // During a transfer (state 6 or 7) every poll answers TWRC_NOTDSEVENT with MSG_NULL.
            if (state != 5) return TWRC_NOTDSEVENT;
            const TW_UINT16 message =
                s.eventIndex < source->Events.size() ? source->Events[s.eventIndex++] : MSG_CLOSEDSREQ;
            if (message == MSG_NULL) return TWRC_NOTDSEVENT;
            event->TWMessage = message;
            // Transfer-ready moves to state 6 and restarts the strip list and the end flag for the
            // new image.
            if (message == MSG_XFERREADY) {
                state = 6;
                s.stripIndex = 0;
                s.ended = false;
            }
            return TWRC_DSEVENT;
        }
        case DAT_SETUPMEMXFER:
            if (state != 6) return Fail(TWCC_SEQERROR);
            if (source->SetupMemReturn != TWRC_SUCCESS) return Fail(TWCC_BUMMER);
            *static_cast<TW_SETUPMEMXFER*>(data) = source->SetupMem;
            return TWRC_SUCCESS;
        case DAT_PENDINGXFERS: {
            auto* pending = static_cast<TW_PENDINGXFERS*>(data);
            if (msg == MSG_ENDXFER) {
                if (state != 6 && state != 7) return Fail(TWCC_SEQERROR);
                // The count is fixed by the script, so a non-zero PendingAfterEnd keeps offering
                // images until MSG_RESET.
                pending->Count = source->PendingAfterEnd;
                state = pending->Count ? 6 : 5;
                // A pending image is the next sheet: its strips come from the first again.
                s.ended = !pending->Count;
                if (pending->Count) s.stripIndex = 0;
                return TWRC_SUCCESS;
            }
            if (msg == MSG_RESET) {
                // Reset is taken only in state 6, before any strip of the pending image.
                if (state != 6) return Fail(TWCC_SEQERROR);
                pending->Count = 0;
                state = 5;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADPROTOCOL);
        }
        default:
            return Fail(TWCC_BADPROTOCOL);
        }
    }
    switch (dat) {
    case DAT_IMAGEINFO:
        // Once its last strip is delivered a source of undetermined length reports the final size.
        if (state != 6 && !(s.ended && source->FinalImageInfo)) return Fail(TWCC_SEQERROR);
        // A scripted failure gives TWCC_BUMMER. Before the last strip, ImageInfo answers even when
        // FinalImageInfo is set.
        if (source->ImageInfoReturn != TWRC_SUCCESS) return Fail(TWCC_BUMMER);
        *static_cast<TW_IMAGEINFO*>(data) =
            s.ended && source->FinalImageInfo ? *source->FinalImageInfo : source->ImageInfo;
        return TWRC_SUCCESS;
    case DAT_IMAGELAYOUT:
        // A set needs state 4 and records the frame even when the scripted return fails. A get
        // answers the scripted Layout in any state, not the frame last set.
        if (msg == MSG_SET) {
            if (state != 4) return Fail(TWCC_SEQERROR);
            s.lastLayout = static_cast<TW_IMAGELAYOUT*>(data)->Frame;
            return source->ImageLayoutReturn;
        }
        static_cast<TW_IMAGELAYOUT*>(data)->Frame = source->Layout;
        return source->ImageLayoutReturn;
    case DAT_IMAGEMEMXFER: {
        if (state != 6 && state != 7) return Fail(TWCC_SEQERROR);
        // The first strip moves state 6 to 7. A failed strip returns to 6, and TWRC_XFERDONE marks
        // the end so that FinalImageInfo applies.
        state = 7;
        const TW_UINT16 rc = MemoryStrip(*source, static_cast<TW_IMAGEMEMXFER*>(data));
        if (rc == TWRC_FAILURE) state = 6;
        if (rc == TWRC_XFERDONE) s.ended = true;
        return rc;
    }
    case DAT_IMAGENATIVEXFER: {
        if (state != 6) return Fail(TWCC_SEQERROR);
        // A scripted non-done answer is returned without a condition and leaves the state
        // unchanged.
        if (source->NativeReturn != TWRC_XFERDONE) return source->NativeReturn;
        // At least one byte is allocated, so an empty Dib still hands over a non-null block for
        // the application to free.
        void* dib = std::malloc(source->Dib.size() ? source->Dib.size() : 1);
        std::memcpy(dib, source->Dib.data(), source->Dib.size());
        *static_cast<TW_HANDLE*>(data) = dib;
        state = 7;
        return TWRC_XFERDONE;
    }
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

}  // namespace

// Default visibility keeps DSM_Entry exported, so a session can look it up by DSM_ENTRY_NAME in
// the loaded module.
extern "C" __attribute__((visibility("default"))) TW_UINT16
DSM_Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    TSimState& s = Sim();
    std::string line = std::string(Name(kGroups, dg)) + " " + Name(kTypes, dat) + " " + Name(kMessages, msg);
    TW_UINT16 rc = TWRC_FAILURE;
    // A null origin, or null data for anything but DAT_PARENT, fails with TWCC_BADVALUE before
    // routing and is still logged.
    if (!origin || (!data && dat != DAT_PARENT)) rc = Fail(TWCC_BADVALUE);
    else if (dest) rc = Source(dg, dat, msg, data, line);
    else rc = Manager(dat, msg, data, line);
    // Polls are logged once per run of identical lines, so a waiting loop does not flood the log.
    if (!(dat == DAT_EVENT && rc == TWRC_NOTDSEVENT && !s.log.empty() && s.log.back() == line)) s.log.push_back(line);
    return rc;
}

// The whole state is rebuilt before the script is copied in, so the log, the condition and all
// open flags are cleared.
void TwainSimReset(const TSimScript& script)
{
    Sim() = TSimState{};
    Sim().script = script;
}

std::vector<std::string> TwainSimLog() { return Sim().log; }

// A source index past the script throws std::out_of_range from at(), and an unscripted capability
// gives a default TSimCapability.
TSimCapability TwainSimCapability(size_t source, TW_UINT16 capability)
{
    const auto& caps = Sim().script.Sources.at(source).Capabilities;
    const auto it = caps.find(capability);
    return it == caps.end() ? TSimCapability{} : it->second;
}

std::string TwainSimOpenedSource() { return Sim().openedName; }
TW_USERINTERFACE TwainSimLastUserInterface() { return Sim().lastUi; }
TW_FRAME TwainSimLastLayout() { return Sim().lastLayout; }
// True once the manager is closed and no source index is held.
bool TwainSimAllClosed() { return !Sim().managerOpen && Sim().opened < 0; }
