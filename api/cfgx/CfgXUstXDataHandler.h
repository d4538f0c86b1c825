// The two documents of one configuration-API handle: the printer's
// configuration document (CfgX) and its UI style template (USTX). Single
// nodes and attributes are read and written through selections in the short
// names of the settings vocabulary, whole rule nodes are added and removed.
// Every answer comes from the documents as loaded and edited, never from a
// settings model; only SaveConfiguration writes a file (the CfgX document).
//
// Every operation needs both documents: with either missing it fails (false,
// a failed read or no node).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/cfgx/CfgXNodeValues.h"
#include "platform/WinTypes.h"
#include "platform/xml/XmlNode.h"
#include "settings/ThreadComInit.h"

namespace UICore {
class CCfgXmlHandler;
class CModelInfoXmlHandler;
class CUSTInfoXmlHandler;
} // namespace UICore

namespace CFGXAPI {

// Node states of the documents, kept in the attributes show and enable (each
// true when absent).
namespace DocumentState {
constexpr DWORD Shown = 1;    // show and enable absent
constexpr DWORD Hidden = 2;   // show false
constexpr DWORD Disabled = 4; // enable false, show absent
} // namespace DocumentState

// Value types of a function (its ftype).
namespace FunctionValueType {
constexpr DWORD List = 0, Integer = 2, Double = 3, String = 4;
} // namespace FunctionValueType

// Item sections below the CfgX's ModelInfo section.
enum class ItemSection { LogPrinterData, UIInfoData };

// What a USTX control is bound to.
struct ControlBinding {
    LONG functionId = 0; // 0 when the control names no function
    bool hasElement = false;
    LONG elementId = 0;
    LONG openDialog = 0; // the dialog the control opens, 0 for none
};

class CCfgXUstXDataHandler {
public:
    CCfgXUstXDataHandler();
    virtual ~CCfgXUstXDataHandler();
    CCfgXUstXDataHandler(const CCfgXUstXDataHandler&) = delete;
    CCfgXUstXDataHandler& operator=(const CCfgXUstXDataHandler&) = delete;

    // Initialises COM on the thread, creates the two document handlers when
    // absent and loads both files; true only when both loaded.
    bool Open(LPCWSTR cfgxPath, LPCWSTR ustxPath);

    // The larger custom version (ctmver of the root) of the two documents.
    bool GetCustomVersion(DWORD* version);
    // Writes the custom version into both documents; true when both took it.
    bool SetCustomVersion(DWORD version);

    // The CfgX node of a setting: with functionFlag the function node (the UI
    // item for ids 501-799); else with value type 2, 3 or 4 that type's value
    // or string node (other non-zero types select nothing); else the element,
    // of a function of any type with anyType, of a list function without.
    zq::xml::XmlNode SelectSettingNode(LONG functionId, LONG elementId, bool functionFlag, DWORD valueType,
                                       bool anyType);
    // The USTX node: a control when the control id is not 0; else a page of
    // the document or device property sheets with pageFlag; else the dialog.
    zq::xml::XmlNode SelectUiNode(LONG dialogId, LONG controlId, bool pageFlag, bool deviceFlag);

    // States (DocumentState) of CfgX function, item and list-function element
    // nodes, and of USTX nodes.
    bool GetSettingState(LONG functionId, LONG elementId, DWORD* state, bool functionFlag);
    bool SetSettingState(LONG functionId, LONG elementId, DWORD state, bool functionFlag);
    bool GetNodeState(const zq::xml::XmlNode& node, DWORD* state) const;
    bool SetNodeState(const zq::xml::XmlNode& node, DWORD state) const;
    bool SetPageState(LONG pageId, bool deviceFlag, DWORD state);

    // Integer and boolean attributes of the node SelectSettingNode chooses
    // (elements of functions of any type).
    AttributeRead GetSettingAttribute(LONG functionId, LONG elementId, SHORT attributeId, LONG* value,
                                      bool functionFlag, DWORD valueType);
    bool SetSettingAttribute(LONG functionId, LONG elementId, SHORT attributeId, LONG value, bool functionFlag,
                             DWORD valueType);

