/*
 * Walks a model document once and keeps its items, function entries, element entries and rules in
 * maps and lists for later lookups. Build runs the three indexing passes and gives up the whole
 * index if one of them meets nested nodes. Lookups then read only what was collected, so they stay
 * right while the indexed nodes and their key attributes do not change. Rules are the exception:
 * RuleAdded and RuleRemoved carry their changes over, and must be called along with the edit of
 * the document.
 */
#include "settings/EntryIndex.h"

#include <unordered_set>

#include "platform/WideString.h"
#include "settings/DeltaCfgXDataHandler.h"
#include "settings/ModelInfoXmlHandler.h"

using zq::xml::XmlNode;

namespace UICore {

namespace {

constexpr WCHAR kModelInfo[] = u"//i";
constexpr WCHAR kLogItems[] = u"l";
constexpr WCHAR kUIItems[] = u"u";
constexpr WCHAR kFunctionEntries[] = u"//f/F";
constexpr WCHAR kRuleSections[] = u"//p";
constexpr char kElementEntry[] = "E";
constexpr char kRule[] = "P";
constexpr WCHAR kFid[] = u"f";
constexpr WCHAR kEid[] = u"e";
constexpr WCHAR kInversion[] = u"I";
constexpr WCHAR kTrue[] = u"t";

// The element children of a node with the given name, in order.
template <typename Visit>
bool ForEachChildNamed(const XmlNode& node, std::string_view name, Visit visit)
{
    // The visitor returns false to stop the walk, and that false is handed on to the caller, which
    // lets a walk inside another end both.
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement() && child.hasName(name) && !visit(child))
            return false;
    }
    return true;
}

