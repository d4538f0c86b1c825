/*
 * Runs the paper size lists of the pages, with one class serving several roles. The role comes
 * from the control id or, failing that, from node flags and the function, and it decides the list
 * contents, the item texts and how a choice is stored. LoadValue gathers the ids, rebuilds the
 * list if it differs and selects the current element. StoreValue first settles scaling, through a
 * dialog or a direct write, and then stores the element. Item data holds the element id, so
 * lookups do not depend on the text.
 */
#include "ui/pages/PaperSizeCombo.h"

#include <array>
#include <string>

#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/framework/controls/CheckBox.h"
#include "ui/pages/PrintSettingIds.h"
#include "uires/UIResource.h"
#include "uires/USTControlInfo.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr std::size_t kPaperSizeIdCount = 16;
namespace Entry {
constexpr std::size_t RoleA = 0, RoleB = 1, RoleC = 2, RoleD = 3, UserPaperDialog = 4, FitToPageDialog = 5,
                      Separator = 7;
} // namespace Entry

namespace NodeFlag {
constexpr DWORD RoleA = 0x10000, SecondList = 0x20000;
} // namespace NodeFlag

// Element attributes.
constexpr SHORT kAttrFlag = 27;

constexpr DWORD kMediaMarkedBit = 0x10000000;
constexpr DWORD kSpecialDuplexBit = 0x8000;
constexpr DWORD kLogicalListMode = 3;
constexpr int kCancelled = 2;

} // namespace

// Matches the control id against the manager's ids for the four roles. An id of 0 means the entry
// is unused and is skipped; if nothing matches, OnInit chooses the role.
CPaperSizeCombo::CPaperSizeCombo(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CCombo(dialog, node, package)
{
    const DWORD controlId = GetCtrlID();
    const std::pair<std::size_t, Role> roles[] = {
        {Entry::RoleA, Role::A}, {Entry::RoleB, Role::B}, {Entry::RoleC, Role::C}, {Entry::RoleD, Role::D}};
    for (const auto& [entry, role] : roles) {
        const WORD id = PaperSizeId(entry);
        if (id != 0 && id == controlId) {
            role_ = role;
            break;
        }
    }
    item849_ = GetDataManager() && GetDataManager()->IsItemAvailable(849);
}

// The array starts zeroed, so without a manager the result is 0. The entry is not range-checked
// and must be below kPaperSizeIdCount.
WORD CPaperSizeCombo::PaperSizeId(std::size_t entry)
{
    std::array<WORD, kPaperSizeIdCount> ids{};
    if (GetUIProcManager())
        GetUIProcManager()->GetPaperSizeIds(ids);
    return ids[entry];
}

int CPaperSizeCombo::OnInit()
{
    if (role_ != Role::None)
        return 1;
    // The RoleA bit wins over the rest. Without it, a missing SecondList bit means role D, and
    // with that bit the function decides between B and C. Another function leaves the role at
    // None.
    const DWORD flag = GetFlag();
    if (flag & NodeFlag::RoleA)
        role_ = Role::A;
    else if (!(flag & NodeFlag::SecondList))
        role_ = Role::D;
    else if (GetFid() == SettingFid::PaperSize)
        role_ = Role::B;
    else if (GetFid() == SettingFid::OutputPaperSize)
        role_ = Role::C;
    return 1;
}

std::u16string CPaperSizeCombo::ElementName(DWORD functionId, DWORD eid)
{
    std::u16string name;
    if (IUIResource* resources = GetDataManager()->GetUIResource())
        resources->GetElementName(functionId, eid, name);
    return name;
}

// Tests a bit in the attribute of the current paper source; an attribute that cannot be read
// counts as not marked. Callers must make sure that data manager and engine exist, as LoadValue
// does.
bool CPaperSizeCombo::MediaMarked()
{
    UICore::CUICore* engine = GetDataManager()->GetUICore();
    const DWORD source = GetDataManager()->GetItemValue(SettingFid::PaperSource, 0);
    DWORD flag = 0;
    return engine->GetAttribute(CNodeDataAccessor::Element(SettingFid::PaperSource, source), kAttrFlag, &flag) ==
               S_OK &&
           (flag & kMediaMarkedBit) != 0;
}

// Compares ids, not texts, so decorated items still match. A changed media mark forces a rebuild,
// whereas a changed scaling state does so only while the media is marked.
bool CPaperSizeCombo::ItemsMatch(const std::vector<DWORD>& ids, bool media, bool scaling)
{
    if (GetCount() != static_cast<int>(ids.size()) || media != media_ || (media && scaling != scaling_))
        return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (GetItemData(static_cast<int>(i)) != ids[i])
            return false;
    }
    return true;
}

