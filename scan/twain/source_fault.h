#pragma once
// Why the last acquisition failed, in the source manager's words: its readable text
// (DAT_STATUSUTF8) for the condition the session saw. Asked of the manager that the scanner
// parameters keep loaded after the session ended. Qt-free.

#include "scan/twain/twain_params.h"

#include <string>

// Empty when the manager is gone or has nothing to say.
std::string LastSourceFault(TIETWainParams& params);
