// The keyword framework: binding, the option mapping and the settings-engine
// services of the keyword base.
#include "printticket/PTKeywordManagerBase.h"

#include <algorithm>
#include <array>

#include "platform/ui/WinUser.h"
#include "printticket/DecimalText.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "services/CommonHelpers.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

// Size of the buffer for a custom option name, terminator included, which leaves 63 characters for
// prefix and number.
constexpr std::size_t kCustomNameChars = 64;
// Duplex is judged from two functions: element 1 of function 26 must be selectable, and function
// 164 must currently stand on element 1.
constexpr DWORD kDuplexUnitFunction = 26;
constexpr DWORD kDuplexUnitOnElement = 1;
constexpr DWORD kDuplexFunction = 164;
constexpr DWORD kDuplexOnElement = 1;

struct NamedNumber {
    LONG number;
    const WCHAR* name;
};

constexpr NamedNumber kSelectionTypes[] = {
    {kSelectionPickOne, u"PickOne"},
    {kSelectionPickMany, u"PickMany"},
};

constexpr NamedNumber kConstraintKinds[] = {
    {kConstraintNone, u"None"},
    {kConstraintPrintTicketSettings, u"PrintTicketSettings"},
    {kConstraintAdminSettings, u"AdminSettings"},
    {kConstraintDeviceSettings, u"DeviceSettings"},
};

// The array reference lets the compiler supply the row count. An unknown number gives E_FAIL and
// leaves the option as it was; every name found gets the public keywords namespace.
template <std::size_t N>
HRESULT LookupNamedValue(const NamedNumber (&table)[N], LONG number, KeywordName* option)
{
    if (!option)
        return E_INVALIDARG;
    for (const NamedNumber& row : table) {
        if (row.number == number) {
            *option = KeywordName{row.name, kKeywordsNamespace};
            return S_OK;
        }
    }
    return E_FAIL;
}

// Put together byte by byte, so neither the alignment of the resource data nor the byte order of
// the machine matters: 0x34 0x12 gives 0x1234.
WORD ReadLittleEndian16(const BYTE* bytes) { return static_cast<WORD>(bytes[0] | (bytes[1] << 8)); }

// The current value of the keyword's function: an integer function's value,
// else the current element id.
HRESULT ReadCurrentSetting(UICore::CUICore* engine, DWORD functionId, LONG* current)
{
    if (engine->GetFunctionType(functionId) == UICore::FunctionValueType::Integer)
        return engine->GetIntValue(functionId, current, nullptr, nullptr, 0);
    DWORD eid = 0;
    // The id starts at 0 and is copied out even when the call fails, so callers must check the
    // result before using the value.
    const HRESULT result = engine->GetCurrentElementId(functionId, &eid, 0);
    *current = static_cast<LONG>(eid);
    return result;
}

} // namespace

HRESULT LookupSelectionType(LONG number, KeywordName* option)
{
    return LookupNamedValue(kSelectionTypes, number, option);
}

HRESULT LookupConstraintKind(LONG number, KeywordName* option)
{
    return LookupNamedValue(kConstraintKinds, number, option);
}

CPTKeywordManagerBase::CPTKeywordManagerBase(const WCHAR* name, const WCHAR* uri, DWORD functionId)
    : name_(name), uri_(uri), functionId_(functionId)
{
}

CPTKeywordManagerBase::~CPTKeywordManagerBase() = default;

// Binds the keyword to a holder that it borrows and does not free. The holder needs its XML
// handler already, so it must be initialised first. The ready mark is set last, after the early
// exits.
HRESULT CPTKeywordManagerBase::Initialize(CPTDataManagerCommon* holder, WORD resourceId)
{
    if (!holder)
        return E_INVALIDARG;
    holder_ = holder;
    xml_ = holder->XmlHandler();
    if (!xml_)
        return E_FAIL;
    // Id 0 stands for a keyword without a mapping table. A table that cannot be loaded does not
    // fail the binding; the mapping stays empty and conversions through it answer E_INVALIDARG.
    if (resourceId != 0)
        LoadMapping(resourceId);
    initialized_ = true;
    return S_OK;
}

