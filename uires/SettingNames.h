// Names of functions and elements for the UI resources: the display name the
// settings model carries (in the language of function 114), else the string
// of the resource id the model gives, chosen by the printer's region. Both
// UI resource forms look names up through it, each with its own engine,
// region code and string module.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "settings/NodeDataAccessor.h"

namespace UICore {
class CUICore;
}

namespace UIRes {

class CResourceModule;

// Region codes of the regional attributes.
inline constexpr WCHAR kRegionJapan = u'J';
inline constexpr WCHAR kRegionAmericas = u'A';
inline constexpr WCHAR kRegionWorld = u'W';

// The format of an element's unit text, with the unit as its one argument.
inline constexpr UINT kUnitFormatStringId = 51404;
// Characters of a formatted unit text, its terminator included.
inline constexpr DWORD kUnitTextChars = 32;
// The function whose element names carry their unit text.
inline constexpr DWORD kUnitNamedFunction = 167;

class CSettingNames {
public:
    // unitChars: characters of the unit attribute that are read, terminator
    // included.
    CSettingNames(UICore::CUICore* engine, WCHAR region, CResourceModule* strings, DWORD unitChars)
        : engine_(engine), region_(region), strings_(strings), unitChars_(unitChars)
    {
    }

    bool FunctionName(DWORD functionId, std::u16string& text) const;
    bool ElementName(DWORD functionId, DWORD eid, std::u16string& text) const;
    // The element's second text; never a display name.
    bool ElementSubText(DWORD functionId, DWORD eid, std::u16string& text) const;
    // Appends the element's formatted unit text to text when the result
    // keeps within capacity characters (terminator included).
    bool AppendElementUnit(DWORD functionId, DWORD eid, std::u16string& text, DWORD capacity) const;

    bool FunctionRscId(DWORD functionId, LONG* id) const;
    bool ElementRscId(DWORD functionId, DWORD eid, LONG* id) const;
    bool ElementSubRscId(DWORD functionId, DWORD eid, LONG* id) const;
    bool ElementUnitText(DWORD functionId, DWORD eid, std::u16string& unit) const;

    // Functions of the model are 0 to 500 and 801 to 1199; other ids name
    // DrvSubFunction items of the UI information.
    static UICore::CNodeDataAccessor FunctionNode(DWORD functionId);

private:
    bool DisplayName(const UICore::CNodeDataAccessor& node, std::u16string& text) const;
    bool Attribute(const UICore::CNodeDataAccessor& node, SHORT attributeId, LONG* value) const;
    // The attribute of the printer's region among three (J, A, W); 0 without one.
    SHORT RegionalAttribute(SHORT japan, SHORT americas, SHORT world) const;
    LONG ElementBase(const UICore::CNodeDataAccessor& function, bool regional) const;
    // The element's resource id attribute (by the function's regional flag).
    using RscIdPick = bool (CSettingNames::*)(const UICore::CNodeDataAccessor& element, bool regional,
                                              LONG* rscid) const;
    bool PickNameRscId(const UICore::CNodeDataAccessor& element, bool regional, LONG* rscid) const;
    bool PickSubRscId(const UICore::CNodeDataAccessor& element, bool regional, LONG* rscid) const;
    // The function's element base plus the picked id; false when the element
    // node names another element by ownIdAttribute (eid or sub_eid) or has
    // no id to pick.
    bool ElementId(DWORD functionId, DWORD eid, SHORT ownIdAttribute, RscIdPick pick, LONG* id) const;
    bool RegionalElementRscId(const UICore::CNodeDataAccessor& element, LONG* rscid) const;

    UICore::CUICore* engine_;
    WCHAR region_;
    CResourceModule* strings_;
    DWORD unitChars_;
};

} // namespace UIRes
