/*
 * Joins two engine functions into one stapling value: 0 to 7 come from function 463, and 8 stands
 * for element 2 of finisher function 474. SetValue first sets the staple position, then records
 * the saddle state in the holder and lets MoveFinisher bring the finisher into line; GetValue
 * reads the two in the same order. On the way out, WriteToTicket writes the feature and passes its
 * option to AddOptionExtras, which adds the capacity that SheetCapacity works out from the current
 * feed and media type.
 */
#include "printticket/JobStapleAllDocumentsCommon.h"

#include "platform/ComPtr.h"
#include "printticket/FunctionElements.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kStapleFunction = 463;
constexpr WORD kStapleMapping = 19017;
constexpr DWORD kFinisherFunction = 474;
constexpr DWORD kSaddleStitchElement = 2;
constexpr LONG kSaddleStitch = 8;
constexpr LONG kLastStaple = 7;
constexpr DWORD kPaperFeedFunction = 35;
constexpr DWORD kMediaTypeFunction = 1;
constexpr SHORT kStapleIndexAttribute = 162;
// staple_capa_1 to staple_capa_5.
constexpr SHORT kFirstCapacityAttribute = 157;
constexpr LONG kCapacityCount = 5;

constexpr FeatureKeywordRow kJobStapleAllDocumentsRow = {u"JobStapleAllDocuments", kKeywordsNamespace, kStapleFunction,
                                                         kStapleMapping};

} // namespace

CJobStapleAllDocumentsCommon::CJobStapleAllDocumentsCommon(CPTDataManagerCommon* holder)
    : CStandardFeatureKeyword(kJobStapleAllDocumentsRow, holder)
{
}

// Positions 1 to 7 map to themselves and everything else to 0, so 7 stays 7 while 8, the saddle
// stitch value, becomes 0 and is never taken for an element of function 463.
LONG CJobStapleAllDocumentsCommon::ToSettingValue(LONG value) { return value >= 1 && value <= kLastStaple ? value : 0; }

LONG CJobStapleAllDocumentsCommon::FromSettingValue(LONG value)
{
    return value >= 1 && value <= kLastStaple ? value : 0;
}

// Asks only whether the model has the element. Code that offers or selects it must also check that
// it is Selectable.
bool CJobStapleAllDocumentsCommon::HasSaddleStitch()
{
    return ElementStateOf(Engine(), kFinisherFunction, kSaddleStitchElement) != UICore::NodeState::NotFound;
}

// The saddle option goes after the staple positions, and only while the finisher element can be
// selected. Without it the list from BuildOptionList stands as it is.
HRESULT CJobStapleAllDocumentsCommon::BuildOptions()
{
    const HRESULT result = BuildOptionList(&options_);
    if (FAILED(result) || !HasSaddleStitch() ||
        ElementStateOf(Engine(), kFinisherFunction, kSaddleStitchElement) != UICore::NodeState::Selectable)
        return result;
    OptionRecord saddle;
    saddle.value = kSaddleStitch;
    GetOptionDisplayName(kSaddleStitch, &saddle.displayName, kFinisherFunction, kSaddleStitchElement);
    options_.push_back(std::move(saddle));
    return result;
}

// Selects a finisher element only when the current one disagrees with the value. Leaving saddle
// stitching has no fixed target, so the first other selectable element in the engine's list is
// taken.
HRESULT CJobStapleAllDocumentsCommon::MoveFinisher(LONG value)
{
    UICore::CUICore* engine = Engine();
    const DWORD finisher = CurrentElementOr(engine, kFinisherFunction, 0);
    const bool saddle = value == kSaddleStitch;
    // Equal means nothing to do. Value 3 with finisher element 1 compares false with false and
    // returns; value 3 with element 2 goes on to leave saddle stitching. An unreadable finisher
    // counts as element 0, thus as not saddle.
    if (saddle == (finisher == kSaddleStitchElement))
        return S_OK;
    if (saddle) {
        if (ElementStateOf(engine, kFinisherFunction, kSaddleStitchElement) != UICore::NodeState::Selectable)
            return E_FAIL;
        return SelectElement(engine, kFinisherFunction, kSaddleStitchElement, true);
    }
    UICore::AccessorList elements;
    engine->GetElementList(kFinisherFunction, &elements, 0);
    for (const UICore::CNodeDataAccessor& element : elements) {
        if (element.id2 != kSaddleStitchElement &&
            ElementStateOf(engine, kFinisherFunction, element.id2) == UICore::NodeState::Selectable)
            return SelectElement(engine, kFinisherFunction, element.id2, true);
    }
    // Saddle stitching is current and no other element can be selected, so the finisher stays
    // where it is.
    return E_FAIL;
}

