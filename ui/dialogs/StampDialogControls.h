// The stamp dialog's controls with behaviour of their own, apart from the
// text (StampStringText.h) and the preview (StampMarkPicture.h): the type
// radios, the position combo, the style list, the picture browse button and
// the OK button.
#pragma once

#include "ui/dialogs/StampControls.h"
#include "ui/framework/controls/Button.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/OKButton.h"

namespace UIProc {

// Text or picture; a built-in text stamp shows as the text radio.
class CStampTypeRadio : public CStampRadio {
public:
    using CStampRadio::CStampRadio;
    void LoadValue() override;
    int IsValueChanged() override;
    int AdjustState(int state) override;
    int OnInit() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

// A position of the tile styles makes a user stamp a text stamp.
class CStampPositionCombo : public CStampCombo {
public:
    using CStampCombo::CStampCombo;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

// The style switches of the slot as a multiple-selection list; the tile
// styles offer only the switches they draw.
class CStampStyleList : public CStampCtrl<CListBox> {
public:
    using CStampCtrl::CStampCtrl;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int OnSelChange() override;
};

// Chooses the picture file of a picture stamp.
class CStampBrowseButton : public CStampCtrl<CButton> {
public:
    using CStampCtrl::CStampCtrl;
    int AdjustState(int state) override;
    int OnClick() override;
};

// Reports a bad picture when the dialog opens and refuses to close on one.
class CStampOKButton : public COKButton {
public:
    using COKButton::COKButton;
    int OnInit() override;
    int OnClick() override;
};

// The positions of the tile styles.
inline constexpr DWORD kTilePositions[] = {50, 51};

} // namespace UIProc
