// The custom message dialog: the message's caption and text with an icon, up
// to two labelled buttons and, when the message asks for it, a check box
// with which the user asks not to see it again. It sizes itself to its text
// and icon and stands centred on the screen of the window in front.
#pragma once

#include <array>

#include "platform/WinTypes.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/MessageDlg.h"

namespace DataMgr {
struct MessageDescription;
}

namespace UIProc {

class CMessageDlg;

// Where each id sits in the UI manager's record of the dialog's ids.
namespace CustomMessageId {
inline constexpr std::size_t Text = 0, CheckBox = 1, FirstButton = 2, SecondButton = 3, Icon = 4;
inline constexpr std::size_t FirstLabel = 5, Count = 13;
} // namespace CustomMessageId

// Icon ids that name the system icons.
namespace MessageIcon {
inline constexpr LONG Warning = -1, Information = -2, Question = -3, Error = -4;
} // namespace MessageIcon

// The button type whose buttons answer Yes and No.
inline constexpr DWORD kYesNoButtons = 5;

class CDialogCustomMessage : public CDialogCommon, public ICustomMessageDialog {
public:
    CDialogCustomMessage(WORD dialogId, CMessageDlg* message, CUIDataPackageCommon* package);
    ~CDialogCustomMessage() override;

    int OnInitDialog() override;
    int OnDestroy() override { return 1; }
    int CanOpen() override { return 1; }
    int SetDoNotShowAgain(DWORD) override { return 1; }

    int IsMessageEnabled() override;
    // Writes the suppression value of the shown message; 1 when written, 0
    // without a message or data manager.
    int SetMessageNotShowFlag(DWORD value);

    // The description being shown, null when there is none.
    const DataMgr::MessageDescription* GetInfo() const;
    DWORD GetControlId(std::size_t field) const { return ids_[field]; }
    // The button's answer for the shown button type.
    int FirstButtonAnswer() const;
    int SecondButtonAnswer() const;

private:
    struct SLayout {
        int growX = 0;
        int growY = 0;
        int checkGap = 0;
        int textOffset = 0;
        int iconExtraWidth = 0;
        int iconHeight = 0; // the icon-driven height, 0 when the text drives it
    };

    RECT ClientRectOf(std::size_t field) const;
    SIZE LoadIcon();
    SIZE MeasureText() const;
    void WorkOutLayout(SIZE icon, SIZE text, bool checkShown);
    void PlaceDialog();
    void PlaceControls(SIZE icon, bool checkShown);
    void LabelButtons();
    HWND Item(std::size_t field) const;
    void MoveItem(std::size_t field, const RECT& rect) const;

    CMessageDlg* message_ = nullptr;
    std::array<DWORD, CustomMessageId::Count> ids_{};
    HICON icon_ = nullptr;
    bool sharedIcon_ = false;
    // Whether the buttons and check box hide themselves on the refresh.
    bool controlsHideThemselves_ = false;
    SIZE window_{};
    std::array<RECT, 5> rects_{};
    SLayout layout_;
};

} // namespace UIProc
