// The provider's view of a printer's DEVMODE converter.
#pragma once

#include "datamgr/ConvDev.h"
#include "printticket/PTDataManagerAccess.h"

namespace PTProvider {

class CPTConvDevAdapter : public IPTConvDev {
public:
    // The converter belongs to the data manager and outlives the adapter.
    explicit CPTConvDevAdapter(ConvDev::IConvDev& converter) : converter_(converter) {}

    int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions, int listMode,
                           int skipValidation) override
    {
        return converter_.SetDEVMODEtoUICore(record, size, functions, listMode, skipValidation);
    }
    int GetDEVMODE(DEVMODEW* record, DWORD size) override { return converter_.GetDEVMODE(record, size); }

private:
    ConvDev::IConvDev& converter_;
};

} // namespace PTProvider
