// Where the data managers of the DEVMODE API families come from: one maker
// by product line, so that the whole family opens its printers through one
// place. The product's own maker makes the line data managers; a test or a
// fuzz target may put another in its place.
#pragma once

#include <memory>

namespace DataMgr {
class CDataManagerCommon;
}

namespace DevmodeAPI {

// Makes an unbound data manager of a product line (1 ink, 3 the third line,
// any other value page); null when it cannot be made.
using DataManagerMaker = std::unique_ptr<DataMgr::CDataManagerCommon> (*)(int productLine);

// The maker of the process; null puts the product's own back.
void SetDataManagerMaker(DataManagerMaker maker);
DataManagerMaker GetDataManagerMaker();

// A data manager of the line from the maker of the process, or null.
std::unique_ptr<DataMgr::CDataManagerCommon> MakeDataManager(int productLine);

} // namespace DevmodeAPI
