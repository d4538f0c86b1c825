// The built-in back end of the settings store: the data file ZQAUDL02.AUD in
// the ORVIX\PRINTER folder of the common application data, with its backup
// ZQAUDL02.AUB, loaded whole by a handle under a machine-wide named mutex and
// written back whole when a changed handle is closed.
#pragma once

#include "platform/Registry.h"
#include "platform/WinTypes.h"
#include "services/AudStoreData.h"

namespace AUDF {

inline constexpr WCHAR kAudMutexName[] = u"Global\\ZQMUTEX_ZQAUDFSR0211_ZQAUDL02";
inline constexpr WCHAR kAudDataFileName[] = u"ZQAUDL02.AUD";
inline constexpr WCHAR kAudBackupFileName[] = u"ZQAUDL02.AUB";
inline constexpr WCHAR kAudLogFileName[] = u"ZQAUDL02.LOG";
// Key of the daily guard (HKEY_CURRENT_USER) and of the log switch (HKEY_LOCAL_MACHINE).
inline constexpr WCHAR kAudControlKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ZQAUDF";

// Handle flags.
inline constexpr DWORD kAudFlagChanged = 0x1;
inline constexpr DWORD kAudFlagNoPath = 0x2;
inline constexpr DWORD kAudFlagCleaned = 0x4;

// One open key: owns the store exclusively (mutex held) from open to close.
struct AudStoreHandle {
    HANDLE mutex = nullptr;
    DWORD flags = 0;
    CAudStoreData data;
    std::size_t keyOffset = kAudNoKey;
};

// Results are Win32 codes: 0, 2 not found, 13 unusable, 234 buffer too small,
// 267 no folder, 1013 the file could not be written.
LONG OpenKey(HKEY root, LPCWSTR subKey, REGSAM access, AudStoreHandle** result);
LONG QueryValue(AudStoreHandle* handle, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG SetValue(AudStoreHandle* handle, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Frees the handle in every case.
LONG CloseKey(AudStoreHandle* handle);

// Opens the data file (or, with backup set, the backup for reading) with the
// mutex held. On failure returns null with the mutex released. path receives
// the file's Windows path (260 characters).
HANDLE OpenDataFile(REGSAM access, HANDLE* mutex, LPDWORD size, LPWSTR path, bool backup);
// The common application-data folder (created when missing) into a buffer of
// MAX_PATH characters.
bool GetCommonAppDataFolder(LPWSTR path);
// Releases and closes a mutex obtained from OpenDataFile.
void ReleaseStoreMutex(HANDLE mutex);

// Deletes the copies of the data and backup file left by low-integrity
// virtualisation.
void CleanVirtualStore();

// Appends one message to the ring of ten log entries when the log is on.
void WriteStoreLog(LPCWSTR message);

} // namespace AUDF
