// PageInputBin: the paper source (function 7). Sources without a mapping
// entry are offered under custom names.
#pragma once

#include "printticket/StandardFeatureKeyword.h"

namespace PTProvider {

class CPageInputBinCommon : public CStandardFeatureKeyword {
public:
    explicit CPageInputBinCommon(CPTDataManagerCommon* holder);
};

} // namespace PTProvider
