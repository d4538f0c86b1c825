/*
 * Compares a customised configuration document with the open base and writes what changed to a
 * difference document, or applies such a document to the base. Open must succeed first, since both
 * operations work on the document it leaves in base_. Each checks the root attributes of its
 * documents, runs four section steps (items, functions, prohibition rules, priorities) and saves
 * only when no step failed and at least one found something. Both directions match entries with
 * the same Find functions, so a change there affects extraction and merging alike. Entries are
 * moved between documents, not copied, so either operation can alter the base in memory.
 */
#include "settings/CfgXDiffDataManager.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "services/CommonHelpers.h"
#include "settings/CfgXmlHandler.h"
#include "settings/ConfigNamespace.h"
#include "settings/DocumentLimits.h"
#include "settings/ZQXmlHandler.h"

using zq::xml::XmlNode;
using zq::xml::XmlNodeList;
using zq::xml::XmlNodeType;

namespace UICore {

namespace {

// Both codes pass SUCCEEDED, so callers must compare with kFound or kNothing and keep FAILED for
// real errors. For the Compare functions kFound means equal and kNothing means different.
constexpr HRESULT kFound = S_OK;
constexpr HRESULT kNothing = S_FALSE;

// Letters repeat across these names: i, f and z each serve once as an element and once as an
// attribute. Case matters too, since f and p are sections while F and P are the entries inside
// them.
constexpr WCHAR kDiffRoot[] = u"z";
constexpr WCHAR kAdditions[] = u"AN";
constexpr WCHAR kRemovals[] = u"DN";
constexpr WCHAR kModelInfo[] = u"i";
constexpr WCHAR kLogItems[] = u"l";
constexpr WCHAR kUiItems[] = u"u";
constexpr WCHAR kFunctionInfo[] = u"f";
constexpr WCHAR kFunction[] = u"F";
constexpr WCHAR kProhibitInfo[] = u"p";
constexpr WCHAR kProhibit[] = u"P";
constexpr WCHAR kPriorityInfo[] = u"y";
constexpr WCHAR kElement[] = u"E";
constexpr WCHAR kItemId[] = u"i";
constexpr WCHAR kFid[] = u"f";
constexpr WCHAR kVersion[] = u"z";
constexpr WCHAR kCustomVersion[] = u"ctmver";
constexpr WCHAR kPrinterCategory[] = u"pc";
constexpr WCHAR kType[] = u"T";
// Extraction writes this text and merging parses it back and compares it with
// kDifferenceTypeValue, so the two constants must change together.
constexpr WCHAR kDifferenceType[] = u"9";
constexpr int kDifferenceTypeValue = 9;
constexpr SHORT kConfigRootId = 25;

// Builds a path that searches from the top of the document whatever node it is run on: i and l
// give "//i/l", and i alone gives "//i".
std::u16string Anywhere(std::u16string_view a, std::u16string_view b = {})
{
    return u"//" + std::u16string(a) + (b.empty() ? u"" : u"/" + std::u16string(b));
}

// Builds a path relative to the node it is run on: i and l give "./i/l". Merging needs this
// because the additions and the removals can both hold a section of the same name, and a search
// from the top could not tell them apart.
std::u16string Child(std::u16string_view a, std::u16string_view b = {})
{
    return u"./" + std::u16string(a) + (b.empty() ? u"" : u"/" + std::u16string(b));
}

// Collects the elements before the caller touches them. Moving a node changes its siblings, so a
// caller that moved nodes while walking nextSibling would lose its place.
std::vector<XmlNode> ChildElements(const XmlNode& node)
{
    std::vector<XmlNode> out;
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling()) {
        if (child.isElement())
            out.push_back(child);
    }
    return out;
}

XmlNodeList ElementList(const XmlNode& node) { return XmlNodeList(ChildElements(node)); }

// Accepts a null node and answers nullopt for it, which lets IsApplicable read from both roots
// without checking them first.
std::optional<std::u16string> AttributeText(const XmlNode& node, const WCHAR* name)
{
    return node ? node.getAttribute(name) : std::nullopt;
}

// A missing attribute counts as unparsable. The length handed to the parser includes the
// terminating zero, hence the added 1.
bool ParsesTo(const std::optional<std::u16string>& text, int* value)
{
    return text && ParseIntegerW(value, text->c_str(), static_cast<int>(text->size() + 1));
}

// Sections found by an expression in a document, or an empty list.
XmlNodeList SelectAll(const XmlNode& context, const std::u16string& expression)
{
    return context ? context.selectNodes(expression) : XmlNodeList();
}

} // namespace

