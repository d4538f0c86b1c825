// Where a document's page files live: the temporary folder chosen through the
// chain of candidates, the per-session subfolder, the unique page file name,
// and the page file itself (created owner-only and marked).
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zq::pngout {

inline constexpr std::size_t kFolderChars = 260;
inline constexpr DWORD kPageFileMarkerBytes = 32;
inline constexpr char16_t kPageFileMarker[] = u"ORVIXPrintDriver";
inline constexpr char16_t kPageFilePrefix[] = u"QKV";
inline constexpr char16_t kPrinterKeyRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";

// The rendering core's settings-store functions (context record at byte
// 5672), in the calling forms of the registry functions; 0 is success.
struct StoreFunctions {
    using OpenKey = LONG (*)(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY key);
    using QueryValue = LONG (*)(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
    using CloseKey = LONG (*)(HKEY key);
    OpenKey openKey = nullptr;
    QueryValue queryValue = nullptr;
    CloseKey closeKey = nullptr;

    bool AllPresent() const { return openKey != nullptr && queryValue != nullptr && closeKey != nullptr; }
};

inline constexpr std::size_t kStoreOpenKeySlot = 16;
inline constexpr std::size_t kStoreQueryValueSlot = 40;
inline constexpr std::size_t kStoreCloseKeySlot = 80;

StoreFunctions StoreFunctionsOf(const void* ctx);

// True when a temporary file can be created (and is deleted again) in the
// folder; a bare drive ("D:") is tested with a backslash appended.
bool IsFolderWritable(const std::u16string& folder);

// A folder path from the settings store (HKEY_LOCAL_MACHINE side), counted
// only when it is writable; "" otherwise.
std::u16string ReadStorePath(const std::u16string& keyPath, const StoreFunctions& store, const char16_t* valueName,
                             const char16_t* subKey);

// The first writable candidate of the chain, or "" (result 0).
// skipProcessTemp leaves the process's temporary folder out of its early place
// in the chain (it is still tried late).
int ChooseTempFolder(const std::u16string& printerKeyPath, std::u16string& folder, const StoreFunctions& store,
                     const std::u16string& userName, HANDLE printer, bool skipProcessTemp);

// The subfolder name of a session: its id in lower-case hexadecimal.
std::u16string SessionFolderName(DWORD sessionId);
// Moves the folder into the subfolder of the job user's active session
// (created owner-only when missing); 0 and the folder unchanged when there is
// none or it cannot be used.
int CreateSessionFolder(const void* ctx, const std::u16string& userName, std::u16string& folder);

// A unique name in the folder (the call creates the empty file); up to 10
// attempts 300 ms apart. "" on failure.
std::u16string MakePageFileName(const std::u16string& folder, const char16_t* prefix);

// Opens the page file anew (created or truncated), readable and writable by its
// owner only, with the 32-byte marker written; INVALID_HANDLE_VALUE on failure.
HANDLE CreatePageFile(const std::u16string& name);

} // namespace zq::pngout
