/*
 * Binds a printer's external library in stages: load it by full path, take the exports by name,
 * then open a context through Initialize. The work happens in a local record that reaches the
 * caller's binding only after the last stage, so a FALSE leaves that binding as it was.
 * ReleaseExtModule undoes the stages in reverse.
 */
#include "services/ExtModuleAPI.h"

#include "platform/Module.h"
#include "services/LaunchChecks.h"

#include <string_view>

namespace {

// A Windows path, or a path of this machine's own file system.
bool IsFullPath(std::u16string_view path)
{
    return CommuUtil::IsAbsoluteWindowsPath(path) || (!path.empty() && path[0] == u'/');
}

bool BindRequired(SExtModuleAPI& api)
{
    const HMODULE m = api.module;
    // The chain stops at the first export that is missing, so on false the record may be partly
    // filled and the caller drops it.
    return zq::BindProc(m, "Initialize", api.Initialize) && zq::BindProc(m, "Release", api.Release) &&
           zq::BindProc(m, "CheckModelNameHasChanged", api.CheckModelNameHasChanged) &&
           zq::BindProc(m, "UpdatePrinterInfo", api.UpdatePrinterInfo) &&
           zq::BindProc(m, "UpdateCFGXFile", api.UpdateCFGXFile) &&
           zq::BindProc(m, "GetDWORDValue", api.GetDWORDValue) &&
           zq::BindProc(m, "GetStringValueW", api.GetStringValueW) &&
           zq::BindProc(m, "GetStructValue", api.GetStructValue) &&
           zq::BindProc(m, "SetDWORDValue", api.SetDWORDValue) &&
           zq::BindProc(m, "SetStringValueW", api.SetStringValueW) &&
           zq::BindProc(m, "SetStructValue", api.SetStructValue);
}

} // namespace

BOOL BindExtModule(SExtModuleAPI* binding, LPCWSTR printerName, DWORD flags, LPCWSTR libraryPath)
{
    try {
        if (binding == nullptr || libraryPath == nullptr || !IsFullPath(libraryPath))
            return FALSE;
        SExtModuleAPI api;
        api.module = LoadLibraryW(libraryPath);
        if (api.module == nullptr)
            return FALSE;
        if (BindRequired(api)) {
            // The results are ignored because these two exports are optional; users must test the
            // pointers for null.
            zq::BindProc(api.module, "PrintJobsExists", api.PrintJobsExists);
            zq::BindProc(api.module, "DeletePrintJobs", api.DeletePrintJobs);
            api.context = api.Initialize(printerName, flags);
            if (api.context != nullptr) {
                *binding = api;
                return TRUE;
            }
        }
        FreeLibrary(api.module);
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

void ReleaseExtModule(SExtModuleAPI* binding)
{
    if (binding == nullptr)
        return;
    // The context goes first because Release is code inside the module that FreeLibrary may
    // unload.
    if (binding->context != nullptr && binding->Release != nullptr)
        binding->Release(binding->context);
    if (binding->module != nullptr)
        FreeLibrary(binding->module);
    *binding = SExtModuleAPI{};
}
