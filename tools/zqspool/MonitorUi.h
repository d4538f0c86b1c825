// The port user interface a print monitor names through its Xcv command
// "MonitorUI", and where the spooler finds that library.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

namespace zq::spool {

// The monitor's answer to "MonitorUI": the name of its UI library ("x.dll");
// nothing, with `error` set, when it gives none.
std::optional<std::u16string> MonitorUiLibrary(const std::u16string& monitor, DWORD& error);

// The file the loader finds for that name in the system folder.
std::filesystem::path InstalledUiLibraryPath(const std::u16string& libraryName);

// The file of that library beside another file (as "x.dll", "libx.so" or
// "x.so"); nothing when there is none.
std::optional<std::filesystem::path> UiLibraryBeside(const std::filesystem::path& file,
                                                     const std::u16string& libraryName);

} // namespace zq::spool
