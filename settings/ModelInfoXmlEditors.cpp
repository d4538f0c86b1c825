// Small editors of the model-information document and the application of a
// delta configuration file through them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/CommonHelpers.h"
#include "settings/ConfigNamespace.h"
#include "settings/ConfigVocabulary.h"
#include "settings/EntryIndex.h"
#include "settings/ModelInfoXmlHandler.h"

using zq::xml::XmlNode;

namespace UICore {

namespace {

// Finds entries of the configuration document by vocabulary name or by numeric id and rewrites
// their attributes or text. Applying a delta file reads values from that file and hands them to
// these same editors, one edit at a time. While that runs, lookups are answered from the index in
// index_; at other times they query the document. Both ways must lead to the same entry, so an
// edit that changes what the index is keyed by has to refresh it before the next lookup. The whole
// run is undone from a text snapshot if a number in the delta cannot be converted.
constexpr WCHAR kModelInfoSection[] = u"i";
constexpr WCHAR kLogItems[] = u"l";
constexpr WCHAR kUIItems[] = u"u";
// The short names repeat, and their meaning depends on where they stand: "f" is this section, the
// function id attribute and the false value, while "F" is both a function entry and an attribute
// of a prohibit rule. Pick the constant by its role, not by its text.
constexpr WCHAR kFunctionSection[] = u"f";
constexpr WCHAR kFunctionEntry[] = u"F";
constexpr WCHAR kElementEntry[] = u"E";
constexpr WCHAR kFid[] = u"f";
constexpr WCHAR kEid[] = u"e";
constexpr WCHAR kValueHolder[] = u"V";
constexpr WCHAR kStringHolder[] = u"S";
constexpr WCHAR kProhibitSection[] = u"p";
constexpr WCHAR kProhibitRule[] = u"P";
constexpr WCHAR kRuleFlag[] = u"F";
constexpr WCHAR kRuleMid[] = u"m";
constexpr WCHAR kInversion[] = u"I";
constexpr WCHAR kItemValue[] = u"v";
constexpr WCHAR kItemText[] = u"sd";
constexpr WCHAR kShow[] = u"S";
constexpr WCHAR kEnable[] = u"E";
constexpr WCHAR kDefault[] = u"D";
constexpr WCHAR kTrue[] = u"t";
constexpr WCHAR kFalse[] = u"f";
constexpr WCHAR kCustomVersionAttr[] = u"ctmver";

// These are vocabulary ids, not names. ElementName and AttributeName turn them into the text used
// in the document, so a number here has to exist in the vocabulary or the edit returns 0.
constexpr SHORT kItemPrinterCaps = 64, kItemCustomVersionText = 69, kItemInstallDMFields = 70;
constexpr SHORT kAttrFtype = 22, kAttrIsotope = 115, kAttrCustomizeFlag = 130, kAttrCamouflage = 131;
constexpr DWORD kFunctionInputBin = 7, kFunctionFormOverlay = 453;
constexpr LONG kCapsPrintQuality = 0x100, kCapsMono2Bpp = 0x200, kCapsDuplexBinOld = 0x400;
constexpr LONG kInstallPrintQualityBits = 0x2400;
constexpr LONG kCustomizeCamouflage = 0x1;
constexpr DWORD kStatusShownEnabled = 1, kStatusShownDisabled = 2, kStatusHidden = 3;
constexpr DWORD kTypeList = 0, kTypeInteger = 2, kTypeString = 4;
// How a log item of the delta changes the stored one: 1 sets bits, 2 clears bits, 3 writes text.
// Every other type value overwrites the number.
constexpr DWORD kLogOr = 1, kLogClear = 2, kLogText = 3;
constexpr DWORD kDeltaTextChars = 260;

constexpr WCHAR kInputBinEntry[] = u"InputBinElement";
constexpr WCHAR kCustomDriverVersion[] = u"CustomDriverVersionString";
constexpr WCHAR kFormOverlay[] = u"FormOverLay";
constexpr WCHAR kSectionDefault[] = u"FD";
constexpr WCHAR kSectionStatus[] = u"FS";
constexpr WCHAR kSectionElementStatus[] = u"ES";
constexpr WCHAR kSectionAttribute[] = u"FA";

// Pairs the name of a flag in the delta file with the bit it controls in the printer capabilities
// log item.
struct CapabilityBit {
    const WCHAR* name;
    LONG bit;
};
constexpr CapabilityBit kCapabilityBits[] = {
    {u"DMFieldsPrintQuality", kCapsPrintQuality},
    {u"MonoPrint2BPP", kCapsMono2Bpp},
    {u"DuplexBinPosOldSpec", kCapsDuplexBinOld},
};

// Gives nothing for an id outside the vocabulary, which the editors turn into a result of 0. The
// text is copied by its reported length, so it does not depend on a terminator.
std::optional<std::u16string> ElementName(SHORT kind)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD contentType = 0;
    if (!ElementNameFromId(kind, &name, &length, &contentType) || name == nullptr)
        return std::nullopt;
    return std::u16string(name, length);
}

std::optional<std::u16string> AttributeName(SHORT id)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD valueType = 0;
    if (!AttributeNameFromId(id, &name, &length, &valueType) || name == nullptr)
        return std::nullopt;
    return std::u16string(name, length);
}

