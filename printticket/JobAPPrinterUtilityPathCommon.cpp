/*
 * Offers a utility path as a scored property of a single option. BuildOptions clears the path, and
 * AddPath writes it for the capabilities and, if it is not empty, for tickets. WriteToTicket
 * removes the Feature instead when there is no path.
 */
#include "printticket/JobAPPrinterUtilityPathCommon.h"

#include "printticket/PTXmlHandler.h"

namespace PTProvider {

CJobAPPrinterUtilityPathCommon::CJobAPPrinterUtilityPathCommon(CPTDataManagerCommon* holder)
    : CBPEKeywordCommon(u"JobAPPrinterUtilityPath", holder)
{
}

HRESULT CJobAPPrinterUtilityPathCommon::BuildOptions()
{
    // Assigning the whole list means a second build does not add the option twice.
    options_ = {OptionRecord{0, kConstraintNone, {}}};
    path_.clear();
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobAPPrinterUtilityPathCommon::AddPath(IXMLDOMElement* option)
{
    zq::ComPtr<IXMLDOMElement> path;
    const HRESULT result = AddScoredProperty(option, u"FullyQualifiedPath", path);
    if (FAILED(result))
        return result;
    return xml_->AddTypedValue(path.get(), path_.c_str(), nullptr, kDataTypeString);
}

HRESULT CJobAPPrinterUtilityPathCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    // The record is required like the option, although the path does not depend on its value.
    if (!option || !record)
        return E_INVALIDARG;
    return AddPath(option);
}

HRESULT CJobAPPrinterUtilityPathCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    if (path_.empty())
        return RemoveFeature(ticket);
    zq::ComPtr<IXMLDOMElement> option;
    LONG value = 0;
    const HRESULT result = WriteFeatureOption(ticket, option, &value);
    if (FAILED(result))
        return result;
    AddPath(option.get());
    return S_OK;
}

} // namespace PTProvider
