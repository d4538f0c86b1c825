// The spooler's print query; the query information is not touched.
#pragma once

#include "ddi/ZQCommonDevQueryPrintExImp.h"

namespace DDI {

class CZQUnivDevQueryPrintExImp : public CZQCommonDevQueryPrintExImp {
public:
    BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) override;
};

} // namespace DDI
