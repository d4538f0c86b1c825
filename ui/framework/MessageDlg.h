// Shows one message that the UI manager built from the style template: a
// system message box, right-to-left when its caption or text holds a
// right-to-left character, or the custom message dialog that the feature
// dialogs register, unless the user asked not to see that message again.
#pragma once

#include <optional>

#include "datamgr/MessageDescription.h"
#include "platform/WinTypes.h"

namespace UIProc {

class CDialogCommon;
class CUIDataPackageCommon;

// What the message function asks of the custom message dialog before it runs.
class ICustomMessageDialog {
public:
    virtual ~ICustomMessageDialog() = default;
    // 0 when the user asked not to see the message again.
    virtual int IsMessageEnabled() = 0;
};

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
    int ShowCustomDialog(CDialogCommon* owner);

    CUIDataPackageCommon* package_ = nullptr;
    const DataMgr::MessageDescription* info_ = nullptr;
    std::optional<DataMgr::MessageDescription> titled_; // a message titled as its owner dialog
};

} // namespace UIProc
