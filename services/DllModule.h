// Owns one loaded module (a code library or a resource-only library) and frees
// it when it dies. Derived classes bind their own entry points and must drop
// them before the module goes.
#pragma once

#include "platform/Module.h"
#include "platform/WinTypes.h"

namespace FileUtil {

class CDllModule {
public:
    CDllModule() = default;
    virtual ~CDllModule();
    CDllModule(const CDllModule&) = delete;
    CDllModule& operator=(const CDllModule&) = delete;

    // Frees a module still held, then loads the path (as a resource-only
    // library when asDataFile is set). True when a module was obtained.
    virtual bool Load(LPCWSTR path, bool asDataFile);
    // False when nothing is held; otherwise the platform's result of freeing it.
    virtual BOOL Free();
    virtual HMODULE GetHandle();
    virtual bool IsLoaded();

    // The named export as a function of type Fn; null when no module is held
    // or it has no such export.
    template <typename Fn>
    Fn Export(const char* name)
    {
        Fn entry = nullptr;
        if (IsLoaded())
            zq::BindProc(GetHandle(), name, entry);
        return entry;
    }

private:
    HMODULE module_ = nullptr;
};

} // namespace FileUtil