// Writes a signed number, so a DWORD above 0x7FFFFFFF comes out negative: 0xFFFFFFFF becomes "-1".
// The id comparisons below cast the parsed number back to DWORD, which restores the same value.
std::u16string Decimal(LONG value) { return zq::FormatWide(u"%d", static_cast<int>(value)); }

// A missing attribute and one that does not parse both give false, and the caller's value is then
// left as it was. Callers that need a fallback must set it themselves.
bool ReadInt(const XmlNode& node, const std::u16string& attribute, LONG* value)
{
    std::optional<std::u16string> text = node.getAttribute(attribute);
    if (!text)
        return false;
    int parsed = 0;
    if (!ParseIntegerW(&parsed, text->c_str(), static_cast<int>(text->size() + 1)))
        return false;
    *value = parsed;
    return true;
}

// The normal state, shown and enabled, is stored as the absence of both attributes. Each of the
// other two states removes one attribute and sets the other to false, so a status applied here
// does not leave both behind. An unknown status changes nothing and still counts as success.
bool ApplyStatus(const XmlNode& entry, DWORD status)
{
    switch (status) {
    case kStatusShownEnabled:
        entry.removeAttribute(kShow);
        entry.removeAttribute(kEnable);
        return true;
    case kStatusShownDisabled: entry.removeAttribute(kShow); return entry.setAttribute(kEnable, kFalse);
    case kStatusHidden: entry.removeAttribute(kEnable); return entry.setAttribute(kShow, kFalse);
    default: return true;
    }
}

// A rule entry matches when one of the given pairs has the same fid and eid and the inversion
// agrees. An entry without the inversion attribute accepts either setting: fid 7, eid 2 matches a
// given (7, 2) with inversion 0 or 1. With the attribute at "t", only a given inversion of 1 will
// do. An entry whose ids cannot be read matches nothing.
bool EntryMatches(const XmlNode& ruleEntry, const DeltaProhibitEntry* given, DWORD count)
{
    const std::optional<int32_t> fid = EntryNumber(ruleEntry, kFid);
    const std::optional<int32_t> eid = EntryNumber(ruleEntry, kEid);
    if (!fid || !eid)
        return false;
    const std::optional<std::u16string> inversion = ruleEntry.getAttribute(kInversion);
    for (DWORD i = 0; i < count; ++i) {
        if (static_cast<DWORD>(*fid) != given[i].functionId || static_cast<DWORD>(*eid) != given[i].elementId)
            continue;
        if (!inversion || (*inversion == kTrue && given[i].inversion == 1))
            return true;
    }
    return false;
}

} // namespace

