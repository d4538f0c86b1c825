/*
 * Opens the package for the ink line by passing its product line and a new ink sub-manager to
 * InitializeLine.
 */
#include "ui/productline/UIDataPackageInk.h"

#include "ui/productline/UIProcManagerInk.h"

namespace UIProc {

int CUIDataPackageInk::Initialize(HANDLE printer, LPCWSTR, DWORD mayChangeSettings, DWORD callerKind)
{
    return InitializeLine(static_cast<int>(ProductLine::Ink), std::make_unique<CUIProcManagerInk>(), printer,
                          mayChangeSettings, callerKind);
}

} // namespace UIProc
