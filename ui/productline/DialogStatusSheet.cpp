/*
 * Prints a status sheet by spooling an empty page whose DEVMODE carries the sheet kind. One table
 * ties each radio button to its kind and document name, and set-up, choice and printing all read
 * it. OK leads through PrintChosenSheet, which finds the checked radio, to PrintSheet, which
 * builds the DEVMODE and spools inside a temporary edit level.
 */
#include "ui/productline/DialogStatusSheet.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/DevMode.h"
#include "platform/gdi/PrinterDc.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

struct SheetRow {
    DWORD controlId;
    WORD kind;
    const char16_t* document;
};

// clang-format off
constexpr SheetRow kSheets[] = {
    {5131, 1, u"Configuration Status Sheet"},
    {5132, 2, u"Supplies Status Sheet"},
    {5133, 3, u"Usage History Sheet"},
};
// clang-format on

// Where the private DEVMODE carries the kind of status sheet to print.
constexpr std::size_t kSheetKindOffset = 3832;

// Null for a control that is not one of the sheet radios, which lets PrintChosenSheet try it on
// every control of the dialog.
const SheetRow* RowOf(DWORD controlId)
{
    for (const SheetRow& row : kSheets) {
        if (row.controlId == controlId)
            return &row;
    }
    return nullptr;
}

// The printer's default DEVMODE with the sheet kind; empty when the driver
// gives none.
std::vector<BYTE> SheetDevMode(ConvDev::IConvDev& convDev, WORD kind, bool printerKnown)
{
    // The kind is two bytes at offset 3832, so it is written only into records of at least 3834
    // bytes. A size below the public DEVMODEW yields an empty vector, for which SpoolSheet passes
    // a null DEVMODE and the driver's defaults apply.
    const DWORD size = convDev.GetDEVMODESize();
    if (size < sizeof(DEVMODEW))
        return {};
    std::vector<BYTE> buffer(size);
    if (!convDev.GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(buffer.data()), size, 1))
        return {};
    // A record too short for the kind word is sent as it is rather than
    // written past its end.
    if (printerKnown && size >= kSheetKindOffset + sizeof kind)
        std::memcpy(buffer.data() + kSheetKindOffset, &kind, sizeof kind);
    return buffer;
}

// Spools one empty page named after the sheet; false when the printer would
// not take the document.
bool SpoolSheet(const char16_t* printer, const char16_t* document, const std::vector<BYTE>& devMode)
{
    HDC dc = CreateDCW(u"WINSPOOL", printer, nullptr, devMode.empty() ? nullptr : devMode.data());
    if (!dc)
        return false;
    DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
    bool printed = false;
    if (StartDocW(dc, &info) != SP_ERROR) {
        // EndPage straight after StartPage makes the page empty. If either fails the document is
        // aborted rather than ended, and the comma expression then yields false.
        const bool paged = StartPage(dc) > 0 && EndPage(dc) > 0;
        printed = paged ? EndDoc(dc) > 0 : (AbortDoc(dc), false);
    }
    DeleteDC(dc);
    return printed;
}

} // namespace

int CDialogPrintSTS::OnInitDialog()
{
    // All radios must exist before the first one is checked; a missing one makes the answer 0 with
    // no button touched.
    for (const SheetRow& row : kSheets) {
        if (!FindControl(row.controlId))
            return 0;
    }
    // The comparison gives 1 for the first row and 0 for the others, so exactly one radio starts
    // out checked.
    for (const SheetRow& row : kSheets)
        CheckDlgButton(GetHwnd(), static_cast<int>(row.controlId), row.controlId == kSheets[0].controlId);
    return 1;
}

int CDialogPrintSTS::OnOK()
{
    PrintChosenSheet();
    return 0;
}

int CDialogPrintSTS::PrintChosenSheet()
{
    for (const auto& [type, control] : Controls()) {
        const SheetRow* row = RowOf(control->GetCtrlID());
        if (row && IsDlgButtonChecked(GetHwnd(), static_cast<int>(row->controlId)) == BST_CHECKED)
            return PrintSheet(row->controlId);
    }
    return 0;
}

int CDialogPrintSTS::PrintSheet(DWORD radioId)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(DataManager());
    DataMgr::CDataManagerCommon* data = view ? view->Get() : nullptr;
    ConvDev::IConvDev* convDev = data ? data->GetConvDev() : nullptr;
    CUIProcManagerCommon* manager = UIManager();
    if (!GetPackage() || !convDev || !manager)
        return 0;
    const SheetRow* chosen = RowOf(radioId);
    if (!chosen)
        return 0;
    const int level = GetEditLevel() + 1;
    bool printed = false;
    // Spooling happens only inside a level one above the current one. If that level cannot begin,
    // printed stays false and the failure message follows.
    if (manager->BeginEditLevel(level, 0)) {
        const PRINTER_INFO_2W* printer = data->GetPrinterInfo2();
        const std::vector<BYTE> devMode = SheetDevMode(*convDev, chosen->kind, printer != nullptr);
        printed = printer && printer->pPrinterName && SpoolSheet(printer->pPrinterName, chosen->document, devMode);
    }
    manager->UndoEditLevel(level);
    manager->EndEditLevel(level);
    if (printed)
        return 1;
    // Reached when the level did not begin, the printer record or its name is missing, or spooling
    // failed. The earlier returns of 0 show no message.
    manager->ShowMessage(kStatusSheetNotPrinted, this, GetPackage(), {}, 0, 0, nullptr, nullptr);
    return 0;
}

} // namespace UIProc