    // Makes the element the list function's only default; fails, changing
    // nothing, when the function has no such element.
    bool SetDefaultElement(LONG functionId, LONG elementId);
    // The text of the value node (type 2 or 3) or string node (type 4).
    bool SetValueText(LONG functionId, LPCWSTR text, DWORD valueType);
    // Removes data_rscid from element 0 of the function.
    bool RemoveDataRscId(LONG functionId);

    // The text of a UIInfoData item; fails when the item's max_length is
    // smaller than the required length or cannot be read.
    bool SetStringValue(SHORT itemId, LPCWSTR text, DWORD requiredLength);
    // The text of the version-string item. The needed size is the larger of
    // its max_length and its text length plus 1; a null buffer or a smaller
    // size stores the needed size and fails; an item without text stores 0.
    bool GetStringValue(LPWSTR buffer, DWORD* size);
    // The integer value attribute of an item (CustomDriverInfo is written as
    // "0x%08x"); items are never created here.
    AttributeRead GetItemValue(ItemSection section, SHORT itemId, LONG* value);
    bool SetItemValue(ItemSection section, SHORT itemId, LONG value);
    // str_data of a LogPrinterData item (at most capacity - 1 characters),
    // creating the item when it is absent.
    bool SetLogPrinterDataText(SHORT itemId, LPCWSTR text, DWORD capacity);

    // Replaces the text of the Name of the function (item) or list-function
    // element in the language (a Name without langid is language 0), or
    // appends a new Name.
    bool SetNameText(LONG functionId, LONG elementId, LPCWSTR text, LONG languageId, bool functionFlag);
    // Appends a copy of the base element with eid = the new id and base_eid =
    // the base id to the same list function.
    bool AddCustomElement(LONG functionId, LONG newElementId, LONG baseElementId);

    // A rule matches when it has exactly count Element children and each
    // equals one of the entries (fid, eid and the truth of inversion, absent
    // meaning false). Add fails with exists set when a rule matches; Delete
    // fails with missing set when none does.
    bool AddProhibitRule(const SCfgXProhibitEntry* entries, DWORD count, LONG messageId, LONG flag, bool* exists);
    bool DeleteProhibitRule(const SCfgXProhibitEntry* entries, DWORD count, bool* missing);
    bool AddRecommendRule(LONG functionId, LONG elementId, const SCfgXRecommendEntry* entries, DWORD count,
                          const SCfgXConditionEntry* conditions, DWORD conditionCount);
    // Removes every Recommend child of the list-function element; missing is
    // set for an element that does not exist or has no child node at all.
    bool DeleteRecommendRules(LONG functionId, LONG elementId, bool* missing);

    // For dialog 0 the did of every dialog, else the ctrlid of every control
    // of the dialog, in document order; nodes without the attribute skipped.
    bool CollectUiIds(LONG dialogId, std::vector<LONG>* ids);
    bool ReadControlBinding(const zq::xml::XmlNode& control, ControlBinding* binding) const;

    // Writes the CfgX document as folder\fileName through a temporary file in
    // the folder renamed over the old one, so that a failed or interrupted
    // write leaves the old file whole. The USTX document is never written.
    bool SaveConfiguration(LPCWSTR folder, LPCWSTR fileName);

private:
    bool Ready() const;
    zq::xml::XmlNode SelectFrom(UICore::CCfgXmlHandler& document, const std::u16string& query) const;
    zq::xml::XmlNode SelectCfgX(const std::u16string& query) const;
    zq::xml::XmlNode SelectItem(ItemSection section, SHORT itemId) const;
    zq::xml::XmlNode FindProhibitRule(const zq::xml::XmlNode& section, const SCfgXProhibitEntry* entries,
                                      DWORD count) const;
    zq::xml::XmlNode CreateCfgXElement(SHORT elementId) const;
    bool AppendRecommendEntry(const zq::xml::XmlNode& rule, const SCfgXRecommendEntry& entry);
    bool AppendCondition(const zq::xml::XmlNode& rule, const SCfgXConditionEntry* conditions, DWORD count) const;

    UICore::ThreadComInit com_;
    std::unique_ptr<UICore::CModelInfoXmlHandler> cfgx_;
    std::unique_ptr<UICore::CUSTInfoXmlHandler> ustx_;
};

} // namespace CFGXAPI
