#include "ui/dialogs/AuthenticationUserRecords.h"

#include "datamgr/StoredUserData.h"
#include "ui/framework/DataManagerUIView.h"

namespace UIProc {

namespace {

class CUserRecordsHost : public DataMgr::IStoredUserDataHost {
public:
    explicit CUserRecordsHost(DataMgr::CDataManagerCommon& dataManager) : dataManager_(dataManager) {}
    HANDLE GetPrinterHandle() override { return dataManager_.GetPrinterHandle(); }
    UICore::CUICore* FindUICore() override { return dataManager_.GetUICore(); }
    DataMgr::CLogPrinterCommon* FindLogPrinter() override { return dataManager_.GetLogPrinter(); }
    const PRINTER_INFO_2W* FindPrinterInfo2() override { return dataManager_.GetPrinterInfo2(); }
    DataMgr::CLogPrinterCommon* GetLogPrinter() override { return dataManager_.GetLogPrinter(); }

private:
    DataMgr::CDataManagerCommon& dataManager_;
};

} // namespace

void SaveUserAuthRecords(IUIDataManager* data, int kind)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(data);
    if (!view || !view->Get())
        return;
    CUserRecordsHost host(*view->Get());
    DataMgr::CStoredUserData(host).SaveUserAuthData(kind);
}

} // namespace UIProc
