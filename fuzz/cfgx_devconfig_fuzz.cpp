// Arbitrary bytes as the device configuration record of ZQ_CFGXUpdateREGData
// modes 10 to 13, read against a paper-source list of the ink or page line.
// Nothing is read outside the bytes given; a record that is read has at most
// sixteen paper-source entries, marks only sources of the list present and a
// model name shorter than its field.
//
// The first byte chooses: bit 0 the ink line, bit 1 the unit mark, bit 2 the
// base mark, bits 3-7 how many paper sources the model has (0 to 31), the
// next four bytes which of them are fixed; the rest is the record, in a
// buffer of exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/DeviceConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 5;
    if (size < kHeader)
        return 0;
    const bool ink = (data[0] & 1) != 0;
    const bool unitMark = (data[0] & 2) != 0;
    const bool baseMark = (data[0] & 4) != 0;
    const std::size_t sourceCount = data[0] >> 3;
    std::uint32_t fixedMask = 0;
    std::memcpy(&fixedMask, data + 1, sizeof fixedMask);
    std::vector<CFGXAPI::PaperSourceElement> sources;
    for (std::size_t i = 0; i < sourceCount; ++i)
        sources.push_back({static_cast<DWORD>(i + 1), ((fixedMask >> i) & 1) != 0});
    const std::vector<BYTE> record(data + kHeader, data + size);
    CFGXAPI::DeviceItems items;
    const LONG result = CFGXAPI::CDeviceConfiguration::Read(record.data(), record.size(), ink ? 1 : 2, sources,
                                                            unitMark, baseMark, &items);
    if (result != ZQ_CFGX_OK)
        return 0;
    if (items.sourceCount < 0 || items.sourceCount > ZQ_CFGX_DEVCONFIG_MAX_SOURCES ||
        items.modelName.size() >= ZQ_CFGX_DEVCONFIG_MODEL_NAME_CHARS)
        std::abort();
    const auto presence = items.values.find(166);
    if (presence != items.values.end() && sourceCount < 32 &&
        (static_cast<std::uint32_t>(presence->second) >> sourceCount) != 0)
        std::abort();
    return 0;
}
