// Counts how often the user does things in the driver's UI: one DWORD per
// event name and printer model under the printer's device identity (the
// printer's `USBID` in the settings store).
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace UIProc {

class IUIDataManager;

// Where the counters and the device identity live in the settings store.
inline constexpr char16_t kAppletLogRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\Log\\";
inline constexpr char16_t kDeviceIdentityValue[] = u"USBID";

class CAppletLog {
public:
    explicit CAppletLog(IUIDataManager* dataManager) : dataManager_(dataManager) {}
    virtual ~CAppletLog() = default;
    CAppletLog(const CAppletLog&) = delete;
    CAppletLog& operator=(const CAppletLog&) = delete;

    // 1 when the event's counter was written.
    int CountEvent(const std::u16string& eventName);

private:
    // The printer's `USBID`; empty when it has none.
    std::u16string DeviceIdentity();
    std::u16string ModelName();

    IUIDataManager* dataManager_ = nullptr;
};

} // namespace UIProc
