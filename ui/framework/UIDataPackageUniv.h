// The UI data package of the run-time line: a line data manager whose line
// the creator chooses (and may switch later) and the UI manager over it.
#pragma once

#include <memory>

#include "ui/framework/UIDataPackageCommon.h"

namespace DataMgr {
class CDataManagerUniv;
}

namespace UIProc {

class CDataManagerUIView;
class CUIProcManagerComponent;

class CUIDataPackageUniv : public CUIDataPackageCommon {
public:
    // The line 0, which works as the page line.
    int Initialize(HANDLE printer, LPCWSTR printerName, DWORD mayChangeSettings, DWORD callerKind) override;
    // 0 without a data manager or when it already serves the line; else 1
    // when the data manager moved to it.
    int SwitchProductLine(DWORD line, DWORD keepConfiguration) override;

    // 1 when both managers were made and bound; on failure nothing is kept.
    int InitializeForLine(int productLine, HANDLE printer, DWORD mayChangeSettings, DWORD callerKind);
    // The line's data manager opened for the printer as the sheets open it,
    // in the terms the dialogs read it; null when it cannot be.
    static std::unique_ptr<CDataManagerUIView> OpenDataManager(int productLine, HANDLE printer, DWORD callerKind);
    DataMgr::CDataManagerUniv* GetDataManagerUniv() const;

protected:
    // Registers the product-line sub-managers with the UI manager (ink
    // before page, so the ink answers come first); 0 when one cannot be
    // registered.
    virtual int AddProductLineSubManagers(CUIProcManagerCommon& manager);
};

} // namespace UIProc
