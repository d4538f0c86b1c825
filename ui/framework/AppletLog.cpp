/*
 * Keeps event counters as DWORD values in the settings store. CountEvent finds the printer's
 * device identity, builds a key path from the model name and that identity, then reads, raises and
 * writes back the value named after the event. Without an identity nothing is counted. The two
 * helpers use dataManager_ unchecked, so CountEvent tests it before calling them.
 */
#include "ui/framework/AppletLog.h"

#include <vector>

#include "platform/Registry.h"
#include "services/AUDFCtrl.h"
#include "services/FilePath.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {
namespace {

constexpr DWORD kKeyPathChars = 260;
constexpr DWORD kModelNameChars = 260;
// INI key "ModelName" of section "CommonDrvInfo".
constexpr DWORD kModelNamePathId = 16;

// Closes a key of the settings store when it goes.
class StoreKey {
public:
    // The store is not owned and must outlive this object, whose destructor closes the key through
    // it.
    explicit StoreKey(IAUDFCtrl* store) : store_(store) {}
    ~StoreKey()
    {
        if (key_)
            store_->CloseKey(key_);
    }
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;

    // OpenKey and CreateKey write the handle here. If they leave it null, the destructor closes
    // nothing.
    PHKEY Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    IAUDFCtrl* store_;
    HKEY key_ = nullptr;
};

} // namespace

std::u16string CAppletLog::DeviceIdentity()
{
    IAUDFCtrl* store = dataManager_->GetAUDFController();
    const PRINTER_INFO_2W* printer = dataManager_->GetPrinterInfo2();
    if (!store || !printer || !printer->pPrinterName || !printer->pDriverName)
        return {};
    const auto keyName = store->MapKeyName(printer->pPrinterName, FALSE);
    if (!keyName)
        return {};
    const std::u16string path = std::u16string(kAUDFPrinterRoot) + printer->pDriverName + u"\\" + keyName.get();
    if (path.size() >= kKeyPathChars)
        return {};
    StoreKey key(store);
    if (store->OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    // The first query has no buffer and only asks for the size in bytes, by which the second one's
    // buffer is made.
    DWORD size = 0;
    if (store->QueryValue(key.Get(), kDeviceIdentityValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};
    // The extra unit leaves room for a terminator the stored value may lack: 10 bytes give 10 / 2
    // + 1 = 6 units, the last one zero.
    std::vector<WCHAR> value(size / sizeof(WCHAR) + 1, u'\0');
    if (store->QueryValue(key.Get(), kDeviceIdentityValue, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()),
                          &size) != ERROR_SUCCESS)
        return {};
    return std::u16string(value.data());
}

std::u16string CAppletLog::ModelName()
{
    IFilePath* paths = dataManager_->GetFilePathManager();
    WCHAR name[kModelNameChars] = {};
    return paths && paths->GetIniString(kModelNamePathId, name, kModelNameChars) ? std::u16string(name)
                                                                                 : std::u16string();
}

int CAppletLog::CountEvent(const std::u16string& eventName)
{
    IAUDFCtrl* store = dataManager_ ? dataManager_->GetAUDFController() : nullptr;
    if (!store || !dataManager_->GetFilePathManager() || !dataManager_->GetPrinterInfo2())
        return 0;
    const std::u16string identity = DeviceIdentity();
    if (identity.empty())
        return 0;
    const std::u16string path = kAppletLogRoot + ModelName() + u"\\" + identity;
    StoreKey key(store);
    DWORD disposition = 0;
    if (store->CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.Out(),
                         &disposition) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    DWORD type = 0;
    // The size goes in as the room available and comes back as the bytes read.
    DWORD size = sizeof(count);
    const bool read = store->QueryValue(key.Get(), eventName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&count),
                                        &size) == ERROR_SUCCESS &&
                      size == sizeof(count);
    // A value that is missing, unreadable or not exactly four bytes long starts again at 1.
    count = read ? count + 1 : 1;
    return store->SetValue(key.Get(), eventName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                           sizeof(count)) == ERROR_SUCCESS
               ? 1
               : 0;
}

} // namespace UIProc
