/*
 * Fills a combo box with presets, switches to the "no matching preset" entry once the settings no
 * longer agree with the chosen one, and shows a preset's comment beside the open list. The comment
 * depends on subclassing the combo window: the constructor installs a window procedure that finds
 * its object through the window's user data, and the destructor puts the former one back. OnInit
 * has to create the help window before a comment can appear.
 */
#include "ui/pages/UserPresetCombo.h"

#include "settings/UICore.h"
#include "ui/framework/MouseOverHelp.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/IconListViewPreset.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {

// Returns 0 when the function has no such element.
DWORD NoMatchingPresetElement(UICore::CUICore& engine, DWORD presetFunction)
{
    return engine.FindElementNode(presetFunction, kNoMatchingPreset) != nullptr ? kNoMatchingPreset : 0;
}

CUserPresetCombo::CUserPresetCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CCombo(dialog, node, package)
{
    HWND window = GetHwnd();
    if (!window)
        return;
    // The object pointer is stored before the procedure is swapped, because the new procedure
    // looks it up on every message.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previousProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CUserPresetCombo::UserPresetComboWndProc)));
}

CUserPresetCombo::~CUserPresetCombo()
{
    HWND window = GetHwnd();
    // The window may already be destroyed by now. The former procedure goes back before the
    // pointer is cleared, so that no message reaches this class without its object.
    if (window && IsWindow(window) && previousProc_) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

LRESULT CALLBACK CUserPresetCombo::UserPresetComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CUserPresetCombo*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers messages that arrive before previousProc_ is assigned.
    if (!self || !self->previousProc_)
        return DefWindowProcW(window, message, wParam, lParam);
    // The list asks its combo for colours each time it draws, which makes this message a signal
    // that the highlighted item may have changed. The message still goes on to the former
    // procedure, whose result supplies the brush.
    if (message == WM_CTLCOLORLISTBOX)
        self->OnCtlColorListBox(window, message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    return CallWindowProcW(self->previousProc_, window, message, wParam, lParam);
}

int CUserPresetCombo::OnInit()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    if (resources && !help_)
        help_ = std::make_unique<CMouseOverHelp>(nullptr, resources->GetStringModule(), GetHwnd());
    return help_ ? 1 : 0;
}

int CUserPresetCombo::OnNotify(UINT code)
{
    if (help_)
        help_->Hide();
    if (code == CBN_DROPDOWN)
        AdjustDropWidth();
    return 1;
}

LRESULT CUserPresetCombo::OnCtlColorListBox(HWND, UINT, HDC, HWND listBox)
{
    if (!help_ || !listBox)
        return 0;
    // The old comment is taken down first, so an item without one leaves nothing on screen.
    help_->Hide();
    std::u16string comment;
    if (GetHotItemComment(listBox, &comment) && help_->IsEnabled())
        help_->Show(comment, listBox, FALSE);
    return 0;
}

int CUserPresetCombo::GetHotItemComment(HWND listBox, std::u16string* comment)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine || !comment)
        return 0;
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // Only this combo's own drop-down list is accepted.
    if (!GetComboBoxInfo(GetHwnd(), &info) || !listBox || info.hwndList != listBox)
        return 0;
    const LRESULT hot = SendMessageW(listBox, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives LB_ERR, which is -1, when nothing is selected.
    if (hot < 0)
        return 0;
    const auto preset = static_cast<DWORD>(SendMessageW(listBox, LB_GETITEMDATA, static_cast<WPARAM>(hot), 0));
    if (preset == kNoMatchingPreset)
        return 0;
    constexpr DWORD kCommentCapacity = 260;
    // The extra zeroed element keeps the text terminated even if all 260 characters are filled.
    WCHAR buffer[kCommentCapacity + 1] = {};
    if (engine->GetValueString(UICore::CNodeDataAccessor::Element(GetFid(), preset), PresetAttr::CommentChild, buffer,
                               kCommentCapacity) != S_OK ||
        !buffer[0])
        return 0;
    *comment = buffer;
    return 1;
}

void CUserPresetCombo::ShowCurrent(DWORD current)
{
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == current) {
            SetCurSel(i);
            return;
        }
    }
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    // The current preset can be missing from the list because its state hides it. If the engine
    // knows it, it is appended under its own name, so that the box still shows what is in effect;
    // an unknown id leaves the selection alone.
    if (!resources || !engine || engine->FindElementNode(GetFid(), current) == nullptr)
        return;
    std::u16string name;
    resources->GetElementName(GetFid(), current, name);
    const int index = InsertString(-1, name.c_str());
    SetItemData(index, current);
    SetCurSel(index);
}

bool CUserPresetCombo::HasDrifted(DWORD presetId)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    UICore::AccessorList entries;
    // A preset without entries has nothing to compare and counts as not drifted.
    if (!engine ||
        engine->GetRecommendEntryList(UICore::CNodeDataAccessor::Element(GetFid(), presetId), &entries) != S_OK ||
        entries.empty())
        return false;
    // The engine's comparison, as the preset icons make it: an entry that
    // asks for the default is met by the default, not by element 0.
    return engine->MatchesPreset(presetId) == 0;
}

void CUserPresetCombo::LoadValue()
{
    // A preset hidden by its state is left out, so the list is refilled on
    // every refresh while one exists.
    IUIDataManager* data = GetDataManager();
    if (!data || !FillShownElements())
        return;
    const DWORD fid = GetFid();
    DWORD current = data->GetItemValue(fid, 0);
    // The shown id changes only if the engine accepted the new value; otherwise the box stays on
    // the drifted preset, in line with the stored setting.
    if (current != kNoMatchingPreset && HasDrifted(current) &&
        data->SetItemValue(fid, kNoMatchingPreset, 0, nullptr, 0, 0, 0))
        current = kNoMatchingPreset;
    ShowCurrent(current);
}

} // namespace UIProc
