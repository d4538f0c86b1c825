/*
 * Keeps check box settings in step with a per-driver settings store. On opening, a stored value
 * overrides the setting, and the setting seeds the store when no value is found; on OK the choice
 * goes back to the store. CStoreMirroredCheck does this for all three boxes, which differ in their
 * value name and in whether the store holds the raw element or just 0 or 1. CSelectiveCompBkCheck
 * has its own OK step, which also removes a per-user registry value.
 */
#include "ui/productline/InkStoreCheckBoxes.h"

#include "platform/Registry.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQRegCtrl.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"

namespace UIProc {
namespace {

constexpr WCHAR kPaperThickValue[] = u"CheckPaperThick";
constexpr WCHAR kPaperWidthValue[] = u"CheckPaperWidth";
constexpr WCHAR kSelectiveCompBkValue[] = u"SelectiveCompBk";
constexpr WCHAR kDisableNotifyComposite[] = u"DisableNotifyComposite";
constexpr DWORD kUserKeyBytes = 520;
constexpr DWORD kOnElement = 1;

void DeleteDisableNotifyComposite(const PRINTER_INFO_2W& info)
{
    // The buffer is sized in bytes for the path call, so 520 bytes give an array of 260
    // characters.
    WCHAR path[kUserKeyBytes / sizeof(WCHAR)] = {};
    DWORD size = kUserKeyBytes;
    if (BuildPrinterUserKeyPath(nullptr, info.pPrinterName, info.pDriverName, path, &size) != 0)
        return;
    CZQRegCtrl key;
    if (key.Open(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, false))
        RegDeleteValueW(key.Key(), kDisableNotifyComposite);
}

} // namespace

// Only the pointer to the value name is kept, so the string must outlive the control; the
// constants above do.
CStoreMirroredCheck::CStoreMirroredCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                         CUIDataPackageCommon* package, LPCWSTR valueName, bool keepsElement)
    : CCheckBox(dialog, node, package), valueName_(valueName), keepsElement_(keepsElement)
{
}

// Callers rely on this check and then use the printer information, engine and store without
// testing them again.
bool CStoreMirroredCheck::HasCollaborators()
{
    IUIDataManager* data = GetDataManager();
    const PRINTER_INFO_2W* info = data ? data->GetPrinterInfo2() : nullptr;
    return info && info->pDriverName && data->GetUICore() && data->GetAUDFController();
}

int CStoreMirroredCheck::WriteStore(DWORD value)
{
    if (!HasCollaborators())
        return 0;
    IUIDataManager* data = GetDataManager();
    return data->GetAUDFController()->SetDWORDValue(kAUDFPrinterRoot, data->GetPrinterInfo2()->pDriverName, nullptr,
                                                    valueName_, value)
               ? 1
               : 0;
}

int CStoreMirroredCheck::OnInit()
{
    if (!HasCollaborators())
        return 0;
    IUIDataManager* data = GetDataManager();
    DWORD stored = 0;
    if (data->GetAUDFController()->QueryDWORDValue(kAUDFPrinterRoot, data->GetPrinterInfo2()->pDriverName, nullptr,
                                                   valueName_, &stored)) {
        // Without keepsElement_, any nonzero stored value becomes element 1, so a stored 5 selects
        // 1; with it, 5 is selected as it is.
        const DWORD element = keepsElement_ ? stored : (stored != 0 ? kOnElement : 0);
        data->SetItemValue(GetFid(), element, 0, nullptr, 0, 0, 0);
        return 1;
    }
    DWORD current = 0;
    // Nothing was stored, so the current element seeds the store. Without keepsElement_ only
    // element 1 counts as on, and element 2 would be stored as 0.
    if (data->GetUICore()->GetCurrentElementId(GetFid(), &current, 0) == S_OK)
        WriteStore(keepsElement_ ? current : (current == kOnElement ? 1 : 0));
    return 1;
}

int CStoreMirroredCheck::OnOK()
{
    if (!HasCollaborators())
        return 0;
    const DWORD value = IsChecked() ? 1 : 0;
    GetDataManager()->SetItemValue(GetFid(), value, 0, nullptr, 0, 0, 0);
    return WriteStore(value);
}

CPaperThickCheck::CPaperThickCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CStoreMirroredCheck(dialog, node, package, kPaperThickValue, false)
{
}

CPaperWidthCheck::CPaperWidthCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CStoreMirroredCheck(dialog, node, package, kPaperWidthValue, false)
{
}

CSelectiveCompBkCheck::CSelectiveCompBkCheck(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                             CUIDataPackageCommon* package)
    : CStoreMirroredCheck(dialog, node, package, kSelectiveCompBkValue, true)
{
}

int CSelectiveCompBkCheck::OnOK()
{
    if (!HasCollaborators())
        return 0;
    IUIDataManager* data = GetDataManager();
    if (!IsChecked())
        DeleteDisableNotifyComposite(*data->GetPrinterInfo2());
    DWORD current = 0;
    // The store takes the element the engine holds, not the box state. If it cannot be read, the
    // store keeps its value and OK still reports 1.
    if (data->GetUICore()->GetCurrentElementId(GetFid(), &current, 0) != S_OK)
        return 1;
    return WriteStore(current);
}

} // namespace UIProc
