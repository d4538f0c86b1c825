// Settings-store library stand-in. Keys and values live in the built-in data
// file, so that a value set here is seen by every reader of that file; beyond
// the built-in store this library creates, deletes and enumerates keys.
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/ModuleExports.h"
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace {

using AUDF::AudStoreHandle;

// Offers a registry-shaped set of calls, exported by number and name, on top of the AUDF store.
// The create and open calls turn an AudStoreHandle into an HKEY, the calls that take a key cast it
// back, and the close call hands it to AUDF::CloseKey. Queries and sets of values go to AUDF
// functions, while creating, deleting and enumerating work on the handle's own data object and
// mark a successful change with kAudFlagChanged. Errors come back as LONG codes, with standard
// exceptions turned into one by Guarded.
AudStoreHandle* HandleOf(HKEY key) { return reinterpret_cast<AudStoreHandle*>(key); }

// Works by exclusion: a key that is neither null nor one of the four predefined roots is taken for
// a pointer to a handle. Callers must therefore pass only a key that came from AudfCreateKey or
// AudfOpenKey and has not been closed yet.
bool IsStoreHandle(HKEY key)
{
    return key != nullptr && key != HKEY_LOCAL_MACHINE && key != HKEY_CURRENT_USER && key != HKEY_CLASSES_ROOT &&
           key != HKEY_USERS;
}

// Opens the whole store for a change.
LONG OpenStoreForWrite(HKEY root, AudStoreHandle** handle)
{
    // The subkey stays null because the callers pass the path to CreateKey or DeleteKey of the
    // data object themselves.
    const LONG rc = AUDF::OpenKey(root, nullptr, KEY_WRITE, handle);
    // Has to come before the flag change, which writes through the handle.
    if (rc != ERROR_SUCCESS)
        return rc;
    // A store that was found broken and cleaned starts again from nothing.
    (*handle)->flags &= ~AUDF::kAudFlagCleaned;
    return ERROR_SUCCESS;
}

// On input the length is the room in characters including the terminator, on output the name's
// length without it. A name of 5 characters needs a length of at least 6; with 5 the answer is
// ERROR_MORE_DATA, the length is set to 5 and the buffer is left alone.
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD length)
{
    if (length == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (buffer == nullptr || *length <= name.size()) {
        *length = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = u'\0';
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Runs a call's body and turns a standard exception, such as a failed allocation, into an error
// code, since callers of the exported functions expect a LONG. The bodies state LONG as their
// return type so that their differing return expressions agree.
template <typename F>
LONG Guarded(F&& body)
{
    try {
        return body();
    } catch (const std::exception&) {
        return ERROR_INVALID_DATA;
    }
}

// Opens the whole store, lets CreateKey find or make the path, and gives that same handle to the
// caller as the new key. The unnamed parameters are ignored, so the handle is opened with
// KEY_WRITE whatever access was asked for.
LONG AudfCreateKey(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                   LPDWORD disposition)
{
    return Guarded([&]() -> LONG {
        if (result == nullptr || subKey == nullptr)
            return ERROR_INVALID_DATA;
        *result = nullptr;
        AudStoreHandle* handle = nullptr;
        LONG rc = OpenStoreForWrite(root, &handle);
        if (rc != ERROR_SUCCESS)
            return rc;
        bool created = false;
        rc = handle->data.CreateKey(subKey, handle->keyOffset, created);
        // The caller gets no key on failure, so the handle has to be closed here. The error of
        // CreateKey is returned, not that of the close.
        if (rc != ERROR_SUCCESS) {
            AUDF::CloseKey(handle);
            return rc;
        }
        // Opening a key that already exists changes nothing in the store and so leaves the flag as
        // it was.
        if (created)
            handle->flags |= AUDF::kAudFlagChanged;
        if (disposition != nullptr)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = reinterpret_cast<HKEY>(handle);
        return ERROR_SUCCESS;
    });
}

// Unlike AudfCreateKey, this passes the caller's access on. The result is written on failure too,
// and is then null unless AUDF::OpenKey set the handle.
LONG AudfOpenKey(HKEY root, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    return Guarded([&]() -> LONG {
        if (result == nullptr)
            return ERROR_INVALID_DATA;
        AudStoreHandle* handle = nullptr;
        const LONG rc = AUDF::OpenKey(root, subKey, access, &handle);
        *result = reinterpret_cast<HKEY>(handle);
        return rc;
    });
}

// Opens a handle of its own for the deletion and closes it before returning, so the caller has
// nothing to release.
LONG AudfDeleteKey(HKEY root, LPCWSTR subKey)
{
    return Guarded([&]() -> LONG {
        AudStoreHandle* handle = nullptr;
        LONG rc = OpenStoreForWrite(root, &handle);
        if (rc != ERROR_SUCCESS)
            return rc;
        rc = handle->data.DeleteKey(subKey);
        // The flag must be set before CloseKey, because the handle may not be used after that.
        if (rc == ERROR_SUCCESS)
            handle->flags |= AUDF::kAudFlagChanged;
        // The handle is closed whether or not the deletion worked. An error of the deletion takes
        // precedence, and an error of the close is reported only when the deletion succeeded.
        const LONG closed = AUDF::CloseKey(handle);
        return rc != ERROR_SUCCESS ? rc : closed;
    });
}

// A null key or a predefined root gets ERROR_INVALID_DATA and is not passed on as a handle.
LONG AudfCloseKey(HKEY key)
{
    return Guarded([&]() -> LONG { return IsStoreHandle(key) ? AUDF::CloseKey(HandleOf(key)) : ERROR_INVALID_DATA; });
}

LONG AudfEnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass, LPDWORD classLength,
                 LPFILETIME lastWrite)
{
    return Guarded([&]() -> LONG {
        // IsStoreHandle must be tested first, since the second test already reads through the
        // pointer. A handle without a key position has nothing to enumerate.
        if (!IsStoreHandle(key) || HandleOf(key)->keyOffset == AUDF::kAudNoKey)
            return ERROR_INVALID_DATA;
        std::u16string found;
        const LONG rc = HandleOf(key)->data.EnumKey(HandleOf(key)->keyOffset, index, found);
        if (rc != ERROR_SUCCESS)
            return rc;
        // The class is reported as empty. The terminator is written while classLength still holds
        // the caller's room; once the length is set to 0 below, this test could no longer pass.
        if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
            keyClass[0] = u'\0';
        if (classLength != nullptr)
            *classLength = 0;
        if (lastWrite != nullptr)
            *lastWrite = FILETIME{};
        // Comes last so that a name buffer that is too small decides the result, with the class
        // and time outputs already filled.
        return CopyName(found, name, nameLength);
    });
}

LONG AudfQueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    return Guarded([&]() -> LONG {
        return IsStoreHandle(key) ? AUDF::QueryValue(HandleOf(key), valueName, reserved, type, data, size)
                                  : ERROR_INVALID_DATA;
    });
}

// Works directly on the data object, so it has to mark the change on the handle itself. The key
// stays open.
LONG AudfDeleteValue(HKEY key, LPCWSTR valueName)
{
    return Guarded([&]() -> LONG {
        if (!IsStoreHandle(key) || valueName == nullptr || HandleOf(key)->keyOffset == AUDF::kAudNoKey)
            return ERROR_INVALID_DATA;
        const LONG rc = HandleOf(key)->data.DeleteValue(HandleOf(key)->keyOffset, valueName);
        if (rc == ERROR_SUCCESS)
            HandleOf(key)->flags |= AUDF::kAudFlagChanged;
        return rc;
    });
}

// Sets no flag here: after the key check the whole operation is left to AUDF::SetValue.
LONG AudfSetValue(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    return Guarded([&]() -> LONG {
        return IsStoreHandle(key) ? AUDF::SetValue(HandleOf(key), valueName, reserved, type, data, size)
                                  : ERROR_INVALID_DATA;
    });
}

// Reports name, type and data of one value together. When the name does not fit, the type and the
// data size are still filled in, so the caller learns both sizes from one call.
LONG AudfEnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize)
{
    return Guarded([&]() -> LONG {
        if (!IsStoreHandle(key) || HandleOf(key)->keyOffset == AUDF::kAudNoKey)
            return ERROR_INVALID_DATA;
        std::u16string name;
        DWORD storedType = 0;
        std::vector<BYTE> bytes;
        LONG rc = HandleOf(key)->data.EnumValue(HandleOf(key)->keyOffset, index, name, storedType, bytes);
        if (rc != ERROR_SUCCESS)
            return rc;
        rc = CopyName(name, valueName, valueNameLength);
        if (type != nullptr)
            *type = storedType;
        // With 12 stored bytes and room for 8, nothing is copied, the result is ERROR_MORE_DATA
        // and the size becomes 12. A null data pointer only asks for the size and keeps the result
        // of the name copy. The test for empty bytes avoids a memcpy from a pointer that may be
        // null.
        if (dataSize != nullptr) {
            if (data != nullptr && *dataSize < bytes.size())
                rc = ERROR_MORE_DATA;
            else if (data != nullptr && !bytes.empty())
                std::memcpy(data, bytes.data(), bytes.size());
            *dataSize = static_cast<DWORD>(bytes.size());
        }
        return rc;
    });
}

