// Feeds arbitrary bytes to the resource-file reader as a loaded file: table
// lookups, the older paper layout's widening, the overrides and the field
// readers must stay inside the loaded bytes whatever the directory claims.
#include "pngout/ResourceFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace zq::pngout;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ResourceFile file;
    if (!file.LoadBytes(std::vector<BYTE>(data, data + size)))
        return 0;
    const PaperSizeOverride overrides[] = {{0, 1, 0, 0}, {1, 2, 1, 0}, {256, 3, 5, 0}};
    file.ApplyPaperOverrides(overrides);
    for (DWORD type : {kResMediaTypes, kResPaperSizes, kResPaperSources, kResHairlineWidths}) {
        for (DWORD index = 0; index < 4; ++index) {
            const ResourceRecord record = file.GetResourceRecord(type, index);
            volatile std::uint32_t sink = RecordU16(record, 0) ^ static_cast<std::uint32_t>(RecordI16(record, 108)) ^
                                          static_cast<std::uint32_t>(MediaIdFromText(RecordTail(record, 72))) ^
                                          static_cast<std::uint32_t>(MediaIdFromText(RecordTail(record, 20)));
            (void)sink;
        }
        for (WORD id : {0, 1, 256})
            (void)RecordU16(file.FindResourceRecord(type, id), 14);
    }
    return 0;
}
