// The settings engine of one printer: the function map built from the model
// information, the priority list, the prohibition evaluator, the items and
// the snapshots. Everything else reads and changes settings through it.
//
// The operations are defined across several sources: the queries in
// UICore.cpp, the build-up (with TakeSnapshot, which makes the live
// snapshot) in UICoreBuildUp.cpp, the value setters and the prohibition
// resolution in UICoreSetValues.cpp, recommendations, presets, user-made
// elements, stored snapshots and the converter queries in UICoreUserData.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreDevmode.h"
#include "settings/CoreFunction.h"
#include "settings/CorePriority.h"
#include "settings/CoreProhibit.h"
#include "settings/IModelInfoHandler.h"
#include "settings/IRecordView.h"
#include "settings/ModelInfo.h"
#include "settings/NodeDataAccessor.h"

class IFilePath;

namespace FileUtil {
class CUCFileManager;
}

namespace ConvDev {
class ICoreStamp;
}

namespace UICore {

// Message ids the set operations append for the caller to show.
using MessageList = std::vector<DWORD>;

// Result of an operation that had nothing to work on (not loaded, wrong
// kind or value type, node or attribute missing, value out of range).
constexpr HRESULT kNotAvailable = 1;

// State codes of functions and elements.
namespace NodeState {
constexpr LONG Selectable = 0, Disabled = 1, Prohibited = 2, Hidden = 3, Locked = 4, NotFound = -1;
} // namespace NodeState

// Bits of a function's `flag` word read by the engine.
namespace EngineFlag {
constexpr DWORD DependencyOnChoice = 0x2;
constexpr DWORD PresetExcludedByDefault = 0x4;
constexpr DWORD SortByListOrder = 0x10;
constexpr DWORD ForceLock = 0x20;
constexpr DWORD ReportKeptCurrent = 0x40;
constexpr DWORD NorthAmericaUnits = 0x80;
constexpr DWORD OptionalElements = 0x20000;
constexpr DWORD NotLockedBy170 = 0x40000;
constexpr DWORD PresetForceLock = 0x200000;
constexpr DWORD LockReportsToPreset = 0x400000;
constexpr DWORD ShareElementList = 0x800000;
constexpr DWORD LogicalFilterFunctions = 0x1000000;
constexpr DWORD ShareUserElementList = 0x4000000;
constexpr DWORD PaperMaskFromFunction7 = 0x40000000;
constexpr DWORD DependencyOnRestore = 0x80000000;
} // namespace EngineFlag

// Function ids with a fixed meaning to the engine.
namespace EngineFid {
constexpr DWORD Paper = 7;
constexpr DWORD Preset = 111;
constexpr DWORD Language = 114;
constexpr DWORD Lock = 170;
constexpr DWORD PresetAlias39 = 231;
} // namespace EngineFid

// The element of a lock function (170, or a function's forcelock_fid) that
// locks.
constexpr DWORD kLockedEid = 1;

// Message ids of the engine's own.
constexpr DWORD kMessagePresetMetLock = 77;

// Open flags of the light engine of the capability answers.
constexpr DWORD kLightEngineOpenFlags = 0x3C;

// Item sections below the item root.
namespace ItemSection {
constexpr SHORT ModelInfo = 30, LogPrinterData = 40, UIInfoData = 41, DrvSubFunction = 71;
} // namespace ItemSection

// Capacity of a display-name buffer.
constexpr DWORD kDisplayNameCapacity = static_cast<DWORD>(kLocalizedNameCapacity);

class CUICore {
public:
    CUICore();
    CUICore(const CUICore&) = delete;
    CUICore& operator=(const CUICore&) = delete;

