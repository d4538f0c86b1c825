// Feeds arbitrary bytes as a printer's status reply to both parsers: the paper
// field walk and the ink-status field walk must stay inside the received bytes
// whatever the lengths and totals claim.
#include "services/InkStatusReply.h"
#include "services/STMStatus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 0xFFFFFFu)
        return 0;
    CommuUtil::CSTMStatus status;
    if (status.SetReply(data, static_cast<DWORD>(size))) {
        const CommuUtil::STMPaperInfo* info = status.ParsePaperInfo();
        if (info != nullptr && (info->count == 0 || info->count > CommuUtil::kPaperInfoMaxFilled))
            __builtin_trap();
    }
    const CommuUtil::ModelInkRecord model{0, 4, 2, 0};
    CommuUtil::CInkStatusReply ink;
    if (ink.Parse(data, static_cast<DWORD>(size), &model) == 0) {
        ink.GetInkErrorBits();
        ink.GetSupplyWarningFlags();
        std::uint8_t list[CommuUtil::kInkListDestinationBytes];
        ink.GetInkList(list);
        std::uint32_t summary[CommuUtil::kInkSummaryWords];
        ink.GetInkLevelSummary(summary, &model);
        std::uint8_t field[CommuUtil::kStatusFieldMaxBytes];
        DWORD fieldSize = 0;
        if (ink.GetStatusField15(field, &fieldSize) && fieldSize > sizeof(field))
            __builtin_trap();
    }
    return 0;
}