void CPaperSizeCombo::Rebuild(const std::vector<DWORD>& ids)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    IUIResource* resources = GetDataManager()->GetUIResource();
    ResetContent();
    // The decorated text went with the old items, so the record of it must go too, or
    // SelectElement would try to undo it.
    decorated_ = 0;
    const DWORD pseudo = PseudoElement();
    const auto addPseudo = [&] {
        std::u16string text;
        if (resources)
            resources->LoadString(pseudo, text);
        SetItemData(AddString(text.c_str()), pseudo);
    };
    // With a single scaling mode there is nothing to choose, so role C shows just the pseudo
    // element.
    if (role_ == Role::C) {
        UICore::AccessorList modes;
        manager->GetFunctionElements(SettingFid::ScalingMode, &modes, 0, 0);
        if (modes.size() == 1) {
            addPseudo();
            return;
        }
    }
    const DWORD fid = GetFid();
    for (const DWORD eid : ids) {
        // The pseudo element's text is loaded as a string by its own id, while real elements take
        // their names from the function.
        if (role_ == Role::C && eid == pseudo)
            addPseudo();
        else if (manager->IsElementShown(fid, eid))
            SetItemData(AddString(ElementName(fid, eid).c_str()), eid);
    }
}

void CPaperSizeCombo::LoadValue()
{
    IUIDataManager* data = GetDataManager();
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!data || !manager || !data->GetUICore())
        return;
    // A node flagged this way shows an empty list, and no selection is made.
    if (manager->IsFlagged800(GetNode()) == 1) {
        ResetContent();
        return;
    }
    const bool scaling = IsScaling(*this);
    UICore::AccessorList elements;
    const bool outputList = role_ == Role::C || role_ == Role::D;
    manager->GetFunctionElements(GetFid(), &elements, outputList ? kLogicalListMode : 0, 0);
    std::vector<DWORD> ids;
    // Without scaling, role C starts with the pseudo element, which is also what gets selected
    // below instead of the stored value.
    if (role_ == Role::C && !scaling)
        ids.push_back(PseudoElement());
    for (const CNodeDataAccessor& element : elements)
        ids.push_back(element.id2);
    const bool media = MediaMarked();
    // The comparison needs the media and scaling state of the previous load, so the two members
    // are updated only afterwards.
    if (!ItemsMatch(ids, media, scaling))
        Rebuild(ids);
    media_ = media;
    scaling_ = scaling;
    SelectElement(role_ == Role::C && !scaling ? PseudoElement() : CurrentValue());
}

// Restores the plain name of the previously decorated item before decorating the new one, so at
// most one item carries the suffix. If no item has the id, the selection stays as it is.
void CPaperSizeCombo::SelectElement(DWORD eid)
{
    if (decorated_ != 0 && decorated_ != eid)
        Decorate(decorated_, false);
    Decorate(eid, true);
    for (int i = 0, count = GetCount(); i < count; ++i) {
        if (GetItemData(i) == eid) {
            SetCurSel(i);
            return;
        }
    }
}

