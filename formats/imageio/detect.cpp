// Recognising a format from content, by the probes of the format registry.

#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"

#include <algorithm>

namespace {

// The rows with a probe, by rank and then in table order.
const std::vector<const TFileFormatInfo*>& ProbeOrder()
{
    static const std::vector<const TFileFormatInfo*> order = [] {
        std::vector<const TFileFormatInfo*> rows;
        for (const TFileFormatInfo& row : IEFileFormats())
            if (row.Probe) rows.push_back(&row);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TFileFormatInfo* a, const TFileFormatInfo* b) { return a->ProbeRank < b->ProbeRank; });
        return rows;
    }();
    return order;
}

TImageFileType Probe(TStream& stream, int64_t start, int64_t size)
{
    uint8_t head[16] = {};
    stream.Read(head, sizeof head);
    stream.SetPosition(start);
    const TProbeInput input{stream, head, size};
    for (const TFileFormatInfo* row : ProbeOrder()) {
        const bool match = row->Probe(input);
        stream.SetPosition(start);
        if (match) return row->FileType;
    }
    return ftUnknown;
}

}  // namespace

TImageFileType TImageIO::FindStreamFormat(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t size = stream.Size() - start;
    TImageFileType type = ftUnknown;
    try {
        type = Probe(stream, start, size);
    } catch (...) {
        type = ftUnknown;  // a probe that fails answers "not recognised"
    }
    stream.SetPosition(start);
    return type;
}

TImageFileType TImageIO::FindFileFormat(const std::string& fileName, bool verifyExtension)
{
    TImageFileType type = ftUnknown;
    try {
        TFileReadStream stream(fileName);
        type = FindStreamFormat(stream);
    } catch (...) {
        return ftUnknown;
    }
    if (!verifyExtension || type == ftUnknown) return type;
    const TFileFormatInfo* row = IEFindFormatByExtension(IEFileExtension(fileName));
    if (!row) return ftUnknown;
    // Icons and cursors share their content check; the extension tells them apart.
    if ((type == ftICO || type == ftCUR) && (row->FileType == ftICO || row->FileType == ftCUR)) return row->FileType;
    return type == row->FileType ? type : ftUnknown;
}
