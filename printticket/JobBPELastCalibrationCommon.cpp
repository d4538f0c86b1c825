/*
 * Describes the last calibration as an integer TimeStamp property on a single option. Capabilities
 * and tickets both write the same member through AddTimeStamp, and BuildOptions resets it to 0
 * together with the option list.
 */
#include "printticket/JobBPELastCalibrationCommon.h"

#include "printticket/PTXmlHandler.h"

namespace PTProvider {

CJobBPELastCalibrationCommon::CJobBPELastCalibrationCommon(CPTDataManagerCommon* holder)
    : CBPEKeywordCommon(u"JobBPELastCalibration", holder)
{
}

HRESULT CJobBPELastCalibrationCommon::BuildOptions()
{
    options_ = {OptionRecord{0, kConstraintNone, {}}};
    lastCalibration_ = 0;
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobBPELastCalibrationCommon::AddTimeStamp(IXMLDOMElement* option)
{
    zq::ComPtr<IXMLDOMElement> timeStamp;
    const HRESULT result = AddScoredProperty(option, u"TimeStamp", timeStamp);
    if (FAILED(result))
        return result;
    // The number comes from the member, not from the option's value, so the two are independent
    // even though both are 0.
    return xml_->AddIntegerValue(timeStamp.get(), lastCalibration_);
}

HRESULT CJobBPELastCalibrationCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    // The record is only checked for null; nothing is read from it.
    if (!option || !record)
        return E_INVALIDARG;
    return AddTimeStamp(option);
}

HRESULT CJobBPELastCalibrationCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    zq::ComPtr<IXMLDOMElement> option;
    LONG value = 0;
    const HRESULT result = WriteFeatureOption(ticket, option, &value);
    if (FAILED(result))
        return result;
    AddTimeStamp(option.get());
    return S_OK;
}

} // namespace PTProvider