void CPTKeywordManagerBase::LoadMapping(WORD resourceId)
{
    IPTDataManagerAccess* dataManager = holder_->DataManager();
    IUIResource* resources = dataManager ? dataManager->GetLightUIResource() : nullptr;
    if (!resources)
        return;
    LPCWSTR type = MAKEINTRESOURCEW(kMappingResourceType);
    // Find, load and lock follow the usual Windows resource sequence; a miss at any step leaves
    // the mapping as it was.
    HRSRC found = resources->FindResourceItem(MAKEINTRESOURCEW(resourceId), type, 0);
    HGLOBAL loaded = found ? resources->LoadResourceItem(found, type) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return;
    // Trailing bytes that make no whole entry are not read.
    const DWORD count = resources->GetResourceItemSize(found, type) / sizeof(MappingEntry);
    // With entries of four 16-bit words, a 30-byte resource gives 3 entries and leaves 6 bytes
    // over.
    mapping_.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* entry = bytes + i * sizeof(MappingEntry);
        // The words at offsets 0, 2, 4 and 6 fill the members in declaration order, so reordering
        // MappingEntry would change how the resource is read.
        mapping_[i] = MappingEntry{ReadLittleEndian16(entry), ReadLittleEndian16(entry + 2),
                                   ReadLittleEndian16(entry + 4), ReadLittleEndian16(entry + 6)};
    }
}

IUIResource* CPTKeywordManagerBase::Resources() const
{
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    return dataManager ? dataManager->GetLightUIResource() : nullptr;
}

UICore::CUICore* CPTKeywordManagerBase::Engine() const { return holder_ ? holder_->Engine() : nullptr; }

HRESULT CPTKeywordManagerBase::CheckReady() const { return initialized_ && xml_ ? S_OK : E_FAIL; }

HRESULT CPTKeywordManagerBase::GetDisplayName(std::u16string* text)
{
    // A keyword without a function succeeds and leaves the text untouched; this comes before the
    // null test, so even a null text is accepted here.
    if (functionId_ == 0)
        return S_OK;
    if (!text)
        return E_INVALIDARG;
    IUIResource* resources = Resources();
    if (!resources)
        return E_FAIL;
    // S_OK means that the resources were available, not that a name was found.
    resources->GetFunctionName(functionId_, *text);
    return S_OK;
}

HRESULT CPTKeywordManagerBase::ValueToOption(LONG value, KeywordName* option)
{
    if (!holder_)
        return E_FAIL;
    if (!option)
        return E_INVALIDARG;
    // An empty mapping is passed as null, so the holder answers E_INVALIDARG for no table and
    // E_FAIL for a table without the value.
    return holder_->GetOptionFromValue(functionId_, mapping_.empty() ? nullptr : mapping_.data(),
                                       static_cast<DWORD>(mapping_.size()), value, *option);
}

HRESULT CPTKeywordManagerBase::OptionToValue(const KeywordName* option, LONG* value)
{
    if (!holder_)
        return E_FAIL;
    return holder_->GetValueFromOption(functionId_, mapping_.empty() ? nullptr : mapping_.data(),
                                       static_cast<DWORD>(mapping_.size()), option, value);
}

HRESULT CPTKeywordManagerBase::CopyOptions(std::vector<OptionRecord>* list)
{
    if (!list)
        return E_INVALIDARG;
    // The options are built on first demand and then kept; callers receive a copy and cannot alter
    // the kept list.
    if (!optionsBuilt_ && FAILED(BuildOptions()))
        return E_FAIL;
    *list = options_;
    return S_OK;
}

