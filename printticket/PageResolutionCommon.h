// PageResolution: the print resolution (function 5), with the dots per inch
// of each option. After a media type or quality change of the same pass the
// ticket's resolution is not applied: the settings engine's rules have
// chosen it.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageResolutionCommon : public CStandardFeatureKeyword {
public:
    explicit CPageResolutionCommon(CPTDataManagerCommon* holder);

    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

private:
    // ResolutionX and ResolutionY of the element of the value on the option.
    HRESULT AddResolution(IXMLDOMElement* option, LONG value);
    HRESULT AddIntegerScoredProperty(IXMLDOMElement* option, const WCHAR* name, LONG number);
};

} // namespace PTProvider
