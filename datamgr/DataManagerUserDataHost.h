// A printer's data manager as the per-user records (saved and loaded by
// CStoredUserData) see it, for the sheets, the events, the dialogs and the
// driver API alike.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredUserDataHost.h"

namespace DataMgr {

class CDataManagerUserDataHost : public IStoredUserDataHost {
public:
    explicit CDataManagerUserDataHost(CDataManagerCommon& dataManager) : dataManager_(dataManager) {}
    HANDLE GetPrinterHandle() override { return dataManager_.GetPrinterHandle(); }
    UICore::CUICore* FindUICore() override { return dataManager_.GetUICore(); }
    CLogPrinterCommon* FindLogPrinter() override { return dataManager_.GetLogPrinter(); }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return dataManager_.GetPrinterInfo2(); }
    CLogPrinterCommon* GetLogPrinter() override { return dataManager_.GetLogPrinter(); }

private:
    CDataManagerCommon& dataManager_;
};

} // namespace DataMgr
