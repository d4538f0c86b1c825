// JobBPECalibrationDue: capabilities offer TimeStamp true (device settings)
// and false; tickets always get false.
#pragma once

#include "printticket/BPEKeywordCommon.h"

namespace PTProvider {

class CJobBPECalibrationDueCommon : public CBPEKeywordCommon {
public:
    explicit CJobBPECalibrationDueCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT AddTimeStamp(IXMLDOMElement* option, LONG value);
};

} // namespace PTProvider
