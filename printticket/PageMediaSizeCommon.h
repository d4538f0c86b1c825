// PageMediaSize: the paper size (function 9). Besides the mapped sizes it
// offers the papers that users defined (element ids from 10000 on) and the
// user-defined size (element 256), whose width and length travel in tickets
// as ParameterInits of psk:CustomMediaSize and go to functions 10 to 13.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageMediaSizeCommon : public CStandardFeatureKeyword {
public:
    explicit CPageMediaSizeCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    // The extra data is the size the ticket gave in 0.1 mm; it is required.
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT ValueToOption(LONG value, KeywordName* option) override;
    HRESULT OptionToValue(const KeywordName* option, LONG* value) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

private:
    bool HasEngine() const;
    // The paper_width and paper_length attributes of the element (0 each
    // when unreadable).
    SIZE PaperAttributes(LONG value);
    // MediaSizeWidth and MediaSizeHeight of an Option: references to the
    // custom-size parameters for psk:CustomMediaSize, else the lengths.
    void AddSizeProperties(IXMLDOMElement* option, const KeywordName& name, LONG width, LONG length);
    // One length of an Option: S_OK with it, S_FALSE when the Option has no
    // such ScoredProperty, E_FAIL when it cannot be read.
    HRESULT ReadOptionLength(IXMLDOMElement* option, const WCHAR* property, bool customSize, LONG* microns);
    HRESULT WriteCustomSizeDefinitions(IXMLDOMElement* root);
    HRESULT WriteCustomSizeInits(IXMLDOMElement* root);
    void RemoveCustomSizeInits(IXMLDOMElement* root);

    // Set while a document is written when psk:CustomMediaSize was written
    // with parameter references.
    DWORD customSizeWritten_ = 0;
};

} // namespace PTProvider
