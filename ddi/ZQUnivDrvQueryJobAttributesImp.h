// The job-attribute query: the line comes from the DEVMODE when it carries
// one, else from the printer.
#pragma once

#include "ddi/ZQCommonDrvQueryJobAttributesImp.h"

namespace DDI {

class CZQUnivDrvQueryJobAttributesImp : public CZQCommonDrvQueryJobAttributesImp {
public:
    BOOL DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info) override;
};

} // namespace DDI
