// The product-line answers of the UI manager: the sub-managers are asked in
// registration order; the manager's own answer is 0, null or nothing, except
// for the factories, which fall back to the common tables.
#include <array>
#include <exception>

#include "platform/ui/WinUser.h"
#include "settings/CoreBaseInfo.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

constexpr char16_t kComboBoxExClass[] = u"ComboBoxEx32";
constexpr int kClassNameChars = 64;

// A null node gives 0, which lets callers pass an optional opener unchecked.
DWORD Attribute(const UIRes::CUSTInfoBase* node, SHORT id)
{
    DWORD value = 0;
    if (node)
        node->GetAttribute(id, &value);
    return value;
}

// Whether the dialog item of the control is an extended combo box; a missing
// item leaves the class name empty.
bool IsComboBoxEx(CDialogCommon* dialog, DWORD ctrlId)
{
    WCHAR name[kClassNameChars] = {};
    HWND item = GetDlgItem(dialog->GetHwnd(), static_cast<int>(ctrlId));
    if (item)
        GetClassNameW(item, name, kClassNameChars);
    return std::u16string_view(name) == kComboBoxExClass;
}

} // namespace

// Asks the sub-managers in registration order and returns the first answer that is not zero or
// null; later ones are not asked. With two sub-managers answering 0 and 5 the result is 5, so a
// sub-manager cannot use 0 to overrule a later one. Params comes from the member pointer and Args
// from the call, which lets the two differ by an implicit conversion.
template <typename Result, typename... Params, typename... Args>
Result CUIProcManagerCommon::FirstAnswer(Result (CUIProcManagerComponent::*operation)(Params...), Args&&... args)
{
    for (const auto& subManager : subManagers_) {
        // The arguments are passed as they are and not forwarded, because the same ones go to the
        // next sub-manager; a moved argument could be empty for it.
        if (Result answer = (subManager.get()->*operation)(args...))
            return answer;
    }
    return Result{};
}

// Calls each sub-manager in registration order without stopping at an answer. A record is a view
// of the caller's storage, so the sub-managers write into the same fields: where two write one
// field, the later value stays, and a field none of them writes keeps the caller's value.
template <typename... Params, typename... Args>
void CUIProcManagerCommon::Broadcast(void (CUIProcManagerComponent::*operation)(Params...), Args&&... args)
{
    for (const auto& subManager : subManagers_)
        (subManager.get()->*operation)(args...);
}

// ---- Factories ----

