#include "api/devmode/DevmodeDataManager.h"

#include <atomic>

#include "datamgr/DataManagerCommon.h"

namespace DevmodeAPI {

namespace {

std::atomic<DataManagerMaker> g_maker{nullptr};

} // namespace

void SetDataManagerMaker(DataManagerMaker maker) { g_maker.store(maker); }

DataManagerMaker GetDataManagerMaker() { return g_maker.load(); }

std::unique_ptr<DataMgr::CDataManagerCommon> MakeDataManager(int productLine)
{
    const DataManagerMaker maker = g_maker.load();
    return maker != nullptr ? maker(productLine) : nullptr;
}

} // namespace DevmodeAPI
