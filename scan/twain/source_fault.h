#pragma once
// Why the last acquisition failed, in the source manager's words: its condition code and, when
// it offers one, its readable text (DAT_STATUSUTF8). Asked of the manager that the scanner
// parameters keep loaded after the session ended.

#include "scan/twain/twain_params.h"

#include <string>

// Empty when the manager has nothing to say.
std::string LastSourceFault(TIETWainParams& params);
