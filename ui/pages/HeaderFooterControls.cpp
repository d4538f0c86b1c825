/*
 * Connects the header and footer controls to the settings engine: text, font face, font size
 * limits and style switches. The LoadValue methods copy engine values into the controls by
 * function id. The face combo keeps two names apart, the stored one and the one it resolves to for
 * display, and writes the selected one through StoreValue. The style list needs no later store,
 * since OnSelChange writes changed switches at once.
 */
#include "ui/pages/HeaderFooterControls.h"

#include "api/uiexp/FontFaceName.h"
#include "settings/UICore.h"
#include "ui/dialogs/StampFontList.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr DWORD kStyleFunctions[] = {816, 817, 818};
constexpr DWORD kFaceChars = 32;

UICore::CUICore* EngineOf(CComCtrl& control)
{
    return control.GetDataManager() ? control.GetDataManager()->GetUICore() : nullptr;
}

void Refresh(CComCtrl& control)
{
    if (CDialogCommon* dialog = control.GetDialog())
        dialog->RefreshControls(nullptr);
}

// A failed read counts as 0, so a style switch that cannot be read shows as not selected.
DWORD ValueOf(UICore::CUICore& engine, DWORD fid)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(fid, &eid, 0) < 0 ? 0 : eid;
}

} // namespace

int CHeaderFooterTextEdit::ResetToDefault()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine || engine->ResetFunction(GetFid()) < 0)
        return 0;
    Refresh(*this);
    return 1;
}

int CHeaderFooterFontNameCombo::OnInit()
{
    FillFontList(GetHwnd());
    AdjustDropWidth();
    return 1;
}

bool CHeaderFooterFontNameCombo::ReadStoredFace(std::u16string& face)
{
    UICore::CUICore* engine = EngineOf(*this);
    // Zeroed and one longer than the 32 characters of a face, so that the terminator fits.
    WCHAR buffer[kFaceChars + 1] = {};
    if (!engine || engine->GetStringValue(GetFid(), buffer, kFaceChars + 1, nullptr, 0) < 0)
        return false;
    face = buffer;
    return true;
}

bool CHeaderFooterFontNameCombo::SelectedFace(std::u16string& face)
{
    const int index = GetCurSel();
    if (index < 0)
        return false;
    GetItemText(index, face);
    return true;
}

int CHeaderFooterFontNameCombo::SelectFace(const std::u16string& face)
{
    // Starting at -1 searches from the first item; the match covers the whole string and ignores
    // case. A face that is not in the list clears the selection instead of keeping the old one.
    const auto index = SendMessageW(GetHwnd(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(face.c_str()));
    return SetCurSel(index == CB_ERR ? -1 : static_cast<int>(index));
}

void CHeaderFooterFontNameCombo::LoadValue()
{
    std::u16string stored;
    if (!ReadStoredFace(stored))
        return;
    std::u16string resolved;
    // The stored name may resolve to another face; the combo selects the resolved one and leaves
    // the engine value alone.
    UIExpFunc::ResolveFontFaceName(resolved, stored.c_str());
    SelectFace(resolved);
}

int CHeaderFooterFontNameCombo::IsValueChanged()
{
    std::u16string stored, selected;
    if (!ReadStoredFace(stored) || !SelectedFace(selected))
        return 0;
    return selected != stored ? 1 : 0;
}

int CHeaderFooterFontNameCombo::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    UICore::CUICore* engine = EngineOf(*this);
    std::u16string face;
    if (!engine || !SelectedFace(face))
        return 0;
    // The length passed includes the terminator: a face of 5 characters is stored with 6.
    return engine->SetStringValue(GetFid(), face.c_str(), static_cast<DWORD>(face.size() + 1), messages, 0) >= 0 ? 1
                                                                                                                 : 0;
}

// The face chosen is written again when the dialog is confirmed. A face the
// user did not choose is left as stored: an empty or missing face shows as
// the face the display draws it with, and OK alone must not write that one.
int CHeaderFooterFontNameCombo::OnOK()
{
    std::u16string stored, selected;
    if (ReadStoredFace(stored) && SelectedFace(selected)) {
        std::u16string shown;
        UIExpFunc::ResolveFontFaceName(shown, stored.c_str());
        if (selected == shown)
            return 1;
    }
    // Also reached when the stored face cannot be read or nothing is selected; in the second case
    // StoreValue gives up without writing. Its result is ignored, so a failed write does not hold
    // up OK.
    StoreValue(0, nullptr, 0, 0, 0);
    return 1;
}

int CHeaderFooterFontNameCombo::ResetToDefault()
{
    if (!EngineOf(*this))
        return 0;
    std::u16string preferred;
    // With no name to start from, the resolver picks the face itself. If the list lacks that face,
    // SelectFace clears the selection and StoreValue returns 0 without writing.
    UIExpFunc::ResolveFontFaceName(preferred, nullptr);
    SelectFace(preferred);
    return StoreValue(0, nullptr, 0, 0, 0);
}

void CHeaderFooterFontSizeRange::LoadValue()
{
    UICore::CUICore* engine = EngineOf(*this);
    LONG value = 0, minimum = 0, maximum = 0;
    if (!engine || engine->GetIntValue(GetFid(), &value, &minimum, &maximum, 0) < 0)
        return;
    // The engine hands out the value and its limits in one call; this control shows the limits
    // alone.
    SetRangeText(minimum, maximum);
}

int CHeaderFooterFontStyleList::OnInit()
{
    UICore::CUICore* engine = EngineOf(*this);
    IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr;
    if (!engine || !resources)
        return 0;
    for (const DWORD fid : kStyleFunctions) {
        if (!engine->HasFunction(fid))
            continue;
        std::u16string name;
        if (!resources->GetFunctionName(fid, name))
            return 0;
        const auto index = SendMessageW(GetHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (index < 0)
            return 0;
        // Functions the engine lacks are skipped, so the item index does not tell the function;
        // the id kept as item data does. Without 817 the items are 816 and 818, and item 1 means
        // 818.
        SetItemData(static_cast<int>(index), fid);
        if (SetSel(static_cast<int>(index), ValueOf(*engine, fid) == 1) < 0)
            return 0;
    }
    Update();
    return 1;
}

void CHeaderFooterFontStyleList::LoadValue()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine)
        return;
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        SetSel(i, ValueOf(*engine, GetItemData(i)) == 1);
}

int CHeaderFooterFontStyleList::OnSelChange()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine)
        return 0;
    bool changed = false;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const DWORD fid = GetItemData(i);
        // The test for more than 0 makes an LB_ERR of -1 count as not selected.
        const DWORD selected = GetSel(i) > 0 ? 1 : 0;
        // Switches that already match are passed over, so a notice without a real change causes
        // neither an engine edit nor a refresh.
        if (ValueOf(*engine, fid) == selected)
            continue;
        if (engine->SetCurrentElement(fid, selected, nullptr, 0, 0, 0, 1, nullptr, 0, 0) < 0)
            return 0;
        changed = true;
    }
    if (changed)
        Refresh(*this);
    return 1;
}

int CHeaderFooterFontStyleList::ResetToDefault()
{
    UICore::CUICore* engine = EngineOf(*this);
    if (!engine)
        return 0;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const DWORD fid = GetItemData(i);
        if (engine->ResetFunction(fid) < 0)
            return 0;
        // Read back after the reset, because the default of a switch may be 1 as well as 0.
        SetSel(i, ValueOf(*engine, fid) == 1);
    }
    Refresh(*this);
    return 1;
}

} // namespace UIProc
