// The paper mismatch alert the ink sheet raises at apply: it shows the
// reported paper like the information dialog and ends with 1 (paper taken
// over or confirmed), 100 (show the paper information) or 101 (closed). The
// user can keep it from showing again; the `mid` of its node names that
// choice among the message dialogs' do-not-show values.
#pragma once

#include "ui/productline/DialogPaperSourceInfo.h"

namespace UIProc {

// Results of the alert beyond OK.
inline constexpr INT_PTR kAlertShowPaperInfo = 100;
inline constexpr INT_PTR kAlertClosed = 101;

class CDialogPaperUnMatchAlert : public CDialogPaperSourceInfo {
public:
    using CDialogPaperSourceInfo::CDialogPaperSourceInfo;
    ~CDialogPaperUnMatchAlert() override;

    // The alert's groups close up without the information dialog's group box.
    int LayoutGroups(CDialogLayout* layout) override { return CDialogCommon::LayoutGroups(layout); }
    int CanOpen() override;
    int SetDoNotShowAgain(DWORD value) override;
};

} // namespace UIProc