bool CPaperSizeCombo::IsRightToLeft()
{
    HWND dialog = GetDialog() ? GetDialog()->GetHwnd() : nullptr;
    return dialog && (GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
}

// For role A under scaling, the item also names the output size: the paper name, the separator and
// the output name in one text. Passing false, or calling without scaling, brings the plain name
// back. Dialogs with right-to-left reading are left alone.
void CPaperSizeCombo::Decorate(DWORD eid, bool decorated)
{
    if (role_ != Role::A || IsRightToLeft())
        return;
    int index = -1;
    for (int i = 0, count = GetCount(); i < count && index < 0; ++i) {
        if (GetItemData(i) == eid)
            index = i;
    }
    if (index < 0)
        return;
    std::u16string text = ElementName(GetFid(), eid);
    if (decorated && IsScaling(*this)) {
        std::u16string separator;
        if (IUIResource* resources = GetDataManager()->GetUIResource())
            resources->LoadString(PaperSizeId(Entry::Separator), separator);
        const DWORD output = GetDataManager()->GetItemValue(SettingFid::OutputPaperSize, 0);
        text += separator + ElementName(SettingFid::OutputPaperSize, output);
        decorated_ = eid;
    } else if (decorated_ == eid) {
        decorated_ = 0;
    }
    // Read before the deletion, because deleting the selected item clears the combo's selection.
    // The text is changed by deleting and inserting at the same index, so the item data must be
    // set again as well.
    const bool selected = GetCurSel() == index;
    SendMessageW(GetHwnd(), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SetItemData(InsertString(index, text.c_str()), eid);
    if (selected)
        SetCurSel(index);
}

// The custom size counts as changed even when it is the stored one. In role C the pseudo element
// means no change, and a real size chosen while scaling is off is a change whatever value is
// stored.
int CPaperSizeCombo::IsValueChanged()
{
    const DWORD selected = GetElementID();
    if (selected == kCustomPaperSize)
        return 1;
    if (role_ == Role::C) {
        if (selected == PseudoElement())
            return 0;
        if (!IsScaling(*this))
            return 1;
    }
    return CCombo::IsValueChanged();
}

// The custom size names its limits only when a size outside them is typed:
// the user paper size dialog refuses it in words, with the sizes it takes. A
// notice before anything is typed would stand beside that refusal with other
// words for the same limits.
int CPaperSizeCombo::OnSelChange()
{
    // Role D does nothing on a selection; its choice is committed in OnOK.
    if (role_ == Role::D)
        return 1;
    return CCombo::OnSelChange();
}

int CPaperSizeCombo::OnNotify(UINT code)
{
    if (LOWORD(code) == CBN_DROPDOWN) {
        // The open list shows plain names, and the width is adjusted after the suffix is gone.
        // Closing the list decorates the selected item again.
        Decorate(GetElementID(), false);
        AdjustDropWidth();
    } else if (LOWORD(code) == CBN_CLOSEUP) {
        Decorate(GetElementID(), true);
    }
    return 1;
}

int CPaperSizeCombo::OnOK()
{
    if (role_ != Role::D || !GetDataManager())
        return 1;
    // Scaling is switched on before the commit, so the commit already runs with that mode set.
    GetDataManager()->SetItemValue(SettingFid::ScalingMode, kScaleToOutputPaper, 0, nullptr, 0, 0, 0);
    CommitUserChange(nullptr);
    return 1;
}

int CPaperSizeCombo::AdjustState(int state)
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    // Turns a disabled state back to normal when the function is enabled and the custom size is
    // current, so the user can still pick another size.
    if (state == ControlState::Disabled && manager && manager->IsFunctionEnabled(GetFid(), nullptr, nullptr) &&
        CurrentValue() == kCustomPaperSize)
        return ControlState::Normal;
    return state;
}

// The custom output size takes the case bits of the custom size's width and
// length; a size that cannot be read leaves them. Scaling goes on.
bool CPaperSizeCombo::StoreCustomSizeCases(std::vector<DWORD>* messages, DWORD mode, DWORD optionA, DWORD optionB,
                                           DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data->GetUICore();
    if (GetElementID() == kCustomPaperSize && engine) {
        LONG width = 0;
        LONG length = 0;
        // Both reads must succeed, so a width is not combined with an unread length.
        if (engine->GetIntValue(SettingFid::CustomWidth, &width, nullptr, nullptr, 0) == S_OK &&
            engine->GetIntValue(SettingFid::CustomLength, &length, nullptr, nullptr, 0) == S_OK) {
            const CNodeDataAccessor custom = CNodeDataAccessor::Element(SettingFid::OutputPaperSize, kCustomPaperSize);
            GetUIProcManager()->UpdateUserPaperSizeCases(custom, width, length);
            GetUIProcManager()->UpdateUserPaperSizeBoxFlags(custom, width, length);
        }
    }
    return data->SetItemValue(SettingFid::ScalingMode, kScaleToOutputPaper, mode, messages, optionA, optionB, extra) !=
           FALSE;
}

// Custom size in role A is left to its dialog. Otherwise roles C and D switch scaling on first,
// while A and B do so only if the engine evaluates the chosen element to 1. A cancelled scaling
// dialog returns 0 before the element is stored.
int CPaperSizeCombo::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    IUIDataManager* data = GetDataManager();
    if (!data || !GetUIProcManager() || !data->GetLogPrinter() || !data->GetUICore())
        return 0;
    bool scaling = IsScaling(*this);
    const DWORD selected = GetElementID();
    UICore::CUICore* engine = data->GetUICore();
    if (role_ == Role::A && selected == kCustomPaperSize) {
        // Starts as cancelled, so a dialog that leaves the result untouched is treated like one
        // the user cancelled.
        int result = kCancelled;
        OpenDialog(&result, GetPackage(), PaperSizeId(Entry::UserPaperDialog));
        if (result == kCancelled)
            engine->ResolveProhibitions();
        return 1;
    }
    if ((role_ == Role::C || role_ == Role::D) && !scaling) {
        StoreCustomSizeCases(messages, mode, optionA, optionB, extra);
    } else if (engine->EvaluateLogical(CNodeDataAccessor::Element(GetFid(), selected)) == 1 &&
               (!(LogPrinterFlags(*this) & kSpecialDuplexBit) || data->GetItemValue(SettingFid::PreviewMode, 0) != 1)) {
        if (role_ == Role::A && !scaling) {
            FitToPageNotice();
            int result = kCancelled;
            OpenDialog(&result, GetPackage(), PaperSizeId(Entry::FitToPageDialog));
            if (result == kCancelled)
                return 0;
            // Keeps the local copy in step with the dialog's outcome, since the message clearing
            // at the end depends on it.
            scaling = true;
        } else if (role_ == Role::B && !scaling) {
            data->SetItemValue(SettingFid::ScalingMode, kScaleToOutputPaper, mode, messages, optionA, optionB, extra);
            scaling = true;
        }
    }
    // Created after the scaling step but before the element is stored, and restored only when that
    // store succeeds.
    CBindingEdgeKeeper binding(*this);
    const int stored = CCheckBox::StoreElement(*this, mode, messages, optionA, optionB, extra);
    if (stored)
        binding.Restore();
    // With scaling in force the paper change raises no conflict message.
    if ((role_ == Role::A || role_ == Role::B) && scaling && messages)
        messages->clear();
    return stored;
}

} // namespace UIProc
