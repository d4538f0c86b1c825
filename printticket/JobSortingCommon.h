// JobSorting: the driver's own keyword for the output tray's sorting (element
// 2 of function 459) and grouping (element 1 of function 465). A model with
// neither writes no Feature and reads none, though validation still reads
// and writes one.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobSortingCommon : public CStandardFeatureKeyword {
public:
    explicit CJobSortingCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    HRESULT GetDisplayName(std::u16string* text) override;
    // Not used: the value spans two functions.
    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

    bool IsAvailable();
};

} // namespace PTProvider
