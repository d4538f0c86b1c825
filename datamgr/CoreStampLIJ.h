// The stamp binding of the third line, which places stamps as the page line does.
#pragma once

#include "datamgr/CoreStampPage.h"

namespace ConvDev {

class CCoreStampLIJ : public CCoreStampPage {
public:
    explicit CCoreStampLIJ(DWORD converterMode) : CCoreStampPage(converterMode) {}
};

} // namespace ConvDev