// Lets callers pass null for an output they do not want.
void Store(LPDWORD out, DWORD value)
{
    if (out != nullptr)
        *out = value;
}

LONG AudfQueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                      LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorLength, LPFILETIME lastWrite)
{
    return Guarded([&]() -> LONG {
        if (!IsStoreHandle(key) || HandleOf(key)->keyOffset == AUDF::kAudNoKey)
            return ERROR_INVALID_DATA;
        AUDF::AudKeyInfo info;
        const LONG rc = HandleOf(key)->data.QueryKeyInfo(HandleOf(key)->keyOffset, info);
        if (rc != ERROR_SUCCESS)
            return rc;
        if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
            keyClass[0] = u'\0';
        // Classes and security descriptors are reported with length 0, and the time of the last
        // write as zero.
        Store(classLength, 0);
        Store(subKeys, info.subkeyCount);
        Store(maxSubKeyLength, info.longestSubkeyName);
        Store(maxClassLength, 0);
        Store(values, info.valueCount);
        Store(maxValueNameLength, info.longestValueName);
        Store(maxValueLength, info.longestValueData);
        Store(securityDescriptorLength, 0);
        if (lastWrite != nullptr)
            *lastWrite = FILETIME{};
        return ERROR_SUCCESS;
    });
}

// Tests whether the data file opens with the given access and reports its size. The file is closed
// again before returning, so the file output is null even on success.
LONG AudfProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size)
{
    return Guarded([&]() -> LONG {
        WCHAR path[MAX_PATH] = {};
        HANDLE mutex = nullptr;
        DWORD fileSize = 0;
        HANDLE opened = AUDF::OpenDataFile(access, &mutex, &fileSize, path, false);
        if (file != nullptr)
            *file = nullptr;
        if (opened == nullptr || opened == INVALID_HANDLE_VALUE)
            return ERROR_INVALID_DATA;
        // The file is closed while the mutex is still held, so it is not left open after the mutex
        // has been released.
        CloseHandle(opened);
        AUDF::ReleaseStoreMutex(mutex);
        Store(size, fileSize);
        return ERROR_SUCCESS;
    });
}