// Switches the lookups to an index for the lifetime of the scope. indexing_ records that a scope
// is open, which is what lets ReindexAfter build a new index after an edit.
CModelInfoXmlHandler::EditIndexScope::EditIndexScope(CModelInfoXmlHandler& handler) : handler_(handler)
{
    handler_.indexing_ = true;
    handler_.index_ = CEntryIndex::Build(handler_.Root());
}

// Drops the index with the scope, so later lookups query the document again and cannot meet
// entries that were edited or replaced since.
CModelInfoXmlHandler::EditIndexScope::~EditIndexScope()
{
    handler_.indexing_ = false;
    handler_.index_.reset();
}

// Without a document or a root the result is an empty node, which callers test before use. When
// several nodes fit the query, one node is returned.
XmlNode CModelInfoXmlHandler::SelectFromRoot(const std::u16string& query)
{
    XmlNode root = Document() ? Root() : XmlNode();
    return root ? root.selectSingleNode(query) : XmlNode();
}

int CModelInfoXmlHandler::SetCustomVersion(DWORD value)
{
    XmlNode root = Document() ? Root() : XmlNode();
    if (!root)
        return 0;
    return root.setAttribute(kCustomVersionAttr, Decimal(static_cast<LONG>(value))) ? 1 : 0;
}

XmlNode CModelInfoXmlHandler::ItemEntry(const WCHAR* section, const std::u16string& name)
{
    if (index_)
        return index_->Item(section, name);
    return SelectFromRoot(zq::FormatWide(u"//%s/%s/%s", kModelInfoSection, section, name.c_str()));
}

int CModelInfoXmlHandler::GetLogItemInt(SHORT itemKind, LONG* value)
{
    std::optional<std::u16string> name = ElementName(itemKind);
    if (!name || value == nullptr)
        return 0;
    XmlNode item = ItemEntry(kLogItems, *name);
    return item && ReadInt(item, kItemValue, value) ? 1 : 0;
}

// Changes an existing item only. Unlike SetLogItemText, it returns 0 when the item is missing and
// does not create one.
int CModelInfoXmlHandler::SetLogItemInt(SHORT itemKind, LONG value)
{
    std::optional<std::u16string> name = ElementName(itemKind);
    if (!name)
        return 0;
    XmlNode item = ItemEntry(kLogItems, *name);
    return item && item.setAttribute(kItemValue, Decimal(value)) ? 1 : 0;
}

int CModelInfoXmlHandler::GetUIItemInt(LONG* value)
{
    std::optional<std::u16string> name = ElementName(kItemInstallDMFields);
    if (!name || value == nullptr)
        return 0;
    XmlNode item = ItemEntry(kUIItems, *name);
    return item && ReadInt(item, kItemValue, value) ? 1 : 0;
}

int CModelInfoXmlHandler::SetUIItemInt(LONG value)
{
    std::optional<std::u16string> name = ElementName(kItemInstallDMFields);
    if (!name)
        return 0;
    XmlNode item = ItemEntry(kUIItems, *name);
    return item && item.setAttribute(kItemValue, Decimal(value)) ? 1 : 0;
}

// Text goes to its own attribute, apart from the one that holds numbers. The length is only tested
// for zero; what is written is the text up to its terminator.
int CModelInfoXmlHandler::SetLogItemText(SHORT itemKind, LPCWSTR text, DWORD length)
{
    std::optional<std::u16string> name = ElementName(itemKind);
    if (!name || text == nullptr || length == 0)
        return 0;
    XmlNode item = ItemEntry(kLogItems, *name);
    if (item)
        return item.setAttribute(kItemText, text) ? 1 : 0;
    // The item does not exist yet, so it is created under the log items section. The attribute is
    // set before the node is attached, so a failure up to that point leaves the document
    // unchanged.
    XmlNode items = SelectFromRoot(zq::FormatWide(u"//%s/%s", kModelInfoSection, kLogItems));
    if (!items)
        return 0;
    if (FAILED(CreateNode(nullptr, kConfigNamespaceUri, name->c_str(), &item)) || !item ||
        !item.setAttribute(kItemText, text))
        return 0;
    // An item is named by its kind, and some kinds share their short name
    // with a section the other editors look for.
    const bool appended = static_cast<bool>(items.appendChild(item));
    ReindexAfter(appended);
    return appended ? 1 : 0;
}

