// The converter of a printer: moves settings between the settings engine and
// the private DEVMODE (ZQDEVMODE) and the device-property record
// (ZQPROPERTY). This class holds everything that does not depend on the
// product line: the conversion passes, the cached defaults, the per-function
// conversions of the common section (the item map), the value access of the
// engine and the single-field accessors. A line class adds the line section,
// the header builders, the final pass and the routing of function ids.
//
// The sources: the passes and accessors here in ConvDevCommon.cpp, the value
// access and the stored default in ConvDevValues.cpp, settings into the
// DEVMODE in ConvDevToDevmode.cpp, the DEVMODE into the settings in
// ConvDevFromDevmode.cpp, the device-property items and the extra areas in
// ConvDevProperty.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datamgr/ConvDev.h"
#include "datamgr/ConvProp.h"
#include "datamgr/ConvStamp.h"
#include "datamgr/ModelDefaults.h"
#include "datamgr/PrivateRecords.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"

class IAUDFCtrl;
class IFilePath;

namespace UICore {
class CUICore;
}

namespace DataMgr {
class CLogPrinterCommon;
class CUIInfoCommon;
} // namespace DataMgr

namespace ConvDev {

struct SItemRow;

// Modes of a converter: the data manager passes 2 at printer installation
// and connection, 1 at the document events that make or reset a device
// context, 0 elsewhere.
inline constexpr int kConvModeDefault = 0;
inline constexpr int kConvModeDocumentEvent = 1;
inline constexpr int kConvModeInstall = 2;

// Asked once for the language of a freshly built default DEVMODE: 1 with the
// language (function 114) in *language.
using LanguageCallback = int (*)(WORD* language, LPCWSTR driverName, LPCWSTR dataFile);

// The companions the converter works with; the data manager owns them all.
struct SConvDevCompanions {
    const PRINTER_INFO_2W* printerInfo = nullptr;
    const DRIVER_INFO_2W* driverInfo = nullptr;
    IFilePath* paths = nullptr;
    IAUDFCtrl* store = nullptr;
    UICore::CUICore* engine = nullptr;
    DataMgr::CLogPrinterCommon* summary = nullptr;
    DataMgr::CUIInfoCommon* uiInfo = nullptr;
};

class CConvDevCommon : public IConvDev, public IConvProp {
public:
    CConvDevCommon();
    CConvDevCommon(const CConvDevCommon&) = delete;
    CConvDevCommon& operator=(const CConvDevCommon&) = delete;
    ~CConvDevCommon() override;

