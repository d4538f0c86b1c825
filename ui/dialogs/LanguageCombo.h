// The combo box that switches the language of the driver's user interface
// (function 114): one entry per language the language module offers, the
// automatic entry (follow the system's language) first when it offers one.
// Choosing an entry takes effect at OK, through the language module.
#pragma once

#include <span>
#include <vector>

#include "ui/framework/controls/Combo.h"

namespace UIProc {

// The entry a language without an entry of its own falls back to; the
// automatic entry is not a fallback target.
WORD LanguageFallback(WORD language);
// The index of the entry to select for the language: its own entry, else its
// fallback's, else the entry of the same primary language with the lowest
// sublanguage (entry 0 when none of these exists).
int ChooseLanguageEntry(std::span<const WORD> entries, WORD language);

class CLanguageCombo : public CCombo {
public:
    using CCombo::CCombo;
    ~CLanguageCombo() override;

    int OnInit() override;
    void LoadValue() override {}
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }
    int IsValueChanged() override { return 0; }
    int OnSelChange() override { return 1; }
    int OnNotify(UINT code) override;
    int AdjustState(int state) override;
    int Show(int command) override;
    int Enable(BOOL enable) override;
    int OnOK() override;

private:
    void MakeFont();
    void FillLanguages(const std::vector<WORD>& languages);
    // 1 with the value to store when the choice changes function 114; 0
    // when the choice is the stored one already; -1 when the module cannot
    // tell its language.
    int DecideChange(WORD chosen, WORD* value, bool* change);

    HFONT font_ = nullptr;
    HWND buddy_ = nullptr;
    std::vector<WORD> entries_;
};

} // namespace UIProc