// Returns nothing, so it cannot use Guarded; a standard exception ends here without a report.
void AudfClean()
{
    try {
        AUDF::CleanVirtualStore();
    } catch (const std::exception&) {
    }
}

} // namespace

// The casts to void* drop the signatures, so the compiler does not notice when a function no
// longer matches what its callers expect. The row of zeros closes the table.
extern "C" ZQ_EXPORT const ZqOrdinalExport zq_ordinal_exports[] = {
    {2, "AUDFCreateKey", reinterpret_cast<void*>(&AudfCreateKey)},
    {4, "AUDFOpenKey", reinterpret_cast<void*>(&AudfOpenKey)},
    {6, "AUDFDeleteKey", reinterpret_cast<void*>(&AudfDeleteKey)},
    {7, "AUDFCloseKey", reinterpret_cast<void*>(&AudfCloseKey)},
    {9, "AUDFEnumKey", reinterpret_cast<void*>(&AudfEnumKey)},
    {11, "AUDFQueryValue", reinterpret_cast<void*>(&AudfQueryValue)},
    {13, "AUDFDeleteValue", reinterpret_cast<void*>(&AudfDeleteValue)},
    {15, "AUDFSetValue", reinterpret_cast<void*>(&AudfSetValue)},
    {17, "AUDFEnumValue", reinterpret_cast<void*>(&AudfEnumValue)},
    {19, "AUDFQueryInfoKey", reinterpret_cast<void*>(&AudfQueryInfoKey)},
    {20, "AUDFProbeDataFile", reinterpret_cast<void*>(&AudfProbeDataFile)},
    {22, "AUDFClean", reinterpret_cast<void*>(&AudfClean)},
    {0, nullptr, nullptr},
};
