// The driver data file (INI) as this module reads it: keys by number, and the
// companion-module paths they name beside the INI file.
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace zq::pngout {

inline constexpr DWORD kDriverIniChars = 260;
// The value that stands for a missing key.
inline constexpr char16_t kDriverIniMissing[] = u"Error";

// Key numbers this module itself uses.
inline constexpr int kIniEngineModule = 8;
inline constexpr int kIniEnginePreviewModule = 9;
inline constexpr int kIniSettingsStoreLibrary = 30;
inline constexpr int kIniPngModule = 51;

// The section and key of a number; false for a number that has no key.
bool DriverIniKeyOf(int number, const char16_t** section, const char16_t** key);

// value holds kDriverIniChars characters; true when the key exists and is not
// "Error".
bool GetDriverIniValue(int number, const char16_t* iniPath, char16_t* value);

// The INI path with its file name replaced by the key's value (at most
// kDriverIniChars characters). The value must name a file in the INI's folder
// or below it: one that climbs out (".." components, a drive, a leading
// separator) is refused like a missing key.
bool GetDriverModulePath(int number, char16_t* path, const char16_t* iniPath);

// The folder part of a path up to and including its last backslash ("" when
// there is none).
std::u16string FolderOfPath(std::u16string_view path);
// A driver-data value that may be joined to the driver folder.
bool IsNameInsideFolder(std::u16string_view name);

} // namespace zq::pngout
