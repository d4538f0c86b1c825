// The data manager of the page line: the hub with the page companions and
// the common INI gates only.
#pragma once

#include "datamgr/DataManagerLine.h"

namespace DataMgr {

class CDataManagerPage : public CDataManagerLine {
public:
    CDataManagerPage() : CDataManagerLine(kProductLinePage) {}
};

} // namespace DataMgr