CCfgXDiffDataManager::CCfgXDiffDataManager() = default;

// Members are destroyed in reverse order of declaration, so com_ would go before base_. Resetting
// base_ here releases the document while com_ is still alive.
CCfgXDiffDataManager::~CCfgXDiffDataManager() { base_.reset(); }

// A null path or a failed COM start leaves an earlier base open, but a failed load drops it, and
// extraction and merging then answer 0 until a later Open succeeds.
int CCfgXDiffDataManager::Open(LPCWSTR basePath)
{
    if (basePath == nullptr)
        return 0;
    if (!com_.Initialise())
        return 0;
    base_.reset(new (std::nothrow) CCfgXmlHandler());
    if (!base_ || base_->Load(basePath) != S_OK) {
        base_.reset();
        return 0;
    }
    return 1;
}

// ---- comparisons ---------------------------------------------------------

HRESULT CCfgXDiffDataManager::CompareAttributes(const XmlNode& a, const XmlNode& b)
{
    zq::xml::XmlNamedNodeMap left = a.attributes();
    zq::xml::XmlNamedNodeMap right = b.attributes();
    if (left.length() != right.length())
        return kNothing;
    for (long i = 0; i < left.length(); ++i) {
        XmlNode x = left.item(i);
        XmlNode y = right.item(i);
        if (x.nodeName() != y.nodeName() || x.nodeValue() != y.nodeValue())
            return kNothing;
    }
    return kFound;
}

// Walks both trees in step and stops at the first difference. Child order matters, and text nodes
// count as children. An entry that contains a comment is reported as changed even against an exact
// copy, because the default case never answers equal.
HRESULT CCfgXDiffDataManager::CompareNodes(const XmlNode& a, const XmlNode& b)
{
    if (a.nodeType() != b.nodeType())
        return kNothing;
    switch (a.nodeType()) {
    case XmlNodeType::Element: {
        if (a.nodeName() != b.nodeName() || CompareAttributes(a, b) != kFound)
            return kNothing;
        XmlNodeList left = a.childNodes();
        XmlNodeList right = b.childNodes();
        if (left.length() != right.length())
            return kNothing;
        for (long i = 0; i < left.length(); ++i) {
            if (CompareNodes(left.item(i), right.item(i)) != kFound)
                return kNothing;
        }
        return kFound;
    }
    case XmlNodeType::Text: return a.nodeValue() == b.nodeValue() ? kFound : kNothing;
    default: return kNothing; // comments, instructions and sections always count as changed
    }
}

// Matches on element name and, if the item has one, its i attribute; an item without it takes the
// first element of the same name. Other attributes are ignored, so a changed item is still found.
// An empty list is a failure, not a miss.
HRESULT CCfgXDiffDataManager::FindItem(const XmlNode& item, const XmlNodeList& list, XmlNode* found)
{
    if (list.empty())
        return E_FAIL;
    std::optional<std::u16string> id = AttributeText(item, kItemId);
    for (const XmlNode& candidate : list) {
        if (!candidate.isElement() || candidate.nodeName() != item.nodeName())
            continue;
        if (id && AttributeText(candidate, kItemId) != id)
            continue;
        *found = candidate;
        return kFound;
    }
    return kNothing;
}

// Matches on the f attribute alone. An entry that has attributes but no f is simply not found,
// while an entry without attributes, or such a candidate met before the match, is a failure.
HRESULT CCfgXDiffDataManager::FindFunction(const XmlNode& entry, const XmlNodeList& list, XmlNode* found)
{
    if (list.empty() || entry.attributes().length() == 0)
        return E_FAIL;
    std::optional<std::u16string> fid = AttributeText(entry, kFid);
    for (const XmlNode& candidate : list) {
        if (candidate.attributes().length() == 0)
            return E_FAIL;
        if (fid && AttributeText(candidate, kFid) == fid) {
            *found = candidate;
            return kFound;
        }
    }
    return kNothing;
}