// The query compares the id as text in plain decimal, so fid 7 finds "7" but not "07". Several
// entries may carry the same fid; the indexed path takes the first of them.
XmlNode CModelInfoXmlHandler::FunctionEntry(DWORD fid)
{
    const std::u16string id = Decimal(static_cast<LONG>(fid));
    if (index_) {
        const std::vector<XmlNode>* entries = index_->Functions(id);
        return entries ? entries->front() : XmlNode();
    }
    return SelectFromRoot(zq::FormatWide(u"//%s/%s[@%s='%s']", kFunctionSection, kFunctionEntry, kFid, id.c_str()));
}

// The query looks at the elements of all entries with this fid, not just those of the first entry.
// If two entries have fid 7 and only the second contains eid 3, that element is still found.
XmlNode CModelInfoXmlHandler::ElementEntry(DWORD fid, DWORD eid)
{
    const std::u16string functionId = Decimal(static_cast<LONG>(fid));
    const std::u16string elementId = Decimal(static_cast<LONG>(eid));
    if (index_)
        return index_->Element(functionId, elementId);
    return SelectFromRoot(zq::FormatWide(u"//%s/%s[@%s='%s']/%s[@%s='%s']", kFunctionSection, kFunctionEntry, kFid,
                                         functionId.c_str(), kElementEntry, kEid, elementId.c_str()));
}

// Looks for the holder below any element of the function, so the caller needs no eid to change a
// default number or text.
XmlNode CModelInfoXmlHandler::ValueHolder(DWORD fid, const WCHAR* holder)
{
    const std::u16string id = Decimal(static_cast<LONG>(fid));
    if (index_)
        return index_->Holder(id, zq::WideToUtf8(holder));
    return SelectFromRoot(zq::FormatWide(u"//%s/%s[@%s='%s']/%s/%s", kFunctionSection, kFunctionEntry, kFid, id.c_str(),
                                         kElementEntry, holder));
}

// An edit of the attributes the index keys its entries by finds them anew.
void CModelInfoXmlHandler::ReindexAfter(bool structureChanged)
{
    // Outside an index scope there is nothing to refresh, as every lookup then queries the
    // document itself. Inside one, the full rebuild is kept for edits that change structure or
    // keys, because it walks the document again.
    if (indexing_ && structureChanged)
        index_ = CEntryIndex::Build(Root());
}

int CModelInfoXmlHandler::GetFunctionAttrInt(DWORD fid, SHORT attributeId, LONG* value)
{
    std::optional<std::u16string> name = AttributeName(attributeId);
    if (!name || value == nullptr)
        return 0;
    XmlNode entry = FunctionEntry(fid);
    return entry && ReadInt(entry, *name, value) ? 1 : 0;
}

int CModelInfoXmlHandler::SetFunctionAttrInt(DWORD fid, SHORT attributeId, LONG value)
{
    std::optional<std::u16string> name = AttributeName(attributeId);
    if (!name)
        return 0;
    XmlNode entry = FunctionEntry(fid);
    const bool set = entry && entry.setAttribute(*name, Decimal(value));
    // Changing the fid moves the entry to another key. If fid 7 is rewritten to 8, the next edit
    // in the same run must find it under 8, which needs a new index. Other attributes are not keys
    // and skip the rebuild.
    ReindexAfter(set && *name == kFid);
    return set ? 1 : 0;
}

int CModelInfoXmlHandler::SetElementAttrInt(DWORD fid, DWORD eid, SHORT attributeId, LONG value)
{
    std::optional<std::u16string> name = AttributeName(attributeId);
    if (!name)
        return 0;
    XmlNode entry = ElementEntry(fid, eid);
    const bool set = entry && entry.setAttribute(*name, Decimal(value));
    ReindexAfter(set && *name == kEid);
    return set ? 1 : 0;
}

