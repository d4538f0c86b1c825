// The settings engine in the UI's terms: edit levels, shown and enabled
// tests with the UI-only flag bits, value texts, resource ids of names and
// string limits.
#include <cstdio>
#include <vector>

#include "datamgr/MessageConditions.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;
namespace NodeState = UICore::NodeState;

// Attributes of the settings model read here.
namespace ModelAttr {
// General string id, used when neither a regional nor a variant attribute is found.
inline constexpr SHORT Rscid = 13;
inline constexpr SHORT Minimum = 31;
inline constexpr SHORT Maximum = 32;
// Read from the owning function and added to an element's own id.
inline constexpr SHORT ElementBase = 34;
inline constexpr SHORT DataRscid = 35;
inline constexpr SHORT RscidWorld = 105, RscidJapan = 106, RscidAmericas = 107;
inline constexpr SHORT BaseWorld = 108, BaseJapan = 109, BaseAmericas = 110;
inline constexpr SHORT RscidOemQw = 132, RscidOemZt = 133;
} // namespace ModelAttr

// Child kind of a node's comment text.
constexpr SHORT kCommentKind = 19;
constexpr DWORD kCommentChars = 260;
constexpr DWORD kNumberTextChars = 128;
constexpr DWORD kStringValueChars = 128;

// Flag bits of functions and UI items.
namespace UIFlag {
inline constexpr DWORD DisabledWhen112Is1 = 0x100;
inline constexpr DWORD DisabledWhen112Is2 = 0x200;
inline constexpr DWORD DisabledWhen232Is1 = 0x400;
inline constexpr DWORD DisabledWhen232Is2 = 0x800;
inline constexpr DWORD DisabledOnNetwork = 0x2000;
inline constexpr DWORD HiddenOnNetwork = 0x4000;
// Shares its value with ItemDisabledForUsers. GetRegionalRscID reads the bit this way from the
// engine's function flags; IsFunctionDisabledByFlag gives it the other meaning only for ids
// outside the model ranges.
inline constexpr DWORD RegionalNames = 0x10000;
inline constexpr DWORD ItemDisabledForUsers = 0x10000;
inline constexpr DWORD ItemHiddenForUsers = 0x20000;
} // namespace UIFlag

// Element ids of the RegionVariant item: 203 and 204 select attribute 132, 205 selects 133.
constexpr DWORD kOemQwFirst = 203, kOemQwLast = 204, kOemZt = 205;

// Decides who owns an id's flags. Ids such as 500 and 801 belong to the engine; 501 to 800 and
// 1200 upwards are UI items, whose flags come from the UI info and may carry the user bits.
bool IsModelFunction(DWORD id) { return id <= 500 || (id >= 801 && id <= 1199); }

// Disabled, Prohibited and Locked nodes stay visible; only Selectable also counts as enabled in
// the tests below.
bool IsShownState(LONG state)
{
    return state == NodeState::Selectable || state == NodeState::Disabled || state == NodeState::Prohibited ||
           state == NodeState::Locked;
}

// An absent attribute reads as 0, so callers can add the result without a test, while present
// tells a stored 0 from a missing one. Id 0 stands for no attribute and never reaches the engine.
LONG ReadAttribute(UICore::CUICore& engine, const CNodeDataAccessor& node, SHORT id, bool* present)
{
    LONG value = 0;
    *present = id != 0 && engine.GetAttribute(node, id, &value) == S_OK;
    return *present ? value : 0;
}

// An unknown region gives 0, which ReadAttribute reports as absent, so the caller moves on to its
// next fallback.
SHORT RegionalChoice(WCHAR region, SHORT japan, SHORT americas, SHORT world)
{
    switch (region) {
    case u'J': return japan;
    case u'A': return americas;
    case u'W': return world;
    default: return 0;
    }
}

} // namespace

// ---- Edit levels ----

int CUIProcManagerCommon::BeginEditLevel(int level, DWORD exclusive)
{
    UICore::CUICore* engine = Engine();
    // The level is tested before the cast, since -1 would otherwise become snapshot number
    // 4294967295.
    return level >= 0 && engine ? engine->SaveSnapshot(static_cast<DWORD>(level), exclusive) : 0;
}

int CUIProcManagerCommon::UndoEditLevel(int level)
{
    UICore::CUICore* engine = Engine();
    return level >= 0 && engine ? engine->RestoreSnapshot(static_cast<DWORD>(level)) : 0;
}

// Drops the level's snapshot without restoring it; going back to the saved values takes
// UndoEditLevel while the snapshot still exists.
int CUIProcManagerCommon::EndEditLevel(int level)
{
    UICore::CUICore* engine = Engine();
    return level >= 0 && engine ? engine->DeleteSnapshot(static_cast<DWORD>(level)) : 0;
}

