// A data manager that hands out the stamp managers of the two stamp slots
// without being the driver's data manager hub (a tool's or a test's).
#pragma once

namespace Stamp {
class CStampManager;
}

namespace UIProc {

class IStampManagerSource {
public:
    virtual ~IStampManagerSource() = default;
    // Null when the slot has none.
    virtual Stamp::CStampManager* GetStampManagerOfSlot(int slot) = 0;
};

} // namespace UIProc
