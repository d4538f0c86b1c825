/*
 * Decides at the click which dialog opens, from the keys held at that moment. OnClick checks the
 * package, node and managers, then asks ChordDialog for an id; without a chord the base class
 * handles the click.
 */
#include "ui/productline/ExtendSettingButton.h"

#include <array>

#include "datamgr/UIInfoCommon.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

// GetKeyState reports a key as down in the high-order bit; the low bit is only the toggle state.
constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);
constexpr std::size_t kExtendedDialogIds = 13;
// The UI-information entries that allow the first and the second chord.
constexpr DWORD kFirstChordEntry = 511, kSecondChordEntry = 512;
constexpr DWORD kChordAllowed = 3;

// A failed lookup reads as 0, which differs from kChordAllowed, so the chord stays off.
DWORD EntryState(DataMgr::CUIInfoCommon* info, DWORD entry)
{
    DWORD state = 0;
    return info->GetSubFunctionState(entry, &state) ? state : 0;
}

} // namespace

bool IsKeyHeld(int virtualKey) { return (GetKeyState(virtualKey) & kKeyDownBit) != 0; }

bool IsControlAltChord(int key) { return IsKeyHeld(VK_CONTROL) && IsKeyHeld(VK_MENU) && IsKeyHeld(key); }

// The first match wins, so 1 goes before 2 when both are held. The first three chords ask only for
// Ctrl and ignore Alt; the service chord needs both. The managers and UI information are used
// unchecked here, so OnClick must test them first.
bool CExtendSettingButton::ChordDialog(DWORD* dialogId)
{
    DataMgr::CUIInfoCommon* info = GetDataManager()->GetUIInfo();
    std::array<WORD, kExtendedDialogIds> ids{};
    GetUIProcManager()->GetExtendedSettingsDialogIds(ids);
    const bool control = IsKeyHeld(VK_CONTROL);
    if (control && IsKeyHeld(ChordKey::First) && EntryState(info, kFirstChordEntry) == kChordAllowed) {
        *dialogId = ids[0];
        return true;
    }
    if (control && IsKeyHeld(ChordKey::Second) && EntryState(info, kSecondChordEntry) == kChordAllowed) {
        *dialogId = ids[1];
        return true;
    }
    if (control && IsKeyHeld(ChordKey::Third)) {
        *dialogId = NodeAttribute(UIRes::USTAttr::OpenDid2);
        return true;
    }
    if (GetDataManager()->IsItemAvailable(kServiceChordItem) && IsControlAltChord(ChordKey::Service)) {
        *dialogId = kServiceDialogId;
        return true;
    }
    return false;
}

int CExtendSettingButton::OnClick()
{
    IUIDataManager* data = GetDataManager();
    if (!GetPackage() || !GetNode() || !GetUIProcManager() || !data || !data->GetUIInfo())
        return 0;
    DWORD dialogId = 0;
    if (!ChordDialog(&dialogId))
        return CIconButton::OnClick();
    // Dialog 0 is none: the node's own dialog is not a chord's.
    if (dialogId == 0)
        return 0;
    // Starts as cancelled, so a dialog that never sets a result gives 0.
    int result = IDCANCEL;
    OpenDialog(&result, GetPackage(), dialogId);
    return result != IDCANCEL ? 1 : 0;
}

} // namespace UIProc
