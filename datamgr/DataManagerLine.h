// The factories that close the data manager hub for a product line, chosen by
// the line the data manager has at the moment of the call: 1 the ink line,
// 3 the third line, any other the page line. The line classes differ only in
// how they initialise and gate items; the run-time line can change its line
// between two calls, so nothing here keeps the line it made a companion for.
#pragma once

#include "datamgr/DataManagerCommon.h"

namespace DataMgr {

class CDataManagerLine : public CDataManagerCommon {
public:
    std::unique_ptr<IFilePath> CreateFilePathManagerFor(LPCWSTR driverName, LPCWSTR dataFile,
                                                        ZQLMW::CZQMLManager* languageManager, LPCWSTR componentFolder,
                                                        int locationMode) override;
    // Over the printer's driver and data file, else over the data file given
    // to Initialize.
    std::unique_ptr<IFilePath> CreateFilePathManager() override;
    std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrl() override;
    std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrlFor(HANDLE printer) override;
    std::unique_ptr<ConvDev::CCoreStampCommon> CreateCoreStamp() override;
    std::unique_ptr<CLogPrinterCommon> CreateLogPrinter() override;
    std::unique_ptr<CUIInfoCommon> CreateUIInfo() override;
    std::unique_ptr<ConvDev::CConvDevCommon> CreateConvDev() override;

protected:
    explicit CDataManagerLine(int productLine) { SetProductLine(productLine); }
};

} // namespace DataMgr