std::unique_ptr<CComCtrl> CUIProcManagerCommon::CreateControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                                              UIRes::CUSTControlInfo* node)
{
    // A null dialog or node is refused before the sub-managers see it; the package is passed on
    // unchecked.
    if (!dialog || !node)
        return nullptr;
    // A control from a sub-manager is returned as it is: the common table and FinishControl are
    // skipped for it.
    for (const auto& subManager : subManagers_) {
        if (auto control = subManager->CreateControl(dialog, package, node))
            return control;
    }
    try {
        return MakeControl(dialog, package, node);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CComCtrl> CUIProcManagerCommon::MakeControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                                            UIRes::CUSTControlInfo* node)
{
    SControlNodeValues values;
    values.type = Attribute(node, UIRes::USTAttr::Type);
    values.buddyId = static_cast<WORD>(Attribute(node, UIRes::USTAttr::BuddyCtrlId));
    values.integrationId = static_cast<WORD>(Attribute(node, UIRes::USTAttr::IntegrationCtrlId));
    values.ctrlId = Attribute(node, UIRes::USTAttr::CtrlId);
    const SControlRow* row = factories_.FindControl(values.type);
    if (!row)
        return nullptr;
    // The extended maker is used when the row has one and the live window is a ComboBoxEx32; the
    // window is looked up only for such rows. Otherwise the row's plain maker is taken, which may
    // itself be missing, and then no control is made.
    const ControlMaker make = row->makeExtended && IsComboBoxEx(dialog, values.ctrlId) ? row->makeExtended : row->make;
    if (!make)
        return nullptr;
    values.arguments = ControlRowArguments(values.type);
    std::unique_ptr<CComCtrl> control = make(dialog, node, package, values);
    if (control)
        FinishControl(dialog, *control, values);
    return control;
}

// Applies the step that belongs to the control's type. It needs the finished control, because the
// caption step looks for an interface on the object itself.
void CUIProcManagerCommon::FinishControl(CDialogCommon* dialog, CComCtrl& control, const SControlNodeValues& values)
{
    switch (ControlRowFinish(values.type)) {
    case ControlFinish::CaptionIds:
        if (auto* holder = dynamic_cast<ICaptionIdsHolder*>(&control)) {
            holder->SetCaptionIds(0, 0);
            // Zeroed, so a caption no sub-manager supplies stays 0.
            std::array<WORD, CurrentSettingsField::Count> ids{};
            GetCurrentSettingsIds(ids);
            holder->SetCaptionIds(ids[CurrentSettingsField::FirstCaption], ids[CurrentSettingsField::SecondCaption]);
        }
        break;
    // Checks the dialog's button by its id; the control object is not involved.
    case ControlFinish::Checked: CheckDlgButton(dialog->GetHwnd(), static_cast<int>(values.ctrlId), BST_CHECKED); break;
    case ControlFinish::None: break;
    }
}

std::unique_ptr<CDialogCommon> CUIProcManagerCommon::CreateDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                                  UIRes::CUSTInfoBase* opener, CDialogCommon* parent)
{
    // Before Initialize there is no data manager and so no template to read; the sub-managers are
    // not asked either.
    if (!dataManager_)
        return nullptr;
    for (const auto& subManager : subManagers_) {
        if (auto dialog = subManager->CreateDialog(dialogId, package, opener, parent))
            return dialog;
    }
    try {
        return MakeDialog(dialogId, package, opener, parent);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CDialogCommon> CUIProcManagerCommon::MakeDialog(DWORD dialogId, CUIDataPackageCommon* package,
                                                                UIRes::CUSTInfoBase* opener, CDialogCommon* parent)
{
    UIRes::CUIStyleTemplateManager* templates = dataManager_->GetStyleTemplateManager();
    if (!templates)
        return nullptr;
    // Only the low word identifies the dialog: 0x00020065 gives 0x0065.
    const WORD did = LOWORD(dialogId);
    // The opener's Fid is part of the search key; RunDialog passes no opener, which makes it 0.
    UIRes::CUSTDialogInfo* node = templates->FindDialogInfo(did, Attribute(opener, UIRes::USTAttr::Fid));
    if (!node)
        return nullptr;
    const DWORD type = Attribute(node, UIRes::USTAttr::Type);
    DialogMaker make = factories_.FindDialog(type);
    std::unique_ptr<CDialogCommon> dialog;
    // A type without a registered maker still opens, as a plain CDialogCommon over the node just
    // found.
    if (!make) {
        dialog = std::make_unique<CDialogCommon>(did, package, node);
    } else {
        // The arguments are chosen with the parent and the caller kind, which is 0 for document
        // sheets and 1 for device sheets.
        const SRowArguments arguments = DialogRowArguments(type, parent, dataManager_->GetCallerKind());
        dialog = make(SDialogRequest{did, package, parent, type, arguments});
    }
    // Stored after construction on both routes, since neither the plain dialog nor the maker's
    // request carries the opener.
    if (dialog)
        dialog->SetOpenerFid(Attribute(opener, UIRes::USTAttr::Fid));
    return dialog;
}

std::unique_ptr<CPropertySheetCommon> CUIProcManagerCommon::CreatePropertySheetPage(PFNCOMPROPSHEET callback,
                                                                                    HANDLE sheet, WORD dialogId,
                                                                                    CUIDataPackageCommon* package)
{
    for (const auto& subManager : subManagers_) {
        if (auto page = subManager->CreatePropertySheetPage(callback, sheet, dialogId, package))
            return page;
    }
    // No template lookup is needed: the common page is made directly from the dialog id. Only a
    // lack of memory becomes null here; other exceptions pass to the caller, unlike on the common
    // routes of CreateControl and CreateDialog.
    try {
        return std::make_unique<CPropertySheetCommon>(callback, sheet, dialogId, package);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- Values: the first non-zero answer ----

UINT CUIProcManagerCommon::GetContextHelpTextID()
{
    // ShowContextHelp loads its menu text with this id, so 0 means that no sub-manager named one.
    return FirstAnswer(&CUIProcManagerComponent::GetContextHelpTextID);
}
// LoadHelp asks this before the sub-managers are initialized, so a sub-manager has to answer it
// without its data manager.
DWORD CUIProcManagerCommon::GetHelpType() { return FirstAnswer(&CUIProcManagerComponent::GetHelpType); }
UINT CUIProcManagerCommon::GetCustomMessageDialogID()
{
    return FirstAnswer(&CUIProcManagerComponent::GetCustomMessageDialogID);
}
int CUIProcManagerCommon::GetSupportUrl(DWORD kind, DWORD flags, LPWSTR buffer, DWORD capacity)
{
    // Each sub-manager asked receives the caller's own buffer, up to the first that reports
    // non-zero.
    return FirstAnswer(&CUIProcManagerComponent::GetSupportUrl, kind, flags, buffer, capacity);
}
HIMAGELIST CUIProcManagerCommon::GetImageList(double scale)
{
    return FirstAnswer(&CUIProcManagerComponent::GetImageList, scale);
}
// This count, the second count and the list are asked for separately, so they belong together only
// if the same sub-manager answers all three.
int CUIProcManagerCommon::GetImageListFirstCount()
{
    return FirstAnswer(&CUIProcManagerComponent::GetImageListFirstCount);
}
int CUIProcManagerCommon::GetImageListSecondCount()
{
    return FirstAnswer(&CUIProcManagerComponent::GetImageListSecondCount);
}
// For a yes-or-no question the rule works as an OR: one sub-manager saying yes is enough, wherever
// it stands in the order.
int CUIProcManagerCommon::IsFixedQualityIcon() { return FirstAnswer(&CUIProcManagerComponent::IsFixedQualityIcon); }
int CUIProcManagerCommon::IsCurrentMediaMarked() { return FirstAnswer(&CUIProcManagerComponent::IsCurrentMediaMarked); }
UINT CUIProcManagerCommon::GetColorPreviewBitmapID(DWORD kind)
{
    return FirstAnswer(&CUIProcManagerComponent::GetColorPreviewBitmapID, kind);
}
int CUIProcManagerCommon::NeedsPaperSourceCheck(CPropertySheetCommon* page, DWORD first, DWORD second)
{
    return FirstAnswer(&CUIProcManagerComponent::NeedsPaperSourceCheck, page, first, second);
}
UINT CUIProcManagerCommon::GetPaperSourceInfoDialogID()
{
    return FirstAnswer(&CUIProcManagerComponent::GetPaperSourceInfoDialogID);
}
UINT CUIProcManagerCommon::GetPaperAlertDialogID()
{
    return FirstAnswer(&CUIProcManagerComponent::GetPaperAlertDialogID);
}

// ---- Records and notifications: every sub-manager ----

void CUIProcManagerCommon::GetCustomMessageDialogIds(std::span<DWORD> record)
{
    // The record is filled in place and nothing is returned, so a caller that needs to know which
    // fields were written has to preset them.
    Broadcast(&CUIProcManagerComponent::GetCustomMessageDialogIds, record);
}
void CUIProcManagerCommon::GetCurrentSettingsImageIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetCurrentSettingsImageIds, record);
}
void CUIProcManagerCommon::GetPreviewImageIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPreviewImageIds, record);
}
void CUIProcManagerCommon::GetPreviewLayoutTable(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPreviewLayoutTable, record);
}
void CUIProcManagerCommon::GetColorAdjustDialogIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetColorAdjustDialogIds, record);
}
void CUIProcManagerCommon::GetQualityIconIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetQualityIconIds, record);
}
void CUIProcManagerCommon::GetDirectionIconIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetDirectionIconIds, record);
}
void CUIProcManagerCommon::GetColorPreviewImageIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetColorPreviewImageIds, record);
}
void CUIProcManagerCommon::GetColorCircleImageIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetColorCircleImageIds, record);
}
void CUIProcManagerCommon::GetLineIdsA(IdRecord record) { Broadcast(&CUIProcManagerComponent::GetLineIdsA, record); }
void CUIProcManagerCommon::GetBindingMarginIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetBindingMarginIds, record);
}
void CUIProcManagerCommon::GetNupOrderIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetNupOrderIds, record);
}
void CUIProcManagerCommon::GetStampDialogIds(IdRecord record, DWORD variant)
{
    Broadcast(&CUIProcManagerComponent::GetStampDialogIds, record, variant);
}
void CUIProcManagerCommon::GetPresetIds(IdRecord record) { Broadcast(&CUIProcManagerComponent::GetPresetIds, record); }
void CUIProcManagerCommon::GetOutputSettingsIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetOutputSettingsIds, record);
}
void CUIProcManagerCommon::GetPaperSizeIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPaperSizeIds, record);
}
void CUIProcManagerCommon::GetLineIdsB(IdRecord record) { Broadcast(&CUIProcManagerComponent::GetLineIdsB, record); }
void CUIProcManagerCommon::GetLanguageComboIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetLanguageComboIds, record);
}
void CUIProcManagerCommon::GetPageOrderIconIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPageOrderIconIds, record);
}
void CUIProcManagerCommon::GetSortIconIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetSortIconIds, record);
}
void CUIProcManagerCommon::GetFinishingPreviewIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetFinishingPreviewIds, record);
}
void CUIProcManagerCommon::GetLineIdsC(IdRecord record) { Broadcast(&CUIProcManagerComponent::GetLineIdsC, record); }
void CUIProcManagerCommon::GetPaperSourceIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPaperSourceIds, record);
}
void CUIProcManagerCommon::GetQualityNameTable(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetQualityNameTable, record);
}
// The string goes by reference from one sub-manager to the next, so each can see what the earlier
// ones left, and the last writer decides the final text.
void CUIProcManagerCommon::GetQualityText(std::u16string& text, DWORD rtlReading)
{
    for (const auto& subManager : subManagers_)
        subManager->GetQualityText(text, rtlReading);
}
void CUIProcManagerCommon::GetDuplexIds(IdRecord record) { Broadcast(&CUIProcManagerComponent::GetDuplexIds, record); }
void CUIProcManagerCommon::GetExtendedSettingsDialogIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetExtendedSettingsDialogIds, record);
}
// FinishControl gets the caption ids of a control through this; as the last writer's value stays,
// a sub-manager registered later can replace ids set by an earlier one.
void CUIProcManagerCommon::GetCurrentSettingsIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetCurrentSettingsIds, record);
}
void CUIProcManagerCommon::GetPrinterInfoListIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPrinterInfoListIds, record);
}
void CUIProcManagerCommon::GetPrinterInfoIds(IdRecord record)
{
    Broadcast(&CUIProcManagerComponent::GetPrinterInfoIds, record);
}
// A notification without a result: each sub-manager is told, in registration order, and no answer
// is gathered.
void CUIProcManagerCommon::OnSettingsReset() { Broadcast(&CUIProcManagerComponent::OnSettingsReset); }

} // namespace UIProc
