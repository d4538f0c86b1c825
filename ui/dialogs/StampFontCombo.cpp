/*
 * Shows and stores the font face of a stamp as text instead of an element id: OnInit fills the
 * list, LoadValue selects the face the stored one resolves to, and StoreValue writes the selected
 * text back.
 */
#include "ui/dialogs/StampFontCombo.h"

#include "stamp/StampFont.h"
#include "ui/dialogs/StampFontList.h"

namespace UIProc {

int CStampFontCombo::OnInit()
{
    // Filled before the base OnInit, so that the faces are already there when it runs.
    FillFontList(GetHwnd());
    return CStampCombo::OnInit();
}

std::u16string CStampFontCombo::StoredFace()
{
    UICore::CUICore* engine = Engine();
    WCHAR buffer[kStampFaceMax + 1] = {};
    if (!engine || engine->GetStringValue(GetFid(), buffer, kStampFaceMax + 1, nullptr, 0) < 0)
        return {};
    return buffer;
}

std::u16string CStampFontCombo::SelectedFace()
{
    const int index = GetCurSel();
    std::u16string face;
    if (index >= 0)
        GetItemText(index, face);
    return face;
}

void CStampFontCombo::LoadValue()
{
    if (!Engine())
        return;
    std::u16string offered;
    Stamp::ResolveStampFontFace(offered, StoredFace().c_str());
    // Starting at -1 searches the whole list, and the exact match keeps "Arial" from finding
    // "Arial Black".
    const auto index = SendMessageW(GetHwnd(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(offered.c_str()));
    SetCurSel(index == CB_ERR ? -1 : static_cast<int>(index));
}

int CStampFontCombo::IsValueChanged() { return SelectedFace() != StoredFace() ? 1 : 0; }

int CStampFontCombo::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    UICore::CUICore* engine = Engine();
    const std::u16string face = SelectedFace();
    // No selection gives an empty face, which is refused so that it cannot wipe the stored one.
    if (!engine || face.empty())
        return 0;
    return engine->SetStringValue(GetFid(), face.c_str(), static_cast<DWORD>(face.size() + 1), messages, 0) >= 0 ? 1
                                                                                                                 : 0;
}

} // namespace UIProc
