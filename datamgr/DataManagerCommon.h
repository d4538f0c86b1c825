// The data manager of one printer for the length of one call, property sheet
// or API handle: it keeps the printer handle and the printer's spooler
// information and creates on first use, owns and finally frees every
// companion that works on that printer (the settings engine with its stamp
// managers and stamp binding, the DEVMODE and device-property converter, the
// logical-printer summary and UI information, the path manager, the
// settings-store controller, the user-data file manager, the external-module
// controller, the UI resources and style templates, the language manager and
// the status-monitor wrapper). Users receive plain pointers that stay valid
// until ReleaseAll, Initialize or the destructor, and never free them.
//
// Every factory that depends on the product line is a pure operation of the
// line classes. The sources: the companions here in DataManagerCommon.cpp,
// item access, the INI gates and the region in DataManagerItems.cpp, the
// stored configuration difference in DataManagerCfgXDiff.cpp; the free
// helpers are declared in DataManagerHelpers.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/LogPrinterCommon.h"
#include "datamgr/MessageDataSource.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "services/DataManagerAccess.h"
#include "settings/UICoreDataValidater.h"

class IUIResource;

namespace AUDF {
class CAUDFController;
}
namespace CommuUtil {
class CExtModuleCtrl;
class CSTMWrapper;
} // namespace CommuUtil
namespace ConvDev {
class CConvDevCommon;
class CCoreStampCommon;
class IConvProp;
} // namespace ConvDev
namespace FileUtil {
class CUCFileManager;
}
namespace Stamp {
class CStampManager;
}
namespace UIRes {
class CUIStyleTemplateManager;
}
namespace ZQLMW {
class CZQMLManager;
}

namespace DataMgr {

class CUIInfoCommon;

// Product lines of the data managers.
inline constexpr int kProductLineInk = 1;
inline constexpr int kProductLinePage = 2;
inline constexpr int kProductLineUnivLIJ = 3;

// Caller kinds: the device-settings property sheet, and everything else.
inline constexpr int kCallerOther = 0;
inline constexpr int kCallerDeviceSheet = 1;

// Printer-data values of the stored configuration difference.
inline constexpr WCHAR kCfgXDataValue[] = u"ZQCFGXFileData";
inline constexpr WCHAR kCfgXInfoValue[] = u"ZQCFGXFileInfo";

class CDataManagerCommon : public IDataManagerAccess, public IMessageDataSource {
public:
    CDataManagerCommon();
    ~CDataManagerCommon() override;
    CDataManagerCommon(const CDataManagerCommon&) = delete;
    CDataManagerCommon& operator=(const CDataManagerCommon&) = delete;

