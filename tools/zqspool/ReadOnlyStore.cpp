/*
 * Stands in front of another settings store, letting reads through and stopping writes. Queries
 * and enumerations go to store_ with their arguments and results unchanged, while setters and
 * deleters answer without touching it: ERROR_ACCESS_DENIED where the method returns LONG, FALSE
 * where it returns BOOL. OpenKey, CreateKey and ProbeDataFile look at the request first, since the
 * same call can serve reading or writing. Key handles belong to store_, so they must be used and
 * closed through this object or that store. The forwarding methods need a non-null store_, which
 * CReadOnlyDataManager checks before it builds the wrapper.
 */
#include "tools/zqspool/ReadOnlyStore.h"

#include "platform/AccessRights.h"
#include "platform/WinError.h"

namespace zq::spool {
namespace {

// Rights of a key or of the data file that change what the store holds.
constexpr REGSAM kKeyWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC |
                                   WRITE_OWNER;
// One of these bits is enough for ProbeDataFile to refuse; GENERIC_ALL is listed because it
// includes writing.
constexpr REGSAM kFileWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;

} // namespace

// Write bits are removed and KEY_READ is added whatever was asked: KEY_READ | KEY_SET_VALUE
// (0x2001B) becomes 0x20019, and KEY_SET_VALUE alone becomes the same. Other bits, such as the
// registry view flags, pass through.
LONG CReadOnlyStore::OpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    // A key opened for writing is opened for reading only: its writes are
    // refused below anyway, and its reads still answer.
    return store_->OpenKey(root, subKey, options, (access & ~kKeyWriteRights) | KEY_READ, result);
}

LONG CReadOnlyStore::CloseKey(HKEY key) { return store_->CloseKey(key); }

// An existing key is opened as CreateKey would open it; a missing one is not
// made.
LONG CReadOnlyStore::CreateKey(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                               PHKEY result, LPDWORD disposition)
{
    // Goes through this class's OpenKey, not the store's, so that the write rights are removed
    // here too. The class, options and security attributes are dropped, as they matter only to a
    // new key.
    const LONG rc = OpenKey(root, subKey, 0, access, result);
    // Written only on success, and never as a newly created key.
    if (rc == ERROR_SUCCESS && disposition != nullptr)
        *disposition = REG_OPENED_EXISTING_KEY;
    // A missing key (ERROR_FILE_NOT_FOUND) is reported as access denied, because the caller asked
    // for it to be made and that was refused. Other errors keep their code.
    return rc == ERROR_SUCCESS || rc != ERROR_FILE_NOT_FOUND ? rc : ERROR_ACCESS_DENIED;
}

LONG CReadOnlyStore::DeleteKey(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }

LONG CReadOnlyStore::EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                             LPDWORD classLength, LPFILETIME lastWrite)
{
    // The store's own codes come back as they are, so a caller's loop ends on the same code as
    // without the wrapper.
    return store_->EnumKey(key, index, name, nameLength, reserved, keyClass, classLength, lastWrite);
}

LONG CReadOnlyStore::QueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                                  LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                                  LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorLength,
                                  LPFILETIME lastWrite)
{
    return store_->QueryInfoKey(key, keyClass, classLength, reserved, subKeys, maxSubKeyLength, maxClassLength, values,
                                maxValueNameLength, maxValueLength, securityDescriptorLength, lastWrite);
}

LONG CReadOnlyStore::QueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    // A call that only asks for the size works as on the store itself.
    return store_->QueryValue(key, valueName, reserved, type, data, size);
}

// Refused without looking whether the value exists, so a missing one also gives access denied.
LONG CReadOnlyStore::DeleteValue(HKEY, LPCWSTR) { return ERROR_ACCESS_DENIED; }

// Nothing is remembered of the refused data: a QueryValue afterwards still answers what the store
// holds.
LONG CReadOnlyStore::SetValue(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }

LONG CReadOnlyStore::EnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                               LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    return store_->EnumValue(key, index, valueName, valueNameLength, reserved, type, data, dataSize);
}

LONG CReadOnlyStore::ProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size)
{
    // Unlike OpenKey, this refuses the whole request instead of reducing it: GENERIC_READ |
    // GENERIC_WRITE fails, GENERIC_READ alone is forwarded. On refusal neither file nor size is
    // written.
    if ((access & kFileWriteRights) != 0)
        return ERROR_ACCESS_DENIED;
    return store_->ProbeDataFile(access, file, size);
}

// Reports 0 without forwarding, so the caller sees no error although nothing was done.
LONG CReadOnlyStore::CleanVirtualStore() { return 0; }

BOOL CReadOnlyStore::QueryStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, LPDWORD length)
{
    return store_->QueryStringAt(keyPath, valueName, buffer, length);
}

BOOL CReadOnlyStore::QueryBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, LPBYTE buffer, LPDWORD size)
{
    return store_->QueryBinaryAt(keyPath, valueName, buffer, size);
}

BOOL CReadOnlyStore::QueryDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value)
{
    return store_->QueryDWORDAt(keyPath, valueName, value);
}

BOOL CReadOnlyStore::QueryStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPWSTR buffer,
                                      LPDWORD length)
{
    return store_->QueryStringValue(root, name, subName, valueName, buffer, length);
}

BOOL CReadOnlyStore::QueryBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPBYTE buffer,
                                      LPDWORD size)
{
    return store_->QueryBinaryValue(root, name, subName, valueName, buffer, size);
}

BOOL CReadOnlyStore::QueryDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPDWORD value)
{
    return store_->QueryDWORDValue(root, name, subName, valueName, value);
}

// FALSE is all the caller learns; this setter family sets no error code of its own.
BOOL CReadOnlyStore::SetStringAt(LPCWSTR, LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetBinaryAt(LPCWSTR, LPCWSTR, const BYTE*, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetDWORDAt(LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetStringValue(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetBinaryValue(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetDWORDValue(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::DeleteValueOf(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) { return FALSE; }

BOOL CReadOnlyStore::QueryStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, DWORD capacity)
{
    // The capacity is passed by value, so no needed length comes back through it, unlike
    // QueryStringAt.
    return store_->QueryStringAtPath(keyPath, valueName, buffer, capacity);
}

BOOL CReadOnlyStore::QueryDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value)
{
    return store_->QueryDWORDAtPath(keyPath, valueName, value);
}

BOOL CReadOnlyStore::SetStringAtPath(LPCWSTR, LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::SetDWORDAtPath(LPCWSTR, LPCWSTR, DWORD) { return FALSE; }

BOOL CReadOnlyStore::DeleteKeyTree(HKEY, LPCWSTR) { return FALSE; }

// FALSE even for an empty key, which therefore stays.
BOOL CReadOnlyStore::DeleteKeyIfEmpty(HKEY, LPCWSTR) { return FALSE; }

std::unique_ptr<WCHAR[]> CReadOnlyStore::MapKeyName(LPCWSTR name, BOOL noResolve)
{
    // Only maps a name, so it is forwarded; the caller owns the returned array.
    return store_->MapKeyName(name, noResolve);
}

HRESULT CReadOnlyStore::Initialize(int mode, HANDLE printer, LPCWSTR libraryPath)
{
    // Sets up the wrapped store; the wrapper keeps nothing from the call.
    return store_->Initialize(mode, printer, libraryPath);
}

} // namespace zq::spool