// Picks the engine setter by value type, because each type has its own. Types without a case here,
// strings among them, are left unchanged and still answer 1, so only a missing engine or a failing
// setter gives 0.
int CUIProcManagerCommon::ResetFunctionToDefault(DWORD functionId)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return 0;
    HRESULT result = S_OK;
    switch (engine->GetFunctionType(functionId)) {
    case UICore::FunctionValueType::List:
        result = engine->SetCurrentElement(functionId, 0, nullptr, 1, 1, 0, 1, nullptr, 0, 0);
        break;
    case UICore::FunctionValueType::Integer: result = engine->SetIntValue(functionId, 0, nullptr, 1); break;
    case UICore::FunctionValueType::Double: result = engine->SetDoubleValue(functionId, 0.0, nullptr, 1); break;
    default: return 1;
    }
    // Judged by sign, so S_FALSE also counts as success, unlike the readers in this file, which
    // insist on S_OK.
    return result >= 0 ? 1 : 0;
}

// ---- Elements, states and flags ----

int CUIProcManagerCommon::InitElementAccessor(DWORD functionId, DWORD eid, CNodeDataAccessor* accessor)
{
    // The engine is only required to exist here. The accessor is built from the two ids alone, so
    // a result of 1 does not prove that the element exists.
    if (!Engine() || !accessor)
        return 0;
    *accessor = CNodeDataAccessor::Element(functionId, eid);
    return 1;
}

int CUIProcManagerCommon::GetFunctionElements(DWORD functionId, UICore::AccessorList* list, DWORD mode,
                                              DWORD includeAll)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !list)
        return 0;
    return DataMgr::GatherItemAccessors(functionId, list, mode, includeAll, engine);
}

LONG CUIProcManagerCommon::FunctionState(DWORD functionId)
{
    UICore::CUICore* engine = Engine();
    // NotFound is not among the states IsShownState accepts, so a missing engine makes the node
    // neither shown nor enabled.
    return engine ? engine->GetFunctionState(CNodeDataAccessor::Function(functionId)) : NodeState::NotFound;
}

LONG CUIProcManagerCommon::ElementState(DWORD functionId, DWORD eid)
{
    UICore::CUICore* engine = Engine();
    return engine ? engine->GetElementState(CNodeDataAccessor::Element(functionId, eid), 0, nullptr)
                  : NodeState::NotFound;
}

// Combines the engine's state with the hiding flags. The disabled output reflects the engine's
// state alone, so a function disabled only by a flag reports 0 there. Without an engine the output
// is not written, so callers should initialise it.
int CUIProcManagerCommon::IsFunctionShown(DWORD functionId, DWORD* disabled)
{
    if (!Engine())
        return 0;
    const LONG state = FunctionState(functionId);
    if (disabled)
        *disabled = state == NodeState::Disabled ? 1 : 0;
    return IsShownState(state) && !IsFunctionHiddenByFlag(functionId) ? 1 : 0;
}

// Only a Selectable function that no flag disables is enabled. Both outputs describe the engine's
// state, so a result of 0 with both at 0 can come from a flag or from another state such as
// Prohibited. Hiding flags are not consulted here; that is the job of IsFunctionShown.
int CUIProcManagerCommon::IsFunctionEnabled(DWORD functionId, DWORD* locked, DWORD* disabled)
{
    if (!Engine())
        return 0;
    const LONG state = FunctionState(functionId);
    if (locked)
        *locked = state == NodeState::Locked ? 1 : 0;
    if (disabled)
        *disabled = state == NodeState::Disabled ? 1 : 0;
    return state == NodeState::Selectable && !IsFunctionDisabledByFlag(functionId) ? 1 : 0;
}

int CUIProcManagerCommon::IsElementShown(DWORD functionId, DWORD eid)
{
    if (!Engine())
        return 0;
    // Flags are kept per function, so a hiding flag takes all elements of the function with it,
    // whatever their own states are.
    return IsShownState(ElementState(functionId, eid)) && !IsFunctionHiddenByFlag(functionId) ? 1 : 0;
}

int CUIProcManagerCommon::IsElementEnabled(DWORD functionId, DWORD eid)
{
    if (!Engine())
        return 0;
    return ElementState(functionId, eid) == NodeState::Selectable && !IsFunctionDisabledByFlag(functionId) ? 1 : 0;
}

