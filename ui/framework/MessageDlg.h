// Shows one message that the UI manager built from the style template: a
// system message box, right-to-left when its caption or text holds a
// right-to-left character; the custom message dialog comes with the message
// dialogs of the product lines, and until then a custom message is not shown.
#pragma once

#include "datamgr/MessageDescription.h"
#include "platform/WinTypes.h"

namespace UIProc {

class CDialogCommon;
class CUIDataPackageCommon;

class CMessageDlg {
public:
    explicit CMessageDlg(CUIDataPackageCommon* package) : package_(package) {}
    virtual ~CMessageDlg() = default;
    CMessageDlg(const CMessageDlg&) = delete;
    CMessageDlg& operator=(const CMessageDlg&) = delete;

    // The button that ended the message, 2 when nothing was shown.
    int Show(CDialogCommon* owner, const DataMgr::MessageDescription* info);

    const DataMgr::MessageDescription* GetInfo() const { return info_; }
    CUIDataPackageCommon* GetPackage() const { return package_; }

private:
    int ShowSystemBox(CDialogCommon* owner, const DataMgr::MessageDescription& info);

    CUIDataPackageCommon* package_ = nullptr;
    const DataMgr::MessageDescription* info_ = nullptr;
};

} // namespace UIProc
