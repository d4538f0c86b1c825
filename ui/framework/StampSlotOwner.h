// A stamp dialog as the dialogs it opens see it: which of the two stamp
// slots it edits. The dialog factory hands the slot to the security-string
// dialog that such a dialog opens.
#pragma once

namespace UIProc {

class IStampSlotOwner {
public:
    virtual ~IStampSlotOwner() = default;
    virtual int GetStampSlot() const = 0;
};

} // namespace UIProc
