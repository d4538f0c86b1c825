/*
 * Builds the data manager, its view and the UI manager in local owners and passes them to Fill
 * only after every step has succeeded, so an earlier failure releases them all.
 */
#include "ui/productline/UIDataPackageLine.h"

#include "datamgr/DataManagerFactories.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

int CUIDataPackageLine::InitializeLine(int productLine, std::unique_ptr<CUIProcManagerComponent> subManager,
                                       HANDLE printer, DWORD mayChangeSettings, DWORD callerKind)
{
    try {
        std::unique_ptr<DataMgr::CDataManagerCommon> dataManager = DataMgr::MakeDataManager(productLine);
        if (!dataManager || !subManager ||
            !dataManager->Initialize(printer, static_cast<int>(callerKind), nullptr, nullptr, 0, 0, nullptr, 0, 0))
            return 0;
        auto view = std::make_unique<CDataManagerUIView>(std::move(dataManager));
        auto manager = std::make_unique<CUIProcManagerCommon>(mayChangeSettings);
        // The sub-manager is added first so that the manager already holds it when it is bound.
        // The manager gets a plain pointer to the view, which stays valid because the move into
        // Fill does not relocate the object.
        if (!manager->AddSubManager(std::move(subManager)) || !manager->Initialize(view.get()))
            return 0;
        Fill(std::move(view), std::move(manager));
        return 1;
    } catch (...) {
        // Exceptions, such as a failed allocation, become the same 0 as any other failure.
        return 0;
    }
}

} // namespace UIProc