    // Virtual slots, in slot order.
    virtual ~CUICore();
    virtual HRESULT Initialize(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles,
                               const std::vector<DWORD>* functionIds, DWORD consoleUser, WCHAR region, DWORD openFlags);
    virtual HRESULT GetNodeList(const CNodeDataAccessor& accessor, AccessorList* out, DWORD mode);
    virtual HRESULT GetElementList(DWORD functionId, AccessorList* out, DWORD mode);
    virtual LONG GetElementState(const CNodeDataAccessor& accessor, DWORD ignoreHidden, DWORD* soft);
    virtual HRESULT GetStringValue(DWORD functionId, WCHAR* buffer, DWORD capacity, DWORD* maxLength, DWORD defaults);
    virtual HRESULT GetDoubleValue(DWORD functionId, double* value, double* minimum, double* maximum, DWORD defaults);
    virtual HRESULT GetIntValue(DWORD functionId, LONG* value, LONG* minimum, LONG* maximum, DWORD defaults);
    virtual HRESULT GetCurrentElementId(DWORD functionId, DWORD* eid, DWORD defaults);
    virtual HRESULT SetStringValue(DWORD functionId, const WCHAR* text, DWORD length, MessageList* messages,
                                   DWORD restore);
    virtual HRESULT SetDoubleValue(DWORD functionId, double value, MessageList* messages, DWORD restore);
    virtual HRESULT SetIntValue(DWORD functionId, LONG value, MessageList* messages, DWORD restore);
    virtual HRESULT SetCurrentElement(DWORD functionId, DWORD eid, MessageList* messages, DWORD restore,
                                      DWORD dependency, DWORD front, DWORD resolve, DWORD* allApplied, DWORD reserved,
                                      DWORD lockBypass);
    virtual HRESULT ResetFunction(DWORD functionId);
    virtual HRESULT ResolveProhibitions();
    virtual CModelInfo* CreateModelInfo();

    // Queries on functions.
    int HasFunction(DWORD functionId) const;
    DWORD GetFunctionType(DWORD functionId) const;
    DWORD GetFunctionFlags(DWORD functionId) const;
    DWORD GetFunctionFlags2(DWORD functionId) const;
    HRESULT GetFunctionIdList(std::vector<DWORD>* out, DWORD priority, DWORD reverse) const;
    HRESULT GetFunctionAccessorList(AccessorList* out, DWORD priority) const;
    LONG GetFunctionState(const CNodeDataAccessor& accessor);
    CCoreBaseInfo* GetCurrentElementNode(DWORD functionId);
    int GetCurrentEid(DWORD functionId, DWORD* eid);
    CCoreBaseInfo* GetDefaultElementNode(DWORD functionId);

    // Queries on elements.
    CCoreBaseInfo* FindElementNode(DWORD functionId, DWORD eid);
    CCoreBaseInfo* FindElementByIsotopeEid(DWORD functionId, DWORD id);
    CCoreBaseInfo* FindElementBySubEid(DWORD functionId, DWORD id);
    int GetElementNodes(DWORD functionId, std::vector<CCoreBaseInfo*>* out);
    int IsUserDefinedElement(const CNodeDataAccessor& accessor);

    // Queries on items.
    HRESULT GetLogPrinterItemList(DWORD itemKind, AccessorList* out) const;
    HRESULT GetUIInfoItemList(DWORD ignored, AccessorList* out) const;

