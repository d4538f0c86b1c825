// JobNUpAllDocumentsContiguously: pages per sheet (function 20) with the
// order of the pages on the sheet as its PresentationDirection sub-feature
// (function 21, direction codes 101 to 104). Tickets and capabilities carry
// the page count as the option's PagesPerSheet; the option's name is not
// read.
#pragma once

#include <vector>

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobNUpAllDocumentsContiguouslyCommon : public CStandardFeatureKeyword {
public:
    explicit CJobNUpAllDocumentsContiguouslyCommon(CPTDataManagerCommon* holder);

    // The page counts, and the directions offered when more than one page
    // fits on a sheet.
    HRESULT BuildOptions() override;
    // The extra's number is the direction code.
    HRESULT SetValue(LONG pages, const KeywordExtra* direction) override;
    HRESULT GetValue(LONG* pages, KeywordExtra* direction) override;
    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT FinishFeature(IXMLDOMElement* feature) override;
    HRESULT ReadFromTicket() override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;

    const std::vector<OptionRecord>& Directions() const { return directions_; }

private:
    HRESULT AddPagesPerSheet(IXMLDOMElement* option, LONG pages);
    HRESULT AddDirectionFeature(IXMLDOMElement* feature, IXMLDOMElement** added);
    HRESULT ReadDirection(IXMLDOMElement* feature, LONG* direction);

    std::vector<OptionRecord> directions_;
};

} // namespace PTProvider
