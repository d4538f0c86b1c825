/*
 * Carries out the document operations of the parameter keywords by passing the stored data type,
 * unit type and mandatory keyword to shared ParameterDef and ParameterInit helpers.
 */
#include "printticket/ParameterKeywordBase.h"

namespace PTProvider {

// dataType_, unitType_ and mandatory_ keep only the pointers, so the texts must outlive the
// keyword.
CParameterKeywordBase::CParameterKeywordBase(const WCHAR* name, const WCHAR* uri, DWORD functionId,
                                             const WCHAR* dataType, const WCHAR* unitType, const WCHAR* mandatory)
    : CPTKeywordManagerBase(name, uri, functionId), dataType_(dataType), unitType_(unitType), mandatory_(mandatory)
{
}

HRESULT CParameterKeywordBase::WriteToCapabilities(IXMLDOMDocument2* document)
{
    return WriteParameterDef(document, dataType_, unitType_, mandatory_);
}

HRESULT CParameterKeywordBase::ReadFromTicket() { return ReadParameterInit(dataType_); }

HRESULT CParameterKeywordBase::WriteToTicket(IXMLDOMDocument2* ticket) { return WriteParameterInit(ticket, dataType_); }

HRESULT CParameterKeywordBase::ValidateTicket(IXMLDOMDocument2* ticket)
{
    return ValidateParameterInit(ticket, dataType_);
}

} // namespace PTProvider
