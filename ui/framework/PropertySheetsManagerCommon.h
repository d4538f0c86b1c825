// The pages of one open document or device property sheet and the UI data
// package they share. The printer interface constructs it empty, fills the
// package through Initialize, adds the pages from the style template's page
// nodes with CreatePages or CreateDevicePages, reads the pages' applied
// flags at SetResult and deletes it when the sheet is destroyed: the pages
// first (each with its dialog object), then the package.
#pragma once

#include <memory>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/ComPropSheet.h"

namespace UIProc {

class CPropertySheetCommon;
class CUIDataPackageCommon;

class CPropertySheetsManagerCommon {
public:
    CPropertySheetsManagerCommon();
    virtual ~CPropertySheetsManagerCommon();
    CPropertySheetsManagerCommon(const CPropertySheetsManagerCommon&) = delete;
    CPropertySheetsManagerCommon& operator=(const CPropertySheetsManagerCommon&) = delete;

    virtual int Initialize(HANDLE printer, LPCWSTR printerName, DWORD mayChangeSettings, DWORD callerKind) = 0;
    // The document sheet's pages, its start page, its current-settings
    // window; counts the opening. 1, or 0 when the sheet refused a page or a
    // part is missing (the pages added so far stay with the manager).
    virtual int CreatePages(HANDLE sheet, PFNCOMPROPSHEET callback);
    // The device sheet's pages: no Hide conditions, no start page, no
    // current-settings window, nothing counted.
    virtual int CreateDevicePages(HANDLE sheet, PFNCOMPROPSHEET callback);

    CUIDataPackageCommon* GetPackage() const { return package_.get(); }
    const std::vector<std::unique_ptr<CPropertySheetCommon>>& Pages() const { return pages_; }
    // Whether any page reported an apply.
    bool AnyPageApplied() const;
    // The product line the printer interface chose for the sheet.
    int GetProductLine() const { return productLine_; }
    void SetProductLine(int line) { productLine_ = line; }

protected:
    void SetPackage(std::unique_ptr<CUIDataPackageCommon> package);

private:
    int AddPages(HANDLE sheet, PFNCOMPROPSHEET callback, bool documentSheet);
    int MakeCurrentSettingsWindow();

    int productLine_ = 0;
    std::unique_ptr<CUIDataPackageCommon> package_;
    std::vector<std::unique_ptr<CPropertySheetCommon>> pages_;
};

} // namespace UIProc