// Takes the value in keyword units and writes it in the engine's units, converting with
// ToSettingValue and, for the comparison, FromSettingValue. Nothing is set when the engine already
// holds the value, which also avoids resolving prohibitions again.
HRESULT CPTKeywordManagerBase::SetSettingValue(LONG value, LONG* changed, DWORD selection)
{
    if (changed)
        *changed = 0;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    LONG current = 0;
    // A current value that cannot be read counts as different, so the set is still tried.
    if (ReadCurrentSetting(engine, functionId_, &current) == S_OK && FromSettingValue(current) == value)
        return S_OK;
    const LONG setting = ToSettingValue(value);
    HRESULT result = S_OK;
    if (engine->GetFunctionType(functionId_) == UICore::FunctionValueType::Integer) {
        result = engine->SetIntValue(functionId_, setting, nullptr, 0);
    } else {
        // The selection flag puts the function first in the resolution
        // priority while this change is resolved.
        result = engine->SetCurrentElement(functionId_, static_cast<DWORD>(setting), nullptr, 0, 1, selection, 1,
                                           nullptr, 0, 0);
    }
    // Reports that a set was tried, whatever the engine answered; callers have to look at the
    // result as well.
    if (changed)
        *changed = 1;
    return result;
}

HRESULT CPTKeywordManagerBase::GetSettingValue(LONG* value)
{
    if (!value)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    LONG current = 0;
    const HRESULT result = ReadCurrentSetting(engine, functionId_, &current);
    // A success code other than S_OK, such as S_FALSE, becomes E_FAIL, so a caller testing with
    // SUCCEEDED knows that a value was written.
    if (result != S_OK)
        return FAILED(result) ? result : E_FAIL;
    *value = FromSettingValue(current);
    return S_OK;
}

// Looks for the text in two places: the string named by the mapping entry, then the UI resource's
// name for the element. The value is in keyword units, while eid is the engine's element id.
HRESULT CPTKeywordManagerBase::GetOptionDisplayName(LONG value, std::u16string* text, DWORD functionId, DWORD eid)
{
    if (!text)
        return E_INVALIDARG;
    IUIResource* resources = Resources();
    if (!resources)
        return E_FAIL;
    auto entry = std::find_if(mapping_.begin(), mapping_.end(),
                              [&](const MappingEntry& e) { return static_cast<LONG>(e.value) == value; });
    // A display name id of 0 means that the entry brings no string of its own.
    if (entry != mapping_.end() && entry->displayNameId != 0) {
        resources->LoadString(entry->displayNameId, *text);
        return S_OK;
    }
    if (resources->GetElementName(functionId, eid, *text))
        return S_OK;
    if (mapping_.empty())
        return E_INVALIDARG;
    // Reached when no name was found: E_FAIL for a value outside the table, but S_OK for a known
    // entry that merely has no name.
    return entry == mapping_.end() ? E_FAIL : S_OK;
}

HRESULT CPTKeywordManagerBase::GetSelectableElements(DWORD functionId, UICore::AccessorList* list, DWORD mode)
{
    if (!list)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    // Collected apart from the caller's list, which receives just the elements that can be
    // selected now.
    UICore::AccessorList all;
    const HRESULT result = engine->GetElementList(functionId, &all, mode);
    list->clear();
    for (const UICore::CNodeDataAccessor& element : all) {
        if (engine->GetElementState(element, 0, nullptr) == UICore::NodeState::Selectable)
            list->push_back(element);
    }
    // The engine's own result is returned after filtering, so the list may hold elements even when
    // the call did not succeed.
    return result;
}

HRESULT CPTKeywordManagerBase::BuildOptionList(std::vector<OptionRecord>* list)
{
    return BuildOptionListByMode(list, 0);
}

HRESULT CPTKeywordManagerBase::BuildOptionListByMode(std::vector<OptionRecord>* list, DWORD mode)
{
    if (!list || !Engine() || !Resources())
        return E_FAIL;
    UICore::AccessorList selectable;
    // The caller's list is cleared after this test, so a failure here leaves its old content in
    // place.
    if (GetSelectableElements(functionId_, &selectable, mode) != S_OK)
        return E_FAIL;
    list->clear();
    for (const UICore::CNodeDataAccessor& element : selectable) {
        OptionRecord record;
        // The record carries the keyword value, but the name lookup below also needs the
        // unconverted element id.
        record.value = FromSettingValue(static_cast<LONG>(element.id2));
        // The result is not checked: an option without a display name is still listed.
        GetOptionDisplayName(record.value, &record.displayName, functionId_, element.id2);
        list->push_back(std::move(record));
    }
    // Set at the very end, so that after a failed build CopyOptions tries again.
    optionsBuilt_ = true;
    return S_OK;
}

