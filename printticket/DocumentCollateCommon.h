// DocumentCollate: collated or uncollated copies (function 15), every form
// the standard one.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPTDataManagerCommon;

class CDocumentCollateCommon : public CStandardFeatureKeyword {
public:
    explicit CDocumentCollateCommon(CPTDataManagerCommon* holder);
};

} // namespace PTProvider
