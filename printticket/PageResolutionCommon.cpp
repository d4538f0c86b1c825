/*
 * Applies a ticket's resolution only where nothing earlier in the pass has already decided it, and
 * writes dots per inch into capabilities and tickets. Both writers share AddResolution, which
 * reads the two numbers from the engine's attributes. SetValue depends on the states left by the
 * media type and quality keywords, so it has to run after them.
 */
#include "printticket/PageResolutionCommon.h"

#include "platform/ComPtr.h"
#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTXmlHandler.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr FeatureKeywordRow kRow{
    u"PageResolution",    kKeywordsNamespace, 5, 19003, ValidateForm::OwnWriteOnly, MissingListAnswer::InvalidArgument,
    u"ZQCustomResolution"};

constexpr SHORT kAttributeHorizontalDpi = 42;
constexpr SHORT kAttributeVerticalDpi = 43;

} // namespace

CPageResolutionCommon::CPageResolutionCommon(CPTDataManagerCommon* holder) : CStandardFeatureKeyword(kRow, holder) {}

HRESULT CPageResolutionCommon::SetValue(LONG value, const KeywordExtra*)
{
    if (!holder_)
        return E_FAIL;
    // The engine's resolution for the new media type or quality stands, and S_OK reports the
    // ticket's value as handled. Either state alone is enough: a changed quality with an unchanged
    // media type also skips the selection.
    if (holder_->GetState(KeywordState::MediaTypeChanged) != 0 || holder_->GetState(KeywordState::QualityChanged) != 0)
        return S_OK;
    return SetSettingValue(value, nullptr, 0);
}

HRESULT CPageResolutionCommon::AddIntegerScoredProperty(IXMLDOMElement* option, const WCHAR* name, LONG number)
{
    zq::ComPtr<IXMLDOMElement> property;
    const HRESULT result = xml_->AddScoredProperty(option, name, kKeywordsNamespace, property.put());
    if (FAILED(result))
        return result;
    return xml_->AddIntegerValue(property.get(), number);
}

HRESULT CPageResolutionCommon::AddResolution(IXMLDOMElement* option, LONG value)
{
    UICore::CUICore* engine = Engine();
    if (!engine || !xml_)
        return E_FAIL;
    // The attributes belong to the given resolution element, not to the current selection, so any
    // option can be described.
    const auto element = UICore::CNodeDataAccessor::Element(FunctionId(), static_cast<DWORD>(value));
    LONG horizontal = 0;
    LONG vertical = 0;
    // An unreadable number is written as 0 instead of failing, so both properties are still
    // attempted.
    if (engine->GetAttribute(element, kAttributeHorizontalDpi, &horizontal) != S_OK)
        horizontal = 0;
    if (engine->GetAttribute(element, kAttributeVerticalDpi, &vertical) != S_OK)
        vertical = 0;
    // ResolutionX comes first, and if it fails ResolutionY is not tried.
    const HRESULT result = AddIntegerScoredProperty(option, u"ResolutionX", horizontal);
    if (FAILED(result))
        return result;
    return AddIntegerScoredProperty(option, u"ResolutionY", vertical);
}

HRESULT CPageResolutionCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option || !record)
        return E_INVALIDARG;
    // Custom resolutions have no dots per inch to offer.
    if (!IsMapped(record->value))
        return S_OK;
    return AddResolution(option, record->value);
}

HRESULT CPageResolutionCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    zq::ComPtr<IXMLDOMElement> option;
    HRESULT result = WriteFeature(ticket, option.put());
    if (FAILED(result))
        return result;
    LONG value = 0;
    // The Feature is already in the ticket at this point, so an unreadable value only costs the
    // dots per inch.
    if (FAILED(GetValue(&value, nullptr)))
        return S_OK;
    // A ticket's resolution carries its dots per inch, custom ones too; the
    // Feature stands without them when they cannot be added.
    AddResolution(option.get(), value);
    return S_OK;
}

} // namespace PTProvider