HRESULT CJobStapleAllDocumentsCommon::SetValue(LONG value, const KeywordExtra* extra)
{
    if (!holder_)
        return E_FAIL;
    if (!HasSaddleStitch())
        return SetSettingValue(value, nullptr, 0);
    // Saddle stitching clears the staple positions (value 8 is element 0).
    const HRESULT result = SetSettingValue(value, nullptr, 0);
    // Any code but S_OK ends the call here, success codes such as S_FALSE included, before the
    // holder's state or the finisher changes.
    if (result != S_OK)
        return result;
    // Set before MoveFinisher, so the state already holds the new choice while the finisher is
    // being selected.
    holder_->SetState(KeywordState::SaddleStitchSelected, value == kSaddleStitch ? 1 : 0);
    return MoveFinisher(value);
}

HRESULT CJobStapleAllDocumentsCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    const HRESULT result = GetSettingValue(value);
    // A staple position takes precedence: the finisher is consulted only when function 463 gives
    // 0. After value 8 was set, 463 reads 0 and 474 reads element 2, which turns the result back
    // into 8.
    if (FAILED(result) || *value != 0 || !HasSaddleStitch())
        return result;
    if (IsCurrentElement(Engine(), kFinisherFunction, kSaddleStitchElement))
        *value = kSaddleStitch;
    return result;
}

// Works in two steps: the current paper feed names an index, and the index picks which capacity
// attribute of the current media type to read. Index 3 reads attribute 157 + 3 - 1 = 159.
bool CJobStapleAllDocumentsCommon::SheetCapacity(LONG* capacity)
{
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    UICore::CUICore* engine = Engine();
    if (!dataManager || !engine)
        return false;
    const auto feed = UICore::CNodeDataAccessor::Element(
        kPaperFeedFunction, static_cast<DWORD>(dataManager->GetItemValue(kPaperFeedFunction)));
    LONG index = -1;
    // An index of -1 means that no capacity applies to this feed, the same as an attribute that
    // cannot be read.
    if (engine->GetAttribute(feed, kStapleIndexAttribute, &index) != S_OK || index == -1)
        return false;
    *capacity = 0;
    // Another index outside 1 to 5, such as 0 or 6, still returns true, with a capacity of 0.
    if (index >= 1 && index <= kCapacityCount) {
        const auto media = UICore::CNodeDataAccessor::Element(
            kMediaTypeFunction, static_cast<DWORD>(dataManager->GetItemValue(kMediaTypeFunction)));
        engine->GetAttribute(media, static_cast<SHORT>(kFirstCapacityAttribute + index - 1), capacity);
    }
    return true;
}

HRESULT CJobStapleAllDocumentsCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option)
        return E_INVALIDARG;
    // The written text is compared, so an option of a ticket that binds the
    // keywords namespace to another prefix still gets its capacity.
    std::u16string name;
    LONG capacity = 0;
    // The name is tested first, so the engine is not asked for a capacity when the option is
    // psk:None. Both cases are a success that adds nothing.
    if ((xml_->GetAttribute(option, u"name", nullptr, name) == S_OK && name == u"psk:None") ||
        !SheetCapacity(&capacity))
        return S_OK;
    zq::ComPtr<IXMLDOMElement> property;
    if (FAILED(xml_->AddScoredProperty(option, u"SheetCapacity", kKeywordsNamespace, property.put())) ||
        FAILED(xml_->AddIntegerValue(property.get(), capacity)))
        return E_FAIL;
    return S_OK;
}

HRESULT CJobStapleAllDocumentsCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    const HRESULT listed = ListFunctionElements(Engine(), kStapleFunction);
    // A success code other than S_OK means that there is nothing to write, so the ticket is left
    // alone and the call succeeds.
    if (listed != S_OK)
        return FAILED(listed) ? listed : S_OK;
    zq::ComPtr<IXMLDOMElement> option;
    const HRESULT written = WriteFeature(ticket, option.put());
    if (FAILED(written) || !option)
        return FAILED(written) ? written : E_FAIL;
    // The record may be null because AddOptionExtras reads only the option element.
    return AddOptionExtras(option.get(), nullptr);
}

} // namespace PTProvider