namespace {

// Compares the E children of two rules pair by pair in document order, by attributes only. A rule
// without E children is a failure, which FindProhibit passes on.
HRESULT CompareProhibitEntries(const XmlNode& a, const XmlNode& b)
{
    XmlNodeList left = a.selectNodes(Child(kElement));
    XmlNodeList right = b.selectNodes(Child(kElement));
    if (left.empty() || right.empty())
        return E_FAIL;
    if (left.length() != right.length())
        return kNothing;
    for (long i = 0; i < left.length(); ++i) {
        if (CCfgXDiffDataManager::CompareAttributes(left.item(i), right.item(i)) != kFound)
            return kNothing;
    }
    return kFound;
}

} // namespace

// A rule has no identifier, so its whole content is its key: its own attributes and those of its E
// children. A rule with one altered value is therefore not found, and shows up as one removal plus
// one addition.
HRESULT CCfgXDiffDataManager::FindProhibit(const XmlNode& rule, const XmlNodeList& list, XmlNode* found)
{
    if (list.empty())
        return E_FAIL;
    for (const XmlNode& candidate : list) {
        if (CompareAttributes(rule, candidate) != kFound)
            continue;
        HRESULT hr = CompareProhibitEntries(rule, candidate);
        if (FAILED(hr))
            return hr;
        if (hr == kFound) {
            *found = candidate;
            return kFound;
        }
    }
    return kNothing;
}

// ---- building the difference ---------------------------------------------

namespace {

// Makes the elements of the difference document in the configuration namespace.
class DifferenceWriter {
public:
    explicit DifferenceWriter(CZQXmlHandler& document) : document_(document) {}

