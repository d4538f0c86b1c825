// The installation of one print queue on the driver side, for the printer
// event that announces it: run once, step after step; a failing step ends
// the installation and what earlier steps wrote stays.
#pragma once

#include <memory>
#include <string>

#include "ddi/QueueRecords.h"
#include "platform/WinTypes.h"
#include "services/FilePathTable.h"

namespace AUDF {
class CAUDFController;
}
namespace DataMgr {
class CDataManagerCommon;
}

namespace DDI {

class CQueueInstallation {
public:
    // The printer is open with full access and borrowed.
    CQueueInstallation(HANDLE printer, LPCWSTR printerName);
    ~CQueueInstallation();
    CQueueInstallation(const CQueueInstallation&) = delete;
    CQueueInstallation& operator=(const CQueueInstallation&) = delete;

    bool Run();

    // After the driver was upgraded: when the driver's models are of a later
    // version than the queue's own copies, the queue's copies of the models
    // and the style template are made again from the driver's as the
    // queue's installation makes them, and its compiled copies go, so that
    // the queue reads the new models (and converts the records kept under
    // the earlier ones). A queue whose copies are of the driver's version
    // keeps them, with whatever was edited in them. Answers whether the
    // copies were made again.
    bool RefreshAfterUpgrade();

private:
    // The line chosen by the configuration files.
    struct LineChoice {
        bool inkFamily = true;
        bool line3 = false;
        DWORD category = 0;
    };

    void ChooseLineFromDriverFiles();
    void CreateQueueIdentity();
    void ReadDataFolderConfiguration();
    int RunCustomisation();
    void CopyQueueFiles(int customised);
    bool QueueModelsAreEarlier() const;
    bool BindSettingsStore();
    void RestoreAdminData();
    bool SetUpDataManager();
    void WriteDeviceProperty();
    void WriteModelName();
    void WritePreviewSwitch();
    // 1 ink, 2 page, 3 the third line.
    int ProductLine() const;
    std::u16string QueuePath(FileUtil::FilePathId id) const;
    std::u16string PathOf(FileUtil::FilePathId id) const;

    HANDLE printer_;
    LPCWSTR printerName_;
    CQueueRecords records_;
    LineChoice line_;
    bool client_ = false;
    bool deleteSources_ = false;
    bool dataFolderConfigPresent_ = false;
    std::u16string guid_;
    std::unique_ptr<AUDF::CAUDFController> store_;
    std::unique_ptr<DataMgr::CDataManagerCommon> dataManager_;
};

} // namespace DDI
