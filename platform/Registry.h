// The registry of the emulated machine, kept in the machine-state database so
// that every process on the same system root sees one registry.
//
//   HKEY_LOCAL_MACHINE     machine keys; writes need an administrator
//   HKEY_USERS\<user>      each user's hive, opened only by that user, SYSTEM and the
//                          administrators (ERROR_ACCESS_DENIED for anyone else);
//                          every user lists the hives' names
//   HKEY_CURRENT_USER      HKEY_USERS\<calling thread's user> (impersonation switches it)
//   HKEY_CLASSES_ROOT      HKEY_LOCAL_MACHINE\SOFTWARE\Classes
//   KEY_WOW64_32KEY        HKEY_LOCAL_MACHINE\SOFTWARE\... seen as SOFTWARE\WOW6432Node\...
//
// Names are compared case-insensitively and keep the case they were first
// written with. A key name component holds at most 255 characters and a value
// name at most 16383; longer names fail with ERROR_INVALID_PARAMETER. Names
// that are not well-formed UTF-16 (a lone surrogate) fail with
// ERROR_NO_UNICODE_TRANSLATION. A value holds at most kMaxRegistryValueBytes;
// a larger one fails with ERROR_INVALID_PARAMETER and nothing is stored. A key
// opened without a right refuses the operations that need it with
// ERROR_ACCESS_DENIED. A database that cannot be read, also in part, answers
// ERROR_REGISTRY_CORRUPT (or ERROR_REGISTRY_IO_FAILED) on every call that
// reaches the damage, and is left untouched. A database file deleted from a
// root that had one answers ERROR_CANTOPEN on every call rather than starting
// an empty machine.
#pragma once

#include "platform/AccessRights.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"

#define ZQ_PREDEFINED_HKEY(v) \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT ZQ_PREDEFINED_HKEY(0x80000000)
#define HKEY_CURRENT_USER ZQ_PREDEFINED_HKEY(0x80000001)
#define HKEY_LOCAL_MACHINE ZQ_PREDEFINED_HKEY(0x80000002)
#define HKEY_USERS ZQ_PREDEFINED_HKEY(0x80000003)

#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630L
#endif

// Standard access rights (shared with the other securable objects).

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_RES 0x0300
#define KEY_READ ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS                                                                                      \
    ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS | \
      KEY_NOTIFY | KEY_CREATE_LINK) &                                                                       \
     ~SYNCHRONIZE)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_OPTION_CREATE_LINK 0x00000002L
#define REG_OPTION_BACKUP_RESTORE 0x00000004L
#define REG_OPTION_OPEN_LINK 0x00000008L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#define RRF_SUBKEY_WOW6432KEY 0x00020000

struct SECURITY_ATTRIBUTES;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                        const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Fails with ERROR_ACCESS_DENIED when the key still has subkeys.
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM view, DWORD reserved);
// Deletes the subkey and everything below it; with no subkey, empties the key.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME* lastWriteTime);
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize);
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                         LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR value, DWORD flags, LPDWORD type, PVOID data, LPDWORD dataSize);
LSTATUS RegFlushKey(HKEY key);

namespace zq {

// The largest value the registry stores (64 MiB).
inline constexpr DWORD kMaxRegistryValueBytes = 64u * 1024 * 1024;

// While alive, the calling thread acts as the machine's own services do (the
// spooler writing its printers' keys): registry access checks are skipped.
// Only platform code that has done its own access check uses it.
class ScopedRegistrySystemAccess {
public:
    ScopedRegistrySystemAccess();
    ~ScopedRegistrySystemAccess();
    ScopedRegistrySystemAccess(const ScopedRegistrySystemAccess&) = delete;
    ScopedRegistrySystemAccess& operator=(const ScopedRegistrySystemAccess&) = delete;

private:
    bool previous_;
};

} // namespace zq