    // A failure is remembered in failed_ and never cleared, so callers can make several elements
    // in a row and check Failed once before using them.
    XmlNode Make(const WCHAR* name)
    {
        XmlNode element;
        if (document_.CreateElement(kConfigNamespaceUri, name, &element) != S_OK)
            failed_ = true;
        return element;
    }
    bool Append(const XmlNode& parent, const XmlNode& child)
    {
        return CZQXmlHandler::AppendChild(parent, child) == S_OK;
    }
    bool Failed() const { return failed_; }

private:
    CZQXmlHandler& document_;
    bool failed_ = false;
};

// Both lists are taken before anything moves: entries placed into the
// difference leave their own document.
HRESULT CollectAddedItems(const XmlNodeList& baseItems, const XmlNodeList& comparedItems, const XmlNode& target)
{
    bool placed = false;
    for (const XmlNode& item : comparedItems) {
        XmlNode match;
        HRESULT hr = CCfgXDiffDataManager::FindItem(item, baseItems, &match);
        if (FAILED(hr))
            return hr;
        // Only the attributes of an item decide whether it changed; its children are not compared.
        // With base items 1 and 2, and compared items 1 with a new attribute value and 3, both 1
        // and 3 are placed and 2 is left to CollectRemovedItems.
        if (hr == kFound && CCfgXDiffDataManager::CompareAttributes(item, match) == kFound)
            continue;
        if (!target.appendChild(item))
            return E_FAIL;
        placed = true;
    }
    return placed ? kFound : kNothing;
}

// Looks for base items whose name and i the compared document no longer has. An item that only
// changed its attributes is still found, so it travels in the additions alone and MergeItems
// replaces it.
HRESULT CollectRemovedItems(const XmlNodeList& baseItems, const XmlNodeList& comparedItems, const XmlNode& target)
{
    bool placed = false;
    for (const XmlNode& item : baseItems) {
        XmlNode match;
        HRESULT hr = CCfgXDiffDataManager::FindItem(item, comparedItems, &match);
        if (FAILED(hr))
            return hr;
        if (hr == kFound)
            continue;
        if (!target.appendChild(item))
            return E_FAIL;
        placed = true;
    }
    return placed ? kFound : kNothing;
}

// Handles the l and u sections in turn and gathers their changes under one i element for each
// direction. Those elements are attached only if something went into them, so an unused one never
// reaches the output.
HRESULT DiffItemSections(DifferenceWriter& writer, const XmlNode& baseRoot, const XmlNode& comparedRoot,
                         const XmlNode& additions, const XmlNode& removals)
{
    XmlNode addedInfo = writer.Make(kModelInfo);
    XmlNode removedInfo = writer.Make(kModelInfo);
    bool addedUsed = false;
    bool removedUsed = false;
    for (const WCHAR* kind : {kLogItems, kUiItems}) {
        XmlNode added = writer.Make(kind);
        XmlNode removed = writer.Make(kind);
        if (writer.Failed())
            return E_FAIL;
        XmlNode baseSection = baseRoot.selectSingleNode(Anywhere(kModelInfo, kind));
        XmlNode comparedSection = comparedRoot.selectSingleNode(Anywhere(kModelInfo, kind));
        // Both documents must have both sections, even if empty; one that is absent fails the
        // whole extraction.
        if (!baseSection || !comparedSection)
            return E_FAIL;
        // A section without children contributes nothing.
        bool bothFilled = baseSection.hasChildNodes() && comparedSection.hasChildNodes();
        // These lists are built before CollectAddedItems moves items out of the compared section.
        // CollectRemovedItems can then still find a moved item, which would otherwise look deleted
        // and be listed as a removal too.
        XmlNodeList baseItems = ElementList(baseSection);
        XmlNodeList comparedItems = ElementList(comparedSection);
        if (bothFilled && CollectAddedItems(baseItems, comparedItems, added) == kFound) {
            if (!writer.Append(addedInfo, added))
                return E_FAIL;
            addedUsed = true;
        }
        if (bothFilled && CollectRemovedItems(baseItems, comparedItems, removed) == kFound) {
            if (!writer.Append(removedInfo, removed))
                return E_FAIL;
            removedUsed = true;
        }
    }
    if (addedUsed && !writer.Append(additions, addedInfo))
        return E_FAIL;
    if (removedUsed && !writer.Append(removals, removedInfo))
        return E_FAIL;
    return addedUsed || removedUsed ? kFound : kNothing;
}

// Functions and prohibition rules: entries that changed or are new go into
// the additions, entries the compared document lacks into the removals.
template <typename Find>
HRESULT DiffEntries(DifferenceWriter& writer, const XmlNode& baseRoot, const XmlNode& comparedRoot,
                    const XmlNode& additions, const XmlNode& removals, const WCHAR* sectionName, const WCHAR* entryName,
                    bool compareWhole, Find find)
{
    XmlNodeList baseEntries = SelectAll(baseRoot, Anywhere(sectionName, entryName));
    XmlNodeList comparedEntries = SelectAll(comparedRoot, Anywhere(sectionName, entryName));
    // A document without a single entry of this kind fails the extraction, because the find
    // functions cannot search an empty list.
    if (baseEntries.empty() || comparedEntries.empty())
        return E_FAIL;
    XmlNode addedSection;
    XmlNode removedSection;
    // Makes the section element only when the first entry needs it. A section that is still null
    // after both passes therefore means that nothing changed in that direction.
    auto place = [&](XmlNode& section, const XmlNode& entry) {
        if (!section)
            section = writer.Make(sectionName);
        return section && writer.Append(section, entry);
    };
    // The rules of the base leave first: a rule that changed is found as one
    // removal and one addition.
    auto collectRemovals = [&]() -> HRESULT {
        for (const XmlNode& entry : baseEntries) {
            XmlNode match;
            HRESULT hr = find(entry, comparedEntries, &match);
            if (FAILED(hr))
                return hr;
            if (hr == kNothing && !place(removedSection, entry))
                return E_FAIL;
        }
        return S_OK;
    };
    auto collectAdditions = [&]() -> HRESULT {
        for (const XmlNode& entry : comparedEntries) {
            XmlNode match;
            HRESULT hr = find(entry, baseEntries, &match);
            if (FAILED(hr))
                return hr;
            // With compareWhole, an entry found by its key is also compared in depth, which
            // functions need because FindFunction looks only at f. FindProhibit has already
            // compared the content, so for rules a match means unchanged.
            bool changed = hr == kNothing ||
                           (compareWhole && CCfgXDiffDataManager::CompareNodes(entry, match) != kFound);
            if (changed && !place(addedSection, entry))
                return E_FAIL;
        }
        return S_OK;
    };
    // Functions collect additions first, rules collect removals first. The second pass can still
    // match entries that the first one moved, because the lists keep hold of them.
    HRESULT hr = compareWhole ? collectAdditions() : collectRemovals();
    if (SUCCEEDED(hr))
        hr = compareWhole ? collectRemovals() : collectAdditions();
    if (FAILED(hr))
        return hr;
    if (removedSection && !writer.Append(removals, removedSection))
        return E_FAIL;
    if (addedSection && !writer.Append(additions, addedSection))
        return E_FAIL;
    return addedSection || removedSection ? kFound : kNothing;
}

// Order is the content here, so the list is replaced as a whole and never patched. Base f values
// 1, 2, 3 against 1, 3, 2 differ at the second position, which sets replace. Only f is compared,
// and a missing f in either list is a failure.
HRESULT DiffPriorities(DifferenceWriter& writer, const XmlNode& baseRoot, const XmlNode& comparedRoot,
                       const XmlNode& additions, const XmlNode& removals)
{
    XmlNodeList baseEntries = SelectAll(baseRoot, Anywhere(kPriorityInfo, kFunction));
    XmlNodeList comparedEntries = SelectAll(comparedRoot, Anywhere(kPriorityInfo, kFunction));
    if (baseEntries.empty() || comparedEntries.empty())
        return E_FAIL;
    bool replace = baseEntries.length() != comparedEntries.length();
    for (long i = 0; !replace && i < baseEntries.length(); ++i) {
        std::optional<std::u16string> a = AttributeText(baseEntries.item(i), kFid);
        std::optional<std::u16string> b = AttributeText(comparedEntries.item(i), kFid);
        if (!a || !b)
            return E_FAIL;
        replace = *a != *b;
    }
    if (!replace)
        return kNothing;
    // The empty y element in the removals is the signal for ApplyPriorities to clear the base list
    // before it takes the new one.
    XmlNode cleared = writer.Make(kPriorityInfo);
    XmlNode comparedList = comparedRoot.selectSingleNode(Anywhere(kPriorityInfo));
    if (!cleared || !comparedList || !writer.Append(removals, cleared) || !writer.Append(additions, comparedList))
        return E_FAIL;
    return kFound;
}

bool CopyRootAttribute(CZQXmlHandler& difference, const XmlNode& from, const XmlNode& to, const WCHAR* name)
{
    std::optional<std::u16string> text = AttributeText(from, name);
    if (!text)
        return true; // left out when the compared document lacks it
    return difference.SetAttributeText(to, name, nullptr, text->c_str()) == S_OK;
}

} // namespace

