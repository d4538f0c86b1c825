// JobBPELastCalibration: one option whose TimeStamp is the last calibration
// (always 0).
#pragma once

#include "printticket/BPEKeywordCommon.h"

namespace PTProvider {

class CJobBPELastCalibrationCommon : public CBPEKeywordCommon {
public:
    explicit CJobBPELastCalibrationCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

private:
    HRESULT AddTimeStamp(IXMLDOMElement* option);

    LONG lastCalibration_ = 0;
};

} // namespace PTProvider
