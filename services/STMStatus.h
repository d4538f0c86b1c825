// One raw status reply of an ink printer and the unpacked paper information of
// its paper field, for the paper-source dialogs.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace CommuUtil {

inline constexpr int kPaperInfoEntries = 9;   // slots in the block
inline constexpr int kPaperInfoMaxFilled = 8; // entries a reply may carry
inline constexpr int kPaperInfoWords = 19;

#pragma pack(push, 1)
struct STMPaperInfo {
    uint32_t count;
    uint16_t entries[kPaperInfoEntries][kPaperInfoWords];
};
#pragma pack(pop)
static_assert(sizeof(STMPaperInfo) == 346);
static_assert(offsetof(STMPaperInfo, entries) == 4);

class CSTMStatus {
public:
    CSTMStatus();
    virtual ~CSTMStatus();
    CSTMStatus(const CSTMStatus&) = delete;
    CSTMStatus& operator=(const CSTMStatus&) = delete;

    BOOL SetReply(const BYTE* bytes, DWORD length);
    // The block is owned by this object and valid until the next parse.
    const STMPaperInfo* ParsePaperInfo();

    const BYTE* Reply() const { return reply_.get(); }
    DWORD ReplyLength() const { return replyLength_; }

private:
    STMPaperInfo paperInfo_{};
    std::unique_ptr<BYTE[]> reply_;
    DWORD replyLength_ = 0;
};

} // namespace CommuUtil