    // --- IConvDev ---
    int GetDEVMODE(DEVMODEW* record, DWORD size) override;
    int GetDefaultDEVMODE(DEVMODEW* record, DWORD size, int rebuild) override;
    int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions, int listMode,
                           int skipValidation) override;
    int MergeDEVMODE(const DEVMODEW* input, DWORD inputSize, DEVMODEW* output, DWORD outputSize) override;
    DWORD GetDEVMODESizeForVersion(DWORD driverVersion) override;
    DWORD GetDEVMODESize() override;
    int CheckDEVMODE(const DEVMODEW* record, DWORD size) override;
    BOOL GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value) override;
    int GetInkSpecialValue(const DEVMODEW* record, DWORD size, DWORD* value) override;
    int SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value) override;
    int GetDEVMODEStateFlags(const DEVMODEW* record, DWORD size, DWORD* flags) override;
    int SetDEVMODEStateFlags(DEVMODEW* record, DWORD size, DWORD flags) override;
    int GetDEVMODEModelFlags(const DEVMODEW* record, DWORD size, DWORD* flags) override;
    int HasUserDefinedId(const DEVMODEW* record, DWORD size) override;
    int GetPropertyBlock(const BYTE* record, DWORD size, WORD* word, BYTE* block, DWORD blockSize) override;
    int SetPropertyBlock(BYTE* record, DWORD size, WORD word, const BYTE* block, DWORD blockSize) override;
    int StoreDefaultDEVMODE(int reset) override;
    int MergePublicDEVMODE(const DEVMODEW* source, DEVMODEW* destination) override;

    // --- added by the common class ---
    // As StoreDefaultDEVMODE, but only the printer's default: the calling
    // user's own printing preferences stay as they are.
    int StorePrinterDefaultDEVMODE(int reset);
    virtual int Initialize(HANDLE printer, int mode, const DEVMODEW* devmode, DWORD devmodeSize, const BYTE* property,
                           DWORD propertySize, const SConvDevCompanions& companions, LanguageCallback language);
    virtual int GetDEVMODEPrinterFlags(const DEVMODEW* record, DWORD size, DWORD* flags);
    virtual int GetDEVMODEJobFlags(const DEVMODEW* record, DWORD size, DWORD* flags);
    virtual int SetDEVMODEJobFlags(DEVMODEW* record, DWORD size, DWORD flags);
    virtual int GetPROPERTYItems(DWORD mask, BYTE* record, DWORD size);
    virtual int SetPROPERTYItemsToUICore(DWORD mask, const BYTE* record, DWORD size);
    virtual std::unique_ptr<IConvStamp> CreateConvStamp() = 0;
    virtual void DumpDEVMODE(const DEVMODEW* record, DWORD size, int direction, std::string& text);

    // --- IConvProp ---
    int GetPROPERTY(BYTE* record, DWORD size, int ignored) override;
    int GetDefaultPROPERTY(BYTE* record, DWORD size, int ignored) override;
    int SetPROPERTYtoUICore(const BYTE* record, DWORD size) override;
    DWORD GetPROPERTYSize() override;
    int CheckPROPERTY(const BYTE* record, DWORD size) override;
    int GetPROPERTYItem(const BYTE* record, DWORD size, DWORD itemId, LONG* value) override;
    int SetPROPERTYItem(BYTE* record, DWORD size, DWORD itemId, LONG value) override;
    int GetPROPERTYFlags(const BYTE* record, DWORD size, DWORD* flags) override;
    int SetPROPERTYFlags(BYTE* record, DWORD size, DWORD flags) override;

    // --- per-function conversions of the common section, for the line
    // classes; image is a 4080-byte DEVMODE image, record a 1616-byte
    // device-property image ---
    int ConvertUICoreItemToZQDEVMODE(BYTE* image, DWORD functionId, int defaults, LONG* value = nullptr);
    int ConvertZQDEVMODEItemToUICore(BYTE* image, DWORD functionId, int reset);
    int ConvertUICoreItemToExtraArea(BYTE* image, DWORD functionId, int defaults);
    int ConvertExtraAreaItemToUICore(const BYTE* image, DWORD functionId, int reset);
    int ConvertUICoreItemToZQPROPERTY(BYTE* record, DWORD functionId, int defaults);
    int ConvertZQPROPERTYItemToUICore(const BYTE* record, DWORD functionId, int reset);
    int ConvertUICoreItemToPropertyExtraArea(BYTE* record, DWORD functionId, int defaults);
    int ConvertPropertyExtraAreaItemToUICore(const BYTE* record, DWORD functionId, int reset);
    // The common half of the final pass; input is the operation's input
    // DEVMODE when it was a private DEVMODE of this driver.
    int FinishCommonFields(BYTE* image, const BYTE* property, int privateInput, const BYTE* input, DWORD inputSize);
    int FoldDeviceProperty(BYTE* image, BYTE* property, int givenRecord, const BYTE* record, DWORD size);
    // What the header build reads of the companions and the model; false
    // when a companion the mode needs is missing.
    bool MakeHeaderBuildInput(int mode, SHeaderBuildInput* input) const;

    // --- job credentials of the per-user records (ConvDevCredentials.cpp);
    // image is a 4080-byte DEVMODE image ---
    int WriteJobCredentials(BYTE* image);
    int WriteConfidentialJobCredentials(BYTE* image);
    int WriteUserAuthCredentials(BYTE* image);
    int UpdateNextJobUserRecord(BYTE* image);

    // --- value access of the settings engine ---
    int GetSettingValue(DWORD functionId, DWORD type, LONG* value, double* doubleValue, int defaults, int validating);
    int SetSettingValue(DWORD functionId, DWORD type, LONG value, double doubleValue, int reset, int dependency);
    int GetSettingString(DWORD functionId, DWORD type, WCHAR* buffer, DWORD chars, int defaults);
    int SetSettingString(DWORD functionId, DWORD type, const WCHAR* text, DWORD chars, int restore);
    int GetSettingStringBytes(DWORD functionId, DWORD type, BYTE* field, DWORD size, int defaults, int utf8);
    int SetSettingStringBytes(DWORD functionId, DWORD type, const BYTE* field, DWORD size, int utf8);
    int GetPaperSourceCamouflageId(DWORD eid, LONG* value);

    int IsInitialized() const { return initialized_; }
    int IsClientMade() const { return clientMade_; }
    int Mode() const { return mode_; }
    const BYTE* CachedDefaultDEVMODE() const { return cachedDevmode_.get(); }
    const BYTE* CachedDefaultPROPERTY() const { return cachedProperty_.get(); }

