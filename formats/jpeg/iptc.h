#pragma once
// The Photoshop APP13 block around the IPTC items of a JPEG file.
#include "formats/core/iptc.h"

#include <cstdint>
#include <vector>

// "Photoshop 3.0", resource 0x0404 holding the serialized items, padded to an even size.
std::vector<uint8_t> IptcMakeApp13(const std::vector<TIptcItem>& items);
// The items of an APP13 payload: those of its 0x0404 resource, or of the whole payload when
// it is not laid out as Photoshop resources.
std::vector<TIptcItem> IptcParseApp13(const std::vector<uint8_t>& payload);
// The APP13 payload with its IPTC resource replaced by items and every other Photoshop resource
// kept; a payload not laid out as Photoshop resources is replaced whole.
std::vector<uint8_t> IptcReplaceInApp13(const std::vector<uint8_t>& payload, const std::vector<TIptcItem>& items);
