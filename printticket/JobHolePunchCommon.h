// JobHolePunch: the punch positions (function 473). A model without the
// function writes nothing into tickets.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobHolePunchCommon : public CStandardFeatureKeyword {
public:
    explicit CJobHolePunchCommon(CPTDataManagerCommon* holder);

    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;
};

} // namespace PTProvider