    // --- virtual operations, in slot order ---
    // Frees every companion; the printer handle, the texts, the id list and
    // the other options stay.
    virtual void ReleaseAll();
    // 1, or 0 when keeping the options failed (the manager is released then).
    // The ids are appended to those of an earlier Initialize.
    virtual int Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                           int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags, int locationMode);
    virtual int GetProductLine() const { return productLine_; }
    virtual int GetCfgXProductLine() const { return cfgxProductLine_; }
    virtual void SetCfgXProductLine(int line) { cfgxProductLine_ = line; }
    // A path manager of the line for another driver; the caller owns it.
    virtual std::unique_ptr<IFilePath> CreateFilePathManagerFor(LPCWSTR driverName, LPCWSTR dataFile,
                                                                ZQLMW::CZQMLManager* languageManager,
                                                                LPCWSTR componentFolder, int locationMode) = 0;
    virtual std::unique_ptr<IFilePath> CreateFilePathManager() = 0;
    virtual void ReleaseFilePathManager();
    virtual std::unique_ptr<IAUDFCtrl> CreateAUDFController();
    virtual void ReleaseAUDFController();
    // Opened for the printer handle.
    virtual std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrl() = 0;
    virtual void ReleaseExtModuleCtrl();
    // The same for another printer handle; the caller owns it.
    virtual std::unique_ptr<CommuUtil::CExtModuleCtrl> CreateExtModuleCtrlFor(HANDLE printer) = 0;
    virtual void ReleaseUCFileManager();
    // The line's stamp binding, for the data manager's own use.
    virtual std::unique_ptr<ConvDev::CCoreStampCommon> CreateCoreStamp() = 0;
    virtual void ReleaseCoreStamp();
    // Null for a model without function 40 (411).
    virtual Stamp::CStampManager* GetStampManager0();
    virtual Stamp::CStampManager* GetStampManager1();
    virtual std::unique_ptr<CLogPrinterCommon> CreateLogPrinter() = 0;
    virtual void ReleaseLogPrinter();
    CLogPrinterCommon* GetLogPrinter() override;
    virtual std::unique_ptr<CUIInfoCommon> CreateUIInfo() = 0;
    virtual void ReleaseUIInfo();
    virtual CUIInfoCommon* GetUIInfo();
    // Every line uses the universal resources: the full form over the style
    // templates, the light form over the engine.
    virtual std::unique_ptr<IUIResource> CreateUIResource();
    virtual void ReleaseUIResource();
    IUIResource* GetUIResource() override;
    virtual std::unique_ptr<IUIResource> CreateLightUIResource();
    virtual void ReleaseLightUIResource();
    IUIResource* GetLightUIResource() override;
    UICore::CUICoreDataValidater* GetUICore() override;
    // The driver-INI gate of one item: 0 when the INI closes it.
    virtual int IsItemEnabledByIni(DWORD id);
    virtual int IsLineFeatureFlagSet() { return 0; }
    UIRes::CUIStyleTemplateManager* GetStyleTemplateManager() override;
    virtual std::unique_ptr<ConvDev::CConvDevCommon> CreateConvDev() = 0;
    // The converter's Initialize over the companions; 0 without a converter.
    virtual int InitConvDev(int mode, const DEVMODEW* devmode, DWORD devmodeSize, const BYTE* property,
                            DWORD propertySize);
    ConvDev::IConvDev* GetConvDev() override;
    // Made and initialised once (with the stored device-property record).
    virtual ConvDev::CConvDevCommon* GetConvDevWithProperty();
    virtual ConvDev::IConvProp* GetConvProp();
    virtual int GetCallerKind() const { return callerKind_; }
    // Stores the difference of the configuration file against the line's
    // base configuration in printer data: both values written, or the info
    // value 0 and the data value deleted. 1 when the stored one is current
    // or was rewritten.
    virtual int StoreCfgXDiff(LPCWSTR dataValueName, LPCWSTR infoValueName, LPCWSTR configPath);

    // --- the rest of the printer-communication and message views ---
    // Initialize with every other option 0.
    BOOL Initialize(HANDLE printer) override;
    HANDLE GetPrinterHandle() override { return printer_; }
    const PRINTER_INFO_2W* GetPrinterInfo2() override;
    const PRINTER_INFO_4W* GetPrinterInfo4() override;
    const DRIVER_INFO_2W* GetDriverInfo2() override;
    IAUDFCtrl* GetAUDFController() override;
    IFilePath* GetFilePathManager() override;
    BOOL HasUICore() override { return GetUICore() != nullptr ? TRUE : FALSE; }
    HRESULT GetLanguageId(WORD* languageId) override;
    // The value of an integer function, else the current element id; 0
    // without an engine. The flags are not used.
    DWORD GetItemValue(DWORD id, DWORD flags = 0) override;
    // 1 when there is no UI information or engine; 0 for a hidden or missing
    // function, a sub-function the model does not show, or an INI gate.
    BOOL IsItemAvailable(DWORD id) override;

