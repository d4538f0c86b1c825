// Whether a job may print on the printer: every job may.
#pragma once

#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

class CZQCommonDevQueryPrintExImp : public IDevQueryPrintExImp {
public:
    BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) override;
};

} // namespace DDI