// Both documents must have the expected root and agree on version and printer category. ReadHeader
// reports a missing custom version or category as 0, so the tests against 0 also reject documents
// that lack them. With version 3 and category 2 on both sides, a custom version of 5 passes and 0
// does not.
bool CCfgXDiffDataManager::IsComparable(CCfgXmlHandler& compared)
{
    SHORT baseId = -1;
    SHORT comparedId = -1;
    DWORD baseVersion = 0;
    DWORD comparedVersion = 0;
    DWORD baseCustom = 0;
    DWORD comparedCustom = 0;
    WORD baseCategory = 0;
    WORD comparedCategory = 0;
    if (base_->ReadHeader(&baseId, &baseVersion, &baseCustom, &baseCategory) != S_OK ||
        compared.ReadHeader(&comparedId, &comparedVersion, &comparedCustom, &comparedCategory) != S_OK)
        return false;
    return baseId == kConfigRootId && comparedId == baseId && baseVersion == comparedVersion && comparedCustom != 0 &&
           baseCategory != 0 && baseCategory == comparedCategory;
}

// Fills the additions and removals while they are still detached and hangs them under the root at
// the end. A false result can leave a half-built difference and entries already moved, so the
// caller must not save after it.
bool CCfgXDiffDataManager::BuildDifference(CCfgXmlHandler& compared, CZQXmlHandler& difference)
{
    XmlNode baseRoot = base_->Root();
    XmlNode comparedRoot = compared.Root();
    if (!baseRoot || !comparedRoot)
        return false;
    XmlNode root;
    if (difference.Create(kXmlDeclarationTarget, kXmlDeclarationData) != S_OK ||
        difference.InitNamespaces(kConfigNamespaceUri) != S_OK ||
        difference.CreateRootElement(kConfigNamespaceUri, kDiffRoot, &root) != S_OK)
        return false;
    // IsApplicable needs these four attributes at merge time. Three come from the compared
    // document, and the type is the fixed mark of a difference document.
    if (!CopyRootAttribute(difference, comparedRoot, root, kCustomVersion) ||
        !CopyRootAttribute(difference, comparedRoot, root, kVersion) ||
        difference.SetAttributeText(root, kType, nullptr, kDifferenceType) != S_OK ||
        !CopyRootAttribute(difference, comparedRoot, root, kPrinterCategory))
        return false;
    DifferenceWriter writer(difference);
    XmlNode additions = writer.Make(kAdditions);
    XmlNode removals = writer.Make(kRemovals);
    if (writer.Failed())
        return false;
    // The initialisers run in the order written, and all four run even if an early one fails; the
    // loop below then rejects the whole result.
    HRESULT results[] = {
        DiffItemSections(writer, baseRoot, comparedRoot, additions, removals),
        DiffEntries(writer, baseRoot, comparedRoot, additions, removals, kFunctionInfo, kFunction, true, FindFunction),
        DiffEntries(writer, baseRoot, comparedRoot, additions, removals, kProhibitInfo, kProhibit, false, FindProhibit),
        DiffPriorities(writer, baseRoot, comparedRoot, additions, removals),
    };
    bool anyFound = false;
    for (HRESULT hr : results) {
        if (FAILED(hr))
            return false;
        anyFound = anyFound || hr == kFound;
    }
    // Equal documents have no difference to keep: that is a failure.
    return anyFound && writer.Append(root, additions) && writer.Append(root, removals);
}

