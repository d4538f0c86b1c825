// JobUserName: the job's user name (function 468) as a private string
// parameter, offered and read only where the driver INI allows it
// (PTUserName) and the model has the function.
#pragma once

#include "printticket/ParameterKeywordBase.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobUserNameCommon : public CParameterKeywordBase {
public:
    explicit CJobUserNameCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // Keeps the first 23 characters.
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    HRESULT GetStringLimits(StringLimits* record) override;

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

    bool IsAvailable();
};

} // namespace PTProvider
