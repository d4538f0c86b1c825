// The paper size combo in its four places: the main paper size list (role
// A), a second paper size list (B), the output paper size list of the
// reduce-or-enlarge feature (C) and the output paper size list of the
// fit-to-page dialog (D), which is written only at that dialog's OK. The
// custom size opens the user paper size dialog; choosing an output size
// turns scaling on; while scaling is on, the closed main list reads the
// paper size, a separator and the output paper size.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

inline constexpr DWORD kCustomPaperSize = 256;

class CPaperSizeCombo : public CCombo {
public:
    enum class Role { None, A, B, C, D };

    CPaperSizeCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int AdjustState(int state) override;
    int OnSelChange() override;
    int OnNotify(UINT code) override;
    int OnOK() override;

    Role GetRole() const { return role_; }
    DWORD GetDecoratedElement() const { return decorated_; }

protected:
    // Shown before the fit-to-page dialog opens; nothing here.
    virtual void FitToPageNotice() {}
    bool IsItem849Available() const { return item849_; }

private:
    WORD PaperSizeId(std::size_t entry);
    DWORD PseudoElement() { return PaperSizeId(6); }
    bool MediaMarked();
    bool ItemsMatch(const std::vector<DWORD>& ids, bool media, bool scaling);
    void Rebuild(const std::vector<DWORD>& ids);
    // The item of the element, renamed plain or decorated.
    void Decorate(DWORD eid, bool decorated);
    void SelectElement(DWORD eid);
    bool IsRightToLeft();
    std::u16string ElementName(DWORD functionId, DWORD eid);
    bool StoreCustomSizeCases(std::vector<DWORD>* messages, DWORD mode, DWORD optionA, DWORD optionB, DWORD extra);

    Role role_ = Role::None;
    DWORD decorated_ = 0;
    bool media_ = false;
    bool scaling_ = false;
    bool item849_ = false;
};

} // namespace UIProc
