// A settings-store controller that answers every read of the store it wraps
// and refuses every write, for commands that show a printer's settings and
// must leave the store as they found it: the converters then keep the values
// they would have written to themselves.
#pragma once

#include <memory>

#include "services/AUDFCtrl.h"

namespace zq::spool {

// Wraps a store it owns and offers the same IAUDFCtrl interface, so code written against that
// interface takes either one. The interface reaches the same kind of data by open HKEY, by key
// path and by a root, name and subName triple. Each of these ways has its own setters, so the
// refusal of writes has to hold in every one of them. The methods are all overrides, so a
// signature that changes in the interface stops compiling here, and a new pure virtual leaves the
// class abstract until it is settled whether it reads or writes.
class CReadOnlyStore : public IAUDFCtrl {
public:
    // Takes over the store: the caller's pointer is empty afterwards, and the store lives exactly
    // as long as this wrapper.
    explicit CReadOnlyStore(std::unique_ptr<IAUDFCtrl> store) : store_(std::move(store)) {}

    LONG OpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) override;
    LONG CloseKey(HKEY key) override;
    // The parameters are those of RegCreateKeyExW, which also opens a key that exists already and
    // tells the two cases apart in disposition. A caller may therefore come here just to get a
    // handle.
    LONG CreateKey(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                   LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) override;
    LONG DeleteKey(HKEY root, LPCWSTR subKey) override;
    LONG EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                 LPDWORD classLength, LPFILETIME lastWrite) override;
    LONG QueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorLength, LPFILETIME lastWrite) override;
    LONG QueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) override;
    LONG DeleteValue(HKEY key, LPCWSTR valueName) override;
    // The LONG calls are shaped like the registry API, where zero is success, while zero in the
    // BOOL setters below means failure. One refusal value cannot serve both.
    LONG SetValue(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override;
    LONG EnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) override;
    LONG ProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size) override;
    LONG CleanVirtualStore() override;
    BOOL QueryStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, LPDWORD length) override;
    BOOL QueryBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, LPBYTE buffer, LPDWORD size) override;
    BOOL QueryDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) override;
    BOOL QueryStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPWSTR buffer,
                          LPDWORD length) override;
    BOOL QueryBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPBYTE buffer,
                          LPDWORD size) override;
    BOOL QueryDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPDWORD value) override;
    BOOL SetStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) override;
    BOOL SetBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, const BYTE* data, DWORD size) override;
    BOOL SetDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) override;
    BOOL SetStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPCWSTR text,
                        DWORD length) override;
    BOOL SetBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, const BYTE* data,
                        DWORD size) override;
    BOOL SetDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, DWORD value) override;
    BOOL DeleteValueOf(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName) override;
    // The capacity comes by value, so unlike QueryStringAt this call has no way to hand a length
    // back.
    BOOL QueryStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, DWORD capacity) override;
    BOOL QueryDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) override;
    BOOL SetStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) override;
    BOOL SetDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) override;
    BOOL DeleteKeyTree(HKEY root, LPCWSTR keyPath) override;
    BOOL DeleteKeyIfEmpty(HKEY root, LPCWSTR keyPath) override;
    // The caller owns the returned array.
    std::unique_ptr<WCHAR[]> MapKeyName(LPCWSTR name, BOOL noResolve) override;
    HRESULT Initialize(int mode, HANDLE printer, LPCWSTR libraryPath) override;

private:
    // Sole owner of the wrapped store, which also makes the wrapper impossible to copy.
    std::unique_ptr<IAUDFCtrl> store_;
};

} // namespace zq::spool
