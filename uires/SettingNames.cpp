/*
 * Finds names for functions and elements, first as a display name from the settings engine, then
 * as a string resource whose id is built from node attributes. Names and second texts of elements
 * share one id calculation, which adds a base taken from the function to an id taken from the
 * element; a member pointer chooses how the element's id is read. Function flags and the region
 * code decide which attributes are tried. Lookups report failure through their result, and the
 * text outputs are written only on success.
 */
#include "uires/SettingNames.h"

#include <vector>

#include "settings/UICore.h"
#include "uires/ResourceModule.h"
#include "uires/ResourceTextFormat.h"
#include "uires/UIResource.h"

namespace UIRes {
namespace {

using UICore::CNodeDataAccessor;

// Attributes of the name lookups.
constexpr SHORT kEidAttribute = 11;
constexpr SHORT kRscidAttribute = 13;
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kElementBaseAttribute = 34;
constexpr SHORT kRscidWorld = 105, kRscidJapan = 106, kRscidAmericas = 107;
constexpr SHORT kBaseWorld = 108, kBaseJapan = 109, kBaseAmericas = 110;
constexpr SHORT kRscidOemQw = 132, kRscidOemZt = 133;
constexpr SHORT kSubEidAttribute = 64, kSubRscidAttribute = 65;
constexpr SHORT kSubRscidWorld = 111, kSubRscidJapan = 112, kSubRscidAmericas = 113;
constexpr SHORT kUnitTextAttribute = 212;

// Function flag: the element names depend on the region.
constexpr LONG kRegionalNames = 0x10000;

// Function 161 (the OEM variant) picks the element's resource attribute.
constexpr DWORD kOemFunction = 161;
constexpr DWORD kOemQwFirst = 203, kOemQwLast = 204, kOemZt = 205;

constexpr DWORD kLastLowFunction = 500, kFirstHighFunction = 801, kLastHighFunction = 1199;
constexpr DWORD kSubFunctionItemKind = 71;

} // namespace

CNodeDataAccessor CSettingNames::FunctionNode(DWORD functionId)
{
    // Ids 500 and 801 become function nodes; 501 to 800 and those from 1200 up become UI items of
    // kind 71, with the id as the item's number.
    const bool modelFunction = functionId <= kLastLowFunction ||
                               (functionId >= kFirstHighFunction && functionId <= kLastHighFunction);
    return modelFunction ? CNodeDataAccessor::Function(functionId)
                         : CNodeDataAccessor::UIItem(kSubFunctionItemKind, functionId);
}

bool CSettingNames::DisplayName(const CNodeDataAccessor& node, std::u16string& text) const
{
    std::vector<WCHAR> buffer(UICore::kDisplayNameCapacity, 0);
    // An empty display name counts as a failure, which sends the callers on to the string
    // resource.
    if (!engine_ || engine_->GetDisplayName(node, buffer.data()) != S_OK || buffer[0] == 0)
        return false;
    text = buffer.data();
    return true;
}

bool CSettingNames::Attribute(const CNodeDataAccessor& node, SHORT attributeId, LONG* value) const
{
    // Attribute id 0 means there is nothing to ask for. RegionalAttribute returns it for an
    // unknown region, so such a lookup fails here and the caller goes on to its general attribute.
    return attributeId != 0 && engine_ && engine_->GetAttribute(node, attributeId, value) == S_OK;
}

SHORT CSettingNames::RegionalAttribute(SHORT japan, SHORT americas, SHORT world) const
{
    switch (region_) {
    case kRegionJapan: return japan;
    case kRegionAmericas: return americas;
    case kRegionWorld: return world;
    default: return 0;
    }
}

bool CSettingNames::FunctionRscId(DWORD functionId, LONG* id) const
{
    return Attribute(FunctionNode(functionId), kRscidAttribute, id);
}

bool CSettingNames::FunctionName(DWORD functionId, std::u16string& text) const
{
    const CNodeDataAccessor node = FunctionNode(functionId);
    if (DisplayName(node, text))
        return true;
    LONG id = 0;
    // The id must be read before the string is loaded, and the order of the && terms ensures it. A
    // null string module makes the lookup fail.
    return FunctionRscId(functionId, &id) && strings_ && strings_->LoadText(static_cast<UINT>(id), text);
}

LONG CSettingNames::ElementBase(const CNodeDataAccessor& function, bool regional) const
{
    LONG base = 0;
    // A regional base wins, even when it is 0. Without the flag, or when the regional attribute
    // cannot be read, the general base is used, and a function with neither gets 0, so the
    // element's id then stands alone.
    if (regional && Attribute(function, RegionalAttribute(kBaseJapan, kBaseAmericas, kBaseWorld), &base))
        return base;
    return Attribute(function, kElementBaseAttribute, &base) ? base : 0;
}

// Tries three sources in turn: the region's attribute, the one chosen by the current element of
// function 161, then the general one. It uses engine_ unchecked, which holds because it is reached
// through ElementId, where a null engine is turned away.
bool CSettingNames::RegionalElementRscId(const CNodeDataAccessor& element, LONG* rscid) const
{
    if (Attribute(element, RegionalAttribute(kRscidJapan, kRscidAmericas, kRscidWorld), rscid))
        return true;
    DWORD oem = 0;
    if (engine_->GetCurrentElementId(kOemFunction, &oem, 0) == S_OK) {
        // Elements 203 and 204 read attribute 132, and 205 reads 133. Other values keep the
        // general attribute.
        SHORT attribute = kRscidAttribute;
        if (oem >= kOemQwFirst && oem <= kOemQwLast)
            attribute = kRscidOemQw;
        else if (oem == kOemZt)
            attribute = kRscidOemZt;
        if (Attribute(element, attribute, rscid))
            return true;
    }
    return Attribute(element, kRscidAttribute, rscid);
}

bool CSettingNames::ElementId(DWORD functionId, DWORD eid, SHORT ownIdAttribute, RscIdPick pick, LONG* id) const
{
    if (!engine_)
        return false;
    const CNodeDataAccessor element = CNodeDataAccessor::Element(functionId, eid);
    LONG own = 0;
    // A missing own id is accepted; only one that is present and different rejects the element.
    // Asked for eid 5, a node whose attribute says 7 fails.
    if (Attribute(element, ownIdAttribute, &own) && static_cast<DWORD>(own) != eid)
        return false; // found by another of its ids
    const CNodeDataAccessor function = FunctionNode(functionId);
    LONG flags = 0;
    // Unreadable flags count as none set, so the general attributes are used.
    if (!Attribute(function, kFlagAttribute, &flags))
        flags = 0;
    const bool regional = (flags & kRegionalNames) != 0;
    LONG rscid = 0;
    // Calls the chosen picker on this object. With a base of 2000 and a picked id of 15 the result
    // is 2015; when nothing can be picked, id stays unwritten.
    if (!(this->*pick)(element, regional, &rscid))
        return false;
    *id = ElementBase(function, regional) + rscid;
    return true;
}

bool CSettingNames::PickNameRscId(const CNodeDataAccessor& element, bool regional, LONG* rscid) const
{
    return regional ? RegionalElementRscId(element, rscid) : Attribute(element, kRscidAttribute, rscid);
}

bool CSettingNames::PickSubRscId(const CNodeDataAccessor& element, bool regional, LONG* rscid) const
{
    const SHORT regionalAttribute = RegionalAttribute(kSubRscidJapan, kSubRscidAmericas, kSubRscidWorld);
    // Goes straight from the region's attribute to the general one, with no step for function 161
    // as names have.
    return (regional && Attribute(element, regionalAttribute, rscid)) || Attribute(element, kSubRscidAttribute, rscid);
}

bool CSettingNames::ElementRscId(DWORD functionId, DWORD eid, LONG* id) const
{
    return ElementId(functionId, eid, kEidAttribute, &CSettingNames::PickNameRscId, id);
}

bool CSettingNames::ElementSubRscId(DWORD functionId, DWORD eid, LONG* id) const
{
    return ElementId(functionId, eid, kSubEidAttribute, &CSettingNames::PickSubRscId, id);
}

bool CSettingNames::ElementSubText(DWORD functionId, DWORD eid, std::u16string& text) const
{
    LONG id = 0;
    return ElementSubRscId(functionId, eid, &id) && strings_ && strings_->LoadText(static_cast<UINT>(id), text);
}

bool CSettingNames::ElementName(DWORD functionId, DWORD eid, std::u16string& text) const
{
    // A display name is returned as it is, without the unit text, even for function 167.
    if (DisplayName(CNodeDataAccessor::Element(functionId, eid), text))
        return true;
    LONG id = 0;
    // Loaded into a local, so the caller's text changes only once the whole name is ready.
    std::u16string name;
    if (!ElementRscId(functionId, eid, &id) || !strings_ || !strings_->LoadText(static_cast<UINT>(id), name))
        return false;
    std::u16string unit;
    // The unit is optional: if it cannot be had, the name is still returned without it.
    if (functionId == kUnitNamedFunction && AppendElementUnit(functionId, eid, unit, kUIStringChars))
        name += unit;
    text = name;
    return true;
}

bool CSettingNames::ElementUnitText(DWORD functionId, DWORD eid, std::u16string& unit) const
{
    // A unit size of 0 would leave no buffer to read into.
    if (!engine_ || unitChars_ == 0)
        return false;
    std::vector<WCHAR> buffer(unitChars_, 0);
    DWORD length = unitChars_;
    if (engine_->GetAttributeString(CNodeDataAccessor::Element(functionId, eid), kUnitTextAttribute, buffer.data(),
                                    &length) != S_OK)
        return false;
    unit = buffer.data();
    return true;
}

bool CSettingNames::AppendElementUnit(DWORD functionId, DWORD eid, std::u16string& text, DWORD capacity) const
{
    std::u16string unit;
    WCHAR format[kUnitTextChars] = {};
    // Both the unit and its format string are needed. The unit is read first, and any failure
    // leaves text untouched.
    if (!ElementUnitText(functionId, eid, unit) || !strings_ ||
        !strings_->GetText(kUnitFormatStringId, format, kUnitTextChars))
        return false;
    WCHAR formatted[kUnitTextChars] = {};
    const DWORD length = FormatResourceText(formatted, kUnitTextChars, format, {unit});
    // Strictly less leaves room for the terminator: with a capacity of 520, 500 characters take a
    // unit of 19 but not one of 20. A unit that does not fit is dropped whole, not cut.
    if (text.size() + length >= capacity)
        return false;
    text += formatted;
    return true;
}

} // namespace UIRes
