// The items, function entries, element entries and prohibition rules of one model
// document, found once, so that a run of entry edits (a delta file applies
// hundreds) looks each one up instead of selecting it from the whole document.
// It answers exactly what the editors' selections answer: entries keyed by
// the text of their `f` and `e` attributes, the first in document order
// first, rules in the order of their `p` sections. A document whose entries
// or sections nest inside each other, where that order would need the whole
// document ranked, gets no index and the editors select as before.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/xml/XmlNode.h"

namespace UICore {

struct DeltaProhibitEntry;

class CEntryIndex {
public:
    // Null when the document's shape leaves the index unable to answer as
    // the selections would.
    static std::unique_ptr<CEntryIndex> Build(const zq::xml::XmlNode& root);

    // "//f/F[@f='fid']": the function entries of the fid, in document order.
    const std::vector<zq::xml::XmlNode>* Functions(const std::u16string& fid) const;
    // "//f/F[@f='fid']/E[@e='eid']": the first such element entry.
    zq::xml::XmlNode Element(const std::u16string& fid, const std::u16string& eid) const;
    // "//f/F[@f='fid']/E/holder": the first such value holder.
    zq::xml::XmlNode Holder(const std::u16string& fid, std::string_view holder) const;

    // "//i/section/name" (section l or u): the first item of that name.
    zq::xml::XmlNode Item(const std::u16string& section, const std::u16string& name) const;

    // "//p/P" and "//p": whether any rule exists, and the first rule whose
    // every entry matches one of the given entries (null when none does).
    bool HasRules() const;
    zq::xml::XmlNode MatchingRule(const DeltaProhibitEntry* given, DWORD count) const;
    // The first rule section, which new rules go to.
    zq::xml::XmlNode FirstRuleSection() const;
    // Keeps the index in step with a rule added to, or removed from, the
    // first rule section.
    void RuleAdded(const zq::xml::XmlNode& rule);
    void RuleRemoved(const zq::xml::XmlNode& rule);

private:
    // One `E` entry of a rule as the rule match reads it.
    struct RuleEntry {
        std::optional<int32_t> fid;
        std::optional<int32_t> eid;
        std::optional<std::u16string> inversion;
    };
    struct Rule {
        zq::xml::XmlNode node;
        std::vector<RuleEntry> entries;
    };
    struct RuleSection {
        zq::xml::XmlNode node;
        std::vector<Rule> rules;
    };

    bool IndexItems(const zq::xml::XmlNode& root);
    bool IndexFunctions(const zq::xml::XmlNode& root);
    bool IndexRules(const zq::xml::XmlNode& root);
    static Rule ReadRule(const zq::xml::XmlNode& rule);

    std::map<std::pair<std::u16string, std::u16string>, zq::xml::XmlNode> items_;
    std::map<std::u16string, std::vector<zq::xml::XmlNode>> functions_;
    std::map<std::pair<std::u16string, std::u16string>, zq::xml::XmlNode> elements_;
    std::vector<RuleSection> sections_;
};

} // namespace UICore
