/*
 * Holds at most one module handle, released before each new load and again at destruction.
 */
#include "services/DllModule.h"

#include "platform/Module.h"

namespace FileUtil {

// In a destructor the call binds to this class's Free, so a derived override does not run.
CDllModule::~CDllModule() { Free(); }

bool CDllModule::Load(LPCWSTR path, bool asDataFile)
{
    Free();
    module_ = asDataFile ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : LoadLibraryW(path);
    return module_ != nullptr;
}

BOOL CDllModule::Free()
{
    if (!module_)
        return FALSE;
    BOOL result = FreeLibrary(module_);
    module_ = nullptr;
    return result;
}

HMODULE CDllModule::GetHandle() { return module_; }

bool CDllModule::IsLoaded() { return module_ != nullptr; }

} // namespace FileUtil
