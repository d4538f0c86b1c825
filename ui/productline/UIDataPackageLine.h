// What the ink-only and page-only UI data packages share: a data manager of
// their line opened for the printer and a UI manager holding the line's
// sub-manager alone. They serve dialogs shown outside a property sheet.
#pragma once

#include <memory>

#include "ui/framework/UIDataPackageCommon.h"

namespace UIProc {

class CUIProcManagerComponent;

class CUIDataPackageLine : public CUIDataPackageCommon {
protected:
    // 1 when the data manager of the line was opened for the printer and
    // the UI manager with the sub-manager was bound to it; on failure
    // nothing is kept and 0 is answered.
    int InitializeLine(int productLine, std::unique_ptr<CUIProcManagerComponent> subManager, HANDLE printer,
                       DWORD mayChangeSettings, DWORD callerKind);
};

} // namespace UIProc
