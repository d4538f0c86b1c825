// The base of every object behind the DEVMODE-style export families: it
// binds one data manager to a caller's record for one call and offers the
// operations through which the families read and change the settings model
// by function, element and attribute id, convert it to and from the private
// DEVMODE, and reach texts, driver paths, the logical-printer summary and
// the language. The families touch the settings model only through these.
#pragma once

#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

namespace DataMgr {
class CDataManagerCommon;
}
namespace UICore {
class CUICoreDataValidater;
}

namespace DevmodeAPI {

// Attribute ids of the settings model that the families read.
namespace Attr {
inline constexpr SHORT Mid = 14, Show = 16, Value = 21, Logical = 24, Flag = 27, Version = 28;
inline constexpr SHORT PaperWidth = 41, PaperLength = 40;
inline constexpr SHORT ResH = 42, ResV = 43, MaxSizeW = 44, MinSizeW = 45, MaxSizeH = 46, MinSizeH = 47;
inline constexpr SHORT MarginLeft = 48, MarginTop = 49, MarginRight = 50, MarginBottom = 51;
inline constexpr SHORT ExpansionAuto = 62, ExpansionRetSize = 63, SubEid = 64, PicPreset = 68;
inline constexpr SHORT DefMarginNormal = 91, MsgCtrlFid = 101, MsgCtrlIid = 102, DefMarginPcl = 129;
inline constexpr SHORT CamouflageEid = 131, MarginEx2Left = 138, TextId = 503;
} // namespace Attr

// The value types of the settings model's functions.
namespace ValueType {
inline constexpr DWORD List = 0, Integer = 2, Double = 3, String = 4;
} // namespace ValueType

// The value types of the attribute vocabulary.
namespace AttrType {
inline constexpr WORD String = 0, Integer = 1, Double = 2, Boolean = 3, Unknown = 0xFFFF;
} // namespace AttrType

// The key of the settings snapshot the families keep.
inline constexpr DWORD kSnapshotKey = 1111;

// Kinds of GetDevMode.
namespace DevmodeKind {
inline constexpr int Current = 0, DefaultRebuilt = 1, Default = 2;
} // namespace DevmodeKind

struct SMargins {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

class CDevmodeAPI {
public:
    CDevmodeAPI() = default;
    CDevmodeAPI(const CDevmodeAPI&) = delete;
    CDevmodeAPI& operator=(const CDevmodeAPI&) = delete;
    // Never releases the data manager: that is UnbindDataManager's job.
    virtual ~CDevmodeAPI() = default;

    // --- the data manager of the caller's record ---
    virtual DataMgr::CDataManagerCommon* CreateDataManager() = 0;
    virtual void ReleaseDataManager(DataMgr::CDataManagerCommon* dataManager);
    virtual DataMgr::CDataManagerCommon* GetStoredDataManager() = 0;
    virtual void SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager) = 0;

    // --- DEVMODE ---
    virtual HRESULT SetDevMode(const DEVMODEW* devmode, DWORD mode);
    virtual HRESULT GetDevMode(DEVMODEW* buffer, int kind, DWORD* size);

    // --- values ---
    virtual int IsFunctionType(DWORD functionId, DWORD type);
    virtual HRESULT GetValue(DWORD functionId, DWORD* value, DWORD useDefault);
    virtual HRESULT GetDoubleValue(DWORD functionId, double* value, DWORD useDefault);
    virtual HRESULT GetStringValue(DWORD functionId, std::u16string* text, DWORD useDefault);
    virtual HRESULT SetValue(DWORD functionId, DWORD value, DWORD useDefault, DWORD force, DWORD ignoreStates);
    virtual HRESULT SetDoubleValue(DWORD functionId, double value, DWORD useDefault, DWORD force, DWORD ignoreStates);
    virtual HRESULT SetStringValue(DWORD functionId, const WCHAR* text, DWORD useDefault, DWORD force,
                                   DWORD ignoreStates);
    // Of the current paper (function 9); both 0 when it cannot be read.
    virtual HRESULT GetPaperDimensions(DWORD* width, DWORD* length);
    virtual HRESULT GetDefaultMargins(SMargins* margins);
    // res_h and res_v of the current element of function 5.
    virtual HRESULT GetResolution(DWORD* horizontal, DWORD* vertical);
    virtual HRESULT GetIntRange(DWORD functionId, LONG* minimum, LONG* maximum, DWORD raw);
    // The offered ids as 16-bit values, through the size call; the list is
    // emptied on failure.
    virtual HRESULT GetElementIdVector(DWORD functionId, std::vector<WORD>* ids, DWORD includeAll);
    virtual HRESULT GetElementIds(DWORD functionId, DWORD* count, DWORD* ids, DWORD includeAll, DWORD stateMode,
                                  DWORD presetFilter);
    virtual HRESULT GetElementIds16(DWORD functionId, DWORD* count, WORD* ids, DWORD includeAll, DWORD stateMode,
                                    DWORD presetFilter);
    virtual HRESULT GetDoubleRange(DWORD functionId, double* minimum, double* maximum);
    virtual HRESULT GetStringMaxLength(DWORD functionId, DWORD* length);
    virtual int IsValueValid(DWORD functionId, DWORD value, DWORD includeAll, DWORD stateMode);
    virtual int IsDoubleValid(DWORD functionId, double value);
    virtual int IsStringValid(DWORD functionId, const WCHAR* text);

