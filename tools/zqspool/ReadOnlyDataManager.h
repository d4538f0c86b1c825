// The run-time-line data manager of commands that only show a printer's
// settings: its settings store refuses writes, so that loading a DEVMODE
// leaves the administrator values the store lacks missing instead of writing
// the model's defaults there as the driver does.
#pragma once

#include <memory>

#include "datamgr/DataManagerUniv.h"

namespace zq::spool {

class CReadOnlyDataManager : public DataMgr::CDataManagerUniv {
public:
    explicit CReadOnlyDataManager(int productLine) : CDataManagerUniv(productLine) {}

    std::unique_ptr<IAUDFCtrl> CreateAUDFController() override;
};

} // namespace zq::spool
