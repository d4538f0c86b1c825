// The device configuration record of ZQ_CFGXUpdateREGData modes 10 to 13,
// read at its documented offsets (api/ZQDriverAPI.h) into the values of the
// device-property functions, the model name and the paper-source block of
// the device-property record. Nothing outside the record's extent is read.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace CFGXAPI {

// One element of the paper-source function (7) of the settings model, in
// list order.
struct PaperSourceElement {
    DWORD elementId = 0;
    bool fixed = false; // a source the configuration does not describe
};

constexpr std::size_t kPaperSourceRecordSize = 76;
constexpr std::size_t kPaperSourceBlockSize = 16 * kPaperSourceRecordSize;

struct DeviceItems {
    std::map<DWORD, LONG> values; // function id -> element id or value
    std::u16string modelName;
    std::array<BYTE, kPaperSourceBlockSize> sourceBlock{};
    LONG sourceCount = 0; // entries of the record; the block is written when not 0
};

class CDeviceConfiguration {
public:
    // record holds size bytes; at least ZQ_CFGX_DEVCONFIG_SIZE are needed.
    // unitMark and baseMark are those of modes 11 and 13. Answers ZQ_CFGX_OK,
    // ZQ_CFGX_ERR_ARGUMENT for a short record or a model name without its
    // terminator, ZQ_CFGX_ERR_FAILED for a paper-source table that does not
    // fit the model (more than 16 entries, a negative count, more entries
    // than sources). Nothing is produced unless it answers ZQ_CFGX_OK.
    static LONG Read(const BYTE* record, std::size_t size, int productLine,
                     const std::vector<PaperSourceElement>& sources, bool unitMark, bool baseMark, DeviceItems* out);

    // The product line the record's product flags name (modes 11 and 13).
    static int ProductLineOf(const BYTE* record);
};

} // namespace CFGXAPI
