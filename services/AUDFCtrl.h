// The driver package's key/value settings store: a small registry of its own
// shared by every process and user of the computer. Virtual slots are in the
// order callers rely on. Slots 1-10 answer Win32 codes (13 = not available),
// 11 and 12 numbers, 13-27 TRUE/FALSE.
#pragma once

#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/WinTypes.h"

#include <memory>

// Back end selected by IAUDFCtrl::Initialize.
inline constexpr int kAUDFModeLibrary = 1;
inline constexpr int kAUDFModeBuiltIn = 0;

// Root text of the convenience operations (values of a driver or printer key).
inline constexpr WCHAR kAUDFPrinterRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";

class IAUDFCtrl {
public:
    virtual ~IAUDFCtrl() = default;
    virtual LONG OpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) = 0;
    virtual LONG CloseKey(HKEY key) = 0;
    virtual LONG CreateKey(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                           LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) = 0;
    virtual LONG DeleteKey(HKEY root, LPCWSTR subKey) = 0;
    virtual LONG EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                         LPDWORD classLength, LPFILETIME lastWrite) = 0;
    virtual LONG QueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                              LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                              LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorLength,
                              LPFILETIME lastWrite) = 0;
    virtual LONG QueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) = 0;
    virtual LONG DeleteValue(HKEY key, LPCWSTR valueName) = 0;
    virtual LONG SetValue(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) = 0;
    virtual LONG EnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved,
                           LPDWORD type, LPBYTE data, LPDWORD dataSize) = 0;
    virtual LONG ProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size) = 0;
    virtual LONG CleanVirtualStore() = 0;
    virtual BOOL QueryStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, LPDWORD length) = 0;
    virtual BOOL QueryBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, LPBYTE buffer, LPDWORD size) = 0;
    virtual BOOL QueryDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) = 0;
    virtual BOOL QueryStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPWSTR buffer,
                                  LPDWORD length) = 0;
    virtual BOOL QueryBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPBYTE buffer,
                                  LPDWORD size) = 0;
    virtual BOOL QueryDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPDWORD value) = 0;
    virtual BOOL SetStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) = 0;
    virtual BOOL SetBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, const BYTE* data, DWORD size) = 0;
    virtual BOOL SetDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) = 0;
    virtual BOOL SetStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPCWSTR text,
                                DWORD length) = 0;
    virtual BOOL SetBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, const BYTE* data,
                                DWORD size) = 0;
    virtual BOOL SetDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, DWORD value) = 0;
    virtual BOOL DeleteValueOf(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName) = 0;
    // The checked forms over a whole key path: a string that is read only when
    // it is a string and ends within the buffer (capacity in characters), a
    // DWORD only when the value is one; a string written with its length in
    // characters counting the terminator. Non-zero on success; writes create
    // the key.
    virtual BOOL QueryStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, DWORD capacity) = 0;
    virtual BOOL QueryDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) = 0;
    virtual BOOL SetStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) = 0;
    virtual BOOL SetDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) = 0;
    virtual BOOL DeleteKeyTree(HKEY root, LPCWSTR keyPath) = 0;
    virtual BOOL DeleteKeyIfEmpty(HKEY root, LPCWSTR keyPath) = 0;
    // A new 260-character buffer owned by the caller, or null.
    virtual std::unique_ptr<WCHAR[]> MapKeyName(LPCWSTR name, BOOL noResolve) = 0;
    virtual HRESULT Initialize(int mode, HANDLE printer, LPCWSTR libraryPath) = 0;
};
