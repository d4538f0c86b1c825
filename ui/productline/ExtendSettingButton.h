// The ink line's extended-settings button: a plain click opens the node's
// dialog as any button does; a click while Ctrl (and Alt) and a digit are
// held opens one of the line's service dialogs instead.
#pragma once

#include "ui/framework/controls/IconButton.h"

namespace UIProc {

// The keys of the chords, and whether one is held at the click.
namespace ChordKey {
inline constexpr int First = '1', Second = '2', Third = '3', Service = '4', Adjustment = 'Z';
} // namespace ChordKey
bool IsKeyHeld(int virtualKey);
// Ctrl, Alt and the key are all held.
bool IsControlAltChord(int key);

// The service dialog of the Ctrl+Alt+4 chord and the item that allows it.
inline constexpr DWORD kServiceDialogId = 58051;
inline constexpr DWORD kServiceChordItem = 476;

class CExtendSettingButton : public CIconButton {
public:
    using CIconButton::CIconButton;

    // 1 when a chord's dialog ran and did not end with 2; the plain click's
    // answer when no chord applies; 0 without the package, node, managers or
    // UI information.
    int OnClick() override;

private:
    // The dialog the held chord asks for; false when none applies.
    bool ChordDialog(DWORD* dialogId);
};

} // namespace UIProc
