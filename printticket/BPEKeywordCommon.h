// What the three BPE keywords share: Feature keywords of the BPE namespace
// bound to no function and no mapping, whose options have no name, which
// ignore what a ticket says about them and change no DEVMODE.
#pragma once

#include "platform/ComPtr.h"
#include "printticket/FeatureKeyword.h"
#include "printticket/PTKeywordManagerBase.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CBPEKeywordCommon : public CPTKeywordManagerBase, public IFeatureKeyword {
public:
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override { return S_OK; }
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    LONG GetSelectionType() override { return kSelectionPickOne; }
    LONG ToSettingValue(LONG value) override { return value; }
    LONG FromSettingValue(LONG value) override { return value; }
    HRESULT ValueToOption(LONG value, KeywordName* option) override;
    HRESULT OptionToValue(const KeywordName* option, LONG* value) override;
    HRESULT GetOptions(std::vector<OptionRecord>* list) override { return CopyOptions(list); }

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override { return WriteFeatureCapabilities(document); }
    HRESULT ReadFromTicket() override { return S_OK; }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override;

protected:
    CBPEKeywordCommon(const WCHAR* name, CPTDataManagerCommon* holder);

    // The keyword's Feature with its one Option, which the caller fills, and
    // the keyword value.
    HRESULT WriteFeatureOption(IXMLDOMDocument2* ticket, zq::ComPtr<IXMLDOMElement>& option, LONG* value);
    // Appends a ScoredProperty of the BPE namespace to the Option.
    HRESULT AddScoredProperty(IXMLDOMElement* option, const WCHAR* name, zq::ComPtr<IXMLDOMElement>& property);
};

} // namespace PTProvider