int CModelInfoXmlHandler::SetFunctionStatus(DWORD fid, DWORD status)
{
    XmlNode entry = FunctionEntry(fid);
    return entry && ApplyStatus(entry, status) ? 1 : 0;
}

int CModelInfoXmlHandler::SetElementStatus(DWORD fid, DWORD eid, DWORD status)
{
    XmlNode entry = ElementEntry(fid, eid);
    return entry && ApplyStatus(entry, status) ? 1 : 0;
}

// Marks the element with this eid as the default and takes the mark off the others, so a list does
// not keep its former default. The result tells whether the function has elements at all, not
// whether one of them had the eid.
int CModelInfoXmlHandler::SetDefaultElement(DWORD fid, DWORD eid)
{
    XmlNode entry = FunctionEntry(fid);
    if (!entry)
        return 0;
    int seen = 0;
    for (const XmlNode& element : entry.selectNodes(zq::FormatWide(u"./%s", kElementEntry))) {
        ++seen;
        const std::optional<int32_t> id = EntryNumber(element, kEid);
        if (id && static_cast<DWORD>(*id) == eid)
            element.setAttribute(kDefault, kTrue);
        else if (element.getAttribute(kDefault))
            element.removeAttribute(kDefault);
    }
    return seen > 0 ? 1 : 0;
}

// Replaces the text of the function's value holder. A function without such a holder is refused,
// and none is created.
int CModelInfoXmlHandler::SetDefaultInt(DWORD fid, LONG value)
{
    XmlNode holder = ValueHolder(fid, kValueHolder);
    return holder && SUCCEEDED(SetNodeText(holder, Decimal(value).c_str())) ? 1 : 0;
}

int CModelInfoXmlHandler::SetDefaultText(DWORD fid, LPCWSTR text, DWORD length)
{
    if (text == nullptr || length == 0)
        return 0;
    XmlNode holder = ValueHolder(fid, kStringHolder);
    return holder && SUCCEEDED(SetNodeText(holder, text)) ? 1 : 0;
}

// The rules in the order of "//p/P", the first whose entries all match.
bool CModelInfoXmlHandler::FindMatchingRule(const DeltaProhibitEntry* entries, DWORD count, XmlNode* matched)
{
    // The result says whether the document has rules; the match itself comes back through the
    // pointer and may be empty. The caller needs both facts, so do not merge them.
    if (index_) {
        *matched = index_->MatchingRule(entries, count);
        return index_->HasRules();
    }
    bool anyRule = false;
    for (const XmlNode& rule : Root().selectNodes(zq::FormatWide(u"//%s/%s", kProhibitSection, kProhibitRule))) {
        anyRule = true;
        bool all = true;
        // The test runs one way: each entry of the rule must be among the given ones, while the
        // given list may hold more. A rule with only (7, 1) matches the given pairs (7, 1) and (9,
        // 2); a rule that also has (9, 3) does not.
        for (const XmlNode& ruleEntry : rule.selectNodes(zq::FormatWide(u"./%s", kElementEntry))) {
            if (!EntryMatches(ruleEntry, entries, count)) {
                all = false;
                break;
            }
        }
        if (all) {
            *matched = rule;
            break;
        }
    }
    return anyRule;
}

