// A capability answer built from one function of the printer's settings
// model: the data manager of the call loads its engine, the caller's DEVMODE
// is applied, and element lists, states and attributes are read from it.
#pragma once

#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "platform/DevMode.h"
#include "settings/UICore.h"

namespace DDI {

// Which elements a list answer takes.
enum ElementSelectionMode : int {
    kSelectNotHidden = 0,
    kSelectSelectable = 1,
    kSelectCurrent = 2,
};

// Model attributes the builders read.
namespace CapAttr {
inline constexpr SHORT PaperLength = 40, PaperWidth = 41, ResH = 42, ResV = 43, MaxSizeW = 44, MinSizeW = 45,
                       MaxSizeH = 46, MinSizeH = 47, CamouflageEid = 131, BoxMaxSizeW = 175, BoxMinSizeW = 176,
                       BoxMaxSizeH = 177, BoxMinSizeH = 178, ExpandMaxSizeW = 179, ExpandMinSizeW = 180,
                       ExpandMaxSizeH = 181, ExpandMinSizeH = 182;
} // namespace CapAttr

class CFunctionCapCommon {
public:
    CFunctionCapCommon() = default;
    CFunctionCapCommon(const CFunctionCapCommon&) = delete;
    CFunctionCapCommon& operator=(const CFunctionCapCommon&) = delete;
    virtual ~CFunctionCapCommon();

    virtual int Initialize(HANDLE printer, const DEVMODEW* devMode, DWORD functionId,
                           DataMgr::CDataManagerCommon* dataManager);
    virtual int IsFunctionAvailable();
    virtual int IsFunctionEnabled();
    virtual int IsElementAvailable(DWORD eid);
    virtual int IsElementSelectable(DWORD eid);
    virtual DWORD GetFunctionType();
    virtual UICore::CUICore* GetUICore();
    virtual int CountElements(int mode, DWORD* count);
    // WORD entries, or DWORD entries when wide is not 0.
    virtual int GetElementIds(int mode, DWORD* count, void* ids, int wide);
    virtual int GetElementNames(int mode, DWORD* count, WCHAR* names, DWORD entryChars);
    virtual int IsCurrentElement(DWORD eid);
    virtual int GetCurrentElementAttribute(SHORT attributeId, LONG* value);
    virtual int GetIntMax(LONG* value);
    virtual int GetIntMin(LONG* value);
    virtual int GetIntValue(LONG* value);

protected:
    bool IsReady() const { return initialized_ != 0 && engine_ != nullptr; }
    UICore::CUICore& Engine() { return *engine_; }
    DataMgr::CDataManagerCommon* DataManager() { return dataManager_; }
    DWORD FunctionId() const { return functionId_; }
    // The elements a mode takes, in list order (modes 0 and 1); mode 2 takes
    // the current element, or the model's default when the live one cannot be
    // read (fromDefault tells which). False when mode 2 finds neither.
    bool TakeElements(int mode, std::vector<DWORD>& eids, bool* fromDefault = nullptr);
    // The function's element list of the list mode, as element ids.
    std::vector<DWORD> ListedElements(DWORD functionId, DWORD listMode);
    LONG ElementState(DWORD functionId, DWORD eid);
    bool ReadElementAttribute(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value);
    bool ReadCurrentEid(DWORD functionId, DWORD* eid);
    // Copies each element's display name into its entry; every element counts.
    int WriteNames(const std::vector<DWORD>& eids, DWORD* count, WCHAR* names, DWORD entryChars);

private:
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    UICore::CUICore* engine_ = nullptr;
    HANDLE printer_ = nullptr;
    const DEVMODEW* devMode_ = nullptr;
    DWORD functionId_ = 0;
    int initialized_ = 0;
    int present_ = 0;
    DWORD valueType_ = 0;
};

// The builders initialise the data manager and apply the caller's DEVMODE in
// the same way; the engine or null.
UICore::CUICore* PrepareCapabilityEngine(HANDLE printer, const DEVMODEW* devMode,
                                         DataMgr::CDataManagerCommon* dataManager);

} // namespace DDI
