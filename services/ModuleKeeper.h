// Modules that every new data manager loads again (the language module, the
// settings-store library) stay loaded for the life of the process once one
// has loaded them, so that a later load costs a reference count as it does
// in a host process that keeps the driver's modules loaded. The kept
// reference is let go when the module's file changes (device, inode, size or
// modification time), so that the next load after the last user frees it
// maps the new file. A module first met while another user holds it is not
// kept, since it may be of a file replaced since it was mapped.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/FileStamp.h"
#include "platform/WinTypes.h"

namespace zq {

class ModuleKeeper {
public:
    // The process's keeper.
    static ModuleKeeper& Instance();

    // LoadLibraryW of the path, the module kept loaded from then on; the
    // caller frees its reference with FreeLibrary as usual.
    HMODULE Load(LPCWSTR path);

private:
    struct Kept {
        HMODULE module = nullptr;
        std::string hostFile;
        FileStamp stamp;
    };

    bool StillCurrent(const Kept& kept) const;
    void Keep(const std::u16string& key, LPCWSTR path, HMODULE module);

    std::mutex mutex_;
    std::map<std::u16string, Kept> kept_;
};

} // namespace zq
