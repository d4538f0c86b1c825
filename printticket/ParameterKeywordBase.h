// What the three parameter keywords share: a ParameterDef in capabilities and
// a ParameterInit in tickets, both of one data type, and keyword values that
// are the setting values themselves.
#pragma once

#include "printticket/PTKeywordManagerBase.h"
#include "printticket/ParameterDefKeyword.h"
#include "printticket/ParameterInitKeyword.h"

namespace PTProvider {

class CParameterKeywordBase : public CPTKeywordManagerBase, public IParameterDefKeyword, public IParameterInitKeyword {
public:
    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

    LONG ToSettingValue(LONG value) override { return value; }
    LONG FromSettingValue(LONG value) override { return value; }

protected:
    // The data type is an XML Schema type (integer, string); the mandatory
    // keyword is a Print Schema keyword (Unconditional, Optional).
    CParameterKeywordBase(const WCHAR* name, const WCHAR* uri, DWORD functionId, const WCHAR* dataType,
                          const WCHAR* unitType, const WCHAR* mandatory);

    const WCHAR* DataType() const { return dataType_; }

private:
    const WCHAR* dataType_;
    const WCHAR* unitType_;
    const WCHAR* mandatory_;
};

} // namespace PTProvider
