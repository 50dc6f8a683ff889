#include "formats/jpeg/iptc.h"

#include "formats/core/row_bits.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char IEPhotoshopSignature[] = "Photoshop 3.0";  // with its zero byte: 14 bytes
constexpr uint16_t IEIptcResource = 0x0404;

}  // namespace

std::vector<uint8_t> IptcMakeApp13(const std::vector<TIptcItem>& items)
{
    const std::vector<uint8_t> body = IptcSerializeItems(items);
    constexpr size_t header = sizeof IEPhotoshopSignature + 12;  // 8BIM, id, empty name, size
    std::vector<uint8_t> out(header + body.size() + body.size() % 2, 0);
    std::memcpy(out.data(), IEPhotoshopSignature, sizeof IEPhotoshopSignature);
    uint8_t* resource = out.data() + sizeof IEPhotoshopSignature;
    std::memcpy(resource, "8BIM", 4);
    IEPutBE16(resource + 4, IEIptcResource);
    IEPutBE32(resource + 8, static_cast<uint32_t>(body.size()));
    if (!body.empty())
        std::memcpy(out.data() + header, body.data(), body.size());
    return out;
}

namespace {

// One Photoshop image resource of an APP13 payload: its bytes from "8BIM" to the end of its
// padded data.
struct TPhotoshopResource {
    uint16_t Id;
    size_t Begin, DataBegin, DataLength, End;
};

// Walks the resources that follow the signature; Next is false at the end or at damage, with
// Position where the walk stopped.
class TPhotoshopResources {
public:
    explicit TPhotoshopResources(const std::vector<uint8_t>& payload) : FPayload(payload) {}
    bool IsPhotoshop() const
    {
        return FPayload.size() >= sizeof IEPhotoshopSignature &&
               std::memcmp(FPayload.data(), IEPhotoshopSignature, sizeof IEPhotoshopSignature) == 0;
    }
    bool Next(TPhotoshopResource& resource)
    {
        const uint8_t* p = FPayload.data();
        const size_t size = FPayload.size();
        if (FPosition + 12 > size || std::memcmp(p + FPosition, "8BIM", 4) != 0)
            return false;
        // The size bytes of a header may themselves hold 0x1C, so the layout is followed.
        const size_t nameLength = p[FPosition + 6];
        size_t after = FPosition + 6 + ((nameLength + 2) & ~size_t(1));  // Pascal string padded to even
        if (after + 4 > size)
            return false;
        const size_t length = IEGetBE32(p + after);
        after += 4;
        if (length > size - after)
            return false;
        resource = {static_cast<uint16_t>(IEGetBE16(p + FPosition + 4)), FPosition, after, length,
                    std::min(size, after + length + (length & 1))};
        FPosition = resource.End;
        return true;
    }
    size_t Position() const { return FPosition; }

private:
    const std::vector<uint8_t>& FPayload;
    size_t FPosition = sizeof IEPhotoshopSignature;
};

}  // namespace

std::vector<TIptcItem> IptcParseApp13(const std::vector<uint8_t>& payload)
{
    TPhotoshopResources resources(payload);
    if (!resources.IsPhotoshop())
        return IptcParseItems(payload.data(), payload.size());
    TPhotoshopResource resource;
    while (resources.Next(resource)) {
        if (resource.Id == IEIptcResource)
            return IptcParseItems(payload.data() + resource.DataBegin, resource.DataLength);
    }
    return {};
}

std::vector<uint8_t> IptcReplaceInApp13(const std::vector<uint8_t>& payload, const std::vector<TIptcItem>& items)
{
    std::vector<uint8_t> fresh = IptcMakeApp13(items);
    TPhotoshopResources resources(payload);
    if (!resources.IsPhotoshop())
        return fresh;
    // The other resources (resolution, captions, paths...) are the user's: they stay, in order,
    // with the new IPTC resource where the old one was.
    const auto iptcResource = fresh.begin() + std::ptrdiff_t(sizeof IEPhotoshopSignature);
    std::vector<uint8_t> out(payload.begin(), payload.begin() + std::ptrdiff_t(sizeof IEPhotoshopSignature));
    bool placed = false;
    TPhotoshopResource resource;
    while (resources.Next(resource)) {
        if (resource.Id != IEIptcResource) {
            out.insert(out.end(), payload.begin() + std::ptrdiff_t(resource.Begin),
                       payload.begin() + std::ptrdiff_t(resource.End));
        } else if (!placed) {
            out.insert(out.end(), iptcResource, fresh.end());
            placed = true;
        }
    }
    if (!placed)
        out.insert(out.end(), iptcResource, fresh.end());
    // Bytes the walk could not follow are kept as they were rather than thrown away.
    out.insert(out.end(), payload.begin() + std::ptrdiff_t(resources.Position()), payload.end());
    return out;
}
