/*
 * Makes the controls, dialogs and pages of one product line from style-template nodes. Each Make
 * method reads the node's type, looks up the maker registered for it and calls it, and gives null
 * as soon as a step fails. A control's node is handed in, while dialogs and pages first have to
 * find theirs in the data manager's style templates. Rows must be registered before the first
 * request that needs them.
 */
#include "ui/productline/ProductLineFactories.h"

#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIStyleTemplateManager.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

// A null node reads as 0, which lets MakeDialog work without an opener.
DWORD Attribute(const UIRes::CUSTInfoBase* node, SHORT id)
{
    DWORD value = 0;
    if (node)
        node->GetAttribute(id, &value);
    return value;
}

UIRes::CUIStyleTemplateManager* TemplatesOf(IUIDataManager* dataManager)
{
    return dataManager ? dataManager->GetStyleTemplateManager() : nullptr;
}

} // namespace

std::unique_ptr<CComCtrl> CProductLineFactories::MakeControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                                             UIRes::CUSTControlInfo* node) const
{
    if (!node)
        return nullptr;
    SControlNodeValues values;
    values.type = Attribute(node, UIRes::USTAttr::Type);
    const SControlRow* row = registry_.FindControl(values.type);
    if (!row || !row->make)
        return nullptr;
    // Read once a maker is known. The buddy and integration ids are cut to 16 bits, so 0x10005
    // would become 5; the control's own id keeps its full width.
    values.buddyId = static_cast<WORD>(Attribute(node, UIRes::USTAttr::BuddyCtrlId));
    values.integrationId = static_cast<WORD>(Attribute(node, UIRes::USTAttr::IntegrationCtrlId));
    values.ctrlId = Attribute(node, UIRes::USTAttr::CtrlId);
    // An exception from a constructor ends here as null, so callers have one kind of failure to
    // test for.
    try {
        return row->make(dialog, node, package, values);
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CDialogCommon> CProductLineFactories::MakeDialog(IUIDataManager* dataManager, DWORD dialogId,
                                                                 CUIDataPackageCommon* package,
                                                                 UIRes::CUSTInfoBase* opener,
                                                                 CDialogCommon* parent) const
{
    UIRes::CUIStyleTemplateManager* templates = TemplatesOf(dataManager);
    if (!templates)
        return nullptr;
    // The low word alone names the dialog: 0x20133 and 0x0133 both look for 307.
    const WORD did = LOWORD(dialogId);
    UIRes::CUSTDialogInfo* node = templates->FindDialogInfo(did, Attribute(opener, UIRes::USTAttr::Fid));
    if (!node)
        return nullptr;
    const DWORD type = Attribute(node, UIRes::USTAttr::Type);
    const DialogMaker make = registry_.FindDialog(type);
    if (!make)
        return nullptr;
    try {
        std::unique_ptr<CDialogCommon> dialog = make(SDialogRequest{did, package, parent, type, {}});
        // The request does not carry the opener's fid, so it is set after construction; a dialog's
        // constructor cannot rely on it yet.
        if (dialog)
            dialog->SetOpenerFid(Attribute(opener, UIRes::USTAttr::Fid));
        return dialog;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<CPropertySheetCommon> CProductLineFactories::MakePage(IUIDataManager* dataManager,
                                                                      PFNCOMPROPSHEET callback, HANDLE sheet,
                                                                      WORD pageId, CUIDataPackageCommon* package) const
{
    UIRes::CUIStyleTemplateManager* templates = TemplatesOf(dataManager);
    if (!templates)
        return nullptr;
    const UIRes::CUSTPropertySheetInfo* node = templates->FindPropertySheetInfo(pageId);
    if (!node)
        return nullptr;
    // Pages have a map of their own beside the registry of controls and dialogs. A row with a null
    // maker counts as no row.
    const auto row = pages_.find(Attribute(node, UIRes::USTAttr::Type));
    if (row == pages_.end() || !row->second)
        return nullptr;
    try {
        return row->second(callback, sheet, pageId, package);
    } catch (...) {
        return nullptr;
    }
}

CProductLineFactories& InkLineFactories()
{
    // Built on the first call, so rows can be added even while other static objects are still
    // being initialized.
    static CProductLineFactories factories;
    return factories;
}

CProductLineFactories& PageLineFactories()
{
    // A separate object from the ink line's, so the same type may make different classes in the
    // two lines.
    static CProductLineFactories factories;
    return factories;
}

} // namespace UIProc
