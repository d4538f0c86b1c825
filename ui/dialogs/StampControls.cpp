/*
 * Supplies the slider's stored value and the line count that decides whether the text-order check
 * box is enabled.
 */
#include "ui/dialogs/StampControls.h"

namespace UIProc {

DWORD CStampSlider::GetStoreValue()
{
    return static_cast<DWORD>(PositionToValue(static_cast<int>(SendMessageW(GetHwnd(), TBM_GETPOS, 0, 0))));
}

int CountNonEmptyLines(const std::u16string& text)
{
    int count = 0;
    bool lineStart = true;
    for (const char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            lineStart = true;
            continue;
        }
        // Counted at the first character of a line, so "A", two CR LF pairs and "B" give 2: the
        // blank line adds nothing.
        if (lineStart)
            ++count;
        lineStart = false;
    }
    return count;
}

int CStampTextOrderCheck::AdjustState(int state)
{
    const int own = CStampCtrl::AdjustState(state);
    // A hidden or disabled state from the base stands, whatever the text holds.
    if (own != ControlState::Normal)
        return own;
    CDialogStamp* dialog = StampDialog();
    const std::u16string text = dialog ? dialog->ReadString(dialog->Functions().text, kStampTextMax) : u"";
    return CountNonEmptyLines(text) > 1 ? ControlState::Normal : ControlState::Disabled;
}

} // namespace UIProc
