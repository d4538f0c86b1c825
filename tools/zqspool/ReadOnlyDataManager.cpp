/*
 * Wraps the settings store the base class creates in a CReadOnlyStore that owns it; a null store
 * stays null.
 */
#include "tools/zqspool/ReadOnlyDataManager.h"

#include "tools/zqspool/ReadOnlyStore.h"

namespace zq::spool {

std::unique_ptr<IAUDFCtrl> CReadOnlyDataManager::CreateAUDFController()
{
    std::unique_ptr<IAUDFCtrl> store = CDataManagerUniv::CreateAUDFController();
    if (!store) {
        return nullptr;
    }
    return std::make_unique<CReadOnlyStore>(std::move(store));
}

} // namespace zq::spool
