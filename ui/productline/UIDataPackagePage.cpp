/*
 * Opens the package for the page line by passing its product line and a new page sub-manager to
 * InitializeLine.
 */
#include "ui/productline/UIDataPackagePage.h"

#include "ui/productline/UIProcManagerPage.h"

namespace UIProc {

int CUIDataPackagePage::Initialize(HANDLE printer, LPCWSTR, DWORD mayChangeSettings, DWORD callerKind)
{
    return InitializeLine(static_cast<int>(ProductLine::Page), std::make_unique<CUIProcManagerPage>(), printer,
                          mayChangeSettings, callerKind);
}

} // namespace UIProc
