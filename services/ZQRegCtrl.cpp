/*
 * Wraps one registry key handle and adds two deletions that work by path. Open and Create first
 * close the key held before, then store the new handle with its access mask, and the value calls
 * work on that handle, answering false while there is none. The deletions leave the held key
 * alone: they open and close handles of their own under the given root.
 */
#include "services/ZQRegCtrl.h"

#include <vector>

#include "services/CommonHelpers.h"

namespace {

constexpr std::size_t kSubkeyPathChars = 384;

struct KeyInfo {
    DWORD subKeys = 0;
    DWORD longestSubKey = 0;
    DWORD values = 0;
};

bool QueryKeyInfo(HKEY key, KeyInfo& info)
{
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &info.subKeys, &info.longestSubKey, nullptr, &info.values,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

} // namespace

CZQRegCtrl::~CZQRegCtrl() { Close(); }

void CZQRegCtrl::Close()
{
    if (key_)
        RegCloseKey(key_);
    key_ = nullptr;
    access_ = 0;
}

// The unnamed parameter is ignored. Since the old key is closed first, a failed Open leaves the
// object without a key, not with the previous one.
bool CZQRegCtrl::Open(HKEY root, const WCHAR* subKey, DWORD, REGSAM access, bool also32)
{
    Close();
    if (!subKey)
        return false;
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, subKey, 0, access, &key);
    // Any failure leads to the second try, a refused access as much as a missing key.
    if (rc != ERROR_SUCCESS && also32)
        rc = RegOpenKeyExW(root, subKey, 0, access | KEY_WOW64_32KEY, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    key_ = key;
    access_ = access;
    return true;
}

bool CZQRegCtrl::Create(HKEY root, const WCHAR* subKey, DWORD* disposition)
{
    Close();
    if (!subKey)
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        disposition) != ERROR_SUCCESS)
        return false;
    key_ = key;
    access_ = KEY_ALL_ACCESS;
    return true;
}

bool CZQRegCtrl::QueryValue(const WCHAR* name, BYTE* buffer, DWORD* size)
{
    if (!IsOpen() || !name || !size)
        return false;
    return RegQueryValueExW(key_, name, nullptr, nullptr, buffer, size) == ERROR_SUCCESS;
}

bool CZQRegCtrl::QueryBinary(const WCHAR* name, BYTE* buffer, DWORD* size) { return QueryValue(name, buffer, size); }

bool CZQRegCtrl::QueryDWORD(const WCHAR* name, DWORD* value)
{
    if (!IsOpen() || !value)
        return false;
    // Tells the call that four bytes are available, so a longer value fails instead of running
    // past the caller's DWORD.
    DWORD size = sizeof(DWORD);
    return RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
}

bool CZQRegCtrl::SetString(const WCHAR* name, const WCHAR* data, DWORD size)
{
    if (!IsOpen() || !data)
        return false;
    return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool CZQRegCtrl::SetDWORD(const WCHAR* name, DWORD value)
{
    if (!IsOpen())
        return false;
    return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

bool CZQRegCtrl::SetBinary(const WCHAR* name, const BYTE* data, DWORD size)
{
    if (!IsOpen())
        return false;
    return RegSetValueExW(key_, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. Results of the
// children are not collected: a child left behind shows up as the failure of its parent's
// deletion.
bool CZQRegCtrl::DeleteRegistryKeyTree(HKEY root, const WCHAR* subKey)
{
    if (!root || !subKey)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        KeyInfo info;
        if (QueryKeyInfo(key, info)) {
            // The reported length leaves out the terminator, hence the extra character.
            std::vector<WCHAR> name(info.longestSubKey + 1);
            // Counts down because deleting a subkey shifts those after it: with three subkeys the
            // order is 2, 1, 0, and the indexes still to come stay valid.
            for (DWORD index = info.subKeys; index-- > 0;) {
                // Set again on each pass, since the call replaces it with the length of the name
                // it found.
                DWORD length = static_cast<DWORD>(name.size());
                if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS)
                    continue;
                WCHAR child[kSubkeyPathChars];
                // A path cut short would name some other key: leave that child,
                // and with it the parent, in place.
                if (!FormatStringW(child, kSubkeyPathChars, u"%s\\%s", subKey, name.data()))
                    continue;
                DeleteRegistryKeyTree(root, child);
            }
        }
        RegCloseKey(key);
    }
    return RegDeleteKeyW(root, subKey) == ERROR_SUCCESS;
}

bool CZQRegCtrl::DeleteRegistryKeyIfEmpty(HKEY root, const WCHAR* subKey)
{
    if (!subKey)
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    KeyInfo info;
    // A key whose counts cannot be read is treated as not empty and stays.
    bool empty = QueryKeyInfo(key, info) && info.subKeys == 0 && info.values == 0;
    RegCloseKey(key);
    return empty && RegDeleteKeyW(root, subKey) == ERROR_SUCCESS;
}