// A nonzero switch deletes the matching rule; zero adds a new one. Adding is refused when a rule
// already matches, so applying the same addition twice leaves one rule. Both ways return 0 when
// the document holds no rule at all.
int CModelInfoXmlHandler::EditProhibitRule(DWORD deleteSwitch, const DeltaProhibitEntry* entries, DWORD count,
                                           DWORD mid)
{
    if (entries == nullptr || count == 0 || !Document() || !Root())
        return 0;
    XmlNode matched;
    if (!FindMatchingRule(entries, count, &matched))
        return 0;
    XmlNode section = index_ ? index_->FirstRuleSection()
                             : Root().selectSingleNode(zq::FormatWide(u"//%s", kProhibitSection));
    if (!section)
        return 0;
    if (deleteSwitch != 0) {
        if (!matched || !section.removeChild(matched))
            return 0;
        // The index follows the removal at once, or a later match in the same run could return a
        // rule that is no longer in the document.
        if (index_)
            index_->RuleRemoved(matched);
        return 1;
    }
    if (matched)
        return 0;
    // The rule is built complete with its entries before it is attached to the section. Any
    // failure on the way returns 0 and leaves no partial rule in the document.
    XmlNode rule;
    if (FAILED(CreateNode(nullptr, kConfigNamespaceUri, kProhibitRule, &rule)) || !rule ||
        !rule.setAttribute(kRuleFlag, u"1"))
        return 0;
    if (mid != 0 && !rule.setAttribute(kRuleMid, Decimal(static_cast<LONG>(mid))))
        return 0;
    for (DWORD i = 0; i < count; ++i) {
        XmlNode entry;
        if (FAILED(CreateNode(nullptr, kConfigNamespaceUri, kElementEntry, &entry)) || !entry ||
            !entry.setAttribute(kFid, Decimal(static_cast<LONG>(entries[i].functionId))) ||
            !entry.setAttribute(kEid, Decimal(static_cast<LONG>(entries[i].elementId))))
            return 0;
        if (entries[i].inversion == 1 && !entry.setAttribute(kInversion, kTrue))
            return 0;
        if (!rule.appendChild(entry))
            return 0;
    }
    // The index is given the node that appendChild returned, the one now in the document, and only
    // after the append succeeded.
    const XmlNode added = section.appendChild(rule);
    if (added && index_)
        index_->RuleAdded(added);
    return added ? 1 : 0;
}

int CModelInfoXmlHandler::ApplyCapabilityDelta(CDeltaCfgXDataHandler& delta, bool* printQuality)
{
    LONG caps = 0;
    // Flags absent from the delta leave their bit alone, and the result is written back once. With
    // caps at 0x100, a set "MonoPrint2BPP" gives 0x300; a cleared "DMFieldsPrintQuality" then
    // gives 0x200.
    if (GetLogItemInt(kItemPrinterCaps, &caps)) {
        for (const CapabilityBit& row : kCapabilityBits) {
            DWORD flag = 0;
            if (!delta.GetCapabilityFlag(row.name, &flag))
                continue;
            caps = flag ? (caps | row.bit) : (caps & ~row.bit);
            // The flag is only ever raised here; the caller starts it at false and uses it
            // afterwards to adjust the install item.
            if (flag && row.bit == kCapsPrintQuality)
                *printQuality = true;
        }
        SetLogItemInt(kItemPrinterCaps, caps);
    }
    DWORD overlay = 0;
    // Works in one direction: a set flag shows and enables the function, while a zero or missing
    // flag leaves its status as it is.
    if (delta.GetCapabilityFlag(kFormOverlay, &overlay) && overlay)
        SetFunctionStatus(kFunctionFormOverlay, kStatusShownEnabled);

    std::vector<DWORD> isotopes;
    if (delta.GetIsotopeFunctionList(kInputBinEntry, &isotopes)) {
        for (DWORD eid : isotopes) {
            DWORD id = 0;
            if (delta.GetIsotopeId(kInputBinEntry, eid, &id))
                SetElementAttrInt(kFunctionInputBin, eid, kAttrIsotope, static_cast<LONG>(id));
        }
    }
    std::vector<DWORD> camouflages;
    bool camouflaged = false;
    if (delta.GetCamouflageFunctionList(kInputBinEntry, &camouflages)) {
        for (DWORD eid : camouflages) {
            DWORD id = 0;
            if (delta.GetCamouflageId(kInputBinEntry, eid, &id)) {
                SetElementAttrInt(kFunctionInputBin, eid, kAttrCamouflage, static_cast<LONG>(id));
                camouflaged = true;
            }
        }
    }
    // The customize flag is written only when at least one camouflage id was read. The bit is
    // added to those already there, so flags of 4 become 5; an unreadable value counts as 0.
    if (camouflaged) {
        LONG flags = 0;
        if (!GetFunctionAttrInt(kFunctionInputBin, kAttrCustomizeFlag, &flags))
            flags = 0;
        SetFunctionAttrInt(kFunctionInputBin, kAttrCustomizeFlag, flags | kCustomizeCamouflage);
    }
    WCHAR text[kDeltaTextChars] = {};
    DWORD size = kDeltaTextChars;
    // Empty text is skipped, so a delta without a version string keeps the one in the document.
    if (delta.GetCustomDriverInfo(kCustomDriverVersion, text, &size) && text[0] != 0)
        SetLogItemText(kItemCustomVersionText, text, static_cast<DWORD>(zq::WideLength(text)));
    return 1;
}

