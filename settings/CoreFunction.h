// A function (one setting) of the model: its value type and flag words, its
// element list loaded on first use from the model loader, the current element
// and the criteria that pick the default element.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "settings/CoreBaseInfo.h"
#include "settings/IModelInfoHandler.h"

namespace UICore {

class CCoreDevmode;
class CCoreProhibit;
class IElementLoader;

namespace FunctionValueType {
constexpr DWORD List = 0, Integer = 2, Double = 3, String = 4;
} // namespace FunctionValueType

namespace FunctionFlag {
constexpr DWORD InchUnitSelector = 0x80;
constexpr DWORD DefaultCriteria = 0x2000000;
} // namespace FunctionFlag

// Functions whose current values the default criteria read.
constexpr DWORD kCriteriaFid155 = 155, kCriteriaFid132 = 132, kCriteriaFid194 = 194, kCriteriaFid154 = 154;
// Shown when a user-made element is no longer in its function's list.
constexpr DWORD kMessageUserElementMissing = 78;

class CCoreFunction : public CCoreBaseInfo {
public:
    CCoreFunction();
    ~CCoreFunction() override;

    bool EnsureElements();
    CCoreBaseInfo* GetCurrentElement();
    int GetCurrentEid(DWORD* eid) const;
    CCoreBaseInfo* FindElement(DWORD eid);
    CCoreBaseInfo* GetDefaultElement();
    int SetCurrentElement(CCoreBaseInfo* element, CCoreProhibit* evaluator, std::vector<DWORD>* messages, int force);
    // Leaves the function without a current element, as a restored state
    // that had none asks.
    void ClearCurrentElement() { current_ = nullptr; }
    int FindAllowedElement(CCoreProhibit* evaluator, CCoreBaseInfo** out, int reportCurrent,
                           std::vector<DWORD>* messages);
    int PutElement(CCoreBaseInfo* element, int userDefined, int admin);
    int RemoveUserElement(const CCoreBaseInfo* element);
    int ReplaceElementList(NodeList list, CCoreProhibit* evaluator);
    // After a model source filled the node: takes the fid, the value type and
    // the flag words from the node's own attributes, the unit its flags select
    // and the load context.
    void SetUpLoaded(DWORD fid, DWORD unitA, DWORD unitB, WCHAR region, CCoreDevmode** snapshotHolder);

    DWORD FunctionId() const { return functionId_; }
    void SetFunctionId(DWORD id) { functionId_ = id; }
    DWORD ValueType() const { return valueType_; }
    DWORD Flags() const { return flags_; }
    DWORD CustomizeFlags() const { return customizeFlags_; }
    void SetElementLoader(IElementLoader* loader) { elementLoader_ = loader; }
    void SetUnitSelector(DWORD unit) { unitSelector_ = unit; }
    DWORD UnitSelector() const { return unitSelector_; }
    void SetRegion(WCHAR region) { region_ = region; }
    WCHAR Region() const { return region_; }
    void SetSnapshotHolder(CCoreDevmode** holder) { snapshotHolder_ = holder; }
    const NodeList& Elements() const { return elements_; }

private:
    struct Criteria {
        DWORD e155 = 0, e132 = 0, e194 = 0;
    };
    Criteria ReadCriteria() const;
    bool IsDefault(const CCoreBaseInfo& element, const Criteria& criteria) const;
    bool InList(const CCoreBaseInfo* element) const;
    CCoreBaseInfo* FirstWithEid(DWORD eid) const;
    void MakeCurrent(CCoreBaseInfo* element, CCoreProhibit* evaluator);

    DWORD functionId_ = 0;
    CCoreBaseInfo* current_ = nullptr;
    NodeList elements_;
    DWORD valueType_ = FunctionValueType::Integer;
    DWORD flags_ = 0;
    DWORD customizeFlags_ = 0;
    IElementLoader* elementLoader_ = nullptr;
    DWORD unitSelector_ = 0;
    WCHAR region_ = 0;
    CCoreDevmode** snapshotHolder_ = nullptr;
};

} // namespace UICore
