/*
 * Keeps one process-wide function pointer in an atomic, so replacing the maker and calling it may
 * happen on different threads; a null is swapped for the default before storing, so each load
 * yields something callable.
 */
#include "api/devmode/DevmodeDataManager.h"

#include <atomic>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/DataManagerFactories.h"

namespace DevmodeAPI {

namespace {

std::atomic<DataManagerMaker> g_maker{&DataMgr::MakeDataManager};

} // namespace

void SetDataManagerMaker(DataManagerMaker maker)
{
    g_maker.store(maker != nullptr ? maker : &DataMgr::MakeDataManager);
}

DataManagerMaker GetDataManagerMaker() { return g_maker.load(); }

std::unique_ptr<DataMgr::CDataManagerCommon> MakeDataManager(int productLine) { return g_maker.load()(productLine); }

} // namespace DevmodeAPI
