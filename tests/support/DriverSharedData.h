// The data an installed driver shares between its queues, as the tests of its
// installation and removal make and look for it: keys below the driver's own
// key in the settings store and the registry, and the configuration copies of
// its data folder.
#pragma once

#include <string>

#include "platform/Registry.h"
#include "services/AUDFCtrl.h"

namespace zq::test {

inline constexpr char16_t kOwnDriverKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";
inline constexpr char16_t kOtherDriverKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\Other Driver";
inline constexpr char16_t kSharedDriversKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
inline constexpr char16_t kSharedVendorKey[] = u"SOFTWARE\\ORVIX";
// The files of the data folder that the data file names for the shared
// configuration copies.
inline const char* const kSharedDataFiles[] = {"ZQCFGXI.XML", "ZQCFGXP.XML", "ZQCFGXL.XML",
                                               "ZQCFGX.XML",  "ZQUSTX.XML",  "ZQDELTA.XML"};

// A subkey with a value below the key, in the store and in the registry.
inline bool MakeDriverKeys(IAUDFCtrl& store, const std::u16string& key)
{
    const std::u16string below = key + u"\\Settings";
    if (!store.SetDWORDAt(below.c_str(), u"Value", 1))
        return false;
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, below.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD value = 1;
    const LSTATUS rc = RegSetValueExW(created, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                      sizeof value);
    RegCloseKey(created);
    return rc == ERROR_SUCCESS;
}

inline bool StoreHasKey(IAUDFCtrl& store, const char16_t* key)
{
    HKEY opened = nullptr;
    if (store.OpenKey(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    store.CloseKey(opened);
    return true;
}

inline bool RegistryHasKey(const char16_t* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

} // namespace zq::test