    // Attribute, text and value access through an accessor.
    HRESULT GetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, LONG* value);
    HRESULT GetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, DWORD* value);
    HRESULT GetAttributeDouble(const CNodeDataAccessor& accessor, SHORT attributeId, double* value);
    HRESULT GetAttributeString(const CNodeDataAccessor& accessor, SHORT attributeId, WCHAR* buffer, DWORD* length);
    HRESULT SetAttribute(const CNodeDataAccessor& accessor, SHORT attributeId, LONG value);
    HRESULT SetAttributeBool(const CNodeDataAccessor& accessor, SHORT attributeId, LONG value);
    HRESULT RemoveAttribute(const CNodeDataAccessor& accessor, SHORT attributeId);
    HRESULT GetNodeText(const CNodeDataAccessor& accessor, WCHAR* buffer, DWORD* capacity);
    // The buffer holds kDisplayNameCapacity characters.
    HRESULT GetDisplayName(const CNodeDataAccessor& accessor, WCHAR* buffer);
    HRESULT GetValueInt(const CNodeDataAccessor& accessor, DWORD ignored, LONG* value);
    HRESULT GetValueDouble(const CNodeDataAccessor& accessor, DWORD ignored, double* value);
    HRESULT GetValueString(const CNodeDataAccessor& accessor, SHORT childKind, WCHAR* buffer, DWORD capacity);

    // Build-up.
    HRESULT ReadLocaleAsSessionUser(DWORD* unitSelector, DWORD* northAmerica);
    HRESULT ReadLocale(DWORD* unitSelector, DWORD* northAmerica);
    int Load(FileUtil::CUCFileManager* userFiles, const std::vector<DWORD>* functionIds, DWORD openFlags);
    int ShareElements(DWORD sourceId, DWORD targetId, DWORD evaluatorFlag);
    int ShareUserElements(DWORD sourceId, DWORD targetId, DWORD ignored);
    CCoreDevmode* GetCurrentSnapshot();

    // Changing settings.
    int ApplyCurrentElement(DWORD functionId, CCoreBaseInfo* element, MessageList* messages, DWORD dependency,
                            DWORD front, DWORD resolve, DWORD* allApplied, DWORD lockBypass);
    int RunDependencyPass(DWORD functionId, CCoreBaseInfo* element, MessageList* messages, DWORD* allApplied,
                          DWORD lockBypass);
    int SelectDefaultElement(DWORD functionId);
    void CollectRecommendMessages(const CCoreBaseInfo* node, MessageList* messages) const;
    int IsFunctionLocked(DWORD functionId) const;
    // Makes the lock flag follow the current element of function 170 after
    // something may have moved it.
    void RefreshLock();

    // Recommendations.
    HRESULT GetRecommendEntryList(const CNodeDataAccessor& element, AccessorList* out);
    HRESULT GetRecommendedElementList(const CNodeDataAccessor& element, AccessorList* out);
    HRESULT GetRecommendedElementId(const CNodeDataAccessor& element, DWORD functionId, DWORD* eid);
    HRESULT GetRecommendedElementIdAlt(const CNodeDataAccessor& element, DWORD functionId, DWORD* eid);
    HRESULT SetRecommendFromCurrent(const CNodeDataAccessor& element, const std::vector<DWORD>& functionIds,
                                    DWORD merge);
    HRESULT ResetRecommendElement(const CNodeDataAccessor& entry, DWORD ignored1, DWORD ignored2);
    HRESULT SetRecommendIntValue(const CNodeDataAccessor& entry, LONG value);
    int EvaluateLogical(const CNodeDataAccessor& element);

    // Presets.
    int MatchesPreset(DWORD presetId);

    // User-made elements.
    HRESULT AddCustomElement(DWORD functionId, DWORD eid, CNodeDataAccessor* out);
    HRESULT SetElementString(const CNodeDataAccessor& element, SHORT childKind, const WCHAR* text, DWORD length,
                             const DWORD* maxLength);
    HRESULT DeleteElement(DWORD functionId, DWORD eid);
    int RemoveElementNode(DWORD functionId, CCoreBaseInfo* element, DWORD ignored);
    // A user-made paper size changed in place keeps the sizes it had (each a
    // child E with `paper_width` and `paper_length`), so that a record that
    // chose it at an earlier size is known to have chosen this size, while a
    // size saved anew under the number of a deleted one holds none of the
    // deleted size's. Call before the size changes.
    HRESULT KeepEarlierPaperSize(const CNodeDataAccessor& element);
    // 1 when the paper size element has, or once had, the width and length.
    int HasHadPaperSize(const CNodeDataAccessor& element, LONG width, LONG length);
    // Stores this engine's change of the function's user-made elements (all
    // functions with -1) in the driver's user data file, which other programs
    // change too (mode 1 also in the administrator's image).
    HRESULT SaveUserData(DWORD functionId, DWORD mode);
    // The id under which the last save of the function stored the element
    // the engine had added as `eid`: another program's entry had taken that
    // id meanwhile, so the element moved (in the engine too). `eid` when it
    // kept its id.
    DWORD SavedEid(DWORD functionId, DWORD eid) const;
    // The bytes this engine last wrote to the user data file; empty before
    // its first write.
    const std::vector<uint8_t>& LastStoredUserImage() const { return lastStoredUserImage_; }

    // Stored snapshots. TakeSnapshot with copy 0 points at the live nodes.
    std::unique_ptr<CCoreDevmode> TakeSnapshot(DWORD copy);
    int SaveSnapshot(DWORD key, DWORD keepExisting);
    int RestoreSnapshot(DWORD key);
    int DeleteSnapshot(DWORD key);

    // Records written under an earlier version of the model (UICoreRecords.cpp).
    // The model's version (the root attribute `version`); 0 when it has none.
    DWORD ModelVersion() const;
    // Rewrites a record of an earlier version of the model as the model's
    // data says such a record reads now; the number of conversion steps that
    // took it (0 for a record of this version or a later one).
    int ConvertEarlierRecord(DWORD recordVersion, IRecordView& record);

    // Queries of the converters and the capability answers.
    int IsDuplexSelectable();
    int IsAnySpecialModeOn();
    DWORD IsSpecialMediaMode(DWORD duplex, DWORD stored, DWORD pagesPerSheet, DWORD orientation, DWORD paper);

    // The stamp binding registers itself here when it is attached to the engine.
    void SetCoreStamp(ConvDev::ICoreStamp* binding) { coreStamp_ = binding; }
    ConvDev::ICoreStamp* GetCoreStamp() const { return coreStamp_; }

    DWORD IsLoaded() const { return loaded_; }
    DWORD IsLocked() const { return locked_; }
    DWORD UnitSelector() const { return unitSelector_; }
    DWORD NorthAmerica() const { return northAmerica_; }
    WCHAR Region() const { return region_; }
    HANDLE Printer() const { return printer_; }
    IFilePath* Paths() const { return paths_; }
    CModelInfo* ModelInformation() const { return modelInfo_.get(); }
    CCorePriority* Priority() const { return priority_.get(); }
    CCoreProhibit* Prohibit() const { return prohibit_.get(); }
    const CCoreBaseInfo* ItemRoot() const { return itemRoot_.get(); }
    // The function node, or null.
    CCoreFunction* FindFunction(DWORD functionId) const;
    // A new copy of the model's value element (element id 0) of a function:
    // the default value and its limits, whatever the current node holds. Null
    // when the model has none.
    std::unique_ptr<CCoreItemInfo> ModelValueElement(DWORD functionId) const;
    // The current eid of a function through the virtual read, or the fallback
    // when it cannot be read.
    DWORD CurrentEidOr(DWORD functionId, DWORD fallback);

