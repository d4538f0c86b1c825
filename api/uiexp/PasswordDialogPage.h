// The page line's job password dialog object: a UI data package of the page
// line bound to the printer, whose confidential-job items (311 to 314) the
// caller's record goes into and comes back from, and the dialog 5550 that the
// package's UI manager makes.
#pragma once

#include <cstddef>
#include <memory>

#include "api/uiexp/PasswordDialogCommon.h"

namespace UICore {
class CUICore;
}

namespace UIProc {
class CUIDataPackageUniv;
}

namespace UIExpFunc {

class CPasswordDialogPage : public CPasswordDialogCommon {
public:
    static constexpr PasswordItemIds kPageItems = {311, 314, 312, 313};
    static constexpr LONG kDialogId = 5550;

    CPasswordDialogPage();
    ~CPasswordDialogPage() override;

    // 1 with the package of the page line made and bound to the printer; 0
    // for a null printer or when the package cannot be made or bound (the
    // object then holds none).
    int Initialize(HANDLE printer) override;
    LONG GetDialogId() const override { return kDialogId; }

    int SetItemFromAnsi(DWORD item, const char* field, std::size_t size) override;
    int GetItemAsAnsi(DWORD item, char* field, std::size_t size) override;

protected:
    bool HasSettings() override;
    std::unique_ptr<IPasswordDialog> CreateDialog(LONG dialogId) override;
    void SwitchOn(DWORD switchItem) override;

private:
    UICore::CUICore* Engine() const;

    std::unique_ptr<UIProc::CUIDataPackageUniv> package_;
};

} // namespace UIExpFunc
