// The header and footer page's controls: the text, the font face (the
// display's faces, the stored one shown as the face really used), the size
// range, the three style switches as one list and the colour.
#pragma once

#include <string>

#include "ui/framework/controls/ColorComboEx.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/StaticRange.h"
#include "ui/framework/controls/Text.h"

namespace UIProc {

class CHeaderFooterTextEdit : public CText {
public:
    using CText::CText;
    int ResetToDefault() override;
};

class CHeaderFooterFontNameCombo : public CCombo {
public:
    using CCombo::CCombo;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int ResetToDefault() override;
    int OnOK() override;

private:
    bool ReadStoredFace(std::u16string& face);
    bool SelectedFace(std::u16string& face);
    int SelectFace(const std::u16string& face);
};

class CHeaderFooterFontSizeRange : public CStaticRange {
public:
    using CStaticRange::CStaticRange;
    void LoadValue() override;
};

// Bold, italic and underline (functions 816 to 818, each when the model has
// it) as a multiple-selection list.
class CHeaderFooterFontStyleList : public CListBox {
public:
    using CListBox::CListBox;
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int OnSelChange() override;
    int ResetToDefault() override;
};

class CHeaderFooterColorComboEx : public CColorComboEx {
public:
    using CColorComboEx::CColorComboEx;
};

} // namespace UIProc
