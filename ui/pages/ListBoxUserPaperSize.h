// The list of the user paper size dialog: the custom size first, then every
// saved size by name; rows of sizes that do not fit the current paper source
// are drawn grey.
#pragma once

#include <string>

#include "ui/framework/controls/ListBox.h"
#include "ui/pages/DialogUserPaperSize.h"

namespace UIProc {

class CListBoxUserPaperSize : public CListBox, public IUserPaperSizeList {
public:
    using CListBox::CListBox;

    int OnInit() override;
    int OnDrawItem(DRAWITEMSTRUCT* item) override;
    void LoadValue() override;
    int IsValueChanged() override { return 1; }
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;

    DWORD FindByName(const std::u16string& name) override;
    int AddEntry(DWORD id, const std::u16string& name) override;
    void FocusList() override;

private:
    CDialogUserPaperSize* Owner();
    // The ids the list should hold, the custom size first.
    std::vector<DWORD> WantedIds();
    std::u16string EntryName(DWORD id);
    bool IsGrey(DWORD id);
};

} // namespace UIProc
