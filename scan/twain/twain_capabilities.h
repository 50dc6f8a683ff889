#pragma once
// Capability operations on the source opened by a session: reading the standard containers
// into value lists, sending values back, and the acquire frame. Containers from the source are
// bounded by their block size (see twain_types.h) and always freed after reading.

#include "scan/twain/capability_list.h"
#include "scan/twain/twain_params.h"
#include "scan/twain/twain_session.h"

#include <string>

// DG_CONTROL/DAT_CAPABILITY/MSG_GET with no container; on success cap holds the source's block,
// which the caller frees with FreeContainer.
bool GetCapability(TTwainSession& session, TW_UINT16 capability, TW_CAPABILITY& cap);
void FreeContainer(TW_CAPABILITY& cap);

bool GetUINT16asInteger(TTwainSession& session, TW_UINT16 capability, TIEIntegerList& list);
bool GetFix32asDouble(TTwainSession& session, TW_UINT16 capability, TIEDoubleList& list);
bool GetOneFIX32asDouble(TTwainSession& session, TW_UINT16 capability, double& value);
bool GetOneBool(TTwainSession& session, TW_UINT16 capability, bool& value);
bool GetOneString(TTwainSession& session, TW_UINT16 capability, std::string& value);

bool SetOnBoolCapability(TTwainSession& session, TW_UINT16 capability, bool value);
bool SetOneUINT16Capability(TTwainSession& session, TW_UINT16 capability, TW_UINT16 value);
bool SetOneDoubleAsFIX32Capability(TTwainSession& session, TW_UINT16 capability, double value);
bool SetIntegerAsUINT16Capability(TTwainSession& session, TW_UINT16 capability, const TIEIntegerList& list);
bool SetDoubleAsFIX32Capability(TTwainSession& session, TW_UINT16 capability, const TIEDoubleList& list);

bool GetAcquireFrame(TTwainSession& session, TIEFrame& frame);
bool SetAcquireFrame(TTwainSession& session, const TIEFrame& frame);

// Reads ICAP_UNITS and switches the source to inches when it reports another unit.
void EnsureInches(TTwainSession& session);
// Reads every capability of the open source into caps, with the fallbacks for those it
// cannot report, then forgets what was changed.
void ReadCapabilitiesInto(TTwainSession& session, TTwainCapabilities& caps);