    // --- non-virtual operations ---
    // 1 when the printer's PRINTER_INFO_4 has the network attribute.
    int IsNetworkPrinter();
    FileUtil::CUCFileManager* GetUCFileManager();
    ZQLMW::CZQMLManager* GetMLManager();
    CommuUtil::CSTMWrapper* GetSTMWrapper();
    // Integer functions through SetIntValue, the others as an element id
    // through SetCurrentElement with the caller's dependency, front and
    // resolve options; never as a restore of the default. 1 when accepted.
    int SetItemValue(DWORD id, DWORD value, UICore::MessageList* messages = nullptr, DWORD dependency = 0,
                     DWORD front = 0, DWORD resolve = 1);
    // The language manager's region text, else the first character of the
    // INI region setting.
    int GetRegionString(LPWSTR buffer, DWORD size);
    // 'J', 'A', 'W' or 0.
    WCHAR GetRegionCode();
    // The quiet mode the driver keeps for every printer of it: the DWORD
    // "SilentMode" of the settings store under the driver's key, or the
    // model's default element of function 210 when the store holds none; 0
    // without printer information, store or engine. The ink lines' quiet-mode
    // choice starts from it and the quiet-mode controls compare with it.
    int ReadSilentMode();

protected:
    // The line class's constructor chooses the line.
    void SetProductLine(int line) { productLine_ = line; }
    const std::u16string& DataFilePath() const { return dataFilePath_; }
    // Null when none was given.
    LPCWSTR ComponentFolder() const { return componentFolder_.empty() ? nullptr : componentFolder_.c_str(); }
    int LocationMode() const { return locationMode_; }
    DWORD LoadFlags() const { return loadFlags_; }
    void SetLoadFlags(DWORD flags) { loadFlags_ = flags; }
    int ConvMode() const { return convMode_; }

    // For a line switch: the parts that belong to one line. Each detaches
    // what points at the part before it frees it.
    void ReleaseStampManagers();
    void ReleaseUICore();
    void ReleaseConvDev();
    void ReleaseStyleTemplates();
    void ReleaseSTMWrapper();
    void ReleaseMLManager();
    // The style templates without making them.
    UIRes::CUIStyleTemplateManager* StyleTemplates() const { return styleTemplates_.get(); }

    // Which companions are held now (for the line classes and tests).
    struct SHeld {
        bool paths, store, extModule, userFiles, stampManager0, stampManager1, coreStamp, logPrinter, uiInfo,
            uiResource, lightUIResource, engine, styleTemplates, convDev, mlManager, stmWrapper;
    };
    SHeld Held() const;

    // Printer-data writes of StoreCfgXDiff.
    virtual DWORD WritePrinterData(LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size);

private:
    int SetupStampBinding();
    // Detaches the binding from the engine, then frees it.
    void DetachCoreStamp();

    HANDLE printer_ = nullptr;
    int productLine_ = 0;
    int cfgxProductLine_ = 0;
    std::unique_ptr<BYTE[]> printerInfo2_;
    std::unique_ptr<BYTE[]> printerInfo4_;
    std::unique_ptr<BYTE[]> driverInfo2_;
    std::unique_ptr<IFilePath> filePathManager_;
    std::u16string dataFilePath_;
    std::u16string componentFolder_;
    int locationMode_ = 0;
    std::unique_ptr<IAUDFCtrl> audfController_;
    std::unique_ptr<CommuUtil::CExtModuleCtrl> extModuleCtrl_;
    std::unique_ptr<FileUtil::CUCFileManager> ucFileManager_;
    std::unique_ptr<Stamp::CStampManager> stampManager0_;
    std::unique_ptr<Stamp::CStampManager> stampManager1_;
    std::unique_ptr<ConvDev::CCoreStampCommon> coreStamp_;
    std::unique_ptr<CLogPrinterCommon> logPrinter_;
    std::unique_ptr<CUIInfoCommon> uiInfo_;
    std::unique_ptr<IUIResource> uiResource_;
    std::unique_ptr<IUIResource> lightUIResource_;
    std::unique_ptr<UICore::CUICoreDataValidater> uiCore_;
    std::vector<DWORD> itemIds_;
    int consoleLocale_ = 0;
    DWORD loadFlags_ = 0;
    std::unique_ptr<UIRes::CUIStyleTemplateManager> styleTemplates_;
    std::unique_ptr<ConvDev::CConvDevCommon> convDev_;
    int callerKind_ = kCallerOther;
    int convMode_ = 0;
    std::unique_ptr<ZQLMW::CZQMLManager> mlManager_;
    std::unique_ptr<CommuUtil::CSTMWrapper> stmWrapper_;
};

} // namespace DataMgr
