// The pair {data manager, UI manager} handed to every dialog and control of
// one open sheet or dialog. The concrete packages create their line's data
// manager and UI manager in Initialize and fill the pair only when both
// could be set up; the package owns both.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

namespace UIProc {

class CUIProcManagerCommon;
class IUIDataManager;

class CUIDataPackageCommon {
public:
    CUIDataPackageCommon();
    // The UI manager goes first: the windows and controls it still owns may
    // read the data manager's members while they are destroyed.
    virtual ~CUIDataPackageCommon();
    CUIDataPackageCommon(const CUIDataPackageCommon&) = delete;
    CUIDataPackageCommon& operator=(const CUIDataPackageCommon&) = delete;

    virtual int Initialize(HANDLE printer, LPCWSTR printerName, DWORD mayChangeSettings, DWORD callerKind) = 0;
    // 1: there is no product line to switch here.
    virtual int SwitchProductLine(DWORD line, DWORD argument);

    IUIDataManager* GetDataManager() const { return dataManager_.get(); }
    CUIProcManagerCommon* GetUIProcManager() const { return uiManager_.get(); }

protected:
    void Fill(std::unique_ptr<IUIDataManager> dataManager, std::unique_ptr<CUIProcManagerCommon> uiManager);

private:
    std::unique_ptr<IUIDataManager> dataManager_;
    std::unique_ptr<CUIProcManagerCommon> uiManager_;
};

} // namespace UIProc