protected:
    // --- the line's operations ---
    virtual int ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults) = 0;
    virtual int ConvertZQDEVMODEToUICore(DWORD functionId, int defaults) = 0;
    virtual int ConvertUICoreToZQPROPERTY(BYTE* record, DWORD size, DWORD functionId, int defaults) = 0;
    virtual int ConvertUICoreToZQPROPERTY(DWORD functionId, int defaults) = 0;
    virtual int ConvertZQPROPERTYToUICore(const BYTE* record, DWORD size, DWORD functionId, int defaults) = 0;
    virtual int ConvertZQPROPERTYToUICore(DWORD functionId, int defaults) = 0;
    virtual int BuildDEVMODEHeader(int mode) = 0;
    virtual int BuildPropertyHeader(int mode) = 0;
    virtual int FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize) = 0;
    virtual int ApplyStoredDeviceProperty(int mode, const BYTE* record, DWORD size) = 0;
    virtual int ApplyRegistryOverrides() = 0;
    // MergeDEVMODE in mode 1: the job credentials into the work image and the
    // next job's user record (ConvDevCredentials.cpp); the page line adds its
    // user-name fill.
    virtual void WriteMergeCredentials();
    // "ConvDev::CConvDevInk" and the like: the trace labels name the line.
    virtual const char* TraceClassName() const = 0;

    BYTE* DevmodeImage() { return devmodeImage_.data(); }
    BYTE* PropertyImage() { return propertyImage_.data(); }
    HANDLE Printer() const { return printer_; }
    const SConvDevCompanions& Companions() const { return companions_; }
    UICore::CUICore* Engine() const { return companions_.engine; }
    IConvStamp* StampConverter() const { return convStamp_.get(); }
    void SetClientMade() { clientMade_ = 1; }

