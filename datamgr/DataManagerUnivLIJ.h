// The data manager of the third line: the ink data manager with the third
// line's path manager, stamp binding, summary and converter.
#pragma once

#include "datamgr/DataManagerInk.h"

namespace DataMgr {

class CDataManagerUnivLIJ : public CDataManagerInk {
public:
    CDataManagerUnivLIJ() : CDataManagerInk(kProductLineUnivLIJ) {}
};

} // namespace DataMgr
