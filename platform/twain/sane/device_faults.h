#pragma once
// What the bridge tells the application when the device fails: the TWAIN return and condition
// codes, and a sentence the window can show (French or English, as the program speaks).

#include "platform/twain/sane/sane_device.h"
#include "platform/twain/twain_types.h"

#include <string>

struct TDeviceFault {
    TW_UINT16 ReturnCode = TWRC_SUCCESS;
    TW_UINT16 ConditionCode = TWCC_SUCCESS;
    std::string Message;  // empty when there is nothing to report
};

// detail (English, from the bridge) is added in brackets when not empty.
TDeviceFault FaultOf(TSaneStatus status, const std::string& detail, bool french);

// The sentence for a condition code when no fault of the bridge's own explains it.
std::string ConditionText(TW_UINT16 conditionCode, bool french);

// DAT_STATUSUTF8: the text for the condition code the application gives, the fault's own
// message when it is that fault's, in a new block the application frees. False when memory
// runs out.
bool AnswerStatusText(TW_STATUSUTF8& status, const TDeviceFault& fault);

// True when the program speaks French: its French Qt catalogue is installed.
bool ProgramSpeaksFrench();
