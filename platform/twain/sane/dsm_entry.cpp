// The source manager: DSM_Entry, the only symbol the module exports. Every SANE device is one
// source; the manager keeps the open sources and routes triplets to them by identity. A fault
// of a source that was closed stays readable through DAT_STATUS and DAT_STATUSUTF8 without a
// destination, so an application can still say why its scan failed.
//
// SANE is initialised while the manager is open and left when it closes, so every session
// finds the devices in their default state (some backends keep option values from init to
// exit). The device list, though, is taken once for the module's lifetime: probing for
// devices can take longer than the scan itself. Devices plugged in later are seen after a
// restart, as the program lists its sources once per run anyway.

#include "platform/twain/sane/data_source.h"
#include "platform/twain/sane/product_names.h"
#include "platform/twain/sane/twain_extras.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {

struct TSourceEntry {
    TW_IDENTITY Identity;
    std::string DeviceName;
};

class TSourceManager {
public:
    // When the module is unloaded: SANE is left only when no source is open any more, since an
    // open one may hold windows of a program that is already going away.
    void Unload()
    {
        if (FOpen.empty()) FLibrary.reset();
    }
    TW_UINT16 Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);

private:
    TW_UINT16 Fail(TW_UINT16 condition)
    {
        FCondition = condition;
        FFault = {};
        return TWRC_FAILURE;
    }
    TW_UINT16 Own(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 Identity(TW_UINT16 msg, TW_IDENTITY& identity);
    TW_UINT16 OpenSource(TW_IDENTITY& identity);
    TW_UINT16 CloseSource(const TW_IDENTITY& identity);
    void ListSources();

    std::shared_ptr<TSaneLibrary> FLibrary;
    bool FManagerOpen = false;
    bool FListed = false;
    std::vector<TSourceEntry> FSources;
    std::size_t FCursor = 0;
    std::map<TW_UINT32, std::unique_ptr<TSaneDataSource>> FOpen;
    TW_UINT32 FNextId = 1;
    TW_UINT16 FCondition = TWCC_SUCCESS;
    TDeviceFault FFault;
};

// Never destroyed: at exit the program's windows (which sources may own) are already gone.
TSourceManager& Manager()
{
    static auto* manager = new TSourceManager;
    return *manager;
}

__attribute__((destructor)) void UnloadManager() { Manager().Unload(); }

void CopyField(TW_STR32& field, const std::string& text)
{
    std::memset(field, 0, sizeof field);
    const std::string cut = CutUtf8(text, sizeof field - 1);
    std::memcpy(field, cut.data(), cut.size());
}

void TSourceManager::ListSources()
{
    FSources.clear();
    const std::vector<TSaneDeviceInfo> devices = FLibrary->Devices();
    const std::vector<std::string> names = ProductNames(devices);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        TW_IDENTITY id{};
        id.Id = TW_UINT32(i + 1);
        id.Version.MajorNum = 1;
        id.Version.Language = TWLG_USA;
        id.Version.Country = TWCY_USA;
        CopyField(id.Version.Info, devices[i].Name);
        id.ProtocolMajor = TWON_PROTOCOLMAJOR;
        id.ProtocolMinor = TWON_PROTOCOLMINOR;
        id.SupportedGroups = DG_CONTROL | DG_IMAGE;
        CopyField(id.Manufacturer, devices[i].Vendor);
        CopyField(id.ProductFamily, devices[i].Type);
        CopyField(id.ProductName, names[i]);
        FSources.push_back({id, devices[i].Name});
    }
}

TW_UINT16 TSourceManager::Entry(TW_IDENTITY* origin, TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                TW_MEMREF data)
{
    if (!origin) return TWRC_FAILURE;
    if (!dest) return Own(dat, msg, data);
    const auto source = FOpen.find(dest->Id);
    if (source == FOpen.end()) return Fail(TWCC_BADDEST);
    return source->second->Entry(dg, dat, msg, data);
}

