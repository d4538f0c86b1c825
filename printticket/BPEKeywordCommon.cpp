/*
 * Gives the BPE keywords their common behaviour: the value is 0, options map to an empty name and
 * back to 0, and validating a ticket means writing the keyword's own content into it. A derived
 * class supplies WriteToTicket, which starts from WriteFeatureOption and fills the option through
 * AddScoredProperty.
 */
#include "printticket/BPEKeywordCommon.h"

#include "printticket/PTNamespaces.h"
#include "printticket/PTXmlHandler.h"

namespace PTProvider {

CBPEKeywordCommon::CBPEKeywordCommon(const WCHAR* name, CPTDataManagerCommon* holder)
    : CPTKeywordManagerBase(name, kBpeNamespace, 0)
{
    Initialize(holder, 0);
}

HRESULT CBPEKeywordCommon::GetValue(LONG* value, KeywordExtra*)
{
    if (!value)
        return E_INVALIDARG;
    *value = 0;
    return S_OK;
}

HRESULT CBPEKeywordCommon::ValueToOption(LONG, KeywordName* option)
{
    if (!option)
        return E_INVALIDARG;
    *option = KeywordName{};
    return S_OK;
}

HRESULT CBPEKeywordCommon::OptionToValue(const KeywordName*, LONG* value)
{
    if (!value)
        return E_INVALIDARG;
    *value = 0;
    return S_OK;
}

HRESULT CBPEKeywordCommon::ValidateTicket(IXMLDOMDocument2* ticket)
{
    if (!ticket)
        return E_INVALIDARG;
    if (!IsInitialized())
        return E_FAIL;
    // The ticket must be attached before the read and write that follow.
    HRESULT result = AttachForValidation(ticket);
    if (FAILED(result))
        return result;
    // Written from the settings also when the ticket's element cannot be read.
    const HRESULT read = ReadFromTicket();
    const HRESULT written = WriteToTicket(ticket);
    // A read error is reported ahead of a write error, though the write has been done by then.
    if (FAILED(read))
        return read;
    return FAILED(written) ? written : S_OK;
}

HRESULT CBPEKeywordCommon::WriteFeatureOption(IXMLDOMDocument2* ticket, zq::ComPtr<IXMLDOMElement>& option, LONG* value)
{
    const HRESULT result = WriteFeature(ticket, option.put());
    // Only S_OK counts as a written Feature; another success code becomes E_FAIL, so callers
    // testing with FAILED stop too.
    if (result != S_OK)
        return FAILED(result) ? result : E_FAIL;
    return FAILED(GetValue(value, nullptr)) ? E_FAIL : S_OK;
}

HRESULT CBPEKeywordCommon::AddScoredProperty(IXMLDOMElement* option, const WCHAR* name,
                                             zq::ComPtr<IXMLDOMElement>& property)
{
    return xml_->AddScoredProperty(option, name, kBpeNamespace, property.put());
}

} // namespace PTProvider