int CModelInfoXmlHandler::ApplySettingsDelta(CDeltaCfgXDataHandler& delta, bool* printQuality)
{
    std::vector<DeltaLogPrinterItem> items;
    if (delta.GetLogPrinterData(&items) && !items.empty()) {
        for (const DeltaLogPrinterItem& item : items) {
            const SHORT kind = static_cast<SHORT>(item.itemId);
            LONG current = 0;
            // Setting and clearing bits start from the stored number, or from 0 when it cannot be
            // read. With 0x300 stored, clearing 0x100 leaves 0x200. Several items of the same kind
            // build on each other in file order.
            if (item.type == kLogOr || item.type == kLogClear) {
                if (!GetLogItemInt(kind, &current))
                    current = 0;
                SetLogItemInt(kind, item.type == kLogOr ? (current | item.value) : (current & ~item.value));
            } else if (item.type == kLogText) {
                SetLogItemText(kind, item.text, static_cast<DWORD>(zq::WideLength(item.text)));
            } else {
                SetLogItemInt(kind, item.value);
            }
        }
        // Read back after all items are applied, so it reflects the final capabilities, whichever
        // item changed them. Without log items in the delta the flag stays as the caller set it.
        LONG caps = 0;
        if (GetLogItemInt(kItemPrinterCaps, &caps))
            *printQuality = (caps & kCapsPrintQuality) != 0;
    }

    std::vector<DWORD> fids;
    if (delta.GetFunctionIdList(kSectionDefault, &fids)) {
        for (DWORD fid : fids) {
            LONG type = 0;
            // The function's own type decides which form of default is read from the delta: an
            // element, a number or text. Functions without a readable type, or with another type,
            // keep their default.
            if (!GetFunctionAttrInt(fid, kAttrFtype, &type))
                continue;
            DWORD eid = 0;
            if (static_cast<DWORD>(type) == kTypeList) {
                if (delta.HasFunctionElements(kSectionDefault, fid, &eid))
                    SetDefaultElement(fid, eid);
            } else if (static_cast<DWORD>(type) == kTypeInteger) {
                LONG value = 0;
                if (delta.GetFunctionDefaultInt(fid, &eid, &value))
                    SetDefaultInt(fid, value);
            } else if (static_cast<DWORD>(type) == kTypeString) {
                WCHAR text[kDeltaTextChars] = {};
                DWORD size = kDeltaTextChars;
                if (delta.GetFunctionDefaultString(fid, &eid, text, &size))
                    SetDefaultText(fid, text, static_cast<DWORD>(zq::WideLength(text)));
            }
        }
    }
    // The same vector serves each section in turn; clearing it keeps ids of the previous section
    // out of this one.
    fids.clear();
    if (delta.GetFunctionIdList(kSectionStatus, &fids)) {
        for (DWORD fid : fids) {
            DWORD status = 0;
            if (delta.GetFunctionStatus(fid, &status))
                SetFunctionStatus(fid, status);
        }
    }
    fids.clear();
    if (delta.GetFunctionIdList(kSectionElementStatus, &fids)) {
        for (DWORD fid : fids) {
            std::vector<DeltaElementStatus> list;
            if (!delta.GetFunctionElementStatusList(fid, &list))
                continue;
            for (const DeltaElementStatus& row : list)
                SetElementStatus(fid, row.elementId, row.status);
        }
    }
    // Additions run before deletions, so a rule that the delta both adds and deletes is gone at
    // the end.
    const DWORD adds = delta.GetAddProhibitCount();
    for (DWORD i = 0; i < adds; ++i) {
        std::vector<DeltaProhibitEntry> entries;
        DWORD mid = 0;
        if (delta.GetAddProhibitRule(i, &entries, &mid))
            EditProhibitRule(0, entries.data(), static_cast<DWORD>(entries.size()), mid);
    }
    const DWORD deletes = delta.GetDeleteProhibitCount();
    for (DWORD i = 0; i < deletes; ++i) {
        std::vector<DeltaProhibitEntry> entries;
        if (delta.GetDeleteProhibitRule(i, &entries))
            EditProhibitRule(1, entries.data(), static_cast<DWORD>(entries.size()), 0);
    }
    // Attributes come last, since they can change the type or id of a function. The sections above
    // therefore work with the types and ids the document had before this delta's attributes.
    fids.clear();
    if (delta.GetFunctionIdList(kSectionAttribute, &fids)) {
        for (DWORD fid : fids) {
            DWORD attribute = 0;
            LONG value = 0;
            if (delta.GetFunctionAttributes(fid, &attribute, &value))
                SetFunctionAttrInt(fid, static_cast<SHORT>(attribute), value);
        }
    }
    std::vector<DeltaElementAttributeKey> keys;
    if (delta.GetFunctionElementAttributeList(&keys)) {
        for (const DeltaElementAttributeKey& key : keys) {
            DWORD attribute = 0;
            LONG value = 0;
            if (delta.GetFunctionElementAttribute(key, &attribute, &value))
                SetElementAttrInt(key.functionId, key.elementId, static_cast<SHORT>(attribute), value);
        }
    }
    return 1;
}

