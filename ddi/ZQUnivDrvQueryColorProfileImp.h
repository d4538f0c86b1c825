// The colour-profile query: the line comes from the DEVMODE when it carries
// one, else from the printer.
#pragma once

#include "ddi/ZQCommonDrvQueryColorProfileImp.h"

namespace DDI {

class CZQUnivDrvQueryColorProfileImp : public CZQCommonDrvQueryColorProfileImp {
public:
    BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile, ULONG* profileSize,
                              ULONG* profileFlags) override;
};

} // namespace DDI
