/*
 * Handles pages per sheet together with the direction in which the pages are laid out, which are
 * two printer functions but one feature with a nested PresentationDirection feature. BuildOptions
 * fills options_ with page counts and directions_ with layouts, and FinishFeature writes the
 * latter into the capabilities. ReadFromTicket takes both values from a ticket and passes them to
 * SetValue, which must move the page count before the direction. WriteToTicket goes the other way,
 * starting from GetValue. Page counts and direction codes share one value space, so ToSettingValue
 * accepts either.
 */
#include "printticket/JobNUpAllDocumentsContiguouslyCommon.h"

#include <algorithm>
#include <array>

#include "platform/ComPtr.h"
#include "printticket/FunctionElements.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"
#include "settings/UICore.h"
#include "uires/UIResource.h"

namespace PTProvider {

namespace {

constexpr DWORD kPagesFunction = 20;
constexpr DWORD kDirectionFunction = 21;
constexpr WORD kNUpMapping = 19014;
constexpr WCHAR kDirectionFeature[] = u"PresentationDirection";
constexpr WCHAR kPagesPerSheet[] = u"PagesPerSheet";
constexpr LONG kOnePage = 1;
constexpr DWORD kTwoUpElement = 1;

// Pages per sheet by element of function 20.
constexpr std::array<LONG, 7> kPagesByElement = {1, 2, 4, 6, 8, 9, 16};

// The codes start above the largest page count, 16, so ToSettingValue can tell a direction from a
// page count by the number alone.
enum Direction : LONG {
    kRightBottom = 101,
    kBottomRight = 102,
    kLeftBottom = 103,
    kBottomLeft = 104,
};

// The element of function 21 of a direction code: the 2-up layout has
// elements of its own (4, 5, 6) for the three directions it can show.
struct DirectionRow {
    LONG code;
    DWORD element;
    DWORD twoUpElement;
};
constexpr DirectionRow kDirections[] = {
    {kRightBottom, 0, 4},
    {kBottomRight, 2, 6},
    {kLeftBottom, 1, 5},
    {kBottomLeft, 3, 3},
};

// True for 2, 4, 6, 8, 9 and 16; false for 1 and for counts the table lacks, such as 3.
bool IsSeveralPages(LONG pages) { return pages != kOnePage && std::ranges::count(kPagesByElement, pages) != 0; }

// Searches both element columns, so 2 and 6 both give 102. An element found in neither column
// counts as 101.
LONG DirectionOfElement(DWORD eid)
{
    for (const DirectionRow& row : kDirections) {
        if (row.element == eid || row.twoUpElement == eid)
            return row.code;
    }
    return kRightBottom;
}

constexpr FeatureKeywordRow kJobNUpAllDocumentsContiguouslyRow = {
    u"JobNUpAllDocumentsContiguously", kKeywordsNamespace,     kPagesFunction, kNUpMapping,
    ValidateForm::OwnReadThenWrite,    MissingListAnswer::Fail};

} // namespace

CJobNUpAllDocumentsContiguouslyCommon::CJobNUpAllDocumentsContiguouslyCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kJobNUpAllDocumentsContiguouslyRow, holder)
{
}

// Covers page counts only: element 3 gives 6 pages, and an element outside 0 to 6 gives 1.
// Directions go through DirectionOfElement instead.
LONG CJobNUpAllDocumentsContiguouslyCommon::FromSettingValue(LONG value)
{
    if (value < 0 || value >= static_cast<LONG>(kPagesByElement.size()))
        return kOnePage;
    return kPagesByElement[static_cast<std::size_t>(value)];
}