// Fetches the flags from the engine or the UI info, depending on the id. Both must exist even
// though one is asked. A true result therefore also guarantees that dataManager_ and Engine() are
// usable, which the flag tests below rely on when they go on without further null checks.
bool CUIProcManagerCommon::FlagOf(DWORD id, DWORD* flag)
{
    UICore::CUICore* engine = Engine();
    DataMgr::CUIInfoCommon* info = dataManager_ ? dataManager_->GetUIInfo() : nullptr;
    if (!engine || !info)
        return false;
    *flag = 0;
    if (IsModelFunction(id))
        *flag = engine->GetFunctionFlags(id);
    else
        info->GetSubFunctionFlag(id, flag);
    return true;
}

// Administrator access (function 110 not 0) lifts the UI items' user flags;
// a value that cannot be read counts as access.
bool CUIProcManagerCommon::IsAdministratorOrUnknown()
{
    DWORD eid = 0;
    // Uses Engine() unchecked, so call it only after FlagOf has succeeded.
    return Engine()->GetCurrentElementId(UIItem::Administrator, &eid, 0) != S_OK || eid != 0;
}

// The network rule comes before the administrator test, so it hides model functions and UI items
// from administrators too. The user flag is checked last and applies to UI items alone. When the
// flags cannot be fetched, nothing is hidden.
int CUIProcManagerCommon::IsFunctionHiddenByFlag(DWORD id)
{
    DWORD flag = 0;
    if (!FlagOf(id, &flag))
        return 0;
    if ((flag & UIFlag::HiddenOnNetwork) && dataManager_->IsNetworkPrinter())
        return 1;
    if (IsAdministratorOrUnknown())
        return 0;
    return !IsModelFunction(id) && (flag & UIFlag::ItemHiddenForUsers) ? 1 : 0;
}

// The two modes and the network rule bind everyone; only the user flag is lifted by administrator
// access. For example, flag 0x100 with mode 112 at 1 disables the id even for an administrator,
// while 0x10000 disables UI item 600 for ordinary users but leaves model function 100 alone.
int CUIProcManagerCommon::IsFunctionDisabledByFlag(DWORD id)
{
    DWORD flag = 0;
    if (!FlagOf(id, &flag))
        return 0;
    const DWORD mode112 = dataManager_->GetItemValue(UIItem::Mode112, 0);
    if ((mode112 == 1 && (flag & UIFlag::DisabledWhen112Is1)) || (mode112 == 2 && (flag & UIFlag::DisabledWhen112Is2)))
        return 1;
    const DWORD mode232 = dataManager_->GetItemValue(UIItem::Mode232, 0);
    if ((mode232 == 1 && (flag & UIFlag::DisabledWhen232Is1)) || (mode232 == 2 && (flag & UIFlag::DisabledWhen232Is2)))
        return 1;
    if ((flag & UIFlag::DisabledOnNetwork) && dataManager_->IsNetworkPrinter())
        return 1;
    if (IsAdministratorOrUnknown())
        return 0;
    return !IsModelFunction(id) && (flag & UIFlag::ItemDisabledForUsers) ? 1 : 0;
}

// ---- Texts and resource ids ----

int CUIProcManagerCommon::GetFunctionValueText(DWORD functionId, std::u16string& text, DWORD defaults)
{
    // Lists and strings fill the text inside their own case and return. Integers and doubles are
    // first formatted into the narrow buffer and share the conversion at the end. A value that
    // cannot be read returns 0 before the text is touched.
    UICore::CUICore* engine = Engine();
    IUIResource* resources = dataManager_ ? dataManager_->GetUIResource() : nullptr;
    if (!engine || !resources)
        return 0;
    char number[kNumberTextChars] = {};
    switch (engine->GetFunctionType(functionId)) {
    case UICore::FunctionValueType::List: {
        DWORD eid = 0;
        if (engine->GetCurrentElementId(functionId, &eid, defaults) != S_OK)
            return 0;
        return resources->GetElementName(functionId, eid, text) ? 1 : 0;
    }
    case UICore::FunctionValueType::Integer: {
        LONG value = 0;
        if (engine->GetIntValue(functionId, &value, nullptr, nullptr, defaults) != S_OK)
            return 0;
        std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
        break;
    }
    case UICore::FunctionValueType::Double: {
        double value = 0.0;
        if (engine->GetDoubleValue(functionId, &value, nullptr, nullptr, defaults) != S_OK)
            return 0;
        std::snprintf(number, sizeof number, "%s", zq::RealText(value).c_str());
        break;
    }
    case UICore::FunctionValueType::String: {
        // One character more than the longest value read, for the terminator.
        WCHAR buffer[kStringValueChars + 1] = {};
        if (engine->GetStringValue(functionId, buffer, kStringValueChars + 1, nullptr, defaults) != S_OK)
            return 0;
        text = buffer;
        return 1;
    }
    default: return 0;
    }
    text = zq::Utf8ToWide(number);
    return 1;
}

