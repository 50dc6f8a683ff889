/*
 * Lists the TWAIN sources and reads the selected source's capabilities, each through a short-lived
 * TTwainSession that loads and opens the source manager, does its work and closes again. The
 * manager module and the proxy window stay in Shared between these sessions, because each one
 * unloads with release set to false; the destructor releases both. The list and the capabilities
 * are each read once and marked ready even when reading fails, and SelectSource is the one path
 * here that clears CapsReady for a fresh read.
 */
#include "scan/twain/twain_params.h"

#include "scan/twain/twain_capabilities.h"
#include "scan/twain/twain_host.h"
#include "scan/twain/twain_session.h"

#include <cstring>

std::string TwainProductName(const TW_IDENTITY& identity)
{
    // strnlen stops at the first NUL or one byte short of the array, so an unterminated
    // ProductName is never read past its end.
    return std::string(identity.ProductName, strnlen(identity.ProductName, sizeof identity.ProductName - 1));
}

TIETWainParams::TIETWainParams() = default;

TIETWainParams::~TIETWainParams()
{
    // Goes through WindowHost because the host must outlive this object.
    if (Shared.ProxyWindow) WindowHost().DestroyProxyWindow(Shared.ProxyWindow);
    Shared.ProxyWindow = nullptr;
    // Entry points into the module, so it is cleared before the module is freed.
    Shared.Entry = nullptr;
    Shared.Module.reset();
}

TTwainHost& TIETWainParams::WindowHost() { return Host ? *Host : HeadlessTwainHost(); }

void TIETWainParams::ListSources()
{
    SourceList.clear();
    TTwainHost& host = WindowHost();
    // Remembered so the window that was active before the proxy and manager came up can be
    // activated again.
    void* const savedActive = host.ActiveWindow();
    {
        // Scoped so the session's destructor closes whatever is still open before the saved window
        // is activated.
        TTwainSession session(*this, host);
        session.CreateProxyWindow();
        if (session.IETW_LoadSourceManager() && session.IETW_OpenSourceManager()) {
            session.EnumerateSources();
            session.IETW_CloseSourceManager();
        }
        session.IETW_UnloadSourceManager(false);
    }
    host.ActivateWindow(savedActive);
    // Set even when the manager could not be loaded, so an empty list is not enumerated again on
    // every count or name.
    SourceListReady = true;
}

int TIETWainParams::GetSourceCount()
{
    if (!SourceListReady) ListSources();
    return int(SourceList.size());
}

std::string TIETWainParams::GetSourceName(int index)
{
    if (!SourceListReady) ListSources();
    if (index < 0 || size_t(index) >= SourceList.size()) return {};
    return TwainProductName(SourceList[size_t(index)]);
}

void TIETWainParams::SelectSource(int index)
{
    // Choosing the current index again keeps Caps as they are, edits included.
    if (index == SourceIndex) return;
    SourceIndex = index;
    CapsReady = false;
    ReadSourceCapabilities();
}

void TIETWainParams::ReadSourceCapabilities()
{
    // Set first: a source that cannot be opened is not asked again at every read.
    CapsReady = true;
    TTwainSession session(*this, WindowHost());
    session.CreateProxyWindow();
    if (session.IETW_LoadSourceManager() && session.IETW_OpenSourceManager() && session.IETW_OpenSource())
        ReadCapabilitiesInto(session, Caps);
    // Called whatever the opens above achieved; each close step does nothing below its own state.
    session.IETW_CloseSource();
    session.IETW_CloseSourceManager();
    session.IETW_UnloadSourceManager(false);
}