// A page count gives its index in the table, so 8 becomes 4. A direction depends on the current
// layout: 102 becomes 6 while function 20 is on element 1, otherwise 2. An unknown value gives 0,
// and so does any value when function 20 cannot be read.
LONG CJobNUpAllDocumentsContiguouslyCommon::ToSettingValue(LONG value)
{
    DWORD pagesElement = 0;
    if (ReadCurrentElement(Engine(), kPagesFunction, &pagesElement) != S_OK)
        return 0;
    const auto page = std::ranges::find(kPagesByElement, value);
    if (page != kPagesByElement.end())
        return static_cast<LONG>(page - kPagesByElement.begin());
    for (const DirectionRow& row : kDirections) {
        if (row.code == value)
            return static_cast<LONG>(pagesElement == kTwoUpElement ? row.twoUpElement : row.element);
    }
    return 0;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::BuildOptions()
{
    const HRESULT built = BuildOptionList(&options_);
    if (FAILED(built))
        return built;
    directions_.clear();
    // Directions are collected only if some option puts several pages on a sheet; otherwise
    // directions_ stays empty.
    if (std::ranges::any_of(options_, [](const OptionRecord& record) { return IsSeveralPages(record.value); })) {
        UICore::AccessorList selectable;
        GetSelectableElements(kDirectionFunction, &selectable, 0);
        for (const UICore::CNodeDataAccessor& element : selectable) {
            OptionRecord record;
            record.value = DirectionOfElement(element.id2);
            // Elements 0 and 4 both mean 101, so a printer listing both would show the direction
            // twice. The first one listed supplies the display name.
            if (std::ranges::any_of(directions_, [&](const OptionRecord& r) { return r.value == record.value; }))
                continue;
            GetOptionDisplayName(record.value, &record.displayName, kDirectionFunction, element.id2);
            directions_.push_back(std::move(record));
        }
    }
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::GetValue(LONG* pages, KeywordExtra* direction)
{
    const HRESULT result = GetSettingValue(pages);
    if (FAILED(result) || !direction)
        return result;
    DWORD eid = 0;
    const HRESULT read = ReadCurrentElement(Engine(), kDirectionFunction, &eid);
    // A success code other than S_OK becomes E_FAIL, so a caller testing with FAILED does not go
    // on with a direction that was never read.
    if (read != S_OK)
        return FAILED(read) ? read : E_FAIL;
    direction->number = DirectionOfElement(eid);
    return S_OK;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::SetValue(LONG pages, const KeywordExtra* direction)
{
    // Checked before anything moves, so a call without a direction leaves the page count as it
    // was.
    if (!direction)
        return E_INVALIDARG;
    const HRESULT result = SetSettingValue(pages, nullptr, 0);
    if (FAILED(result))
        return result;
    // Read after function 20 moved: the 2-up layout has directions of its own.
    return SelectElement(Engine(), kDirectionFunction, static_cast<DWORD>(ToSettingValue(direction->number)), false);
}

// Used for capabilities and tickets alike, so the property has one form in both. ReadFromTicket
// takes the page count from this property, not from the option's name.
HRESULT CJobNUpAllDocumentsContiguouslyCommon::AddPagesPerSheet(IXMLDOMElement* option, LONG pages)
{
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml_->AddScoredProperty(option, kPagesPerSheet, kKeywordsNamespace, property.put())) ||
        FAILED(xml_->AddIntegerValue(property.get(), pages)))
        return E_FAIL;
    return S_OK;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option || !record)
        return E_INVALIDARG;
    return AddPagesPerSheet(option, record->value);
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::AddDirectionFeature(IXMLDOMElement* feature, IXMLDOMElement** added)
{
    return FAILED(xml_->AddFeature(feature, kDirectionFeature, kKeywordsNamespace, added, kAppendToParent)) ? E_FAIL
                                                                                                            : S_OK;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::FinishFeature(IXMLDOMElement* feature)
{
    if (!feature)
        return E_INVALIDARG;
    if (FAILED(CheckReady()))
        return E_FAIL;
    // The test below and the loop over directions_ need the built lists, so they are built here if
    // nobody has done it yet.
    if (!OptionsBuilt() && FAILED(BuildOptions()))
        return E_FAIL;
    // With one page as the only choice there is no layout to pick, so the nested feature is left
    // out and that counts as success.
    if (options_.size() == 1 && options_.front().value == kOnePage)
        return S_OK;
    zq::ComPtr<IXMLDOMElement> sub;
    KeywordName pickOne;
    zq::ComPtr<IXMLDOMElement> selection;
    if (FAILED(AddDirectionFeature(feature, sub.put())) || FAILED(LookupSelectionType(kSelectionPickOne, &pickOne)) ||
        FAILED(xml_->AddProperty(sub.get(), u"SelectionType", kFrameworkNamespace, selection.put())) ||
        FAILED(xml_->AddTypedValue(selection.get(), pickOne.name.c_str(), pickOne.uri.c_str(), kDataTypeQName)))
        return E_FAIL;
    std::u16string name;
    IUIResource* resources = Resources();
    // A missing or empty name is tolerated; only failing to write an existing one ends the work.
    if (resources && resources->GetFunctionName(kDirectionFunction, name) && !name.empty() &&
        FAILED(xml_->AddDisplayName(sub.get(), name.c_str())))
        return E_FAIL;
    for (const OptionRecord& record : directions_) {
        KeywordName optionName;
        zq::ComPtr<IXMLDOMElement> option;
        // A direction that cannot be named or added is skipped, and the remaining ones are still
        // written.
        if (FAILED(ValueToOption(record.value, &optionName)) ||
            FAILED(xml_->AddOption(sub.get(), optionName.name.c_str(), optionName.uri.c_str(), option.put())))
            continue;
        KeywordName constraint;
        if (SUCCEEDED(LookupConstraintKind(record.constraint, &constraint)))
            xml_->SetConstrained(option.get(), constraint.name.c_str(), constraint.uri.c_str());
        if (!record.displayName.empty())
            xml_->AddDisplayName(option.get(), record.displayName.c_str());
    }
    return S_OK;
}

// Each step runs only if the one before it succeeded, so a ticket with no usable direction keeps
// 101 and the result is S_OK either way.
HRESULT CJobNUpAllDocumentsContiguouslyCommon::ReadDirection(IXMLDOMElement* feature, LONG* direction)
{
    *direction = kRightBottom;
    zq::ComPtr<IXMLDOMElement> sub;
    KeywordName option;
    LONG value = 0;
    if (xml_->FindNamedElement(feature, u"Feature", kDirectionFeature, kKeywordsNamespace, sub.put()) == S_OK &&
        xml_->GetSelectedOption(sub.get(), option.name, option.uri) == S_OK &&
        SUCCEEDED(OptionToValue(&option, &value)))
        *direction = value;
    return S_OK;
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::ReadFromTicket()
{
    if (FAILED(CheckReady()))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> feature;
    HRESULT result = xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(),
                                            feature.put());
    // A feature that is not found ends the read here with the lookup's own result, before any
    // setting is touched.
    if (result != S_OK)
        return result;
    zq::ComPtr<IXMLDOMNodeList> options;
    zq::ComPtr<IXMLDOMNode> first;
    if (FAILED(result = xml_->GetElementsByName(feature.get(), u"Option", options.put())))
        return result;
    if (options->get_item(0, first.put()) != S_OK || !first)
        return S_FALSE;
    zq::ComPtr<IXMLDOMElement> option = first.As<IXMLDOMElement>(IID_IXMLDOMElement);
    zq::ComPtr<IXMLDOMElement> property;
    // An option without the property gives S_FALSE and changes nothing; a real failure passes up
    // unchanged.
    if (!option || (result = xml_->FindScoredProperty(option.get(), kPagesPerSheet, property.put())) != S_OK)
        return FAILED(result) ? result : S_FALSE;
    KeywordExtra direction;
    LONG pages = 0;
    if (xml_->GetIntegerValue(property.get(), &pages) != S_OK)
        return E_FAIL;
    ReadDirection(feature.get(), &direction.number);
    return SetValue(pages, &direction);
}

HRESULT CJobNUpAllDocumentsContiguouslyCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    if (FAILED(CheckReady()))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> option;
    HRESULT result = WriteFeature(ticket, option.put());
    // The option element is needed below, so even a success code other than S_OK counts as failure
    // here.
    if (result != S_OK)
        return FAILED(result) ? result : E_FAIL;
    LONG pages = 0;
    KeywordExtra direction;
    if (FAILED(GetValue(&pages, &direction)) || !option)
        return E_FAIL;
    // One page ends here with the count written and no direction; 4 pages go on to the nested
    // feature.
    if (FAILED(result = AddPagesPerSheet(option.get(), pages)) || !IsSeveralPages(pages))
        return result;
    zq::ComPtr<IXMLDOMElement> feature;
    zq::ComPtr<IXMLDOMElement> sub;
    KeywordName optionName;
    // WriteFeature hands back only the option, so the feature that will hold the direction is
    // looked up by name.
    if (xml_->FindNamedElement(nullptr, u"Feature", KeywordNameText().c_str(), NamespaceUri().c_str(), feature.put()) !=
            S_OK ||
        FAILED(AddDirectionFeature(feature.get(), sub.put())) || FAILED(ValueToOption(direction.number, &optionName)))
        return E_FAIL;
    zq::ComPtr<IXMLDOMElement> written;
    return xml_->AddOption(sub.get(), optionName.name.c_str(), optionName.uri.c_str(), written.put());
}

} // namespace PTProvider
