// Where the data managers of the DEVMODE API families come from: one maker
// by product line, so that the whole family opens its printers through one
// place. Until the printer interface module names its maker none is made
// and every open answers a failure.
#pragma once

#include <memory>

namespace DataMgr {
class CDataManagerCommon;
}

namespace DevmodeAPI {

// Makes an unbound data manager of a product line (1 ink, 3 the third line,
// any other value page); null when it cannot be made.
using DataManagerMaker = std::unique_ptr<DataMgr::CDataManagerCommon> (*)(int productLine);

// The maker of the process; null removes it.
void SetDataManagerMaker(DataManagerMaker maker);
DataManagerMaker GetDataManagerMaker();

// A data manager of the line from the maker of the process, or null.
std::unique_ptr<DataMgr::CDataManagerCommon> MakeDataManager(int productLine);

} // namespace DevmodeAPI
