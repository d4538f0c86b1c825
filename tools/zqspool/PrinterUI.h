// The printer as the driver's UI opens it: a handle for use and the
// universal UI data package (the line's data manager and the UI manager over
// it), made the way the document property sheet makes it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIDataPackageUniv.h"

namespace zq::spool {

struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// Opens the printer for use (or with the access given); null with the
// reason when it cannot be.
PrinterHandle OpenPrinterForUse(const std::string& name, std::string& reason, ACCESS_MASK access = PRINTER_ACCESS_USE);

// The package of the line the printer's device-property record names (the
// page line without one), with the right to change settings; null with the
// reason when the driver's data manager or UI manager cannot be set up.
std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUIPackage(HANDLE printer, std::string& reason);
// The DEVMODE the printer folder opens the printing preferences with: the
// user's own, else the printer's default; empty when there is neither.
std::vector<BYTE> StartingDevMode(HANDLE printer);
// Puts the user's stored document settings (and the records kept for the
// user apart from them) into the package's settings, as the document sheet
// does when it opens, so that a dialog shows what the user last chose.
void OpenOnStoredSettings(UIProc::CUIDataPackageUniv& package, HANDLE printer);
// The data manager alone of that package, for what reads the printer's UI
// without showing it; null with the reason when it cannot be set up.
std::unique_ptr<UIProc::CDataManagerUIView> OpenUIDataManager(HANDLE printer, std::string& reason);

// For a command that only lists what the user data holds: the driver's user
// data file is neither made where it is missing nor set aside where it cannot
// be read, so that the command changes nothing on disk. Call it before any
// data manager of the printer is made.
void OnlyReadUserData();

// The user data file of the printer's driver (its users' paper sizes and
// presets): false with the reason when something other than a regular file
// stands in its place (the driver then neither reads nor writes it).
bool CheckUserDataFile(UIProc::IUIDataManager& data, std::string& reason);
// For a command that opens the printer's UI through the driver's module: a
// warning line (once) naming what stands in the place of the user data file
// when it is not a regular file, since the sheets then keep no user paper
// size or preset.
void WarnOfUnusableUserDataFile(HANDLE printer);

// Why the printer's model cannot take `value` as the default of list
// function `fid`: it offers no such element (the reason lists those it
// offers). Empty when the function is no list function or offers it, or the
// model cannot be read.
std::string UnofferedElement(HANDLE printer, DWORD fid, DWORD value);

} // namespace zq::spool
