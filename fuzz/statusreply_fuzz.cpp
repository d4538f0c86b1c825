// Feeds arbitrary bytes as a printer's status reply: the paper-field walk must
// stay inside the received bytes whatever the lengths claim.
#include "services/STMStatus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 0xFFFFFFu)
        return 0;
    CommuUtil::CSTMStatus status;
    if (!status.SetReply(data, static_cast<DWORD>(size)))
        return 0;
    const CommuUtil::STMPaperInfo* info = status.ParsePaperInfo();
    if (info != nullptr && (info->count == 0 || info->count > CommuUtil::kPaperInfoMaxFilled))
        __builtin_trap();
    return 0;
}
