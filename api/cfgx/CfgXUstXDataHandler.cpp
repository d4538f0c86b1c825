/*
 * Changes a configuration document and a style template document in memory for callers who name
 * settings, dialogs and items by number. Open starts COM and loads both files, and selections find
 * nothing unless both documents are present. An operation formats its ids into a query, selects
 * one node or a list, and reads or changes it through the typed attribute helpers or the document
 * handler's text calls. A missing attribute often carries meaning, so restoring a default state
 * means removing attributes. Changes to the configuration reach the disk when SaveConfiguration
 * replaces the target file through a temporary one.
 */
#include "api/cfgx/CfgXUstXDataHandler.h"

#include <algorithm>
#include <new>
#include <optional>

#include "api/cfgx/CfgXQueries.h"
#include "platform/FileApi.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/xml/XmlDocument.h"
#include "services/FileHandle.h"
#include "settings/ConfigNamespace.h"
#include "settings/USTInfoXmlHandler.h"

using zq::xml::XmlNode;

namespace CFGXAPI {

namespace {

constexpr LONG kFirstUiItemId = 501;
constexpr LONG kLastUiItemId = 799;
constexpr LONG kFalse = 0;
constexpr LONG kTrue = 1;
constexpr WCHAR kCustomDriverInfoFormat[] = u"0x%08x";
constexpr WCHAR kTempFilePrefix[] = u"CFX";
constexpr DWORD kWriteChunk = 1u << 20;

// Both ends belong to the range: 501 and 799 are UI items, 500 and 800 are ordinary functions.
bool IsUiItemId(LONG id) { return id >= kFirstUiItemId && id <= kLastUiItemId; }

std::u16string Formatted(const WCHAR* format, LONG first) { return zq::FormatWide(format, static_cast<int>(first)); }

std::u16string Formatted(const WCHAR* format, LONG first, LONG second)
{
    return zq::FormatWide(format, static_cast<int>(first), static_cast<int>(second));
}

// Null for the list type and for unknown types, which callers take as a refusal.
const WCHAR* ValueQueryOf(DWORD valueType)
{
    switch (valueType) {
    case FunctionValueType::Integer: return Query::IntegerValue;
    case FunctionValueType::Double: return Query::DoubleValue;
    case FunctionValueType::String: return Query::StringValue;
    default: return nullptr;
    }
}

// Every byte reaches the disk under a name of its own before it replaces the
// target, so the target is always either the old file or the new one.
bool WriteFileReplacing(const std::u16string& folder, const std::u16string& target, const std::string& bytes)
{
    WCHAR temp[MAX_PATH] = {};
    // With 0 as the unique number the call also creates the file, which is why it is opened below
    // with TRUNCATE_EXISTING. Using the target's folder keeps both names on one volume.
    if (GetTempFileNameW(folder.c_str(), kTempFilePrefix, 0, temp) == 0)
        return false;
    bool written = false;
    {
        // The handle lives in this inner block so that it is gone before the file is moved or
        // deleted; it was opened without sharing.
        zq::FileHandle file;
        file.Reset(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        written = file.IsOpen();
        for (std::size_t at = 0; written && at < bytes.size();) {
            // Keeps each count within a DWORD whatever the total size: 2.5 MiB goes out as 1, 1
            // and 0.5 MiB.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(kWriteChunk, bytes.size() - at));
            const DWORD done = file.Write(bytes.data() + at, chunk);
            // A short write counts as a failure and ends the loop, so a truncated file does not
            // replace the target.
            written = done == chunk;
            at += done;
        }
        written = written && file.Flush();
    }
    if (written && MoveFileExW(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // Reached when writing or moving failed; the temporary file is removed and the target keeps
    // its old content.
    DeleteFileW(temp);
    return false;
}

} // namespace

CCfgXUstXDataHandler::CCfgXUstXDataHandler() = default;

CCfgXUstXDataHandler::~CCfgXUstXDataHandler()
{
    // The documents go before COM is released on this thread.
    cfgx_.reset();
    ustx_.reset();
}

bool CCfgXUstXDataHandler::Open(LPCWSTR cfgxPath, LPCWSTR ustxPath)
{
    // COM has to be running on this thread before the document handlers are made and used.
    if (!com_.Initialise())
        return false;
    // A second Open reuses the handlers and loads into them again. A failed allocation leaves null
    // and is reported as false below.
    if (!cfgx_)
        cfgx_.reset(new (std::nothrow) UICore::CModelInfoXmlHandler());
    if (!ustx_)
        ustx_.reset(new (std::nothrow) UICore::CUSTInfoXmlHandler());
    if (!cfgx_ || !ustx_ || cfgxPath == nullptr || ustxPath == nullptr)
        return false;
    // The style template is not loaded when the configuration fails, and a success code other than
    // S_OK counts as failure.
    return cfgx_->LoadFile(cfgxPath) == S_OK && ustx_->LoadFile(ustxPath) == S_OK;
}

bool CCfgXUstXDataHandler::Ready() const
{
    return cfgx_ && ustx_ && cfgx_->Document() != nullptr && ustx_->Document() != nullptr;
}

XmlNode CCfgXUstXDataHandler::SelectFrom(UICore::CCfgXmlHandler& document, const std::u16string& query) const
{
    if (!Ready())
        return XmlNode();
    XmlNode root = document.Root();
    return root ? root.selectSingleNode(query) : XmlNode();
}

XmlNode CCfgXUstXDataHandler::SelectCfgX(const std::u16string& query) const { return SelectFrom(*cfgx_, query); }

bool CCfgXUstXDataHandler::GetCustomVersion(DWORD* version)
{
    constexpr DWORD kNoVersion = 0xFFFFFFFFu;
    if (version == nullptr || !Ready())
        return false;
    const DWORD cfgx = cfgx_->GetCustomVersion();
    const DWORD ustx = ustx_->GetCustomVersion();
    // Both documents must carry a version. With 3 in one and 5 in the other the result is 5.
    if (cfgx == kNoVersion || ustx == kNoVersion)
        return false;
    *version = std::max(cfgx, ustx);
    return true;
}

bool CCfgXUstXDataHandler::SetCustomVersion(DWORD version)
{
    if (!Ready())
        return false;
    // Both calls run before the results are combined, so the second document is still updated when
    // the first fails; false can therefore mean that one of them changed.
    const bool cfgx = cfgx_->SetCustomVersion(version) != 0;
    const bool ustx = ustx_->SetCustomVersion(version) != 0;
    return cfgx && ustx;
}

XmlNode CCfgXUstXDataHandler::SelectSettingNode(LONG functionId, LONG elementId, bool functionFlag, DWORD valueType,
                                                bool anyType)
{
    // The function flag comes first and makes the element id and value type irrelevant. Function
    // 501 gives "./i/u/J[@i='501']" and function 500 gives "./f/F[@f='500']".
    if (functionFlag)
        return SelectCfgX(Formatted(IsUiItemId(functionId) ? Query::UiItem : Query::Function, functionId));
    if (valueType != FunctionValueType::List) {
        // Value types are found by function id alone; the element id is not used.
        const WCHAR* query = ValueQueryOf(valueType);
        return query ? SelectCfgX(Formatted(query, functionId)) : XmlNode();
    }
    // Without anyType the function itself must be of the list type: ids 12 and 3 give
    // "./f/F[@f='12'][@t='0']/E[@e='3']". With it the type condition is dropped.
    return SelectCfgX(Formatted(anyType ? Query::Element : Query::ListElement, functionId, elementId));
}

XmlNode CCfgXUstXDataHandler::SelectUiNode(LONG dialogId, LONG controlId, bool pageFlag, bool deviceFlag)
{
    // Tested before ustx_ is dereferenced, as the pointer is null until Open has made the handler.
    if (!Ready())
        return XmlNode();
    // A nonzero control id takes precedence over the page flag, and the device flag matters only
    // for pages. Control id 0 therefore means the dialog or page itself.
    if (controlId != 0)
        return SelectFrom(*ustx_, Formatted(Query::Control, dialogId, controlId));
    if (pageFlag)
        return SelectFrom(*ustx_, Formatted(deviceFlag ? Query::DevicePage : Query::DocumentPage, dialogId));
    return SelectFrom(*ustx_, Formatted(Query::Dialog, dialogId));
}

bool CCfgXUstXDataHandler::GetNodeState(const XmlNode& node, DWORD* state) const
{
    if (!node || state == nullptr || !Ready())
        return false;
    // Both start as true and keep that value when the attribute is missing, so a node with neither
    // attribute is shown.
    LONG show = kTrue;
    LONG enable = kTrue;
    if (ReadBooleanAttribute(node, VocabularyId::Show, &show) == AttributeRead::Failed ||
        ReadBooleanAttribute(node, VocabularyId::Enable, &enable) == AttributeRead::Failed)
        return false;
    // Hidden is tested first, so a node that is both hidden and disabled reports hidden.
    if (show == kFalse)
        *state = DocumentState::Hidden;
    else if (enable == kFalse)
        *state = DocumentState::Disabled;
    else
        *state = DocumentState::Shown;
    return true;
}

bool CCfgXUstXDataHandler::SetNodeState(const XmlNode& node, DWORD state) const
{
    if (!node || !Ready())
        return false;
    const AttributeKind kind = AttributeKind::Boolean;
    switch (state) {
    case DocumentState::Shown:
        // Shown is stored as the absence of both attributes, which GetNodeState reads back as
        // shown.
        return RemoveTypedAttribute(node, VocabularyId::Show, kind) &&
               RemoveTypedAttribute(node, VocabularyId::Enable, kind);
    case DocumentState::Hidden:
        // Each state also clears the attribute of the other one. The second change is skipped when
        // the first fails, so false can leave one change in place.
        return WriteBooleanAttribute(node, VocabularyId::Show, kFalse) &&
               RemoveTypedAttribute(node, VocabularyId::Enable, kind);
    case DocumentState::Disabled:
        return RemoveTypedAttribute(node, VocabularyId::Show, kind) &&
               WriteBooleanAttribute(node, VocabularyId::Enable, kFalse);
    default: return false;
    }
}

bool CCfgXUstXDataHandler::GetSettingState(LONG functionId, LONG elementId, DWORD* state, bool functionFlag)
{
    // States use the strict query, so an element is found only in a list function; the attribute
    // methods accept functions of any type.
    return GetNodeState(SelectSettingNode(functionId, elementId, functionFlag, FunctionValueType::List, false), state);
}

bool CCfgXUstXDataHandler::SetSettingState(LONG functionId, LONG elementId, DWORD state, bool functionFlag)
{
    return SetNodeState(SelectSettingNode(functionId, elementId, functionFlag, FunctionValueType::List, false), state);
}

bool CCfgXUstXDataHandler::SetPageState(LONG pageId, bool deviceFlag, DWORD state)
{
    return SetNodeState(SelectUiNode(pageId, 0, true, deviceFlag), state);
}

AttributeRead CCfgXUstXDataHandler::GetSettingAttribute(LONG functionId, LONG elementId, SHORT attributeId, LONG* value,
                                                        bool functionFlag, DWORD valueType)
{
    // The vocabulary, not the caller, decides whether the value is a number or a keyword. Text
    // attributes have no LONG form and are refused.
    const std::optional<AttributeKind> kind = AttributeKindOf(attributeId);
    if (value == nullptr || !kind || *kind == AttributeKind::Text)
        return AttributeRead::Failed;
    XmlNode node = SelectSettingNode(functionId, elementId, functionFlag, valueType, true);
    // An absent node is a failure; Missing is left to mean that the node exists but lacks the
    // attribute.
    if (!node)
        return AttributeRead::Failed;
    return *kind == AttributeKind::Integer ? ReadIntegerAttribute(node, attributeId, value)
                                           : ReadBooleanAttribute(node, attributeId, value);
}

bool CCfgXUstXDataHandler::SetSettingAttribute(LONG functionId, LONG elementId, SHORT attributeId, LONG value,
                                               bool functionFlag, DWORD valueType)
{
    const std::optional<AttributeKind> kind = AttributeKindOf(attributeId);
    if (!kind || *kind == AttributeKind::Text)
        return false;
    XmlNode node = SelectSettingNode(functionId, elementId, functionFlag, valueType, true);
    if (!node)
        return false;
    return *kind == AttributeKind::Integer ? WriteIntegerAttribute(node, attributeId, value)
                                           : WriteBooleanAttribute(node, attributeId, value);
}

bool CCfgXUstXDataHandler::SetDefaultElement(LONG functionId, LONG elementId)
{
    if (!Ready())
        return false;
    std::vector<XmlNode> elements;
    // UI items hold their elements as direct children, while ordinary functions are searched only
    // when they are of the list type.
    if (IsUiItemId(functionId)) {
        XmlNode item = SelectCfgX(Formatted(Query::UiItem, functionId));
        if (item)
            elements = ChildrenOfKind(item, VocabularyId::Element);
    } else {
        XmlNode root = cfgx_->Root();
        for (const XmlNode& element : root.selectNodes(Formatted(Query::ListElements, functionId)))
            elements.push_back(element);
    }
    // An element whose id is missing or unreadable does not match, even when the given id is 0.
    auto isGiven = [elementId](const XmlNode& element) {
        LONG id = 0;
        return ReadIntegerAttribute(element, VocabularyId::Eid, &id) == AttributeRead::Value && id == elementId;
    };
    // Checked before anything is changed, so an unknown element id leaves the present default as
    // it was.
    if (std::none_of(elements.begin(), elements.end(), isGiven))
        return false;
    bool written = true;
    for (const XmlNode& element : elements) {
        // The call stands before "&& written" so that a failure does not stop the remaining
        // elements. With elements 1, 2 and 3 and 3 given, the mark is removed from 1 and 2 and
        // written on 3.
        if (isGiven(element))
            written = WriteBooleanAttribute(element, VocabularyId::Default, kTrue) && written;
        else
            written = RemoveTypedAttribute(element, VocabularyId::Default, AttributeKind::Boolean) && written;
    }
    return written;
}

bool CCfgXUstXDataHandler::SetValueText(LONG functionId, LPCWSTR text, DWORD valueType)
{
    const WCHAR* query = ValueQueryOf(valueType);
    if (text == nullptr || query == nullptr)
        return false;
    // The query includes the value type, so a function of another type has no matching node and
    // the call fails.
    XmlNode holder = SelectCfgX(Formatted(query, functionId));
    return holder && cfgx_->SetNodeText(holder, text) == S_OK;
}

bool CCfgXUstXDataHandler::RemoveDataRscId(LONG functionId)
{
    // Works on element 0 of the function whatever its type. An element that has no such attribute
    // still counts as success.
    XmlNode element = SelectSettingNode(functionId, 0, false, FunctionValueType::List, true);
    return element && RemoveTypedAttribute(element, VocabularyId::DataRscId, AttributeKind::Integer);
}

XmlNode CCfgXUstXDataHandler::SelectItem(ItemSection section, SHORT itemId) const
{
    std::optional<std::u16string> name = ElementShortName(itemId);
    if (!name)
        return XmlNode();
    const WCHAR* sectionQuery = section == ItemSection::UIInfoData ? Query::UiItems : Query::LogItems;
    // The name is appended to the section's path, for example "./i/u/" followed by the item's
    // short name.
    return SelectCfgX(zq::FormatWide(Query::Child, sectionQuery, name->c_str()));
}

bool CCfgXUstXDataHandler::SetStringValue(SHORT itemId, LPCWSTR text, DWORD requiredLength)
{
    XmlNode item = SelectItem(ItemSection::UIInfoData, itemId);
    if (!item || text == nullptr)
        return false;
    LONG maxLength = 0;
    const AttributeRead read = ReadIntegerAttribute(item, VocabularyId::MaxLength, &maxLength);
    if (read == AttributeRead::Failed)
        return false;
    // Without the attribute there is no limit. A negative limit is refused before the cast would
    // make it huge; a limit of 32 refuses a required length of 33.
    if (read == AttributeRead::Value && (maxLength < 0 || static_cast<DWORD>(maxLength) < requiredLength))
        return false;
    return cfgx_->SetNodeText(item, text) == S_OK;
}

bool CCfgXUstXDataHandler::GetStringValue(LPWSTR buffer, DWORD* size)
{
    XmlNode item = SelectItem(ItemSection::UIInfoData, VocabularyId::VersionString);
    if (!item || size == nullptr)
        return false;
    std::u16string text;
    // Size 0 tells the caller that the text could not be read, as opposed to a buffer that is too
    // small.
    if (cfgx_->GetNodeText(item, &text) != S_OK) {
        *size = 0;
        return false;
    }
    LONG maxLength = 0;
    const AttributeRead read = ReadIntegerAttribute(item, VocabularyId::MaxLength, &maxLength);
    if (read == AttributeRead::Failed || (read == AttributeRead::Value && maxLength < 0))
        return false;
    const DWORD textSize = static_cast<DWORD>(text.size() + 1);
    // The size covers the declared maximum as well as the present text: 5 characters need 6 with
    // the terminator, but a maximum of 32 raises that to 32.
    const DWORD needed = read == AttributeRead::Value ? std::max(static_cast<DWORD>(maxLength), textSize) : textSize;
    // A null or short buffer returns false with the needed size in characters, so a caller can ask
    // first and call again.
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return false;
    }
    return zq::WideCopyBounded(buffer, *size, text);
}

AttributeRead CCfgXUstXDataHandler::GetItemValue(ItemSection section, SHORT itemId, LONG* value)
{
    XmlNode item = SelectItem(section, itemId);
    if (!item || value == nullptr)
        return AttributeRead::Failed;
    return ReadIntegerAttribute(item, VocabularyId::ValueAttr, value);
}

bool CCfgXUstXDataHandler::SetItemValue(ItemSection section, SHORT itemId, LONG value)
{
    XmlNode item = SelectItem(section, itemId);
    if (!item)
        return false;
    if (itemId != VocabularyId::CustomDriverInfo)
        return WriteIntegerAttribute(item, VocabularyId::ValueAttr, value);
    std::optional<std::u16string> name = AttributeShortName(VocabularyId::ValueAttr, AttributeKind::Integer);
    // This item is written as eight hexadecimal digits: 255 becomes "0x000000ff" and -1 becomes
    // "0xffffffff", which ParseDocumentInteger reads back as -1.
    return name && item.setAttribute(*name, zq::FormatWide(kCustomDriverInfoFormat, static_cast<unsigned>(value)));
}

bool CCfgXUstXDataHandler::SetLogPrinterDataText(SHORT itemId, LPCWSTR text, DWORD capacity)
{
    std::optional<std::u16string> attribute = AttributeShortName(VocabularyId::StrData, AttributeKind::Text);
    // Capacity 0 is refused because the subtraction below would wrap to a huge length.
    if (text == nullptr || capacity == 0 || !attribute || !ElementShortName(itemId))
        return false;
    // The scan is bounded, so the text need not be terminated within the capacity; a capacity of 8
    // keeps at most 7 characters.
    const std::u16string value(text, zq::WideLengthBounded(text, capacity - 1));
    XmlNode item = SelectItem(ItemSection::LogPrinterData, itemId);
    if (item)
        return item.setAttribute(*attribute, value);
    XmlNode section = SelectCfgX(Query::LogItems);
    item = CreateCfgXElement(itemId);
    // The new item is appended last, after its attribute is set, so a failure before that leaves
    // the section unchanged.
    return section && item && item.setAttribute(*attribute, value) && section.appendChild(item);
}

bool CCfgXUstXDataHandler::SetNameText(LONG functionId, LONG elementId, LPCWSTR text, LONG languageId,
                                       bool functionFlag)
{
    XmlNode owner = SelectSettingNode(functionId, elementId, functionFlag, FunctionValueType::List, false);
    if (!owner || text == nullptr)
        return false;
    for (const XmlNode& name : ChildrenOfKind(owner, VocabularyId::Name)) {
        LONG language = 0;
        // A name without a language attribute counts as language 0, because the variable keeps its
        // initial value. Names with an unreadable language are passed over.
        if (ReadIntegerAttribute(name, VocabularyId::LangId, &language) == AttributeRead::Failed ||
            language != languageId)
            continue;
        // The first name of the language decides the result; later ones of the same language stay
        // as they are.
        return cfgx_->SetNodeText(name, text) == S_OK;
    }
    XmlNode name = CreateCfgXElement(VocabularyId::Name);
    // Language 0 is expressed by leaving the attribute out, which the search above recognises on
    // the next call.
    if (!name || (languageId != 0 && !WriteIntegerAttribute(name, VocabularyId::LangId, languageId)))
        return false;
    // The text is set before the name is attached, so a failure there leaves the owner without an
    // empty name.
    return cfgx_->SetNodeText(name, text) == S_OK && owner.appendChild(name);
}

XmlNode CCfgXUstXDataHandler::CreateCfgXElement(SHORT elementId) const
{
    std::optional<std::u16string> name = ElementShortName(elementId);
    XmlNode node;
    // The element gets the configuration namespace and is not yet attached; callers fill it in and
    // then append it.
    if (!name || !Ready() || cfgx_->CreateNode(nullptr, UICore::kConfigNamespaceUri, name->c_str(), &node) != S_OK)
        return XmlNode();
    return node;
}

bool CCfgXUstXDataHandler::SaveConfiguration(LPCWSTR folder, LPCWSTR fileName)
{
    // An empty folder is refused because the joined path would then start with a backslash and
    // name the root of the current drive.
    if (!Ready() || folder == nullptr || fileName == nullptr || folder[0] == u'\0' || fileName[0] == u'\0')
        return false;
    const std::u16string target = std::u16string(folder) + u"\\" + fileName;
    return WriteFileReplacing(folder, target, cfgx_->Document()->xmlUtf8());
}

} // namespace CFGXAPI
