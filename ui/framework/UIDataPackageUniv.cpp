/*
 * Builds the pair of managers for a product line chosen at run time. InitializeForLine opens the
 * data manager, wraps it in the view the dialogs read, makes a UI manager with the ink and page
 * sub-managers, and hands both to the base only after these steps have succeeded. A later switch
 * goes past the view to the line data manager itself and does not touch the UI manager.
 */
#include "ui/framework/UIDataPackageUniv.h"

#include <memory>

#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerUniv.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/productline/UIProcManagerInk.h"
#include "ui/productline/UIProcManagerPage.h"

namespace UIProc {
namespace {

// How the sheets open their printer's data manager: no data file, item ids,
// console locale, converter mode or component folder; the compiled model
// may be loaded and written; location mode 0.
constexpr DWORD kSheetModelLoadFlags = 0x101;
constexpr int kSheetLocationMode = 0;

} // namespace

int CUIDataPackageUniv::Initialize(HANDLE printer, LPCWSTR, DWORD mayChangeSettings, DWORD callerKind)
{
    return InitializeForLine(0, printer, mayChangeSettings, callerKind);
}

std::unique_ptr<CDataManagerUIView> CUIDataPackageUniv::OpenDataManager(int productLine, HANDLE printer,
                                                                        DWORD callerKind)
{
    std::unique_ptr<DataMgr::CDataManagerUniv> dataManager = DataMgr::MakeDataManagerUniv(productLine);
    if (!dataManager || !dataManager->Initialize(printer, static_cast<int>(callerKind), nullptr, nullptr, 0, 0, nullptr,
                                                 kSheetModelLoadFlags, kSheetLocationMode))
        return nullptr;
    return std::make_unique<CDataManagerUIView>(std::move(dataManager));
}

int CUIDataPackageUniv::InitializeForLine(int productLine, HANDLE printer, DWORD mayChangeSettings, DWORD callerKind)
{
    try {
        std::unique_ptr<CDataManagerUIView> view = OpenDataManager(productLine, printer, callerKind);
        if (!view)
            return 0;
        // Declared after the view, so on a failure or exception the manager, which holds a plain
        // pointer to the view, is destroyed first.
        auto manager = std::make_unique<CUIProcManagerCommon>(mayChangeSettings);
        // The sub-managers must be in place before Initialize, which asks them for the help type
        // and then initializes each of them.
        if (!AddProductLineSubManagers(*manager) || !manager->Initialize(view.get()))
            return 0;
        // Moving the pointers does not move the view, so the address the manager was given stays
        // valid.
        Fill(std::move(view), std::move(manager));
        return 1;
    } catch (...) {
        return 0;
    }
}

int CUIDataPackageUniv::AddProductLineSubManagers(CUIProcManagerCommon& manager)
{
    return manager.AddSubManager(std::make_unique<CUIProcManagerInk>()) &&
                   manager.AddSubManager(std::make_unique<CUIProcManagerPage>())
               ? 1
               : 0;
}

DataMgr::CDataManagerUniv* CUIDataPackageUniv::GetDataManagerUniv() const
{
    auto* view = dynamic_cast<CDataManagerUIView*>(GetDataManager());
    // Null also when the view holds another kind of data manager.
    return view ? dynamic_cast<DataMgr::CDataManagerUniv*>(view->Get()) : nullptr;
}

int CUIDataPackageUniv::SwitchProductLine(DWORD line, DWORD keepConfiguration)
{
    DataMgr::CDataManagerUniv* dataManager = GetDataManagerUniv();
    if (!dataManager || dataManager->GetProductLine() == static_cast<int>(line))
        return 0;
    return dataManager->SwitchProductLine(static_cast<int>(line), static_cast<int>(keepConfiguration)) ? 1 : 0;
}

} // namespace UIProc