// The result is the node's own id plus, for an element, the base of its owning function: own 12
// and base 3000 give 3012. In region J with the regional flag, the own id is sought in attribute
// 106, then in the variant's attribute, then in 13, and the base in 109, then in 34. Parts not
// found count as 0, so 0 means that nothing was found or the parts add up to 0.
DWORD CUIProcManagerCommon::GetRegionalRscID(const CNodeDataAccessor& accessor)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return 0;
    const bool element = accessor.kind == UICore::AccessorKind::Element;
    const bool function = accessor.kind == UICore::AccessorKind::Function;
    // Other accessor kinds are not looked up for flags and so use the general attribute directly.
    const DWORD flag = element || function ? engine->GetFunctionFlags(accessor.id1) : 0;
    const bool regional = (flag & UIFlag::RegionalNames) != 0;
    bool present = false;
    LONG own = 0;
    if (regional) {
        const SHORT chosen = RegionalChoice(region_, ModelAttr::RscidJapan, ModelAttr::RscidAmericas,
                                            ModelAttr::RscidWorld);
        own = ReadAttribute(*engine, accessor, chosen, &present);
        DWORD oem = 0;
        // The variant matters only when the region's own attribute is missing; a stored regional
        // value wins even if it is 0.
        if (!present && engine->GetCurrentElementId(UIItem::RegionVariant, &oem, 0) == S_OK) {
            const SHORT variant = oem >= kOemQwFirst && oem <= kOemQwLast ? ModelAttr::RscidOemQw
                                  : oem == kOemZt                         ? ModelAttr::RscidOemZt
                                                                          : ModelAttr::Rscid;
            own = ReadAttribute(*engine, accessor, variant, &present);
        }
    }
    // Reached with present still false for nodes that are not regional, and for regional ones
    // whose earlier attributes were all missing.
    if (!present)
        own = ReadAttribute(*engine, accessor, ModelAttr::Rscid, &present);
    LONG base = 0;
    if (element) {
        const CNodeDataAccessor owner = CNodeDataAccessor::Function(accessor.id1);
        // Cleared because it still holds the outcome for the own id, which would otherwise
        // suppress the read of the general base.
        present = false;
        if (regional)
            base = ReadAttribute(
                *engine, owner,
                RegionalChoice(region_, ModelAttr::BaseJapan, ModelAttr::BaseAmericas, ModelAttr::BaseWorld), &present);
        if (!present)
            base = ReadAttribute(*engine, owner, ModelAttr::ElementBase, &present);
    }
    return static_cast<DWORD>(base + own);
}

// A comment stored with the node takes precedence over the string resource its attribute names.
// The text is written only when one of the two is found.
int CUIProcManagerCommon::GetNodeDisplayText(const CNodeDataAccessor& accessor, std::u16string& text)
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return 0;
    WCHAR comment[kCommentChars] = {};
    if (engine->GetValueString(accessor, kCommentKind, comment, kCommentChars) == S_OK) {
        text = comment;
        return 1;
    }
    IUIResource* resources = dataManager_->GetUIResource();
    bool present = false;
    const LONG id = ReadAttribute(*engine, accessor, ModelAttr::DataRscid, &present);
    WCHAR buffer[kUIStringChars] = {};
    // A missing attribute must stop here, since the id would otherwise be 0 and be looked up as a
    // real string.
    if (!present || !resources || !resources->GetString(static_cast<UINT>(id), buffer, kUIStringChars))
        return 0;
    text = buffer;
    return 1;
}

// Uses the element's limits only when both are present; a lone minimum or maximum is ignored.
// Otherwise the range starts at 0 and ends one below the size the engine reports, so a size of 33
// gives 0 to 32.
int CUIProcManagerCommon::GetStringLengthRange(DWORD functionId, DWORD eid, DWORD* minimum, DWORD* maximum)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !minimum || !maximum || engine->GetFunctionType(functionId) != UICore::FunctionValueType::String)
        return 0;
    const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, eid);
    bool hasMinimum = false;
    bool hasMaximum = false;
    const LONG low = ReadAttribute(*engine, element, ModelAttr::Minimum, &hasMinimum);
    const LONG high = ReadAttribute(*engine, element, ModelAttr::Maximum, &hasMaximum);
    if (hasMinimum && hasMaximum) {
        *minimum = static_cast<DWORD>(low);
        *maximum = static_cast<DWORD>(high);
        return 1;
    }
    DWORD size = 0;
    // With no buffer the call serves only to obtain the size. Its result is not tested: a size
    // left at 0 yields a maximum of 0, and the guard below keeps the subtraction from wrapping.
    engine->GetStringValue(functionId, nullptr, 0, &size, 0);
    *minimum = 0;
    *maximum = size > 0 ? size - 1 : 0;
    return 1;
}

} // namespace UIProc