// Needs a base opened by Open. Base entries listed as removals are taken out of that document in
// memory, so call Open again before another extraction or merge that should start from the full
// base.
int CCfgXDiffDataManager::ExtractDifference(LPCWSTR comparedPath, LPCWSTR outputPath)
{
    if (comparedPath == nullptr || outputPath == nullptr || !base_)
        return 0;
    auto compared = std::unique_ptr<CCfgXmlHandler>(new (std::nothrow) CCfgXmlHandler());
    auto difference = std::unique_ptr<CZQXmlHandler>(new (std::nothrow) CZQXmlHandler());
    if (!compared || !difference || compared->Load(comparedPath) != S_OK)
        return 0;
    if (!IsComparable(*compared) || !BuildDifference(*compared, *difference))
        return 0;
    return difference->Document() && difference->Document()->save(outputPath) ? 1 : 0;
}

// ---- merging -------------------------------------------------------------

namespace {

// Deletes the base items that match those listed in the source. An item the base does not have is
// skipped without error.
HRESULT RemoveItems(const XmlNode& source, const XmlNode& baseSection)
{
    if (!source.hasChildNodes())
        return kNothing;
    bool removed = false;
    for (const XmlNode& item : ChildElements(source)) {
        XmlNode match;
        // The children are read again for each item because every removal changes them.
        HRESULT hr = CCfgXDiffDataManager::FindItem(item, baseSection.childNodes(), &match);
        if (FAILED(hr))
            return hr;
        if (hr == kFound) {
            if (!baseSection.removeChild(match))
                return E_FAIL;
            removed = true;
        }
    }
    return removed ? kFound : kNothing;
}

// Replaces an item that has the same name and i, and appends one that is new. Base items 1 and 2
// with source items 1 and 3 end as the new 1, then 2, then 3, so a replaced item keeps its
// position.
HRESULT MergeItems(const XmlNode& source, const XmlNode& baseSection)
{
    bool placed = false;
    // Placing an item takes it out of the difference document, so the loop runs over a list
    // collected beforehand.
    for (const XmlNode& item : ChildElements(source)) {
        XmlNode match;
        HRESULT hr = CCfgXDiffDataManager::FindItem(item, baseSection.childNodes(), &match);
        if (FAILED(hr))
            return hr;
        XmlNode done = hr == kFound ? baseSection.replaceChild(item, match) : baseSection.appendChild(item);
        if (!done)
            return E_FAIL;
        placed = true;
    }
    return placed ? kFound : kNothing;
}

// Works with either direction missing; a pass whose source is null is skipped.
HRESULT ApplyItemSections(const XmlNode& additions, const XmlNode& removals, const XmlNode& baseRoot)
{
    if (!additions && !removals)
        return kNothing;
    bool changed = false;
    struct Pass {
        const XmlNode& from;
        HRESULT (*apply)(const XmlNode&, const XmlNode&);
    };
    // Removals must come first. In the other order, an item just merged in could match a removal
    // of the same name and i and be deleted again.
    const Pass passes[] = {{removals, RemoveItems}, {additions, MergeItems}};
    for (const Pass& pass : passes) {
        if (!pass.from)
            continue;
        for (const WCHAR* kind : {kLogItems, kUiItems}) {
            XmlNode source = pass.from.selectSingleNode(Child(kModelInfo, kind));
            XmlNode baseSection = baseRoot.selectSingleNode(Child(kModelInfo, kind));
            if (!source || !baseSection)
                continue; // an item whose section the base lacks is dropped
            HRESULT hr = pass.apply(source, baseSection);
            if (FAILED(hr))
                return hr;
            changed = changed || hr == kFound;
        }
    }
    return changed ? kFound : kNothing;
}

// Removes and then merges the entries of one section, using the find function that fits its kind.
// Unlike the item sections, a section missing from the base is a failure here, and so is any
// failure of the find function.
template <typename Find>
HRESULT ApplyEntries(const XmlNode& additions, const XmlNode& removals, const XmlNode& baseRoot,
                     const WCHAR* sectionName, const WCHAR* entryName, Find find)
{
    if (!additions && !removals)
        return kNothing;
    XmlNode baseSection = baseRoot.selectSingleNode(Child(sectionName));
    if (!baseSection)
        return E_FAIL;
    bool changed = false;
    if (XmlNode gone = removals ? removals.selectSingleNode(Child(sectionName)) : XmlNode()) {
        XmlNodeList baseEntries = baseSection.selectNodes(Child(entryName));
        for (const XmlNode& entry : gone.selectNodes(Child(entryName))) {
            XmlNode match;
            HRESULT hr = find(entry, baseEntries, &match);
            if (FAILED(hr))
                return hr;
            if (hr == kFound) {
                if (!baseSection.removeChild(match))
                    return E_FAIL;
                changed = true;
            }
        }
    }
    if (XmlNode added = additions ? additions.selectSingleNode(Child(sectionName)) : XmlNode()) {
        for (const XmlNode& entry : added.selectNodes(Child(entryName))) {
            XmlNode match;
            // The base entries are selected again for each addition so that those just placed are
            // seen too. If the difference holds two functions with the same f, the second replaces
            // the first instead of standing beside it.
            HRESULT hr = find(entry, baseSection.selectNodes(Child(entryName)), &match);
            if (FAILED(hr))
                return hr;
            XmlNode done = hr == kFound ? baseSection.replaceChild(entry, match) : baseSection.appendChild(entry);
            if (!done)
                return E_FAIL;
            changed = true;
        }
    }
    return changed ? kFound : kNothing;
}

// Reverses DiffPriorities, which always writes a y element to both sides. Without both the
// additions and the removals the list is left alone.
HRESULT ApplyPriorities(const XmlNode& additions, const XmlNode& removals, const XmlNode& baseRoot)
{
    if (!additions || !removals)
        return kNothing;
    XmlNode baseList = baseRoot.selectSingleNode(Child(kPriorityInfo));
    if (!baseList)
        return E_FAIL;
    bool cleared = false;
    if (removals.selectSingleNode(Child(kPriorityInfo))) {
        XmlNodeList entries = baseList.childNodes();
        if (entries.empty())
            return E_FAIL;
        for (const XmlNode& entry : entries) {
            if (!baseList.removeChild(entry))
                return E_FAIL;
        }
        cleared = true;
    }
    XmlNode newList = additions.selectSingleNode(Child(kPriorityInfo));
    // A cleared list with nothing to put in its place is a failure, because the base would be
    // saved without priorities. If neither side has a y element with work to do, the priorities
    // are unchanged.
    if (!newList || !newList.hasChildNodes())
        return cleared ? E_FAIL : kNothing;
    for (const XmlNode& entry : newList.childNodes()) {
        if (!baseList.appendChild(entry))
            return E_FAIL;
    }
    // New entries on a list that was not cleared would duplicate it.
    return cleared ? kFound : E_FAIL;
}

} // namespace