// Returns 0 only when there is no path or no document to edit. A file that cannot be opened, or
// has no readable header, counts as nothing to apply and gives 1, as does a file that was undone.
int CModelInfoXmlHandler::ApplyDeltaFile(LPCWSTR path)
{
    if (path == nullptr || !Document() || !Root())
        return 0;
    CDeltaCfgXDataHandler delta;
    if (!delta.Open(path))
        return 1;
    DWORD type = 0;
    DWORD customVersion = 0;
    if (!delta.GetHeader(&type, &customVersion))
        return 1;
    // A malformed number in the file refuses the whole file; the snapshot
    // puts back what the entries before it changed.
    const std::u16string snapshot = Document()->xml();
    bool printQuality = false;
    {
        // The entries are found once for the whole file, not selected from
        // the document for every edit.
        EditIndexScope indexed(*this);
        // Any type other than the capability one is applied as a settings delta.
        if (type == kDeltaTypeCapability)
            ApplyCapabilityDelta(delta, &printQuality);
        else
            ApplySettingsDelta(delta, &printQuality);
        LONG install = 0;
        // Adds both install bits to what is stored, so 0x3 becomes 0x2403. A missing or unreadable
        // item is left alone.
        if (printQuality && GetUIItemInt(&install))
            SetUIItemInt(install | kInstallPrintQualityBits);
    }
    // Checked after the index scope has closed, so the index is dropped before the document it was
    // built from is replaced. The current document is given up only once the snapshot has loaded.
    if (delta.ConversionFailed()) {
        auto restored = std::make_unique<zq::xml::XmlDocument>();
        if (restored->loadXml(snapshot)) {
            entries_.clear();
            SetDocument(std::move(restored));
        }
    }
    return 1;
}

} // namespace UICore
