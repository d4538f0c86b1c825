/*
 * Answers lookups into one delta configuration file by building path expressions from section and
 * entry names and running them on the loaded XML document. Open loads the document and empties the
 * caches, so it has to succeed before queries can find anything. Lookups by id go through tables
 * that are filled on first use and compare ids as written text, while several list queries run
 * their expression on each call. Ids are converted by Number, which records unconvertible text in
 * a flag shared by the queries, for the caller to check after them.
 */
#include "settings/DeltaCfgXDataHandler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/WideString.h"
#include "platform/xml/XmlNames.h"
#include "services/CommonHelpers.h"
#include "settings/DocumentLimits.h"
#include "settings/ZQXmlHandler.h"

using zq::xml::XmlNode;
using zq::xml::XmlNodeList;

namespace UICore {

namespace {

// Short names of the delta format.
constexpr WCHAR kFunctionDefault[] = u"FD";
constexpr WCHAR kFunctionStatus[] = u"FS";
constexpr WCHAR kElementStatus[] = u"ES";
constexpr WCHAR kAddProhibit[] = u"AP";
constexpr WCHAR kDeleteProhibit[] = u"DP";
constexpr WCHAR kLogPrinterData[] = u"LD";
constexpr WCHAR kFunctionAttribute[] = u"FA";
constexpr WCHAR kElementAttribute[] = u"EA";
constexpr WCHAR kFunction[] = u"F";
constexpr WCHAR kElement[] = u"E";
constexpr WCHAR kProhibit[] = u"P";
constexpr WCHAR kLogItem[] = u"l";
constexpr WCHAR kValue[] = u"V";
constexpr WCHAR kString[] = u"S";
constexpr WCHAR kFid[] = u"f";
constexpr WCHAR kEid[] = u"e";
constexpr WCHAR kStatus[] = u"st";
constexpr WCHAR kMid[] = u"m";
constexpr WCHAR kInversion[] = u"I";
constexpr WCHAR kIid[] = u"i";
constexpr WCHAR kType[] = u"T";
constexpr WCHAR kTypeLong[] = u"type";
constexpr WCHAR kItemValue[] = u"v";
constexpr WCHAR kCustomVersion[] = u"ctmver";
constexpr WCHAR kCapabilities[] = u"SetPrinterAndDriverCapabilities";
constexpr WCHAR kIsotope[] = u"SetIsotopeIDToFunctionElement";
constexpr WCHAR kCamouflage[] = u"SetCamouflageIDToFunctionElement";
constexpr WCHAR kCustomDriverInfo[] = u"SetCustomDriverInfo";
constexpr WCHAR kEnable[] = u"enable";
constexpr WCHAR kEidLong[] = u"eid";
constexpr WCHAR kIsotopeEid[] = u"isotope_eid";
constexpr WCHAR kCamouflageEid[] = u"camouflage_eid";

// Children that are walked directly are compared by UTF-8 name, so these two repeat kElement and
// kProhibit and must stay equal to them.
constexpr char kElementUtf8[] = "E";
constexpr char kProhibitUtf8[] = "P";

constexpr std::size_t kExpressionChars = 260;
// Size of the fixed buffer for a default value, terminator included: a text of more than 259
// characters makes the numeric default queries answer 0.
constexpr DWORD kValueTextChars = 260;
constexpr DWORD kLogTextType = 3;

// A number as the reader's expressions write it: a signed decimal.
std::u16string DecimalText(DWORD value) { return zq::Utf8ToWide(std::to_string(static_cast<LONG>(value))); }

// Appends the element children of a node with that name as written, in order.
void AppendChildrenNamed(const XmlNode& parent, const char* utf8Name, std::vector<XmlNode>& out)
{
    // What out already holds is kept, which lets callers gather the children of several parents
    // into one list.
    for (XmlNode child = parent.firstChild(); child; child = child.nextSibling()) {
        if (child.hasName(utf8Name))
            out.push_back(child);
    }
}

// The expressions of the reader, each at most 259 characters.
class Expression {
public:
    // Adds a child step: Step(u"FD").Step(u"F") gives ./FD/F. One invalid name spoils the
    // expression for good, so that Text answers empty however many valid steps follow.
    Expression& Step(std::u16string_view name)
    {
        text_ += text_.empty() ? u"./" : u"/";
        text_ += name;
        valid_ = valid_ && zq::xml::IsValidQualifiedName(name);
        return *this;
    }
    // Adds a test such as [@f='12']. The attribute name goes in as given, so callers pass only
    // constants of this file. The value is written as signed, so 4294967295 becomes '-1'.
    Expression& Where(std::u16string_view attribute, DWORD value)
    {
        text_ += u"[@" + std::u16string(attribute) + u"='" + DecimalText(value) + u"']";
        return *this;
    }
    Expression& At(DWORD position)
    {
        text_ += u"[" + DecimalText(position) + u"]";
        return *this;
    }
    // Empty when a name could change the expression's meaning or it is too long.
    std::u16string Text() const { return valid_ && text_.size() < kExpressionChars ? text_ : std::u16string(); }

private:
    std::u16string text_;
    bool valid_ = true;
};

// The header's number form: 0x hexadecimal, '-' negated decimal, decimal.
DWORD HeaderNumber(const std::u16string& text)
{
    // Text that does not parse counts as 0, the same as a written 0. The length passed on includes
    // the terminator.
    int value = 0;
    return ParseIntegerW(&value, text.c_str(), static_cast<int>(text.size() + 1)) ? static_cast<DWORD>(value) : 0;
}

// Sizes are in characters and include the terminator. A null or too small buffer stores the needed
// size and answers 0, so a caller can ask first and call again: for the text abc the size becomes
// 4. On success the size stays as the caller gave it.
int CopyWithSizeProtocol(const std::u16string& text, WCHAR* buffer, DWORD* size)
{
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return 0;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return 1;
}

// Only these exact lower-case spellings count. An absent attribute or another text, such as 1 or
// True, means no inversion.
bool IsInversionTrue(const std::optional<std::u16string>& text) { return text && (*text == u"true" || *text == u"t"); }

} // namespace

std::optional<LONG> ParseDecimalInteger(const std::u16string& text)
{
    std::string narrow = zq::WideToUtf8(text);
    const char* begin = narrow.c_str();
    // Skipping leading blanks here lets a text of blanks alone be rejected as empty. Otherwise
    // strtoll would leave end at begin, the loop over trailing blanks would move it to the
    // terminator, and the text would pass as 0.
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // The tests catch, in order, numbers beyond 64 bits, text without digits, trailing characters
    // as in 12a, and numbers such as 2147483648 that fit 64 bits but not 32.
    if (errno != 0 || end == begin || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<LONG>(value);
}

CDeltaCfgXDataHandler::CDeltaCfgXDataHandler() = default;

// Members are destroyed in reverse order of declaration, so com_ would go before xml_. The
// explicit reset releases the XML handler while com_ still exists.
CDeltaCfgXDataHandler::~CDeltaCfgXDataHandler() { xml_.reset(); }

int CDeltaCfgXDataHandler::Open(LPCWSTR path)
{
    if (path == nullptr)
        return 0;
    namingFlag_ = 0;
    if (!com_.Initialise())
        return 0;
    if (!xml_) {
        // With nothrow, a failed allocation becomes an answer of 0 instead of an exception. The
        // handler is kept and used again by later calls of Open.
        xml_.reset(new (std::nothrow) CZQXmlHandler());
        if (!xml_)
            return 0;
    }
    // The caches hold nodes of the document loaded before and are keyed by section and entry
    // names, not by file. Left filled, they would answer queries on the new file with entries of
    // the old one.
    functionsBySection_.clear();
    rulesBySection_.clear();
    elementAttributes_.reset();
    substitutes_.clear();
    if (!FileWithinLimit(path, kMaxDeltaFileBytes) || xml_->Load(path) != S_OK)
        return 0;
    opened_ = 1;
    return 1;
}

// A file that is not open, an empty expression from a rejected name and a failed selection all
// give an empty list, so callers have one case to handle. opened_ is tested first because xml_ is
// null until Open creates the handler.
XmlNodeList CDeltaCfgXDataHandler::Select(const std::u16string& expression) const
{
    XmlNodeList nodes;
    if (!opened_ || expression.empty() || xml_->SelectNodes(XmlNode(), expression.c_str(), &nodes) != S_OK)
        return XmlNodeList();
    return nodes;
}

XmlNode CDeltaCfgXDataHandler::SelectOne(const std::u16string& expression) const { return Select(expression).item(0); }

std::size_t CDeltaCfgXDataHandler::PairHash::operator()(const std::pair<std::u16string, std::u16string>& key) const
{
    // The multiplier makes the order of the pair count, so (1, 2) and (2, 1) do not collide as
    // they would with a plain sum.
    const std::hash<std::u16string> hash;
    return hash(key.first) * 31 + hash(key.second);
}

// The section is searched on the first request only; one without entries keeps its empty table and
// is not searched again. Entries are filed under the attribute text itself, so f="012" is not
// found when function 12 is asked for. The returned reference holds until Open clears the tables.
const CDeltaCfgXDataHandler::NodesById& CDeltaCfgXDataHandler::FunctionsOf(LPCWSTR section)
{
    const auto [it, added] = functionsBySection_.try_emplace(section);
    if (added) {
        for (const XmlNode& function : Select(Expression().Step(section).Step(kFunction).Text())) {
            if (std::optional<std::u16string> fid = Attribute(function, kFid))
                it->second[*fid].push_back(function);
        }
    }
    return it->second;
}

XmlNode CDeltaCfgXDataHandler::FirstFunction(LPCWSTR section, DWORD functionId)
{
    // The expression is built only for its checks and is not run: a section name with path syntax
    // in it, or one that makes the expression too long, finds nothing, just as it would with
    // Select.
    if (Expression().Step(section).Step(kFunction).Where(kFid, functionId).Text().empty())
        return XmlNode();
    const NodesById& functions = FunctionsOf(section);
    const auto it = functions.find(DecimalText(functionId));
    // FunctionsOf creates a list only when it has a node to put in it, so a list that is found has
    // a first node.
    return it == functions.end() ? XmlNode() : it->second.front();
}

std::vector<XmlNode> CDeltaCfgXDataHandler::FunctionElements(LPCWSTR section, DWORD functionId)
{
    std::vector<XmlNode> elements;
    if (Expression().Step(section).Step(kFunction).Where(kFid, functionId).Step(kElement).Text().empty())
        return elements;
    const NodesById& functions = FunctionsOf(section);
    if (const auto it = functions.find(DecimalText(functionId)); it != functions.end()) {
        // A function may be spread over several F entries. Their E children are joined in document
        // order, and callers that want one element take the first.
        for (const XmlNode& function : it->second)
            AppendChildrenNamed(function, kElementUtf8, elements);
    }
    return elements;
}

const std::vector<std::vector<XmlNode>>& CDeltaCfgXDataHandler::RulesOf(LPCWSTR section)
{
    const auto [it, added] = rulesBySection_.try_emplace(section);
    if (added) {
        for (const XmlNode& rules : Select(Expression().Step(section).Text())) {
            // A section without rules still gets its own empty list. The lists are kept apart
            // because ProhibitRule counts its index within each section.
            it->second.emplace_back();
            AppendChildrenNamed(rules, kProhibitUtf8, it->second.back());
        }
    }
    return it->second;
}

// A null node gives nullopt like a missing attribute, so callers can pass the result of a failed
// lookup straight in.
std::optional<std::u16string> CDeltaCfgXDataHandler::Attribute(const XmlNode& node, LPCWSTR name) const
{
    std::u16string text;
    if (!node || xml_->GetAttributeText(node, name, nullptr, &text) != S_OK)
        return std::nullopt;
    return text;
}

std::optional<LONG> CDeltaCfgXDataHandler::Number(const XmlNode& node, LPCWSTR name)
{
    std::optional<std::u16string> text = Attribute(node, name);
    if (!text)
        return std::nullopt;
    // The range is that of a signed 32-bit integer, so the id 4294967295 has to be written as -1;
    // written out in full it marks the reader.
    std::optional<LONG> value = ParseDecimalInteger(*text);
    if (!value)
        conversionFailed_ = true;
    return value;
}

int CDeltaCfgXDataHandler::GetHeader(DWORD* type, DWORD* customVersion)
{
    if (!opened_ || type == nullptr || customVersion == nullptr)
        return 0;
    XmlNode root = xml_->Root();
    if (!root)
        return 0;
    // The long name is read only when the short one is absent, not when its text is no number. A
    // missing type or version is reported as 0 and the call still succeeds.
    std::optional<std::u16string> typeText = Attribute(root, kType);
    if (!typeText)
        typeText = Attribute(root, kTypeLong);
    std::optional<std::u16string> versionText = Attribute(root, kCustomVersion);
    *type = typeText ? HeaderNumber(*typeText) : 0;
    *customVersion = versionText ? HeaderNumber(*versionText) : 0;
    return 1;
}

int CDeltaCfgXDataHandler::GetFunctionIdList(LPCWSTR section, std::vector<DWORD>* ids)
{
    if (!opened_ || section == nullptr || ids == nullptr)
        return 0;
    ids->clear();
    XmlNodeList functions = Select(Expression().Step(section).Step(kFunction).Text());
    for (const XmlNode& function : functions) {
        if (std::optional<LONG> fid = Number(function, kFid))
            ids->push_back(static_cast<DWORD>(*fid));
    }
    // The answer tells whether F entries exist, not whether ids were collected: entries without a
    // usable id still give 1 with an empty list. Repeated ids are kept.
    return functions.empty() ? 0 : 1;
}

int CDeltaCfgXDataHandler::HasFunctionElements(LPCWSTR section, DWORD functionId, DWORD* elementId)
{
    if (!opened_ || section == nullptr || elementId == nullptr)
        return 0;
    const std::vector<XmlNode> elements = FunctionElements(section, functionId);
    if (elements.empty())
        return 0;
    // Only the first E is looked at. If it has no usable id, the answer is still 1 and elementId
    // keeps the value the caller put there.
    if (std::optional<LONG> eid = Number(elements.front(), kEid))
        *elementId = static_cast<DWORD>(*eid);
    return 1;
}

int CDeltaCfgXDataHandler::GetFunctionElementText(LPCWSTR section, LPCWSTR child, DWORD functionId, WCHAR* buffer,
                                                  DWORD* size)
{
    if (!opened_ || section == nullptr || child == nullptr || size == nullptr)
        return 0;
    // Built only for its checks, as in FirstFunction; here they also cover the child name, which
    // the caller supplies.
    if (Expression().Step(section).Step(kFunction).Where(kFid, functionId).Step(kElement).Step(child).Text().empty())
        return 0;
    const std::string childName = zq::WideToUtf8(child);
    std::vector<XmlNode> nodes;
    // The first E that has a child of that name decides, so an E without one is passed over for a
    // later E of the same function.
    for (const XmlNode& element : FunctionElements(section, functionId)) {
        AppendChildrenNamed(element, childName.c_str(), nodes);
        if (!nodes.empty())
            return CopyWithSizeProtocol(nodes.front().text(), buffer, size);
    }
    return 0;
}

int CDeltaCfgXDataHandler::DefaultText(DWORD functionId, LPCWSTR child, DWORD* elementId, WCHAR* buffer, DWORD* size)
{
    // The element id is stored before the text is looked up, so it may have changed even when the
    // answer is 0 because the child is missing or the buffer is too small.
    if (elementId == nullptr || !HasFunctionElements(kFunctionDefault, functionId, elementId))
        return 0;
    return GetFunctionElementText(kFunctionDefault, child, functionId, buffer, size);
}

std::optional<std::string> CDeltaCfgXDataHandler::DefaultValueText(DWORD functionId, DWORD* elementId)
{
    WCHAR text[kValueTextChars];
    DWORD size = kValueTextChars;
    if (!DefaultText(functionId, kValue, elementId, text, &size))
        return std::nullopt;
    return zq::WideToUtf8(text);
}

int CDeltaCfgXDataHandler::GetFunctionDefaultInt(DWORD functionId, DWORD* elementId, LONG* value)
{
    // A null value pointer skips the lookup and leaves elementId alone. The text does not go
    // through Number: strtol stops at the first character it cannot use, so 12abc gives 12 and
    // text without digits gives 0, neither marking the reader.
    std::optional<std::string> text = value ? DefaultValueText(functionId, elementId) : std::nullopt;
    if (!text)
        return 0;
    // The C library's integer syntax with automatic base (010 is 8, 0x10 is 16).
    *value = static_cast<LONG>(std::strtol(text->c_str(), nullptr, 0));
    return 1;
}

int CDeltaCfgXDataHandler::GetFunctionDefaultDouble(DWORD functionId, DWORD* elementId, double* value)
{
    // strtod also takes the longest numeric start of the text, and its decimal separator follows
    // the C locale of the process.
    std::optional<std::string> text = value ? DefaultValueText(functionId, elementId) : std::nullopt;
    if (!text)
        return 0;
    *value = std::strtod(text->c_str(), nullptr);
    return 1;
}

int CDeltaCfgXDataHandler::GetFunctionDefaultString(DWORD functionId, DWORD* elementId, WCHAR* buffer, DWORD* size)
{
    // Tested before DefaultText, which would fill elementId before the null size is noticed.
    if (size == nullptr)
        return 0;
    return DefaultText(functionId, kString, elementId, buffer, size);
}

int CDeltaCfgXDataHandler::GetFunctionStatus(DWORD functionId, DWORD* status)
{
    if (!opened_ || status == nullptr)
        return 0;
    // Only the first F entry with the id counts. When there is none, Number gets a null node and
    // gives nullopt without marking the reader.
    std::optional<LONG> value = Number(FirstFunction(kFunctionStatus, functionId), kStatus);
    if (!value)
        return 0;
    *status = static_cast<DWORD>(*value);
    return 1;
}

int CDeltaCfgXDataHandler::GetFunctionElementStatusList(DWORD functionId, std::vector<DeltaElementStatus>* list)
{
    if (!opened_ || list == nullptr)
        return 0;
    list->clear();
    const std::vector<XmlNode> elements = FunctionElements(kElementStatus, functionId);
    for (const XmlNode& element : elements) {
        std::optional<LONG> eid = Number(element, kEid);
        std::optional<LONG> status = Number(element, kStatus);
        // An E lacking either number is left out, while the answer depends only on E children
        // being there, so a list can be empty on success.
        if (eid && status)
            list->push_back({static_cast<DWORD>(*eid), static_cast<DWORD>(*status)});
    }
    return elements.empty() ? 0 : 1;
}

// Needs no test of opened_: without a file Select finds no sections and the sum is 0. The empty
// list this leaves in the cache is dropped by the next Open.
DWORD CDeltaCfgXDataHandler::ProhibitCount(LPCWSTR section)
{
    std::size_t count = 0;
    for (const std::vector<XmlNode>& rules : RulesOf(section))
        count += rules.size();
    return static_cast<DWORD>(count);
}

DWORD CDeltaCfgXDataHandler::GetAddProhibitCount() { return ProhibitCount(kAddProhibit); }

DWORD CDeltaCfgXDataHandler::GetDeleteProhibitCount() { return ProhibitCount(kDeleteProhibit); }

int CDeltaCfgXDataHandler::ProhibitRule(LPCWSTR section, DWORD index, std::vector<DeltaProhibitEntry>* entries,
                                        DWORD* messageId)
{
    if (!opened_ || entries == nullptr)
        return 0;
    entries->clear();
    if (Expression().Step(section).Step(kProhibit).At(index).Step(kElement).Text().empty())
        return 0;
    // The rule at that place in each of the file's sections of the kind; the
    // first of them carries the message id.
    std::vector<XmlNode> rules;
    // The index starts at 0 in each section. With two AP sections, index 1 joins the E children of
    // the second P in both; a section with fewer rules adds nothing.
    for (const std::vector<XmlNode>& sectionRules : RulesOf(section)) {
        if (index < sectionRules.size())
            rules.push_back(sectionRules[index]);
    }
    // The message id is optional, and delete rules pass null for it. Without a usable m attribute
    // the caller's value stays as it was.
    if (messageId && !rules.empty()) {
        if (std::optional<LONG> mid = Number(rules.front(), kMid))
            *messageId = static_cast<DWORD>(*mid);
    }
    std::vector<XmlNode> elements;
    for (const XmlNode& rule : rules)
        AppendChildrenNamed(rule, kElementUtf8, elements);
    for (const XmlNode& element : elements) {
        std::optional<LONG> fid = Number(element, kFid);
        std::optional<LONG> eid = Number(element, kEid);
        // An E without both ids is dropped and the rest of the rule is kept. If the cause was
        // unconvertible text, Number has already marked the reader, so the caller can still reject
        // the file.
        if (!fid || !eid)
            continue;
        BYTE inversion = IsInversionTrue(Attribute(element, kInversion)) ? 1 : 0;
        entries->push_back({static_cast<DWORD>(*fid), static_cast<DWORD>(*eid), inversion, 0});
    }
    return elements.empty() ? 0 : 1;
}

int CDeltaCfgXDataHandler::GetAddProhibitRule(DWORD index, std::vector<DeltaProhibitEntry>* entries, DWORD* messageId)
{
    return ProhibitRule(kAddProhibit, index, entries, messageId);
}

int CDeltaCfgXDataHandler::GetDeleteProhibitRule(DWORD index, std::vector<DeltaProhibitEntry>* entries)
{
    return ProhibitRule(kDeleteProhibit, index, entries, nullptr);
}

int CDeltaCfgXDataHandler::GetLogPrinterData(std::vector<DeltaLogPrinterItem>* items)
{
    if (!opened_ || items == nullptr)
        return 0;
    items->clear();
    XmlNodeList entries = Select(Expression().Step(kLogPrinterData).Step(kLogItem).Text());
    for (const XmlNode& entry : entries) {
        std::optional<LONG> iid = Number(entry, kIid);
        std::optional<std::u16string> valueText = Attribute(entry, kItemValue);
        if (!iid || !valueText)
            continue;
        // Zeroing the item leaves the field its type does not use at 0 and also terminates the
        // text, since at most 31 of its 32 places are written below.
        DeltaLogPrinterItem item{};
        item.itemId = static_cast<DWORD>(*iid);
        // Type and value use the header's number form, so 0x10 is accepted and text that does not
        // parse gives 0 without marking the reader. Only the item id goes through Number.
        std::optional<std::u16string> typeText = Attribute(entry, kType);
        item.type = typeText ? HeaderNumber(*typeText) : 0;
        if (item.type == kLogTextType) {
            std::u16string text = valueText->substr(0, kDeltaLogTextChars - 1);
            std::copy(text.begin(), text.end(), item.text);
        } else {
            item.value = static_cast<LONG>(HeaderNumber(*valueText));
        }
        items->push_back(item);
    }
    return entries.empty() ? 0 : 1;
}

int CDeltaCfgXDataHandler::GetFunctionAttributes(DWORD functionId, DWORD* attributeId, LONG* value)
{
    if (!opened_ || attributeId == nullptr || value == nullptr)
        return 0;
    XmlNode function = FirstFunction(kFunctionAttribute, functionId);
    if (!function)
        return 0;
    std::optional<LONG> iid = Number(function, kIid);
    std::optional<LONG> v = Number(function, kItemValue);
    // Each result is stored on its own, so one of them may be written although the other is
    // missing and the answer is 0.
    if (iid)
        *attributeId = static_cast<DWORD>(*iid);
    if (v)
        *value = *v;
    return iid && v ? 1 : 0;
}

int CDeltaCfgXDataHandler::GetFunctionElementAttributeList(std::vector<DeltaElementAttributeKey>* keys)
{
    if (!opened_ || keys == nullptr)
        return 0;
    keys->clear();
    XmlNodeList elements = Select(Expression().Step(kElementAttribute).Step(kElement).Text());
    for (const XmlNode& element : elements) {
        std::optional<LONG> fid = Number(element, kFid);
        std::optional<LONG> eid = Number(element, kEid);
        if (fid && eid)
            keys->push_back({static_cast<DWORD>(*fid), static_cast<DWORD>(*eid)});
    }
    // Success needs at least one usable key here, whereas the other list queries are content with
    // a matching entry.
    return keys->empty() ? 0 : 1;
}

int CDeltaCfgXDataHandler::GetFunctionElementAttribute(DeltaElementAttributeKey key, DWORD* attributeId, LONG* value)
{
    if (!opened_ || attributeId == nullptr || value == nullptr)
        return 0;
    // Built on the first call and kept until the next Open; the optional tells a table not yet
    // built from an empty one. Of entries with the same pair of ids, try_emplace keeps the first.
    if (!elementAttributes_) {
        elementAttributes_.emplace();
        for (const XmlNode& entry : Select(Expression().Step(kElementAttribute).Step(kElement).Text())) {
            std::optional<std::u16string> fid = Attribute(entry, kFid);
            std::optional<std::u16string> eid = Attribute(entry, kEid);
            if (fid && eid)
                elementAttributes_->try_emplace({std::move(*fid), std::move(*eid)}, entry);
        }
    }
    // Ids are matched as text, so both attributes must be written the way DecimalText writes them,
    // without leading zeros or blanks.
    const auto found = elementAttributes_->find({DecimalText(key.functionId), DecimalText(key.elementId)});
    const XmlNode element = found == elementAttributes_->end() ? XmlNode() : found->second;
    std::optional<LONG> iid = Number(element, kIid);
    std::optional<LONG> v = Number(element, kItemValue);
    if (!iid || !v)
        return 0;
    *attributeId = static_cast<DWORD>(*iid);
    *value = *v;
    return 1;
}

int CDeltaCfgXDataHandler::GetCapabilityFlag(LPCWSTR capability, DWORD* flag)
{
    if (!opened_ || capability == nullptr || flag == nullptr)
        return 0;
    // Only the exact text true gives a flag of 1; the short t that inversion accepts gives 0 here.
    // A missing capability or attribute leaves the flag untouched.
    std::optional<std::u16string> enable = Attribute(
        SelectOne(Expression().Step(kCapabilities).Step(capability).Text()), kEnable);
    if (!enable)
        return 0;
    *flag = *enable == u"true" ? 1 : 0;
    return 1;
}

int CDeltaCfgXDataHandler::SubstituteList(LPCWSTR section, LPCWSTR entry, std::vector<DWORD>* elementIds)
{
    if (!opened_ || entry == nullptr || elementIds == nullptr)
        return 0;
    elementIds->clear();
    XmlNodeList entries = Select(Expression().Step(section).Step(entry).Text());
    // Ids are listed in document order with repeats kept, and an entry without a usable eid is
    // skipped.
    for (const XmlNode& node : entries) {
        if (std::optional<LONG> eid = Number(node, kEidLong))
            elementIds->push_back(static_cast<DWORD>(*eid));
    }
    return entries.empty() ? 0 : 1;
}

int CDeltaCfgXDataHandler::SubstituteId(LPCWSTR section, LPCWSTR entry, LPCWSTR attribute, DWORD elementId, DWORD* id)
{
    if (!opened_ || entry == nullptr || id == nullptr)
        return 0;
    if (Expression().Step(section).Step(entry).Where(kEidLong, elementId).Text().empty())
        return 0;
    // The key holds the section as well as the entry name, because isotope and camouflage queries
    // share this table and may use the same entry name.
    const auto [it, added] = substitutes_.try_emplace({section, entry});
    if (added) {
        for (const XmlNode& node : Select(Expression().Step(section).Step(entry).Text())) {
            if (std::optional<std::u16string> eid = Attribute(node, kEidLong))
                it->second.try_emplace(std::move(*eid), node);
        }
    }
    const auto found = it->second.find(DecimalText(elementId));
    // An element without an entry gives 0 and does not mark the reader; an entry whose substitute
    // id is not an integer gives 0 and does.
    std::optional<LONG> value = Number(found == it->second.end() ? XmlNode() : found->second, attribute);
    if (!value)
        return 0;
    *id = static_cast<DWORD>(*value);
    return 1;
}

int CDeltaCfgXDataHandler::GetIsotopeFunctionList(LPCWSTR entry, std::vector<DWORD>* elementIds)
{
    return SubstituteList(kIsotope, entry, elementIds);
}

int CDeltaCfgXDataHandler::GetIsotopeId(LPCWSTR entry, DWORD elementId, DWORD* isotopeId)
{
    return SubstituteId(kIsotope, entry, kIsotopeEid, elementId, isotopeId);
}

int CDeltaCfgXDataHandler::GetCamouflageFunctionList(LPCWSTR entry, std::vector<DWORD>* elementIds)
{
    return SubstituteList(kCamouflage, entry, elementIds);
}

int CDeltaCfgXDataHandler::GetCamouflageId(LPCWSTR entry, DWORD elementId, DWORD* camouflageId)
{
    return SubstituteId(kCamouflage, entry, kCamouflageEid, elementId, camouflageId);
}

int CDeltaCfgXDataHandler::GetCustomDriverInfo(LPCWSTR entry, WCHAR* buffer, DWORD* size)
{
    if (!opened_ || entry == nullptr || size == nullptr)
        return 0;
    XmlNode node = SelectOne(Expression().Step(kCustomDriverInfo).Step(entry).Text());
    if (!node)
        return 0;
    // The needed size is at least 1, even for empty text, and a missing entry leaves size alone. A
    // caller that starts with size 0 can therefore tell a missing entry from a buffer that is too
    // small.
    return CopyWithSizeProtocol(node.text(), buffer, size);
}

} // namespace UICore
