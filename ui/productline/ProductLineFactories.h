// The control, dialog and page factories of one product line: which class a
// style-template node of a given `type` makes in that line. A line's
// sub-manager consults them before the UI manager falls back to the common
// tables; a type without a row makes nothing here. The tables have no
// product-line test: a row answers for every printer the sub-manager serves.
#pragma once

#include <map>
#include <memory>

#include "platform/WinTypes.h"
#include "platform/ui/ComPropSheet.h"
#include "ui/framework/FactoryRegistry.h"

namespace UIRes {
class CUSTControlInfo;
class CUSTInfoBase;
} // namespace UIRes

namespace UIProc {

class CPropertySheetCommon;
class IUIDataManager;

using PageMaker = std::unique_ptr<CPropertySheetCommon> (*)(PFNCOMPROPSHEET callback, HANDLE sheet, WORD pageId,
                                                            CUIDataPackageCommon* package);

class CProductLineFactories {
public:
    void AddControl(DWORD type, SControlRow row) { registry_.AddControl(type, row); }
    void AddDialog(DWORD type, DialogMaker maker) { registry_.AddDialog(type, maker); }
    void AddPage(DWORD type, PageMaker maker) { pages_[type] = maker; }
    // The line's own control and dialog rows.
    const CFactoryRegistry& Registry() const { return registry_; }

    // Null when the node's type has no row or the class cannot be made.
    std::unique_ptr<CComCtrl> MakeControl(CDialogCommon* dialog, CUIDataPackageCommon* package,
                                          UIRes::CUSTControlInfo* node) const;
    // The dialog node is the one of the id and of the opener's fid; null
    // without a data manager, style templates, node or row.
    std::unique_ptr<CDialogCommon> MakeDialog(IUIDataManager* dataManager, DWORD dialogId,
                                              CUIDataPackageCommon* package, UIRes::CUSTInfoBase* opener,
                                              CDialogCommon* parent) const;
    // The property-sheet node of the page id chooses the page class.
    std::unique_ptr<CPropertySheetCommon> MakePage(IUIDataManager* dataManager, PFNCOMPROPSHEET callback, HANDLE sheet,
                                                   WORD pageId, CUIDataPackageCommon* package) const;

private:
    CFactoryRegistry registry_;
    std::map<DWORD, PageMaker> pages_;
};

// The tables of the ink line (asked first in every sheet) and of the page
// line, one of each in the process; the line classes register their rows.
CProductLineFactories& InkLineFactories();
CProductLineFactories& PageLineFactories();

} // namespace UIProc
