// The provider's view of a printer's DEVMODE converter.
#pragma once

#include "datamgr/ConvDev.h"
#include "datamgr/ConvDevCommon.h"
#include "datamgr/ConvDevInk.h"
#include "printticket/PTDataManagerAccess.h"

namespace PTProvider {

// Presents the data manager's converter as the provider's converter interface. Loading and writing
// a DEVMODE pass straight through, while the flag-word and profile calls need a particular
// converter class and look for it with a cast at every call.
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
    int GetPrivateFlags(const DEVMODEW* record, DWORD size, DWORD* flags) override
    {
        // These job flag calls are made on CConvDevCommon; a converter of another class gives 0
        // and leaves flags unwritten.
        auto* common = dynamic_cast<ConvDev::CConvDevCommon*>(&converter_);
        return common ? common->GetDEVMODEJobFlags(record, size, flags) : 0;
    }
    int SetPrivateFlags(DEVMODEW* record, DWORD size, DWORD flags) override
    {
        auto* common = dynamic_cast<ConvDev::CConvDevCommon*>(&converter_);
        return common ? common->SetDEVMODEJobFlags(record, size, flags) : 0;
    }
    int GetColorProfileWords(const DEVMODEW* record, DWORD size, WORD* flags, WORD* id) override
    {
        // A converter not derived from CConvDevInk gives 0, and flags and id keep the caller's
        // values.
        auto* ink = dynamic_cast<ConvDev::CConvDevInk*>(&converter_);
        return ink ? ink->GetDestinationProfile(record, size, flags, id) : 0;
    }
    int SetColorProfileWords(DEVMODEW* record, DWORD size, WORD flags, WORD id) override
    {
        auto* ink = dynamic_cast<ConvDev::CConvDevInk*>(&converter_);
        return ink ? ink->SetDestinationProfile(record, size, flags, id) : 0;
    }

private:
    // Being a reference it cannot be redirected, so a new converter needs a new adapter.
    ConvDev::IConvDev& converter_;
};

} // namespace PTProvider
