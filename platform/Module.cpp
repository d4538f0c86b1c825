#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/FileStamp.h"
#include "platform/LastError.h"
#include "platform/ModuleExports.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

// The visual-styles library is not among them: the platform has no theme
// exports, so a file in the system folder (a test's stand-in) decides.
constexpr std::array<const char16_t*, 32> kSystemLibraries = {
    u"kernel32.dll", u"kernelbase.dll", u"ntdll.dll",    u"user32.dll",  u"gdi32.dll",    u"advapi32.dll",
    u"wtsapi32.dll", u"winspool.drv",   u"compstui.dll", u"shell32.dll", u"shlwapi.dll",  u"ole32.dll",
    u"oleaut32.dll", u"userenv.dll",    u"version.dll",  u"mscms.dll",   u"comctl32.dll", u"comdlg32.dll",
    u"ws2_32.dll",   u"crypt32.dll",    u"secur32.dll",  u"msxml6.dll",  u"rpcrt4.dll",   u"setupapi.dll",
    u"winhttp.dll",  u"wininet.dll",    u"spoolss.dll",  u"imm32.dll",   u"msvcrt.dll",   u"bcrypt.dll",
    u"winmm.dll",    u"msimg32.dll"};

// Modules handed out by LoadLibrary, with the loads not yet freed, so that a
// handle this layer never gave out is refused instead of reaching dlsym.
struct ModuleTable {
    std::mutex mutex;
    std::map<void*, unsigned> loads;
    std::set<void*> known;    // also the modules reached through GetModuleHandle
    std::set<void*> attached; // modules whose DllMain heard process attach
    // The names loaded modules were asked for, so that a load of a module
    // already loaded costs a reference count instead of a file search, as
    // on the platform.
    struct NamedLoad {
        void* handle = nullptr;
        std::string file;
        zq::FileStamp stamp;
        int mode = 0;
    };
    std::map<std::u16string, NamedLoad> byName;
    // The system library a test made missing (lower case file name), if any.
    std::u16string missingSystemLibrary;
};

ModuleTable& Modules()
{
    static ModuleTable* table = new ModuleTable; // lives until process exit
    return *table;
}

// Returns the module's load count after this load.
unsigned Remember(void* handle, bool counted)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    t.known.insert(handle);
    return counted ? ++t.loads[handle] : t.loads[handle];
}

constexpr DWORD kDllProcessDetach = 0;
constexpr DWORD kDllProcessAttach = 1;
using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// A code library that exports DllMain hears process attach at its first load
// and process detach at its last free, as on the platform.
BOOL NotifyDllMain(void* handle, DWORD reason)
{
    void* symbol = ::dlsym(handle, "DllMain");
    link_map* map = nullptr;
    Dl_info info{};
    // dlsym also searches the library's dependencies: only its own entry counts.
    if (!symbol || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !::dladdr(symbol, &info) ||
        !info.dli_fname || std::string(info.dli_fname) != map->l_name)
        return TRUE;
    return reinterpret_cast<DllMainFn>(symbol)(static_cast<HINSTANCE>(handle), reason, nullptr);
}

// The name a load is remembered under: data and code loads apart, since
// only a code load runs the module's entry.
std::u16string LoadKey(const std::u16string& name, bool asData)
{
    return zq::WideLower(name) + (asData ? u"|data" : u"|code");
}

// The module loaded under the key, with one more reference; null when none
// is, or when its file is no longer the one loaded. The loader's own count takes the reference too, without a search
// for the file (the name is found among the loaded objects).
void* AddLoadOfLoaded(const std::u16string& key)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    auto named = t.byName.find(key);
    if (named == t.byName.end())
        return nullptr;
    auto counted = t.loads.find(named->second.handle);
    if (counted == t.loads.end() || counted->second == 0)
        return nullptr;
    // A file that is gone or was replaced is looked for again, as before.
    zq::FileStamp now;
    if (!zq::StampOf(named->second.file, now) || !(now == named->second.stamp))
        return nullptr;
    void* again = ::dlopen(named->second.file.c_str(), named->second.mode | RTLD_NOLOAD);
    if (again != named->second.handle) {
        if (again)
            ::dlclose(again);
        return nullptr;
    }
    ++counted->second;
    return again;
}

void RememberName(const std::u16string& key, void* handle, const fs::path& file, int mode)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    zq::FileStamp stamp;
    if (t.loads.count(handle) != 0 && zq::StampOf(file, stamp))
        t.byName[key] = {handle, file.string(), stamp, mode};
}

void ForgetNames(ModuleTable& t, void* handle)
{
    std::erase_if(t.byName, [handle](const auto& entry) { return entry.second.handle == handle; });
}

