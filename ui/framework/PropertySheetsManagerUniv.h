// The sheets manager of the run-time line: its package is a run-time-line
// package of the product line the printer interface set on the manager.
#pragma once

#include "ui/framework/PropertySheetsManagerCommon.h"

namespace UIProc {

class CPropertySheetsManagerUniv : public CPropertySheetsManagerCommon {
public:
    // 1 with the package kept; 0 with none.
    int Initialize(HANDLE printer, LPCWSTR printerName, DWORD mayChangeSettings, DWORD callerKind) override;
};

} // namespace UIProc
