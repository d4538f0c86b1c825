/*
 * Keeps the name box and the dialog's current size in step, in both directions. Loading writes the
 * stored name of currentId into the box, while storing looks the typed text up in the list box and
 * makes the id it finds current, together with the dialog's modified state and kind. The class
 * raises changeGuard_ around its own SetText calls to mark them as not typed.
 */
#include "ui/pages/TextUserPaperSizeName.h"

#include "settings/UICore.h"
#include "ui/pages/DialogUserPaperSize.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace UIProc {

using namespace UserPaper;

CTextUserPaperSizeName::CTextUserPaperSizeName(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               CUIDataPackageCommon* package)
    : CText(dialog, node, package)
{
    if (CDialogUserPaperSize* owner = Owner())
        owner->nameBox = this;
}

CDialogUserPaperSize* CTextUserPaperSizeName::Owner() { return dynamic_cast<CDialogUserPaperSize*>(GetDialog()); }

int CTextUserPaperSizeName::GetMaxLength() { return static_cast<int>(kNameMaxChars); }

std::u16string CTextUserPaperSizeName::CurrentName()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->Engine())
        return {};
    if (dialog->currentId == kCustomSizeEid)
        return dialog->CustomSizeName();
    const UICore::CCoreBaseInfo* element = dialog->Engine()->FindElementNode(kPaperFid, dialog->currentId);
    const UICore::CCoreBaseInfo* name = element ? element->FirstChildOfKind(UICore::NodeKind::Name) : nullptr;
    return name ? name->TextContent() : std::u16string();
}

int CTextUserPaperSizeName::OnInit()
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->InitializeValues())
        return 0;
    SetMaximumLength(static_cast<int>(kNameMaxChars));
    const int result = CText::OnInit();
    SendMessageW(GetHwnd(), EM_LIMITTEXT, kNameMaxChars, 0);
    changeGuard_ = 1;
    SetText(CurrentName().c_str());
    changeGuard_ = 0;
    return result;
}

void CTextUserPaperSizeName::LoadValue()
{
    CDialogUserPaperSize* dialog = Owner();
    // A new size has no stored name yet, so a refresh here would wipe what the user is typing.
    if (!dialog || dialog->currentId == kNewUserPaperId)
        return;
    const std::u16string name = CurrentName();
    // Writing an equal text again would only reset the caret.
    if (dialog->NameText() == name)
        return;
    changeGuard_ = 1;
    SetText(name.c_str());
    changeGuard_ = 0;
}

int CTextUserPaperSizeName::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    CDialogUserPaperSize* dialog = Owner();
    if (!dialog || !dialog->listBox)
        return 0;
    const DWORD found = dialog->listBox->FindByName(dialog->NameText());
    // On a failed lookup the dialog keeps its id, kind and modified state.
    if (found == kUserPaperLookupFailed)
        return 0;
    if (found == kNewUserPaperId) {
        dialog->SetModified(1);
        dialog->kind = kUserKind;
    } else if (found == kCustomSizeEid) {
        dialog->SetModified(0);
        dialog->kind = kUserKind;
    } else {
        dialog->SetModified(dialog->EditDiffersFromStored(found) ? 1 : 0);
        // The id alone decides the kind: 19999 is still a user's size, 20000 is the
        // administrator's.
        dialog->kind = found >= kFirstAdminEid ? kAdminKind : kUserKind;
    }
    dialog->currentId = found;
    return 1;
}

} // namespace UIProc
