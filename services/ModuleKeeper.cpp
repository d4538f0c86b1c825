#include "services/ModuleKeeper.h"

#include "platform/Module.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"

#include <filesystem>

namespace zq {
namespace {

constexpr DWORD kModulePathChars = 1024;

// The host file the module was mapped from; empty when it cannot be told.
std::string HostFileOf(HMODULE module)
{
    WCHAR path[kModulePathChars] = {};
    const DWORD length = GetModuleFileNameW(module, path, kModulePathChars);
    if (length == 0 || length >= kModulePathChars)
        return {};
    return MapWindowsPath(std::u16string_view(path, length)).string();
}

} // namespace

ModuleKeeper& ModuleKeeper::Instance()
{
    // An object of the module that holds this code, not one on the heap: the
    // driver's modules are unloaded and loaded again by their host, and each
    // load makes its own keeper, whose bookkeeping must go with the module.
    // The module references it holds stay taken, as the modules stay loaded.
    static ModuleKeeper keeper;
    return keeper;
}

bool ModuleKeeper::StillCurrent(const Kept& kept) const
{
    FileStamp now;
    return StampOf(kept.hostFile, now) && now == kept.stamp;
}

void ModuleKeeper::Keep(const std::u16string& key, LPCWSTR path, HMODULE module)
{
    Kept kept;
    kept.hostFile = HostFileOf(module);
    if (kept.hostFile.empty() || !StampOf(kept.hostFile, kept.stamp))
        return;
    kept.module = LoadLibraryW(path);
    if (kept.module != module) {
        if (kept.module != nullptr)
            FreeLibrary(kept.module);
        return;
    }
    kept_[key] = std::move(kept);
}

HMODULE ModuleKeeper::Load(LPCWSTR path)
{
    if (path == nullptr)
        return LoadLibraryW(path);
    const std::u16string key = WideLower(path);
    std::lock_guard lock(mutex_);
    auto it = kept_.find(key);
    if (it != kept_.end() && !StillCurrent(it->second)) {
        FreeLibrary(it->second.module);
        kept_.erase(it);
        it = kept_.end();
    }
    // Only a module mapped by this load is known to be of the file as it is
    // now: one that another user still holds may be of a file replaced
    // since, and keeping it would keep the old file loaded for good.
    const bool mappedNow = it == kept_.end() && GetModuleHandleW(path) == nullptr;
    HMODULE module = LoadLibraryW(path);
    if (module != nullptr && mappedNow)
        Keep(key, path, module);
    return module;
}

} // namespace zq