// Checks that the difference carries the type mark and a custom version other than 0, and that it
// belongs to this base. Versions and categories are compared as text, so "1" and "01" do not match
// here, although IsComparable works with numbers.
bool CCfgXDiffDataManager::IsApplicable(CZQXmlHandler& difference)
{
    XmlNode diffRoot = difference.Root();
    XmlNode baseRoot = base_->Root();
    std::optional<std::u16string> type = AttributeText(diffRoot, kType);
    std::optional<std::u16string> custom = AttributeText(diffRoot, kCustomVersion);
    std::optional<std::u16string> diffVersion = AttributeText(diffRoot, kVersion);
    std::optional<std::u16string> baseVersion = AttributeText(baseRoot, kVersion);
    if (!type || !custom || !diffVersion || !baseVersion)
        return false;
    int typeValue = 0;
    int customValue = 0;
    if (!ParsesTo(type, &typeValue) || typeValue != kDifferenceTypeValue)
        return false;
    if (!ParsesTo(custom, &customValue) || customValue == 0)
        return false;
    if (*diffVersion != *baseVersion)
        return false;
    std::optional<std::u16string> diffCategory = AttributeText(diffRoot, kPrinterCategory);
    std::optional<std::u16string> baseCategory = AttributeText(baseRoot, kPrinterCategory);
    return diffCategory && baseCategory && *diffCategory == *baseCategory;
}

