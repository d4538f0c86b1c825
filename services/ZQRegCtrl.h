// A registry key held for one operation: opened or created, read and written
// through short calls that answer true or false, and closed by the destructor.
#pragma once

#include "platform/Registry.h"
#include "platform/WinTypes.h"

class CZQRegCtrl {
public:
    CZQRegCtrl() = default;
    virtual ~CZQRegCtrl();
    CZQRegCtrl(const CZQRegCtrl&) = delete;
    CZQRegCtrl& operator=(const CZQRegCtrl&) = delete;

    // Opens the subkey with the access mask; when that fails and also32 is set,
    // tries the 32-bit view too. The mask is stored as given.
    bool Open(HKEY root, const WCHAR* subKey, DWORD reserved, REGSAM access, bool also32);
    // Creates or opens the subkey with KEY_ALL_ACCESS.
    bool Create(HKEY root, const WCHAR* subKey, DWORD* disposition);

    // With a buffer: reads the value (any type). Without: stores its size.
    bool QueryValue(const WCHAR* name, BYTE* buffer, DWORD* size);
    bool QueryBinary(const WCHAR* name, BYTE* buffer, DWORD* size);
    bool QueryDWORD(const WCHAR* name, DWORD* value);
    // REG_SZ with the caller's byte count (terminator included by the caller).
    bool SetString(const WCHAR* name, const WCHAR* data, DWORD size);
    bool SetDWORD(const WCHAR* name, DWORD value);
    bool SetBinary(const WCHAR* name, const BYTE* data, DWORD size);

    // Deletes the subkey and everything below it; true when the subkey itself went.
    bool DeleteRegistryKeyTree(HKEY root, const WCHAR* subKey);
    // Deletes the subkey only when it has neither subkeys nor values.
    bool DeleteRegistryKeyIfEmpty(HKEY root, const WCHAR* subKey);

    HKEY Key() const { return key_; }
    bool IsOpen() const { return key_ != nullptr; }
    DWORD AccessMask() const { return access_; }

protected:
    void Close();

private:
    HKEY key_ = nullptr;
    DWORD access_ = 0;
};
