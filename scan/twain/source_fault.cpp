/*
 * Asks the loaded source manager for its status, then for that status as UTF-8 text, and returns
 * the text. When no text comes back, it falls back to the condition code, or to empty when that
 * code is zero.
 */
#include "scan/twain/source_fault.h"

#include "platform/twain/twain_types.h"

#include <algorithm>
#include <cstdlib>

std::string LastSourceFault(TIETWainParams& params)
{
    if (!params.Shared.Entry) return {};
    TW_IDENTITY app{};
    app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    app.ProtocolMinor = TWON_PROTOCOLMINOR;
    app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    TW_STATUS status{};
    if (params.Shared.Entry(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status) != TWRC_SUCCESS) return {};
    TW_STATUSUTF8 text{};
    text.Status = status;
    if (params.Shared.Entry(&app, nullptr, DG_CONTROL, DAT_STATUSUTF8, MSG_GET, &text) != TWRC_SUCCESS
        || !text.UTF8string)
        return status.ConditionCode ? "condition code " + std::to_string(status.ConditionCode) : "";
    // Bounded by the size the manager gave, in case it forgot the terminating zero.
    std::string message(static_cast<const char*>(text.UTF8string), text.Size ? text.Size - 1 : 0);
    // The buffer is freed once copied, and the copy is then cut at its first zero byte, if it
    // holds one.
    std::free(text.UTF8string);
    message.resize(std::min(message.size(), message.find('\0')));
    return message;
}
