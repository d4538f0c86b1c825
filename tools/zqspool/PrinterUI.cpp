#include "tools/zqspool/PrinterUI.h"

#include "datamgr/StoredProductLine.h"
#include "platform/LastError.h"
#include "tools/zqspool/Command.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PageFactories.h"

namespace zq::spool {
namespace {

constexpr int kLineInk = 1;
constexpr int kLinePage = 2;
constexpr int kLineUnivLIJ = 3;
constexpr DWORD kMayChangeSettings = 1;

// The sheets open the ink and third lines by their record and every other
// printer, one without a record included, with the page line.
int SheetLine(HANDLE printer)
{
    const int line = DataMgr::StoredProductLine(printer);
    return line == kLineInk || line == kLineUnivLIJ ? line : kLinePage;
}

} // namespace

PrinterHandle OpenPrinterForUse(const std::string& name, std::string& reason, ACCESS_MASK access)
{
    if (name.empty()) {
        reason = kEmptyPrinterName;
        return nullptr;
    }
    std::u16string wide = Wide(name);
    HANDLE opened = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(wide.data(), &opened, &defaults)) {
        reason = name + ": " + ErrorText(GetLastError());
        return nullptr;
    }
    return PrinterHandle(opened);
}

std::unique_ptr<UIProc::CUIDataPackageUniv> OpenUIPackage(HANDLE printer, std::string& reason)
{
    // The feature dialogs' and the pages' controls, as the driver's module installs them.
    UIProc::InstallDriverUIFactories();
    auto package = std::make_unique<UIProc::CUIDataPackageUniv>();
    if (package->InitializeForLine(SheetLine(printer), printer, kMayChangeSettings,
                                   UIProc::CallerKind::DocumentSheets) != 1) {
        reason = "the driver's data manager or UI manager cannot be set up for the printer";
        return nullptr;
    }
    return package;
}

std::unique_ptr<UIProc::CDataManagerUIView> OpenUIDataManager(HANDLE printer, std::string& reason)
{
    std::unique_ptr<UIProc::CDataManagerUIView> view = UIProc::CUIDataPackageUniv::OpenDataManager(
        SheetLine(printer), printer, UIProc::CallerKind::DocumentSheets);
    if (!view)
        reason = "the driver's data manager cannot open the printer's settings";
    return view;
}

} // namespace zq::spool
