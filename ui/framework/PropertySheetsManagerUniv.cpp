/*
 * Gives the sheets manager its package. SetProductLine must come before Initialize, which passes
 * the line on; the package reaches SetPackage only once its own initialisation has succeeded.
 */
#include "ui/framework/PropertySheetsManagerUniv.h"

#include <memory>

#include "ui/framework/UIDataPackageUniv.h"

namespace UIProc {

int CPropertySheetsManagerUniv::Initialize(HANDLE printer, LPCWSTR, DWORD mayChangeSettings, DWORD callerKind)
{
    try {
        auto package = std::make_unique<CUIDataPackageUniv>();
        if (!package->InitializeForLine(GetProductLine(), printer, mayChangeSettings, callerKind))
            return 0;
        SetPackage(std::move(package));
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace UIProc
