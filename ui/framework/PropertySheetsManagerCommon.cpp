/*
 * Turns the style template's page nodes into sheet pages. AddPages walks the document or device
 * list, drops nodes that do not apply, makes a page through the package's UI manager, stores it
 * and hands it to the sheet. CreatePages and CreateDevicePages wrap that walk and turn an
 * exception into 0. A package must be set first, since AddPages returns 0 without one. Pages hold
 * a raw pointer to the package, so it is replaced or released only after they are gone.
 */
#include "ui/framework/PropertySheetsManagerCommon.h"

#include <array>

#include "datamgr/MessageConditions.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/PropertySheetCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIStyleTemplateManager.h"

namespace UIProc {
namespace {

constexpr int kNoIcon = -1;

struct SPageNodeValues {
    int icon = kNoIcon;
    BOOL hasHelp = TRUE;
    bool startPage = false;
};

SPageNodeValues ReadPageNode(const UIRes::CUSTPropertySheetInfo& node)
{
    SPageNodeValues values;
    DWORD value = 0;
    // Only the low word counts, so an id read here is never negative; kNoIcon stays only when the
    // node has no icon attribute.
    if (node.GetAttribute(UIRes::USTAttr::IconId, &value))
        values.icon = static_cast<int>(LOWORD(value));
    value = 0;
    // A node without the attribute keeps help on; a present one gives help only for exactly 1, so
    // 0 or 2 turns it off.
    if (node.GetAttribute(UIRes::USTAttr::HelpSupport, &value))
        values.hasHelp = value == 1 ? TRUE : FALSE;
    value = 0;
    values.startPage = node.GetAttribute(UIRes::USTAttr::Default, &value) && value == 1;
    return values;
}

// The page's Hide list is built on first use and kept in the node.
bool IsPageHidden(IUIDataManager* data, UIRes::CUSTPropertySheetInfo& node)
{
    UIRes::USTConditionList& hide = node.HideList();
    if (hide.empty())
        node.GetConditionList(UIRes::USTKind::Hide, &hide);
    return DataMgr::EvaluateMessageConditions(data, hide) != 0;
}

} // namespace

CPropertySheetsManagerCommon::CPropertySheetsManagerCommon() = default;

CPropertySheetsManagerCommon::~CPropertySheetsManagerCommon()
{
    // Deleting a page deletes its dialog object, which must happen while the package still exists.
    pages_.clear();
    package_.reset();
}

void CPropertySheetsManagerCommon::SetPackage(std::unique_ptr<CUIDataPackageCommon> package)
{
    // The old pages point to the package that the next line deletes.
    pages_.clear();
    package_ = std::move(package);
}

bool CPropertySheetsManagerCommon::AnyPageApplied() const
{
    for (const auto& page : pages_) {
        if (page->IsApplied())
            return true;
    }
    return false;
}

int CPropertySheetsManagerCommon::CreatePages(HANDLE sheet, PFNCOMPROPSHEET callback)
{
    try {
        // The event is logged only when both steps succeed, and the window step relies on AddPages
        // having found a package.
        if (!AddPages(sheet, callback, true) || !MakeCurrentSettingsWindow())
            return 0;
        package_->GetUIProcManager()->LogEvent(kEventOpenDriverUI);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CPropertySheetsManagerCommon::CreateDevicePages(HANDLE sheet, PFNCOMPROPSHEET callback)
{
    try {
        return AddPages(sheet, callback, false);
    } catch (...) {
        return 0;
    }
}

int CPropertySheetsManagerCommon::AddPages(HANDLE sheet, PFNCOMPROPSHEET callback, bool documentSheet)
{
    IUIDataManager* data = package_ ? package_->GetDataManager() : nullptr;
    CUIProcManagerCommon* manager = package_ ? package_->GetUIProcManager() : nullptr;
    UIRes::CUIStyleTemplateManager* templates = data ? data->GetStyleTemplateManager() : nullptr;
    if (!manager || !templates)
        return 0;
    const auto& nodes = documentSheet ? templates->DocumentPages() : templates->DevicePages();
    for (const auto& node : nodes) {
        WORD did = 0;
        node->GetDialogID(&did);
        if (!manager->HasAvailableFunction(did))
            continue;
        if (documentSheet && IsPageHidden(data, *node))
            continue;
        const SPageNodeValues values = ReadPageNode(*node);
        std::unique_ptr<CPropertySheetCommon> page = manager->CreatePropertySheetPage(callback, sheet, did,
                                                                                      package_.get());
        if (!page)
            continue;
        CPropertySheetCommon* added = page.get();
        // The manager owns the page before the sheet sees it, so a refused page also stays here
        // until the manager clears its pages. The raw pointer stays good when the vector grows,
        // because only the unique_ptr moves.
        pages_.push_back(std::move(page));
        if (!added->AddToSheet(values.hasHelp, values.icon))
            return 0;
        // The start page is named by its handle, so this must follow AddToSheet.
        if (documentSheet && values.startPage && added->GetPageHandle() && callback && sheet)
            callback(sheet, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(added->GetPageHandle()), 0);
    }
    return 1;
}

int CPropertySheetsManagerCommon::MakeCurrentSettingsWindow()
{
    CUIProcManagerCommon* manager = package_->GetUIProcManager();
    // The previous window goes first, so a failure below leaves the manager with none.
    manager->SetCurrentSettingsWindow(nullptr);
    std::array<WORD, CurrentSettingsField::Count> ids{};
    manager->GetCurrentSettingsIds(ids);
    const WORD dialogId = ids[CurrentSettingsField::DialogId];
    // A product line that names no current-settings window has none.
    if (dialogId == 0)
        return 1;
    std::unique_ptr<CDialogCommon> window = manager->CreateDialog(dialogId, package_.get(), nullptr, nullptr);
    if (!window)
        return 0;
    manager->SetCurrentSettingsWindow(std::move(window));
    return 1;
}

} // namespace UIProc