// Whether one of the nodes lies inside another: the selections then rank the
// whole document, an order this index does not keep.
bool AnyNested(const std::vector<XmlNode>& nodes)
{
    // All nodes are collected before any is checked, and each one's whole chain of parents is
    // climbed, so nesting is found at any depth and whichever node comes first.
    std::unordered_set<const void*> members;
    members.reserve(nodes.size());
    for (const XmlNode& node : nodes)
        members.insert(node.raw());
    for (const XmlNode& node : nodes) {
        for (XmlNode parent = node.parentNode(); parent; parent = parent.parentNode()) {
            if (members.count(parent.raw()))
                return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<CEntryIndex> CEntryIndex::Build(const XmlNode& root)
{
    if (!root)
        return nullptr;
    auto index = std::unique_ptr<CEntryIndex>(new CEntryIndex());
    // A pass that fails may leave the index half filled; it is dropped here, so a caller gets
    // either a complete index or null.
    if (!index->IndexItems(root) || !index->IndexFunctions(root) || !index->IndexRules(root))
        return nullptr;
    return index;
}

// "//i/l/name" and "//i/u/name" from one walk for the ModelInfo elements.
bool CEntryIndex::IndexItems(const XmlNode& root)
{
    const zq::xml::XmlNodeList found = root.selectNodes(kModelInfo);
    const std::vector<XmlNode> modelInfos(found.begin(), found.end());
    if (AnyNested(modelInfos))
        return false;
    for (const std::u16string section : {kLogItems, kUIItems}) {
        // Sections of one name are gathered across all the model infos before their items are
        // read, which keeps the items in document order.
        std::vector<XmlNode> sections;
        for (const XmlNode& modelInfo : modelInfos) {
            ForEachChildNamed(modelInfo, zq::WideToUtf8(section), [&](const XmlNode& items) {
                sections.push_back(items);
                return true;
            });
        }
        if (AnyNested(sections))
            return false;
        for (const XmlNode& items : sections) {
            for (XmlNode item = items.firstChild(); item; item = item.nextSibling()) {
                if (item.isElement())
                    items_.try_emplace({section, item.nodeName()}, item);
            }
        }
    }
    return true;
}

XmlNode CEntryIndex::Item(const std::u16string& section, const std::u16string& name) const
{
    auto it = items_.find({section, name});
    return it == items_.end() ? XmlNode() : it->second;
}

bool CEntryIndex::IndexFunctions(const XmlNode& root)
{
    const zq::xml::XmlNodeList found = root.selectNodes(kFunctionEntries);
    const std::vector<XmlNode> entries(found.begin(), found.end());
    if (AnyNested(entries))
        return false;
    for (const XmlNode& entry : entries) {
        const std::optional<std::u16string> fid = entry.getAttribute(kFid);
        // An entry without the attribute can match no fid, so neither it nor its elements are
        // indexed.
        if (!fid)
            continue;
        // Keys are the attribute's text, not its number: "7" and "07" are different functions
        // here. Repeated entries of one fid are all kept, in order.
        functions_[*fid].push_back(entry);
        ForEachChildNamed(entry, kElementEntry, [&](const XmlNode& element) {
            // Elements of every entry with this fid share one key space, so an eid repeated in a
            // later entry does not replace the first.
            if (const std::optional<std::u16string> eid = element.getAttribute(kEid))
                elements_.try_emplace({*fid, *eid}, element);
            return true;
        });
    }
    return true;
}

CEntryIndex::Rule CEntryIndex::ReadRule(const XmlNode& rule)
{
    Rule read{rule, {}};
    ForEachChildNamed(rule, kElementEntry, [&](const XmlNode& entry) {
        // An entry lacking a number is still recorded. Dropping it would leave the rule with fewer
        // conditions, and MatchingRule could then accept it too easily.
        read.entries.push_back({EntryNumber(entry, kFid), EntryNumber(entry, kEid), entry.getAttribute(kInversion)});
        return true;
    });
    return read;
}

bool CEntryIndex::IndexRules(const XmlNode& root)
{
    const zq::xml::XmlNodeList found = root.selectNodes(kRuleSections);
    const std::vector<XmlNode> sections(found.begin(), found.end());
    if (AnyNested(sections))
        return false;
    for (const XmlNode& section : sections) {
        RuleSection indexed{section, {}};
        ForEachChildNamed(section, kRule, [&](const XmlNode& rule) {
            indexed.rules.push_back(ReadRule(rule));
            return true;
        });
        // A section without rules is kept as well, since FirstRuleSection must be able to offer it
        // as the place for new ones.
        sections_.push_back(std::move(indexed));
    }
    return true;
}

const std::vector<XmlNode>* CEntryIndex::Functions(const std::u16string& fid) const
{
    auto it = functions_.find(fid);
    // The pointer leads into the index's own map and must not outlive the index. A list that is
    // found holds at least one entry.
    return it == functions_.end() ? nullptr : &it->second;
}

XmlNode CEntryIndex::Element(const std::u16string& fid, const std::u16string& eid) const
{
    auto it = elements_.find({fid, eid});
    return it == elements_.end() ? XmlNode() : it->second;
}

XmlNode CEntryIndex::Holder(const std::u16string& fid, std::string_view holder) const
{
    const std::vector<XmlNode>* entries = Functions(fid);
    if (!entries)
        return XmlNode();
    XmlNode first;
    for (const XmlNode& entry : *entries) {
        ForEachChildNamed(entry, kElementEntry, [&](const XmlNode& element) {
            // Returning the inner walk's result ends the outer walk too once a holder is found;
            // without it a later element would overwrite the first.
            return ForEachChildNamed(element, holder, [&](const XmlNode& node) {
                first = node;
                return false;
            });
        });
        if (first)
            break;
    }
    return first;
}

bool CEntryIndex::HasRules() const
{
    // Sections may exist and all be empty, so their number alone does not answer this.
    for (const RuleSection& section : sections_) {
        if (!section.rules.empty())
            return true;
    }
    return false;
}

// Each entry of a rule must be met by some given entry, while given entries the rule does not name
// are ignored. A rule of (1, 2) and (3, 4) matches (1, 2), (3, 4), (5, 6) but not (1, 2) alone. A
// rule without entries matches whatever is given.
XmlNode CEntryIndex::MatchingRule(const DeltaProhibitEntry* given, DWORD count) const
{
    const auto entryMatches = [&](const RuleEntry& entry) {
        if (!entry.fid || !entry.eid)
            return false;
        for (DWORD i = 0; i < count; ++i) {
            if (static_cast<DWORD>(*entry.fid) != given[i].functionId ||
                static_cast<DWORD>(*entry.eid) != given[i].elementId)
                continue;
            // Without the attribute a rule entry accepts either inversion; with it, the text must
            // be kTrue and the given inversion 1. On a mismatch the loop goes on, as a later given
            // entry may repeat the ids with another inversion.
            if (!entry.inversion || (*entry.inversion == kTrue && given[i].inversion == 1))
                return true;
        }
        return false;
    };
    for (const RuleSection& section : sections_) {
        for (const Rule& rule : section.rules) {
            bool all = true;
            for (const RuleEntry& entry : rule.entries) {
                if (!entryMatches(entry)) {
                    all = false;
                    break;
                }
            }
            if (all)
                return rule.node;
        }
    }
    return XmlNode();
}

XmlNode CEntryIndex::FirstRuleSection() const { return sections_.empty() ? XmlNode() : sections_.front().node; }

void CEntryIndex::RuleAdded(const XmlNode& rule)
{
    // The entries are copied now, so the rule must be complete before this call. It joins the end
    // of the list, which agrees with the document only if the node was appended last in the
    // section.
    if (!sections_.empty())
        sections_.front().rules.push_back(ReadRule(rule));
}

void CEntryIndex::RuleRemoved(const XmlNode& rule)
{
    if (sections_.empty())
        return;
    std::vector<Rule>& rules = sections_.front().rules;
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        // The node itself is compared, not its content, so an equal rule elsewhere in the section
        // stays. Erasing invalidates the iterator, hence the immediate return.
        if (it->node == rule) {
            rules.erase(it);
            return;
        }
    }
}

} // namespace UICore
