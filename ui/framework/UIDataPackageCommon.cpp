/*
 * Takes ownership of a data manager and the UI manager working over it in one step, and gives both
 * up with the package.
 */
#include "ui/framework/UIDataPackageCommon.h"

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

CUIDataPackageCommon::CUIDataPackageCommon() = default;

CUIDataPackageCommon::~CUIDataPackageCommon()
{
    uiManager_.reset();
    dataManager_.reset();
}

int CUIDataPackageCommon::SwitchProductLine(DWORD, DWORD) { return 1; }

void CUIDataPackageCommon::Fill(std::unique_ptr<IUIDataManager> dataManager,
                                std::unique_ptr<CUIProcManagerCommon> uiManager)
{
    dataManager_ = std::move(dataManager);
    uiManager_ = std::move(uiManager);
}

} // namespace UIProc