private:
    // The default DEVMODE written for the printer and, with forUser, as the
    // calling user's printing preferences too.
    int StoreDefaultDEVMODEs(int reset, bool forUser);
    // --- passes (ConvDevCommon.cpp) ---
    std::vector<DWORD> FunctionList(bool reversed) const;
    bool CanConvert() const;
    int WriteDevmodePass(const std::vector<DWORD>& functions, int defaults, const char* operation,
                         const char* failureText);
    void LoadDevmodePass(const std::vector<DWORD>& functions, const char* operation, bool* allConverted);
    void BringRecordUpToDate(BYTE* image);
    int BuildDefaultDEVMODE();
    int WriteInstallProperties(const std::vector<DWORD>& functions, const char* operation);
    int TakeCallerDEVMODE(const BYTE* record, int check, bool* privateInput);
    int CopyCachedDEVMODE(BYTE* output) const;
    int InitializeCaches(LanguageCallback language);

    // The trace mode is read when the converter is initialised. An operation
    // that traces writes its label when it starts.
    class CTraceScope {
    public:
        CTraceScope(const CConvDevCommon& converter, const char* operation);
        ~CTraceScope();
        CTraceScope(const CTraceScope&) = delete;
        CTraceScope& operator=(const CTraceScope&) = delete;

    private:
        const CConvDevCommon& converter_;
    };
    void Trace(const char* operation, const char* text, DWORD functionId) const;
    // The text dump of a record, when dumps are on.
    void TraceDump(const BYTE* record, DWORD size) const;

    // --- items (ConvDevToDevmode.cpp, ConvDevFromDevmode.cpp) ---
    int WriteItemRow(BYTE* image, const SItemRow& row, LONG value);
    int WriteRuleItem(BYTE* image, DWORD functionId, LONG value);
    int ApplyItem(BYTE* image, DWORD functionId, DWORD type);
    int ApplyRuleItem(BYTE* image, const SItemRow& row, DWORD type);
    int ApplyTextItem(const BYTE* image, const SItemRow& row, DWORD type);
    int WriteTextItem(BYTE* image, const SItemRow& row, DWORD type, int defaults);
    int ConvertStampItemToDevmode(BYTE* image, DWORD functionId, int defaults);
    int ConvertDevmodeItemToStamp(BYTE* image, DWORD functionId, int reset);
    int ResetFunction(DWORD functionId, DWORD type);

    // --- rules of settings to the DEVMODE (ConvDevToDevmode.cpp) ---
    int WritePrintQuality(BYTE* image, LONG value);
    int WriteResolution(BYTE* image, LONG value);
    int WriteColour(BYTE* image, LONG value);
    int WritePaperSource(BYTE* image, LONG value);
    int WritePaperSize(BYTE* image, LONG value);
    int WriteSecondPaperSize(BYTE* image, LONG value);
    int WriteFunction24(BYTE* image, LONG value);
    int WriteFunction25(BYTE* image, LONG value);
    int WriteFunction36(BYTE* image, LONG value);
    int WriteFunction78(BYTE* image, LONG value);
    int WriteFunction145(BYTE* image, LONG value);
    int WriteFunction443(BYTE* image, LONG value);
    int WriteFunction804(BYTE* image, LONG value);
    int WriteColour812(BYTE* image, LONG value);
    int WriteFunction843(BYTE* image, LONG value);
    int WriteFunction850(BYTE* image, LONG value);
    DWORD SelectedJobKind();
    bool PaperDimensions(DWORD functionId, LONG paper, LONG* width, LONG* length);
    void FinishMargins(BYTE* image, DWORD functionId, WORD elementPlace, WORD marginPlace, WORD indexPlace);
    void FinishPreviewSwitches(BYTE* image);
    void FinishDeviceSwitches(BYTE* image);
    void FinishModeOne(BYTE* image);

    // --- rules of the DEVMODE to settings (ConvDevFromDevmode.cpp) ---
    struct SApply;
    int Apply(DWORD functionId, DWORD type, const SApply& apply);
    SApply PublicWins(const BYTE* image, const SItemRow& row);
    SApply ReadPrintQuality(const BYTE* image);
    SApply ReadResolution(const BYTE* image);
    SApply ReadColour(const BYTE* image);
    SApply ReadPaperSource(const BYTE* image);
    SApply ReadPaperSize(BYTE* image);
    SApply ReadUserPaperSize(BYTE* image, DWORD functionId);
    SApply ReadCollate(const BYTE* image);
    SApply ReadOrientation(const BYTE* image);
    SApply ReadDuplex(const BYTE* image);
    SApply ReadFunction27(BYTE* image);
    SApply ReadAfterDuplexCheck(const BYTE* image, const SItemRow& row, LONG onDisagreement);
    SApply ReadSecondPaperSize(const BYTE* image);
    SApply ReadFunction843(const BYTE* image);
    int ApplyRestrictedFunctionText(const BYTE* image, const SItemRow& row, DWORD type);
    // The per-user restricted-function texts, read once for a whole load pass
    // (each read opens the user's key) and forgotten at its end.
    struct SPerUserTexts {
        bool hasUser = false;
        bool hasPassword = false;
        std::u16string user;
        std::u16string password;
    };
    class CPerUserTextsOfPass {
    public:
        explicit CPerUserTextsOfPass(CConvDevCommon& converter);
        ~CPerUserTextsOfPass();
        CPerUserTextsOfPass(const CPerUserTextsOfPass&) = delete;
        CPerUserTextsOfPass& operator=(const CPerUserTextsOfPass&) = delete;

    private:
        CConvDevCommon& converter_;
    };
    const SPerUserTexts& PerUserTexts();
    int ApplyColour812(const BYTE* image);
    bool DuplexDisagrees(const BYTE* image) const;
    bool Locked() const;
    bool PaperListLacks(LONG paper);
    void KeepChosenUserPaper(BYTE* image);
    void CarrySkipProhibitCase(const BYTE* image, DWORD functionId);
    bool ElementMatchesResolution(DWORD functionId, DWORD eid, LONG horizontal, LONG vertical);
    bool FindQualityForResolution(LONG horizontal, LONG vertical, DWORD* eid);

    // --- value access (ConvDevValues.cpp) ---
    bool HoldsAlready(DWORD functionId, DWORD type, LONG value, double doubleValue) const;
    bool HoldsText(DWORD functionId, const WCHAR* text, DWORD chars);

    // --- extra areas (ConvDevProperty.cpp) ---
    int ExtraAreaPlace(DWORD functionId, LONG wantedType, DWORD type, LONG* offset);
    int WriteExtraArea(BYTE* area, DWORD functionId, int defaults, LONG wantedType);
    int ReadExtraArea(const BYTE* area, DWORD functionId, int reset, LONG wantedType);

    HANDLE printer_ = nullptr;
    int mode_ = kConvModeDefault;
    SConvDevCompanions companions_;
    std::unique_ptr<IConvStamp> convStamp_;
    std::unique_ptr<BYTE[]> cachedDevmode_;
    std::unique_ptr<BYTE[]> cachedProperty_;
    DWORD cachedDevmodeSize_ = 0;
    DWORD cachedPropertySize_ = 0;
    int clientMade_ = 0;
    int initialized_ = 0;
    // Set while a fresh default image is loaded back before its final pass:
    // its fields derived from the model are not written yet and must not
    // overwrite the model.
    bool loadingUnfinishedImage_ = false;
    CModelDefaults modelDefaults_;
    std::unique_ptr<SPerUserTexts> perUserTexts_;
    bool inLoadPass_ = false;
    mutable DWORD traceMode_ = 0;
    mutable int traceDepth_ = 0;
    std::vector<BYTE> devmodeImage_;
    std::vector<BYTE> propertyImage_;
};

} // namespace ConvDev
