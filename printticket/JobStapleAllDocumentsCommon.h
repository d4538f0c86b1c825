// JobStapleAllDocuments: the staple positions (function 463) and, on a
// finisher that can, saddle stitching (element 2 of function 474) as the
// option of value 8. Each option names the stapler's sheet capacity for the
// current paper feed and media type.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CJobStapleAllDocumentsCommon : public CStandardFeatureKeyword {
public:
    explicit CJobStapleAllDocumentsCommon(CPTDataManagerCommon* holder);

    HRESULT BuildOptions() override;
    HRESULT SetValue(LONG value, const KeywordExtra* extra) override;
    HRESULT GetValue(LONG* value, KeywordExtra* extra) override;
    LONG ToSettingValue(LONG value) override;
    LONG FromSettingValue(LONG value) override;
    HRESULT AddOptionExtras(IXMLDOMElement* option, const OptionRecord* record) override;
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override;
    virtual bool HasSaddleStitch();

private:
    HRESULT MoveFinisher(LONG value);
    // The sheet capacity to write; false when none applies.
    bool SheetCapacity(LONG* capacity);
};

} // namespace PTProvider
