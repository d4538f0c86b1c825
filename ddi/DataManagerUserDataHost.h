// A printer's data manager as the per-user records (saved and loaded by
// DataMgr::CStoredUserData) see it, for the sheets and the events alike.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredUserDataHost.h"

namespace DDI {

class CDataManagerUserDataHost : public DataMgr::IStoredUserDataHost {
public:
    explicit CDataManagerUserDataHost(DataMgr::CDataManagerCommon& dataManager) : dataManager_(dataManager) {}
    HANDLE GetPrinterHandle() override { return dataManager_.GetPrinterHandle(); }
    UICore::CUICore* FindUICore() override { return dataManager_.GetUICore(); }
    DataMgr::CLogPrinterCommon* FindLogPrinter() override { return dataManager_.GetLogPrinter(); }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return dataManager_.GetPrinterInfo2(); }
    DataMgr::CLogPrinterCommon* GetLogPrinter() override { return dataManager_.GetLogPrinter(); }

private:
    DataMgr::CDataManagerCommon& dataManager_;
};

} // namespace DDI
