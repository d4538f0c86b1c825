// The rule nodes of the CfgX document (custom elements, prohibitions,
// recommendations) and the control walks of the USTX document.
#include <optional>

#include "api/cfgx/CfgXQueries.h"
#include "api/cfgx/CfgXUstXDataHandler.h"
#include "platform/WideFormat.h"
#include "platform/xml/XmlNodeList.h"
#include "platform/xml/XmlSelector.h"
#include "settings/ModelInfoXmlHandler.h"
#include "settings/USTInfoXmlHandler.h"

using zq::xml::XmlNode;

namespace CFGXAPI {

namespace {

constexpr WCHAR kIntegerFormat[] = u"%d";
constexpr LONG kTrue = 1;

// Identity of one Element of a Prohibit rule as the matching code compares it. inversion is
// already reduced to its truth value here, so different non-zero numbers compare alike.
struct EntryKey {
    LONG functionId;
    LONG elementId;
    bool inversion;
};

// fid and eid must both be there; an absent inversion counts as false.
std::optional<EntryKey> ReadEntryKey(const XmlNode& element)
{
    EntryKey key{};
    // Starts at 0 because an absent attribute is not a failure here; only an unreadable inversion
    // rejects the element.
    LONG inversion = 0;
    if (ReadIntegerAttribute(element, VocabularyId::Fid, &key.functionId) != AttributeRead::Value ||
        ReadIntegerAttribute(element, VocabularyId::Eid, &key.elementId) != AttributeRead::Value ||
        ReadBooleanAttribute(element, VocabularyId::Inversion, &inversion) == AttributeRead::Failed)
        return std::nullopt;
    key.inversion = inversion != 0;
    return key;
}

// Both sides of the inversion test are reduced to a truth value, so a caller's entry with
// inversion 5 equals a stored true. The position of the entry in the array plays no part.
bool EqualsAnEntry(const EntryKey& key, const SCfgXProhibitEntry* entries, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        if (entries[i].functionId == key.functionId && entries[i].elementId == key.elementId &&
            (entries[i].inversion != 0) == key.inversion)
            return true;
    }
    return false;
}

// Decides whether a stored rule is the one the caller describes, regardless of order: a rule
// holding A and B matches the entries B, A. An Element whose key cannot be read makes the whole
// rule a non-match rather than an error.
bool RuleMatches(const XmlNode& rule, const SCfgXProhibitEntry* entries, DWORD count)
{
    const std::vector<XmlNode> elements = ChildrenOfKind(rule, VocabularyId::Element);
    // Without the size test a rule with the single Element A would match the entries A and B,
    // because the loop below only looks from the rule towards the entries.
    if (elements.size() != count)
        return false;
    for (const XmlNode& element : elements) {
        std::optional<EntryKey> key = ReadEntryKey(element);
        if (!key || !EqualsAnEntry(*key, entries, count))
            return false;
    }
    return true;
}

// One Element with fid, eid and, when set, inversion true.
bool WriteEntryAttributes(const XmlNode& element, LONG functionId, LONG elementId, LONG inversion)
{
    // Leaving inversion out when it is 0 agrees with ReadEntryKey, which takes its absence as
    // false, so a rule written here is found again with the same entries.
    return WriteIntegerAttribute(element, VocabularyId::Fid, functionId) &&
           WriteIntegerAttribute(element, VocabularyId::Eid, elementId) &&
           (inversion == 0 || WriteBooleanAttribute(element, VocabularyId::Inversion, kTrue));
}

// Gathers the attribute from the nodes in list order. A failed read does not stop the walk; it
// only lowers *readable, which is never set to true here, so the caller must start it as true.
std::vector<LONG> CollectIntegers(const zq::xml::XmlNodeList& nodes, SHORT attributeId, bool* readable)
{
    std::vector<LONG> ids;
    for (const XmlNode& node : nodes) {
        LONG id = 0;
        const AttributeRead read = ReadIntegerAttribute(node, attributeId, &id);
        if (read == AttributeRead::Failed)
            *readable = false;
        if (read == AttributeRead::Value)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

// Derives a new list element from an existing one. For base 5 and new id 1001 the clone first
// carries eid 5, which is then overwritten with 1001, and base_eid becomes 5.
bool CCfgXUstXDataHandler::AddCustomElement(LONG functionId, LONG newElementId, LONG baseElementId)
{
    XmlNode base = SelectSettingNode(functionId, baseElementId, false, FunctionValueType::List, false);
    if (!base)
        return false;
    XmlNode function = base.parentNode();
    XmlNode copy = CloneElement(base);
    // The && chain fixes the order: the copy is attached last, so a failed attribute write leaves
    // the document as it was.
    return function && copy && WriteIntegerAttribute(copy, VocabularyId::Eid, newElementId) &&
           WriteIntegerAttribute(copy, VocabularyId::BaseEid, baseElementId) && function.appendChild(copy);
}

// Returns the first matching rule in the order ChildrenOfKind gives, or an empty node, which
// callers test as false.
XmlNode CCfgXUstXDataHandler::FindProhibitRule(const XmlNode& section, const SCfgXProhibitEntry* entries,
                                               DWORD count) const
{
    for (const XmlNode& rule : ChildrenOfKind(section, VocabularyId::Prohibit)) {
        if (RuleMatches(rule, entries, count))
            return rule;
    }
    return XmlNode();
}

// Builds the complete rule detached from the document and attaches it in the last step, so a
// failure halfway leaves the Prohibit section unchanged. *exists is only ever set to true, so the
// caller must clear it first to tell a duplicate from another failure.
bool CCfgXUstXDataHandler::AddProhibitRule(const SCfgXProhibitEntry* entries, DWORD count, LONG messageId, LONG flag,
                                           bool* exists)
{
    XmlNode section = SelectCfgX(Query::ProhibitSection);
    if (!section || entries == nullptr || count == 0)
        return false;
    if (FindProhibitRule(section, entries, count)) {
        if (exists != nullptr)
            *exists = true;
        return false;
    }
    XmlNode rule = CreateCfgXElement(VocabularyId::Prohibit);
    // A flag or message id of 0 means none: the attribute is left out instead of being written as
    // 0.
    if (!rule || (flag != 0 && !WriteIntegerAttribute(rule, VocabularyId::Flag, flag)) ||
        (messageId != 0 && !WriteIntegerAttribute(rule, VocabularyId::Mid, messageId)))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        XmlNode element = CreateCfgXElement(VocabularyId::Element);
        if (!element ||
            !WriteEntryAttributes(element, entries[i].functionId, entries[i].elementId, entries[i].inversion) ||
            !rule.appendChild(element))
            return false;
    }
    return static_cast<bool>(section.appendChild(rule));
}

// Removes one rule per call, the first that matches. As with AddProhibitRule, the out flag is only
// ever raised, and a missing section or empty input fails without touching it.
bool CCfgXUstXDataHandler::DeleteProhibitRule(const SCfgXProhibitEntry* entries, DWORD count, bool* missing)
{
    XmlNode section = SelectCfgX(Query::ProhibitSection);
    if (!section || entries == nullptr || count == 0)
        return false;
    XmlNode rule = FindProhibitRule(section, entries, count);
    if (!rule) {
        if (missing != nullptr)
            *missing = true;
        return false;
    }
    return static_cast<bool>(section.removeChild(rule));
}

// Turns one entry into an Element of a Recommend rule that is still detached. The two set kinds
// write only a boolean mark beside fid; any other kind carries a value whose form depends on the
// ftype of the target function in the CfgX document.
bool CCfgXUstXDataHandler::AppendRecommendEntry(const XmlNode& rule, const SCfgXRecommendEntry& entry)
{
    const bool byValue = entry.kind != ZQ_CFGX_RECOMMEND_SET_DEFAULT && entry.kind != ZQ_CFGX_RECOMMEND_SET_CURRENT;
    // Stays -1 for the set kinds, which need no function lookup; the branches below look at type
    // only after both of those kinds are ruled out.
    LONG type = -1;
    if (byValue) {
        XmlNode function = SelectCfgX(zq::FormatWide(Query::Function, static_cast<int>(entry.functionId)));
        if (!function || ReadIntegerAttribute(function, VocabularyId::Ftype, &type) != AttributeRead::Value)
            return false;
        // Only list and integer functions are recommended by value; others are dropped.
        if (type != static_cast<LONG>(FunctionValueType::List) && type != static_cast<LONG>(FunctionValueType::Integer))
            return true;
    }
    XmlNode element = CreateCfgXElement(VocabularyId::Element);
    if (!element || !WriteIntegerAttribute(element, VocabularyId::Fid, entry.functionId))
        return false;
    bool written = false;
    if (entry.kind == ZQ_CFGX_RECOMMEND_SET_DEFAULT) {
        written = WriteBooleanAttribute(element, VocabularyId::SetDefault, kTrue);
    } else if (entry.kind == ZQ_CFGX_RECOMMEND_SET_CURRENT) {
        written = WriteBooleanAttribute(element, VocabularyId::SetCurrent, kTrue);
    } else if (type == static_cast<LONG>(FunctionValueType::List)) {
        // For a list function the value is an element id: value 12 gives eid 12.
        written = WriteIntegerAttribute(element, VocabularyId::Eid, entry.value);
    } else {
        // For an integer function the number becomes the text of a Value child, so value 12 gives
        // the text "12" and no eid. Only Integer can arrive here, as the type test above has let
        // just List and Integer through.
        XmlNode value = CreateCfgXElement(VocabularyId::Value);
        const std::u16string text = zq::FormatWide(kIntegerFormat, static_cast<int>(entry.value));
        written = value && cfgx_->SetNodeText(value, text.c_str()) == S_OK && element.appendChild(value);
    }
    return written && rule.appendChild(element);
}

// Adds one Condition node holding an Element for each entry, in the attribute form that
// prohibitions use too. The node joins the rule only once it is complete.
bool CCfgXUstXDataHandler::AppendCondition(const XmlNode& rule, const SCfgXConditionEntry* conditions,
                                           DWORD count) const
{
    XmlNode condition = CreateCfgXElement(VocabularyId::Condition);
    if (!condition)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        XmlNode element = CreateCfgXElement(VocabularyId::Element);
        if (!element ||
            !WriteEntryAttributes(element, conditions[i].functionId, conditions[i].elementId,
                                  conditions[i].inversion) ||
            !condition.appendChild(element))
            return false;
    }
    return static_cast<bool>(rule.appendChild(condition));
}

// Attaches a Recommend rule to a list-function element. Entries come first and the optional
// Condition after them, and the rule enters the document only when each step has succeeded.
bool CCfgXUstXDataHandler::AddRecommendRule(LONG functionId, LONG elementId, const SCfgXRecommendEntry* entries,
                                            DWORD count, const SCfgXConditionEntry* conditions, DWORD conditionCount)
{
    XmlNode element = SelectSettingNode(functionId, elementId, false, FunctionValueType::List, false);
    XmlNode rule = CreateCfgXElement(VocabularyId::Recommend);
    if (!element || !rule || entries == nullptr)
        return false;
    bool lastStep = true;
    // Stops at the first entry that fails. An entry that AppendRecommendEntry drops for its
    // function type counts as success, so the remaining entries are still added.
    for (DWORD i = 0; i < count && lastStep; ++i)
        lastStep = AppendRecommendEntry(rule, entries[i]);
    if (lastStep && conditions != nullptr && conditionCount > 0)
        lastStep = AppendCondition(rule, conditions, conditionCount);
    return lastStep && element.appendChild(rule);
}

bool CCfgXUstXDataHandler::DeleteRecommendRules(LONG functionId, LONG elementId, bool* missing)
{
    XmlNode element = SelectSettingNode(functionId, elementId, false, FunctionValueType::List, false);
    if (!element || !element.hasChildNodes()) {
        if (missing != nullptr)
            *missing = true;
        return false;
    }
    bool removed = true;
    // ChildrenOfKind hands back a vector gathered beforehand, so removing nodes from the element
    // does not disturb the loop. An element with other children but no Recommend skips the loop
    // and returns true.
    for (const XmlNode& rule : ChildrenOfKind(element, VocabularyId::Recommend))
        removed = static_cast<bool>(element.removeChild(rule));
    return removed;
}

// On an unreadable attribute the result is false, yet *ids has already been replaced by the ids
// that could be read. Earlier failures leave the caller's vector untouched.
bool CCfgXUstXDataHandler::CollectUiIds(LONG dialogId, std::vector<LONG>* ids)
{
    if (ids == nullptr || !Ready())
        return false;
    XmlNode root = ustx_->Root();
    if (!root)
        return false;
    zq::xml::XmlNodeList nodes;
    const std::u16string query = dialogId == 0 ? std::u16string(Query::Dialogs)
                                               : zq::FormatWide(Query::Controls, static_cast<int>(dialogId));
    if (!zq::xml::XmlSelector::TrySelect(root, query, nodes))
        return false;
    bool readable = true;
    *ids = CollectIntegers(nodes, dialogId == 0 ? VocabularyId::Did : VocabularyId::CtrlId, &readable);
    return readable;
}

bool CCfgXUstXDataHandler::ReadControlBinding(const XmlNode& control, ControlBinding* binding) const
{
    if (!control || binding == nullptr || !Ready())
        return false;
    // Filled locally and copied out at the end, so a failed read never leaves the caller with a
    // half-updated binding. Absent attributes are no failure and keep the zero defaults.
    ControlBinding read;
    LONG element = 0;
    const AttributeRead function = ReadIntegerAttribute(control, VocabularyId::Fid, &read.functionId);
    const AttributeRead eid = ReadIntegerAttribute(control, VocabularyId::Eid, &element);
    const AttributeRead opens = ReadIntegerAttribute(control, VocabularyId::OpenDid, &read.openDialog);
    if (function == AttributeRead::Failed || eid == AttributeRead::Failed || opens == AttributeRead::Failed)
        return false;
    // Needed because eid 0 is a possible element id: elementId 0 alone would not tell it from a
    // control without eid.
    read.hasElement = eid == AttributeRead::Value;
    read.elementId = element;
    *binding = read;
    return true;
}

} // namespace CFGXAPI
