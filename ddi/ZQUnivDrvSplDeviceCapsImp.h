// The spooler's capability queries: the line comes from the DEVMODE when it
// carries one, else from the printer.
#pragma once

#include "ddi/ZQCommonDrvSplDeviceCapsImp.h"

namespace DDI {

class CZQUnivDrvSplDeviceCapsImp : public CZQCommonDrvSplDeviceCapsImp {
public:
    DWORD DCMediaReady(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override;
    DWORD DCPaperNames(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override;

private:
    template <class Call>
    DWORD RunForLine(HANDLE printer, const DEVMODEW* devMode, Call&& call);
};

} // namespace DDI
