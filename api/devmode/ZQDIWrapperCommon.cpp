/*
 * Gives forwarding objects no data manager, so callers must accept null.
 */
#include "api/devmode/ZQDIWrapperCommon.h"

namespace DevmodeAPI {

DataMgr::CDataManagerCommon* CZQDIWrapperCommon::CreateDataManager() { return nullptr; }

} // namespace DevmodeAPI
