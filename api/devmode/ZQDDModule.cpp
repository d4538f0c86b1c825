/*
 * Resolves exports of the outside module, loading it on the first lookup that finds none loaded:
 * the context's printer leads to a path manager, and that to the module's path.
 */
#include "api/devmode/ZQDDModule.h"

#include "api/devmode/ZQDDContext.h"
#include "datamgr/DataManagerHelpers.h"
#include "platform/Module.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"

namespace DevmodeAPI {
namespace {

constexpr DWORD kModulePathChars = 384;

} // namespace

FARPROC CZQDDModule::GetProc(const char* name)
{
    if (context_ == nullptr || name == nullptr)
        return nullptr;
    if (!IsLoaded() && !LoadForContext())
        return nullptr;
    return GetProcAddress(GetHandle(), name);
}

bool CZQDDModule::LoadForContext()
{
    HANDLE printer = OpenPrinterOfContext(context_);
    if (printer == nullptr)
        return false;
    const auto paths = DataMgr::NewLightFilePathManagerForPrinter(printer);
    // Closed before the null test, so both outcomes release the printer.
    ClosePrinter(printer);
    if (paths == nullptr)
        return false;
    WCHAR path[kModulePathChars] = {};
    // An empty path counts as no module, even when GetPath succeeds.
    if (!paths->GetPath(FilePathIds::DIModule, path, kModulePathChars, nullptr) || path[0] == u'\0')
        return false;
    return Load(path, false);
}

} // namespace DevmodeAPI