TW_UINT16 TSourceManager::Own(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (dat == DAT_STATUS && msg == MSG_GET && data) {
        // Kept after reading: the session reads it when opening fails, the program again
        // when it explains the failure. The next opening starts afresh.
        *static_cast<TW_STATUS*>(data) = {FCondition, 0};
        return TWRC_SUCCESS;
    }
    if (dat == DAT_STATUSUTF8 && msg == MSG_GET && data) {
        if (!AnswerStatusText(*static_cast<TW_STATUSUTF8*>(data), FFault)) return Fail(TWCC_LOWMEMORY);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
        FLibrary = TSaneLibrary::Acquire();
        if (!FListed) ListSources();
        FListed = true;
        FManagerOpen = true;
        FCursor = 0;
        return TWRC_SUCCESS;
    }
    if (!FManagerOpen) return Fail(TWCC_SEQERROR);
    if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
        if (!FOpen.empty()) return Fail(TWCC_SEQERROR);
        FManagerOpen = false;
        FLibrary.reset();
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY && data) return Identity(msg, *static_cast<TW_IDENTITY*>(data));
    return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 TSourceManager::Identity(TW_UINT16 msg, TW_IDENTITY& identity)
{
    switch (msg) {
    case MSG_GETFIRST:
    case MSG_GETNEXT:
        if (msg == MSG_GETFIRST) FCursor = 0;
        if (FCursor >= FSources.size()) return TWRC_ENDOFLIST;
        identity = FSources[FCursor++].Identity;
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        if (FSources.empty()) return Fail(TWCC_NODS);
        identity = FSources.front().Identity;
        return TWRC_SUCCESS;
    case MSG_OPENDS:
        return OpenSource(identity);
    case MSG_CLOSEDS:
        return CloseSource(identity);
    default:
        return Fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 TSourceManager::OpenSource(TW_IDENTITY& identity)
{
    FFault = {};
    FCondition = TWCC_SUCCESS;
    // By name when one is given, else the default (first) source.
    const TSourceEntry* entry = FSources.empty() ? nullptr : &FSources.front();
    if (identity.ProductName[0]) {
        entry = nullptr;
        for (const TSourceEntry& s : FSources)
            if (std::strncmp(s.Identity.ProductName, identity.ProductName, sizeof identity.ProductName) == 0) entry = &s;
    }
    if (!entry) {
        FFault = {TWRC_FAILURE, TWCC_NODS, ConditionText(TWCC_NODS, ProgramSpeaksFrench())};
        FCondition = TWCC_NODS;
        return TWRC_FAILURE;
    }
    for (const auto& [id, source] : FOpen)
        if (std::strncmp(source->Identity().ProductName, entry->Identity.ProductName, sizeof identity.ProductName) == 0)
            return Fail(TWCC_MAXCONNECTIONS);
    TSaneStatus status = TSaneStatus::Good;
    std::unique_ptr<TSaneDevice> device = TSaneDevice::Open(FLibrary, entry->DeviceName, status);
    if (!device) {
        FFault = FaultOf(status, {}, ProgramSpeaksFrench());
        FCondition = FFault.ConditionCode;
        return TWRC_FAILURE;
    }
    TW_IDENTITY opened = entry->Identity;
    opened.Id = FNextId++;
    auto source = std::make_unique<TSaneDataSource>(std::move(device), opened);
    // Device options by name, so that capabilities read now already reflect them; refusals
    // are reported when the scan starts, where the negotiated mode may make them valid.
    TOptionPairs pairs;
    std::string error;
    const char* text = std::getenv(SaneOptionsVariable);
    if (ParseOptionPairs(text ? text : "", pairs, error)) source->ApplyOptionPairs(pairs, /*strict=*/false);
    identity = opened;
    FOpen.emplace(opened.Id, std::move(source));
    FCondition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
}

TW_UINT16 TSourceManager::CloseSource(const TW_IDENTITY& identity)
{
    const auto source = FOpen.find(identity.Id);
    if (source == FOpen.end()) return Fail(TWCC_NODS);
    const TDeviceFault fault = source->second->LastFault();
    FOpen.erase(source);
    if (!fault.Message.empty()) {
        FFault = fault;
        FCondition = fault.ConditionCode;
    }
    return TWRC_SUCCESS;
}

} // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(TW_IDENTITY* pOrigin, TW_IDENTITY* pDest,
                                                                     TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                     TW_MEMREF pData)
{
    // Nothing may escape into the application: an exception counts as a failure.
    try {
        return Manager().Entry(pOrigin, pDest, DG, DAT, MSG, pData);
    } catch (...) {
        return TWRC_FAILURE;
    }
}
