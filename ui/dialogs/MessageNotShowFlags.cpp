/*
 * Keeps, per printer driver and user, which messages are no longer to be shown, as registry values
 * named by message id. Each function builds the key path from the driver name first and treats an
 * empty path like a key that cannot be opened, so no call ever touches the bare base key. Reads
 * fall back to showing the message. No state is held between calls; the registry is the only
 * store.
 */
#include "ui/dialogs/MessageNotShowFlags.h"

#include <algorithm>
#include <string>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/ZQRegCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

constexpr char16_t kPrinterKeyBase[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
constexpr std::size_t kKeyChars = 260;
constexpr DWORD kNotShown = 1;
// Longest decimal DWORD name, terminator included.
constexpr DWORD kValueNameChars = 16;

std::u16string ValueName(DWORD messageId) { return zq::Utf8ToWide(std::to_string(messageId)); }

// A value name that is a message id as this store writes it: decimal digits
// without a leading zero.
bool ParseMessageId(const std::u16string& name, DWORD* id)
{
    // Ten digits are enough for the largest DWORD and keep the sum below from overflowing its 64
    // bits. "0" passes, "007" does not, so each id has just one accepted spelling.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == u'0'))
        return false;
    unsigned long long value = 0;
    for (char16_t c : name) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    // Ten digits can still exceed a DWORD: 4294967295 is taken, 4294967296 is refused.
    if (value > 0xFFFFFFFFull)
        return false;
    *id = static_cast<DWORD>(value);
    return true;
}

} // namespace

std::u16string MessageNotShowKey(const std::u16string& driverName)
{
    if (driverName.empty())
        return {};
    std::u16string key = std::u16string(kPrinterKeyBase) + driverName;
    // The size must stay below 260 to leave room for the terminator. The base has 23 characters,
    // so a driver name of up to 236 fits; a longer one gives an empty key instead of a cut one
    // that could belong to another driver.
    return key.size() < kKeyChars ? key : std::u16string{};
}

std::u16string PrinterDriverName(IUIDataManager* dataManager)
{
    const PRINTER_INFO_2W* printer = dataManager ? dataManager->GetPrinterInfo2() : nullptr;
    return printer && printer->pDriverName ? std::u16string(printer->pDriverName) : std::u16string{};
}

int IsMessageShown(const std::u16string& driverName, DWORD messageId)
{
    const std::u16string key = MessageNotShowKey(driverName);
    CZQRegCtrl reg;
    if (key.empty() || !reg.Open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, false))
        return 1;
    DWORD value = 0;
    if (!reg.QueryDWORD(ValueName(messageId).c_str(), &value))
        return 1;
    return value == kNotShown ? 0 : 1;
}

bool WriteMessageNotShowFlag(const std::u16string& driverName, DWORD messageId, DWORD value)
{
    const std::u16string key = MessageNotShowKey(driverName);
    CZQRegCtrl reg;
    if (key.empty() || !reg.Create(HKEY_CURRENT_USER, key.c_str(), nullptr))
        return false;
    return reg.SetDWORD(ValueName(messageId).c_str(), value);
}

std::vector<DWORD> SuppressedMessageIds(const std::u16string& driverName)
{
    std::vector<DWORD> ids;
    const std::u16string key = MessageNotShowKey(driverName);
    CZQRegCtrl reg;
    if (key.empty() || !reg.Open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, false))
        return ids;
    for (DWORD index = 0;; ++index) {
        WCHAR name[kValueNameChars] = {};
        // RegEnumValueW overwrites both sizes with what it returned, so they are set again for
        // each value.
        DWORD nameChars = kValueNameChars;
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        const LSTATUS status = RegEnumValueW(reg.Key(), index, name, &nameChars, nullptr, &type,
                                             reinterpret_cast<LPBYTE>(&value), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A longer name or a bigger value is no suppression of this store.
        if (status != ERROR_SUCCESS)
            continue;
        DWORD id = 0;
        // The id is parsed only for a DWORD of 1, and the name is built from the returned length,
        // which excludes the terminator.
        if (type == REG_DWORD && size == sizeof value && value == kNotShown &&
            ParseMessageId(std::u16string(name, nameChars), &id))
            ids.push_back(id);
    }
    // The registry enumerates values in no promised order, hence the sort.
    std::sort(ids.begin(), ids.end());
    return ids;
}

int ClearAllMessageNotShowFlags(IUIDataManager* dataManager)
{
    UIRes::CUIStyleTemplateManager* templates = dataManager ? dataManager->GetStyleTemplateManager() : nullptr;
    if (!templates)
        return 0;
    const std::u16string key = MessageNotShowKey(PrinterDriverName(dataManager));
    CZQRegCtrl reg;
    // A key that cannot be opened counts as done.
    if (key.empty() || !reg.Open(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, false))
        return 1;
    for (const auto& message : templates->Messages()) {
        DWORD id = 0;
        if (message->GetAttribute(UIRes::USTAttr::Mid, &id))
            RegDeleteValueW(reg.Key(), ValueName(id).c_str());
    }
    return 1;
}

} // namespace UIProc
