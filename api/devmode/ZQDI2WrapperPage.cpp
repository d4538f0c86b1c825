/*
 * Supplies a page-line data manager to the common wrapper and hands its ownership to the caller.
 */
#include "api/devmode/ZQDI2WrapperPage.h"

#include "api/devmode/DevmodeDataManager.h"
#include "datamgr/DataManagerCommon.h"

namespace DevmodeAPI {

DataMgr::CDataManagerCommon* CZQDI2WrapperPage::CreateDataManager()
{
    return MakeDataManager(HandleLine::Page).release();
}

} // namespace DevmodeAPI
