// Reads and writes single functions of the driver DEVMODE that a document
// event hands out, through the printer's converter. A read that fails counts
// as 0, as the events' rules want it.
#pragma once

#include "datamgr/ConvDev.h"

namespace DDI {

class CEventDevModeItems {
public:
    CEventDevModeItems(ConvDev::IConvDev& converter, DEVMODEW* record, DWORD size)
        : converter_(converter), record_(record), size_(size)
    {
    }

    DWORD Read(DWORD functionId) const
    {
        DWORD value = 0;
        return converter_.GetDEVMODEItem(record_, size_, functionId, &value) ? value : 0;
    }
    bool Is(DWORD functionId, DWORD value) const
    {
        DWORD read = 0;
        return converter_.GetDEVMODEItem(record_, size_, functionId, &read) && read == value;
    }
    void Set(DWORD functionId, DWORD value) { converter_.SetDEVMODEItem(record_, size_, functionId, value); }
    bool HasUserDefinedId() const { return converter_.HasUserDefinedId(record_, size_) != 0; }
    // The state word of the record; 0 when it cannot be read.
    DWORD StateFlags() const
    {
        DWORD flags = 0;
        return converter_.GetDEVMODEStateFlags(record_, size_, &flags) ? flags : 0;
    }
    const DEVMODEW* Record() const { return record_; }
    DWORD Size() const { return size_; }

private:
    ConvDev::IConvDev& converter_;
    DEVMODEW* record_;
    DWORD size_;
};

} // namespace DDI