bool IsKnown(void* handle)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    return t.known.count(handle) != 0;
}

std::u16string FileNameOf(std::u16string_view path)
{
    size_t cut = path.find_last_of(u"\\/");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

bool HasFolder(std::u16string_view path) { return path.find_first_of(u"\\/") != std::u16string_view::npos; }

// A name without an extension means "name.dll", as on the platform.
std::u16string WithDefaultExtension(std::u16string name)
{
    std::u16string file = FileNameOf(name);
    if (file.find(u'.') == std::u16string::npos)
        name += u".dll";
    return name;
}

bool IsSystemLibrary(std::u16string_view path)
{
    std::u16string file = FileNameOf(path);
    bool named = false;
    for (const char16_t* lib : kSystemLibraries)
        if (zq::WideEqualsNoCase(file, lib))
            named = true;
    if (!named)
        return false;
    if (!HasFolder(path))
        return true;
    std::u16string folder(path.substr(0, path.size() - file.size()));
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    return zq::WideEqualsNoCase(folder, zq::kSystemPath);
}

bool IsMissingSystemLibrary(std::u16string_view path)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    return !t.missingSystemLibrary.empty() && zq::WideEqualsNoCase(FileNameOf(path), t.missingSystemLibrary);
}

// Host files that may hold the module, in the order they are tried.
std::vector<fs::path> CandidateFiles(const std::u16string& name)
{
    std::vector<fs::path> folders;
    fs::path file;
    if (name.front() == u'/') {
        return {fs::path(zq::WideToUtf8(name))};
    }
    if (HasFolder(name)) {
        fs::path host = zq::MapWindowsPath(std::u16string_view(name));
        folders.push_back(host.parent_path());
        file = host.filename();
    } else {
        std::error_code ec;
        folders.push_back(fs::current_path(ec));
        folders.push_back(zq::MapWindowsPath(std::u16string_view(zq::kSystemPath)));
        file = fs::path(zq::WideToUtf8(name));
    }
    std::string stem = file.stem().string();
    std::vector<fs::path> candidates;
    for (const auto& folder : folders) {
        candidates.push_back(folder / file);
        candidates.push_back(folder / ("lib" + stem + ".so"));
        candidates.push_back(folder / (stem + ".so"));
    }
    return candidates;
}

// The file of the folder whose name equals the candidate's without regard to
// case, as names are on the platform's file system.
std::optional<fs::path> ExistingFile(const fs::path& candidate)
{
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec))
        return candidate;
    std::u16string wanted = zq::Utf8ToWide(candidate.filename().string());
    for (const auto& entry : fs::directory_iterator(candidate.parent_path(), ec))
        if (zq::WideEqualsNoCase(zq::Utf8ToWide(entry.path().filename().string()), wanted) &&
            fs::is_regular_file(entry.path(), ec))
            return entry.path();
    return std::nullopt;
}

std::optional<fs::path> FindModuleFile(const std::u16string& name)
{
    for (const auto& candidate : CandidateFiles(name))
        if (auto file = ExistingFile(candidate))
            return file;
    return std::nullopt;
}

void* OpenPlatform(int extraFlags)
{
    return ::dlopen(zq::PlatformLibraryPath().c_str(), RTLD_LAZY | RTLD_NOLOAD | extraFlags);
}

HMODULE Load(LPCWSTR fileName, DWORD flags)
{
    if (!fileName || !*fileName)
        return FailWith(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
    std::u16string name = WithDefaultExtension(fileName);
    void* handle = nullptr;
    std::u16string loadKey;
    fs::path loadFile;
    int loadMode = 0;
    if (IsSystemLibrary(name)) {
        if (IsMissingSystemLibrary(name))
            return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
        handle = OpenPlatform(0);
    } else {
        const bool asData = flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                                     LOAD_LIBRARY_AS_IMAGE_RESOURCE | DONT_RESOLVE_DLL_REFERENCES);
        const std::u16string key = LoadKey(name, asData);
        if (void* loaded = AddLoadOfLoaded(key))
            return static_cast<HMODULE>(loaded);
        auto file = FindModuleFile(name);
        if (!file)
            return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
        loadMode = (asData ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL;
        handle = ::dlopen(file->c_str(), loadMode);
        if (!handle)
            return FailWith(ERROR_BAD_EXE_FORMAT, HMODULE{nullptr});
        loadKey = key;
        loadFile = *file;
    }
    if (!handle)
        return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    const bool runsCode = !IsSystemLibrary(name) &&
                          !(flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                                     LOAD_LIBRARY_AS_IMAGE_RESOURCE | DONT_RESOLVE_DLL_REFERENCES));
    if (Remember(handle, true) == 1 && runsCode) {
        if (!NotifyDllMain(handle, kDllProcessAttach)) {
            FreeLibrary(static_cast<HMODULE>(handle));
            return FailWith(ERROR_DLL_INIT_FAILED, HMODULE{nullptr});
        }
        auto& t = Modules();
        std::lock_guard lock(t.mutex);
        t.attached.insert(handle);
    }
    if (!loadKey.empty())
        RememberName(loadKey, handle, loadFile, loadMode);
    return static_cast<HMODULE>(handle);
}