    // --- attributes: 1 found, 0 not ---
    virtual int GetElementAttribute(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value);
    virtual int GetFunctionAttribute(DWORD functionId, SHORT attributeId, LONG* value);
    virtual int GetElementAttributeDouble(DWORD functionId, DWORD eid, SHORT attributeId, double* value);
    virtual int GetFunctionAttributeDouble(DWORD functionId, SHORT attributeId, double* value);
    virtual int GetElementAttributeBool(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value);
    virtual int GetFunctionAttributeBool(DWORD functionId, SHORT attributeId, LONG* value);
    virtual WORD GetAttributeValueType(SHORT attributeId);
    virtual int GetElementDefaultMargins(DWORD functionId, DWORD eid, SMargins* margins);
    virtual int EvaluateElementLogical(DWORD functionId, DWORD eid);
    virtual int IsUserDefinedElement(DWORD functionId, DWORD eid);

    // --- texts and paths ---
    virtual HRESULT GetResourceString(UINT id, std::u16string* text);
    virtual HRESULT GetElementName(DWORD functionId, DWORD eid, std::u16string* text);
    virtual HRESULT GetFunctionName(DWORD functionId, std::u16string* text);
    virtual HRESULT GetElementMessage(DWORD functionId, DWORD eid, std::u16string* text);
    virtual HRESULT GetPath(DWORD pathId, std::u16string* text);
    virtual HRESULT GetIniString(DWORD stringId, std::u16string* text);
    virtual HRESULT GetTempFilePath(std::u16string* text);

    // --- the logical-printer summary ---
    virtual HRESULT GetLogPrinterItem65(DWORD* value);
    virtual HRESULT GetLogPrinterItem63(DWORD* value);
    virtual HRESULT GetLogPrinterItem66(DWORD* value);
    virtual HRESULT HasLogPrinterFlag4000(DWORD* value);
    virtual HRESULT GetFunction82Version(DWORD* value);
    virtual HRESULT HasLogPrinterFlag2000(DWORD* value);

    // --- priority order, language, snapshot ---
    virtual HRESULT GetFunctionOrder(std::vector<DWORD>* ids);
    virtual HRESULT SetFunctionOrder(const std::vector<DWORD>& ids);
    virtual HRESULT GetLanguageId(DWORD* id, DWORD useDefault);
    virtual HRESULT SetLanguage(DWORD id, DWORD useDefault);
    virtual HRESULT SaveSettingsSnapshot();
    virtual HRESULT RestoreSettingsSnapshot();
    // 1 for the forwarder family, which leaves user paper sizes out.
    virtual int SkipsUserPaperSizes() { return 0; }
    virtual int UpdateTempPath();
    virtual int ReloadResourceStrings();

    // --- binding for one call ---
    HRESULT BindDataManager(LPCWSTR printerName);
    void UnbindDataManager(int force);

    DataMgr::CDataManagerCommon* DataManager() const { return dataManager_; }
    int OpenedHere() const { return openedHere_; }

protected:
    // Null without data manager or engine.
    UICore::CUICoreDataValidater* Engine() const;

private:
    // One walk over the offered elements: where the count, the ids and the
    // found flag go (each may be null) and the switches of the walk.
    struct SOfferWalk {
        DWORD* count;
        DWORD* ids;
        WORD* ids16;
        DWORD* found;
        DWORD value;
        DWORD includeAll;
        DWORD skipUserSizes;
        DWORD stateMode;
        DWORD presetFilter;
    };
    HRESULT ListOfferedElements(DWORD functionId, SOfferWalk& walk);
    int IsElementOfferedFor21(DWORD eid, DWORD includeAll);
    int IsElementOfferedFor27(DWORD eid, DWORD includeAll);
    int IsElementOfferedFor15And17(DWORD functionId, DWORD eid, DWORD includeAll);
    // The published id of an element (its camouflage_eid when the function
    // publishes them) and back.
    DWORD PublishedId(DWORD functionId, DWORD eid);
    DWORD InternalId(DWORD functionId, DWORD published);
    bool PublishesCamouflage(DWORD functionId);
    void StorePrintPreviewOff(DWORD functionId);
    HRESULT ReadCurrentInt(DWORD functionId, LONG* value, DWORD useDefault);

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    int openedHere_ = 0;
};

// Stamps the printer's name (its resolved form for a cluster name) into
// the DEVMODE's dmDeviceName, cut to 31 characters.
void WriteDeviceName(DEVMODEW* devmode, HANDLE printer, LPCWSTR printerName);

// The settings-store key of a driver: "SOFTWARE\ORVIX\PRINTER\" and its name.
std::u16string DriverStoreKey(LPCWSTR driverName);

} // namespace DevmodeAPI
