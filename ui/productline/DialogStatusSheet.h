// The page line's status-sheet dialog: three radio buttons choose the
// configuration, supplies or usage history sheet, and OK prints the chosen
// one as a one-page document of the printer. The page is empty: the printer
// side makes the sheet from the kind the private DEVMODE carries. The dialog
// stays open after printing.
#pragma once

#include "ui/framework/DialogCommon.h"

namespace UIProc {

// The message shown when a sheet cannot be printed.
inline constexpr DWORD kStatusSheetNotPrinted = 2300;

class CDialogPrintSTS : public CDialogCommon {
public:
    using CDialogCommon::CDialogCommon;

    int OnInitDialog() override;
    // Prints the chosen sheet; always 0, so that the dialog stays open.
    int OnOK() override;
    // 1 when the chosen sheet was spooled; 0 when nothing is chosen or the
    // dialog lacks what printing needs, and, after the failure message, when
    // the printer would not take the document.
    int PrintChosenSheet();
    // Prints the sheet of a radio button's control id, as PrintChosenSheet.
    int PrintSheet(DWORD radioId);
};

} // namespace UIProc
