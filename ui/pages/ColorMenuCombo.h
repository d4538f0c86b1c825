// The colour-mode combo whose list drops down as a menu: every element of
// the colour function is an item, the ones that are not enabled greyed with
// a hover help that says why; choosing an item selects it in the combo,
// which stores it as an ordinary selection.
#pragma once

#include <memory>
#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

class CMouseOverHelp;

class CColorMenuCombo : public CCombo {
public:
    CColorMenuCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CColorMenuCombo() override;

    void LoadValue() override;
    // Fills the popup with the combo's items, the disabled ones greyed.
    virtual void FillMenu();

    HMENU GetPopupMenu() const { return popup_; }
    // Combo indexes whose elements are not enabled; as many as the function
    // has, however many that is.
    const std::vector<int>& GetDisabledIndexes() const { return disabled_; }
    CMouseOverHelp* GetHelp() const { return help_.get(); }

    static LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Tracks the popup below the combo; the key or click that opened it is
    // consumed.
    void TrackMenu();
    void OnMenuCommand(UINT index);
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    void FreeMenus();
    void MarkCurrent();
    bool IsRightToLeft();

    HMENU bar_ = nullptr;
    HMENU popup_ = nullptr;
    WNDPROC previousProc_ = nullptr;
    LONG_PTR previousUserData_ = 0;
    DWORD ctrlId_ = 0;
    UINT checkedItem_ = static_cast<UINT>(-1);
    std::unique_ptr<CMouseOverHelp> help_;
    std::vector<int> disabled_;
    bool swallowChar_ = false;
};

} // namespace UIProc