HRESULT CPTKeywordManagerBase::BuildOptionListEx(std::vector<OptionRecordEx>* list)
{
    if (!list)
        return E_FAIL;
    // Reuses the plain build and widens its records afterwards, so both lists have the same
    // options in the same order.
    std::vector<OptionRecord> plain;
    const HRESULT result = BuildOptionListByMode(&plain, 0);
    if (FAILED(result))
        return result;
    list->clear();
    for (OptionRecord& record : plain) {
        OptionRecordEx extended;
        // Moves the common part alone; the additional members keep their initial values.
        static_cast<OptionRecord&>(extended) = std::move(record);
        list->push_back(std::move(extended));
    }
    return S_OK;
}

// Joins the keyword's prefix and the number: prefix Custom and number 12 give Custom12. Without a
// prefix there are no custom names and the answer is E_FAIL.
HRESULT CPTKeywordManagerBase::MakeCustomOptionName(LONG number, std::u16string* text)
{
    const WCHAR* prefix = GetCustomOptionPrefix();
    if (!prefix || !*prefix || !text)
        return E_FAIL;
    std::array<WCHAR, kCustomNameChars> buffer{};
    const HRESULT result = FormatStringWHr(buffer.data(), buffer.size(), u"%s%d", prefix, number);
    if (SUCCEEDED(result))
        *text = buffer.data();
    return result;
}

HRESULT CPTKeywordManagerBase::ParseCustomOptionName(const WCHAR* text, LONG* number)
{
    const WCHAR* prefix = GetCustomOptionPrefix();
    if (!prefix || !*prefix)
        return E_FAIL;
    // The text is not checked to begin with the prefix: any of its characters
    // are passed over.
    return ParseNumberAfterCharsOf(prefix, text, number);
}

// Skips leading characters that occur anywhere in chars, in whatever order, and reads a number
// from the rest: chars Custom with text Custom12 leaves 12. The characters should not be digits,
// because digits of the number would be skipped too: chars A1 with text A112 gives 2.
HRESULT CPTKeywordManagerBase::ParseNumberAfterCharsOf(const WCHAR* chars, const WCHAR* text, LONG* number)
{
    if (!chars || !text || !number)
        return E_FAIL;
    const std::u16string_view skipped(chars);
    std::u16string_view rest(text);
    while (!rest.empty() && skipped.find(rest.front()) != std::u16string_view::npos)
        rest.remove_prefix(1);
    // A text made up wholly of skipped characters has no number, as has an empty one.
    if (rest.empty())
        return E_FAIL;
    LONG parsed = 0;
    ParseDecimalPrefix(rest, &parsed);
    // A parsed 0 may also mean that no number was there, so zero is accepted just when the rest is
    // exactly 0; 00 is refused.
    if (parsed == 0 && rest != u"0")
        return E_FAIL;
    *number = parsed;
    return S_OK;
}

BOOL CPTKeywordManagerBase::IsDuplexSelectableAndOn()
{
    UICore::CUICore* engine = Engine();
    if (!engine)
        return FALSE;
    DWORD current = 0;
    // The current element is read only if the duplex unit is selectable. A failed read counts as
    // off.
    return engine->GetElementState(UICore::CNodeDataAccessor::Element(kDuplexUnitFunction, kDuplexUnitOnElement), 0,
                                   nullptr) == UICore::NodeState::Selectable &&
           engine->GetCurrentElementId(kDuplexFunction, &current, 0) == S_OK && current == kDuplexOnElement;
}

} // namespace PTProvider
