// The ICC profile that colour management uses for a DEVMODE of an already
// chosen product line.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

// The smallest profile buffer, in bytes.
inline constexpr ULONG kProfileBufferBytes = 520;

class CZQCommonDrvQueryColorProfileImp : public IDrvQueryColorProfileImp {
public:
    BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile, ULONG* profileSize,
                              ULONG* profileFlags) override;
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager);

private:
    // The profile file name of the DEVMODE's settings; false when none is named.
    bool ProfileName(HANDLE printer, DEVMODEW* devMode, std::u16string& name);

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
};

// The refusals both classes make before any work: missing arguments, another
// query mode, a buffer too small (which reports the size it needs).
bool AcceptColorProfileQuery(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile, ULONG* profileSize,
                             ULONG* profileFlags);

} // namespace DDI
