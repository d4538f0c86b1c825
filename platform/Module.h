// Loadable modules. An HMODULE is the handle dlopen returned.
//
//   - A system library name ("kernel32.dll", "wtsapi32.dll", "user32.dll",
//     "winspool.drv", "compstui.dll", ...) gives the platform library itself,
//     so GetProcAddress finds every platform function declared extern "C".
//   - Any other name is a Windows path mapped into the system root ("X.dll"
//     without a folder is looked for in the current folder, then the system
//     folder); the file itself is loaded when it exists, else libX.so or X.so
//     beside it.
//   - A host path ("/...") is loaded as given.
// GetProcAddress(h, MAKEINTRESOURCEA(n)) searches the module's
// zq_ordinal_exports table (platform/ModuleExports.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/WinTypes.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

extern "C" {
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Does not add a reference; null names the program itself.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// The module's path (Windows form inside the system root); a result cut to the
// buffer answers the buffer size with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
}

namespace zq {

// Binds an entry point of a loaded module to a typed function pointer; null
// when the module lacks it. procName may be MAKEINTRESOURCEA(ordinal).
template <typename Fn>
bool BindProc(HMODULE module, LPCSTR procName, Fn& entry)
{
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, procName)));
    return entry != nullptr;
}

// A loaded module that is freed when its owner goes.
struct ModuleFree {
    void operator()(HMODULE module) const
    {
        if (module)
            FreeLibrary(module);
    }
};
using ScopedModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// Makes the system library of the file name ("msimg32.dll") fail to load and
// to be found by GetModuleHandleW, as on a machine that lacks it, until it is
// called again with another name or an empty one. Tests run the fallbacks of
// callers with it.
void SetMissingSystemLibrary(std::u16string_view fileName);

// True when LoadLibraryW would find a file for the module name: a Windows
// name ("C:\\Driver\\X.DLL") is looked for as the loader looks for it, so a
// caller that must know a module is there before loading it asks this rather
// than whether a file of that very name exists.
bool ModuleFileExists(std::u16string_view moduleName);

// The host file of the platform library (the system libraries' module).
std::filesystem::path PlatformLibraryPath();

} // namespace zq
