// JobBindAllDocuments: the binding edge (function 27) with its gutter
// (function 28, 0.1 mm; microns in documents through the ParameterInit
// JobBindAllDocumentsGutter) and, on a printer with a finisher (function
// 474), the finisher's stitching positions as further options. It runs after
// the duplex and stapling keywords of a pass and follows what they changed.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobBindAllDocumentsCommon : public CStandardFeatureKeyword {
public:
    explicit CJobBindAllDocumentsCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // The extra's number is the gutter in microns.
    HRESULT SetValue(LONG value, const KeywordExtra* gutter) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
    // The gutter's limits and model default, in microns.
    HRESULT GetIntegerLimits(IntegerLimits* record) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;
    virtual bool HasBindingFinisher();

    // The binding value of a finisher element, and back.
    LONG FinisherToBindValue(DWORD finisherElement);
    static DWORD BindValueToFinisher(LONG value);

private:
    HRESULT WriteGutterDefinition();
    HRESULT ReadGutter(LONG* microns);
    // The capability word of the logical printer; E_FAIL without one.
    HRESULT PrinterCaps(DWORD* caps);
    void AddFinisherOptions();
    // The binding edge and gutter the printer takes for the asked value.
    HRESULT SettleBinding(LONG* value, LONG* gutter);
};

} // namespace PTProvider