// Stamps the custom version on the base before the sections are applied. A later failure leaves
// the base partly changed in memory, and only the missing save keeps that out of a file.
bool CCfgXDiffDataManager::ApplyDifference(CZQXmlHandler& difference)
{
    XmlNode baseRoot = base_->Root();
    std::optional<std::u16string> custom = AttributeText(difference.Root(), kCustomVersion);
    if (!custom || base_->SetAttributeText(baseRoot, kCustomVersion, custom->c_str()) != S_OK)
        return false;
    XmlNode additions;
    XmlNode removals;
    // Only failure codes stop the merge. A section that was not found leaves its node null, which
    // the Apply functions check for.
    if (FAILED(difference.SelectSingleNode(XmlNode(), Anywhere(kAdditions).c_str(), &additions)) ||
        FAILED(difference.SelectSingleNode(XmlNode(), Anywhere(kRemovals).c_str(), &removals)))
        return false;
    HRESULT results[] = {
        ApplyItemSections(additions, removals, baseRoot),
        ApplyEntries(additions, removals, baseRoot, kFunctionInfo, kFunction, FindFunction),
        ApplyEntries(additions, removals, baseRoot, kProhibitInfo, kProhibit, FindProhibit),
        ApplyPriorities(additions, removals, baseRoot),
    };
    bool changed = false;
    for (HRESULT hr : results) {
        if (FAILED(hr))
            return false;
        changed = changed || hr == kFound;
    }
    // A difference that changed no section is a failed merge, even though the custom version was
    // already set.
    return changed;
}

// Applies the difference to the open base itself, so a second merge builds on the result of the
// first unless Open is called in between.
int CCfgXDiffDataManager::MergeDifference(LPCWSTR differencePath, LPCWSTR outputPath)
{
    if (differencePath == nullptr || outputPath == nullptr || !base_)
        return 0;
    // The limit is checked on the path, before the parser is given the document.
    if (!CfgXDocumentWithinLimit(differencePath))
        return 0;
    auto difference = std::unique_ptr<CZQXmlHandler>(new (std::nothrow) CZQXmlHandler());
    if (!difference || difference->Load(differencePath) != S_OK)
        return 0;
    if (!IsApplicable(*difference) || !ApplyDifference(*difference))
        return 0;
    return base_->SaveFile(outputPath) == S_OK ? 1 : 0;
}

} // namespace UICore