protected:
    HANDLE printer_ = nullptr;
    DWORD unitSelector_ = 0;
    DWORD northAmerica_ = 0;
    WCHAR region_ = 0;
    DWORD locked_ = 0;
    DWORD loaded_ = 0;
    IFilePath* paths_ = nullptr;
    std::unique_ptr<CModelInfo> modelInfo_;
    FunctionMap functions_;
    std::unique_ptr<CCoreProhibit> prohibit_;
    std::unique_ptr<CCorePriority> priority_;
    std::unique_ptr<CCoreBaseInfo> itemRoot_;
    std::map<DWORD, std::unique_ptr<CCoreDevmode>> snapshots_;
    ConvDev::ICoreStamp* coreStamp_ = nullptr;
    // Owned; a plain pointer because every function node keeps the address of
    // this field to read the live snapshot through it. The destructor frees it.
    CCoreDevmode* currentSnapshot_ = nullptr;

protected:
    // Section of the item root for an item accessor kind; null when missing.
    const CCoreBaseInfo* ItemSectionFor(WORD accessorKind) const;
    // The node an accessor names for attribute reads; result code on failure.
    HRESULT AddressNode(const CNodeDataAccessor& accessor, const CCoreBaseInfo** node);
    // Element lookup: by eid, then isotope_eid, then sub_eid.
    CCoreBaseInfo* LookupElement(DWORD functionId, DWORD id);
    CCoreBaseInfo* FindElementByAttribute(DWORD functionId, SHORT attributeId, DWORD id);
    // Function or element node of an accessor for attribute writes.
    HRESULT WritableNode(const CNodeDataAccessor& accessor, CCoreBaseInfo** node);

    // Paper queries of the converters and the PrintTicket provider, and the
    // renewal of the live snapshot after user-made elements or stored
    // snapshots replaced nodes (UICoreQueries.cpp, UICoreSnapshots.cpp).
public:
    // 1 when the paper (element id, or 0 for the current one of function 9,
    // or 35 while function 34 zooms) is not wider than long.
    int IsPaperPortrait(DWORD paperEid);
    // Width and length of a paper element in 0.1 mm (element 256: functions
    // 10 and 11); 1 with the size untouched when both are 0.
    HRESULT GetPaperDimensions(DWORD functionId, DWORD eid, SIZE* size);
    // Default margins in 0.1 mm (left, top, right, bottom); E_FAIL when one
    // stays negative.
    HRESULT GetDefaultMargins(DWORD functionId, DWORD eid, RECT* margins);
    // The value of the model's PrinterCapsCommon item; 0 when missing.
    DWORD PrinterCapabilities();

