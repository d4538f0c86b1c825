/*
 * Describes whether calibration is due as a boolean TimeStamp property. In capabilities
 * AddOptionExtras passes on each record's value, giving true for 1 and false for 0; in tickets the
 * value comes from WriteFeatureOption, which takes it from GetValue. Both ways meet in
 * AddTimeStamp.
 */
#include "printticket/JobBPECalibrationDueCommon.h"

#include "printticket/PTXmlHandler.h"

namespace PTProvider {

namespace {

constexpr LONG kDue = 1;

} // namespace

CJobBPECalibrationDueCommon::CJobBPECalibrationDueCommon(CPTDataManagerCommon* holder)
    : CBPEKeywordCommon(u"JobBPECalibrationDue", holder)
{
}

HRESULT CJobBPECalibrationDueCommon::BuildOptions()
{
    // The "due" option carries the device-settings constraint, while 0, the value GetValue
    // answers, stays unconstrained.
    options_ = {OptionRecord{kDue, kConstraintDeviceSettings, {}}, OptionRecord{0, kConstraintNone, {}}};
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobBPECalibrationDueCommon::AddTimeStamp(IXMLDOMElement* option, LONG value)
{
    zq::ComPtr<IXMLDOMElement> timeStamp;
    const HRESULT result = AddScoredProperty(option, u"TimeStamp", timeStamp);
    if (FAILED(result))
        return result;
    // Any value other than kDue is written as false.
    return xml_->AddBooleanValue(timeStamp.get(), value == kDue);
}

HRESULT CJobBPECalibrationDueCommon::AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record)
{
    if (!option || !record)
        return E_INVALIDARG;
    return AddTimeStamp(option, record->value);
}

HRESULT CJobBPECalibrationDueCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    zq::ComPtr<IXMLDOMElement> option;
    LONG value = 0;
    const HRESULT result = WriteFeatureOption(ticket, option, &value);
    if (FAILED(result))
        return result;
    AddTimeStamp(option.get(), value);
    return S_OK;
}

} // namespace PTProvider