FARPROC FindOrdinal(void* handle, WORD ordinal)
{
    auto* table = static_cast<const ZqOrdinalExport*>(::dlsym(handle, ZQ_ORDINAL_EXPORTS_SYMBOL));
    if (!table || ordinal == 0)
        return nullptr;
    for (const ZqOrdinalExport* row = table; row->ordinal != 0; ++row)
        if (row->ordinal == ordinal)
            return reinterpret_cast<FARPROC>(row->procedure);
    return nullptr;
}

fs::path ProgramPath()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

} // namespace

namespace zq {

void SetMissingSystemLibrary(std::u16string_view fileName)
{
    auto& t = Modules();
    std::lock_guard lock(t.mutex);
    t.missingSystemLibrary = zq::WideLower(std::u16string(fileName));
}

bool ModuleFileExists(std::u16string_view moduleName)
{
    try {
        if (moduleName.empty())
            return false;
        return FindModuleFile(WithDefaultExtension(std::u16string(moduleName))).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

fs::path PlatformLibraryPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LoadLibraryW), &info) && info.dli_fname)
        return fs::path(info.dli_fname);
    return {};
}

} // namespace zq

HMODULE LoadLibraryW(LPCWSTR fileName)
{
    try {
        return Load(fileName, 0);
    } catch (const std::exception&) {
        return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    }
}

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    if (file)
        return FailWith(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
    try {
        return Load(fileName, flags);
    } catch (const std::exception&) {
        return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    }
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    void* handle = module ? static_cast<void*>(module) : ::dlopen(nullptr, RTLD_LAZY);
    if (!module)
        Remember(handle, false);
    if (!IsKnown(handle))
        return FailWith(ERROR_INVALID_HANDLE, FARPROC{nullptr});
    if (!procName)
        return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    FARPROC proc = IS_INTRESOURCE(procName)
                       ? FindOrdinal(handle, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName)))
                       : reinterpret_cast<FARPROC>(::dlsym(handle, procName));
    if (!proc)
        return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    return proc;
}

BOOL FreeLibrary(HMODULE module)
{
    void* handle = module;
    bool last = false;
    {
        auto& t = Modules();
        std::lock_guard lock(t.mutex);
        auto it = t.loads.find(handle);
        if (!handle || it == t.loads.end())
            return FailWith(ERROR_INVALID_HANDLE, FALSE);
        if (--it->second == 0) {
            t.loads.erase(it);
            t.known.erase(handle);
            ForgetNames(t, handle);
            last = t.attached.erase(handle) != 0;
        }
    }
    if (last)
        NotifyDllMain(handle, kDllProcessDetach);
    ::dlclose(handle);
    return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    try {
        void* handle = nullptr;
        if (!moduleName) {
            handle = ::dlopen(nullptr, RTLD_LAZY);
        } else {
            std::u16string name = WithDefaultExtension(moduleName);
            if (IsSystemLibrary(name)) {
                if (!IsMissingSystemLibrary(name))
                    handle = OpenPlatform(0);
            } else if (auto file = FindModuleFile(name)) {
                handle = ::dlopen(file->c_str(), RTLD_LAZY | RTLD_NOLOAD);
            }
            if (handle)
                ::dlclose(handle); // the platform hands out no reference here
        }
        if (!handle)
            return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
        Remember(handle, false);
        return static_cast<HMODULE>(handle);
    } catch (const std::exception&) {
        return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    }
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    fs::path path;
    if (!module) {
        path = ProgramPath();
    } else {
        if (!IsKnown(module))
            return FailWith(ERROR_MOD_NOT_FOUND, DWORD{0});
        link_map* map = nullptr;
        if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map)
            return FailWith(ERROR_MOD_NOT_FOUND, DWORD{0});
        path = (map->l_name && *map->l_name) ? fs::path(map->l_name) : ProgramPath();
    }
    if (!fileName || size == 0)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    std::u16string text = zq::WindowsFormOf(path);
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), fileName);
        fileName[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 1), fileName);
    fileName[size - 1] = 0;
    return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
}
