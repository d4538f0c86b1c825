// PageImageableSize: the printable area of the current paper, in microns,
// written into PrintCapabilities only. It has no options and is never part
// of a ticket.
#pragma once

#include "printticket/PTKeywordManagerBase.h"
#include "printticket/PropertyKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

// The six values of the keyword, in microns.
struct ImageableArea {
    LONG imageableWidth = 0;
    LONG imageableHeight = 0;
    LONG originWidth = 0;
    LONG originHeight = 0;
    LONG extentWidth = 0;
    LONG extentHeight = 0;
};

class CPageImageableSizeCommon : public CPTKeywordManagerBase, public IPropertyKeyword {
public:
    explicit CPageImageableSizeCommon(CPTDataManagerCommon* holder);

    // Computes the area of the current paper, orientation and margins.
    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override { return S_OK; }
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override { return S_OK; }
    LONG GetSelectionType() override { return 0; }
    LONG ToSettingValue(LONG value) override { return value; }
    LONG FromSettingValue(LONG value) override { return value; }
    HRESULT AddOptionProperties(IXMLDOMElement* parent, const OptionRecord* record) override;
    // The printing margins {left, top, right, bottom} of a paper in 0.1 mm.
    virtual HRESULT GetPageMargins(DWORD functionId, DWORD eid, RECT* margins);

    HRESULT WriteToCapabilities(IXMLDOMDocument2* document) override;
    HRESULT ReadFromTicket() override { return S_OK; }
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override { return S_OK; }
    HRESULT ValidateTicket(IXMLDOMDocument2* ticket) override { return S_OK; }

    const ImageableArea& Area() const { return area_; }

protected:
    bool HasEngine() const;

    ImageableArea area_;
};

} // namespace PTProvider