protected:
    // The bit of the position of a list function's current element among its
    // listed elements; 0 when it is not listed within the first 32 (or the
    // lists nest too deep to tell).
    DWORD CurrentPositionBit(DWORD functionId);
    // Makes the live snapshot anew from the current nodes and hands it to the
    // prohibition evaluator.
    void RenewCurrentSnapshot();
    // Functions that lost a user-made element since the engine was loaded:
    // the next save writes their lists even when no user-made element is
    // left, so that the images forget the removed ones.
    std::set<DWORD> userElementsRemoved_;
    // Elements the last save of each function moved to another id.
    std::map<DWORD, std::map<DWORD, DWORD>> savedEids_;
    std::vector<uint8_t> lastStoredUserImage_;
    bool StoreUserImageChanges(LPCWSTR path, const std::vector<CCoreFunction*>& written,
                               std::map<DWORD, NodeList>& before);
    // The version a user-made element was written under: its own mark, else
    // that of its image.
    static DWORD ElementVersion(const CCoreBaseInfo& element, DWORD imageVersion);
    // Converts an element of a user or administrator image written under an
    // earlier version and marks it with this one (the model information's
    // overlay converter).
    void BringElementUpToDate(DWORD functionId, CCoreBaseInfo& element, DWORD imageVersion);
    // Marks the unmarked user-made elements of the functions with this
    // version when the image they go to is of an earlier one.
    void MarkUserElements(const std::vector<CCoreFunction*>& functions, DWORD imageVersion);
    static bool MergeUserList(CCoreFunction& function, const NodeList& before, NodeList& mine, NodeList& stored,
                              std::map<DWORD, DWORD>& moved, bool& changed);

    // ---- Paper, layout and finishing queries (UICorePaperLayout.cpp) ----
public:
    // Rounding of a conversion from 0.1 mm into 0.01 inch.
    enum class InchRounding { Nearest, Up, Down };
    // value * 100 / 254 rounded as asked; a negative value is rounded by its
    // magnitude and keeps its sign.
    static LONG TenthsMmToHundredthsInch(LONG value, InchRounding rounding);

    // 1 when the orientation of function 16 matches the paper shape (also
    // when 16 cannot be read); with withRotation, inverted while function 20
    // turns the page.
    int IsPortraitLayout(DWORD withRotation);
    // Size limits of user paper (functions 10 to 13) from an element of
    // function 7; 12 and 13 in 0.01 inch. 1 when the element sets none.
    HRESULT GetPaperSizeRange(DWORD functionId, DWORD paperEid, LONG* minimum, LONG* maximum, DWORD twoSided);
    HRESULT GetCurrentPaperSizeRange(DWORD functionId, LONG* minimum, LONG* maximum, DWORD twoSided);
    // Default of a user paper function (10 to 13) from the default paper of
    // function 9.
    HRESULT GetUserPaperDefault(DWORD functionId, LONG* value);
    // Range of functions 28, 29 and 105 to 108 set by function 142.
    HRESULT GetRangeFromFunction142(DWORD functionId, LONG* minimum, LONG* maximum);
    // Default and range of function 33 set by function 474.
    HRESULT GetDefaultFromFunction474(DWORD functionId, LONG* value);
    HRESULT GetRangeFromFunction474(DWORD functionId, LONG* minimum, LONG* maximum);
    // Paper size less the default margins, in 0.1 mm.
    HRESULT GetPrintableSize(DWORD functionId, DWORD eid, SIZE* size);
    int MatchesLayoutRule(DWORD eid27, DWORD eid20);
    // The element for functions 27 (and 117) under the binding-position rule.
    DWORD ComputeLayoutElement(DWORD mode, DWORD eid, DWORD eid20, DWORD eid16, DWORD paperEid);
    // Corrections that keep 117, 150 and 27 consistent with the layout.
    void UpdateDuplexDependents();
    void CorrectFunction27();
    // The input bin (element of function 7) the element recommends and the
    // current bin may be switched to; 0 for none. ApplyRecommendedInputBin
    // sets it.
    DWORD GetRecommendedInputBin(DWORD functionId, DWORD eid);
    // 1 when function 7 was set to the element's recommended input bin.
    int ApplyRecommendedInputBin(DWORD functionId, DWORD eid);
    // State codes of finishing choices: 0 selectable, 2 prohibited, -1 when a
    // value cannot be read.
    LONG GetStapleElementState(DWORD eid);
    LONG GetPunchElementState(DWORD eid);
    LONG GetFinishingState(DWORD functionId, DWORD eid);
    LONG GetFunction40ElementState(DWORD functionId, DWORD eid);
};

} // namespace UICore
