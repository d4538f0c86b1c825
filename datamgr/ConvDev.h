// The DEVMODE view of a printer's converter: checks a DEVMODE, loads it into
// the settings engine, merges an input DEVMODE into an output, builds the
// default DEVMODE and reads and writes single fields. It is also what the
// launchers read job DEVMODEs through (DataMgr::IDevmodeItemReader, whose
// CheckDEVMODE answers 0 to 3: this driver has no layout 4).
#pragma once

#include <vector>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "services/DevmodeItemReader.h"

namespace ConvDev {

// List modes of SetDEVMODEtoUICore.
inline constexpr int kListOnly = 0;
inline constexpr int kListExcept = 1;

class IConvDev : public DataMgr::IDevmodeItemReader {
public:
    ~IConvDev() override = default;
    virtual int GetDEVMODE(DEVMODEW* record, DWORD size) = 0;
    virtual int GetDefaultDEVMODE(DEVMODEW* record, DWORD size, int rebuild) = 0;
    virtual int SetDEVMODEtoUICore(const DEVMODEW* record, DWORD size, const std::vector<DWORD>* functions,
                                   int listMode, int skipValidation) = 0;
    virtual int MergeDEVMODE(const DEVMODEW* input, DWORD inputSize, DEVMODEW* output, DWORD outputSize) = 0;
    virtual DWORD GetDEVMODESizeForVersion(DWORD driverVersion) = 0;
    virtual DWORD GetDEVMODESize() = 0;
    virtual int GetInkSpecialValue(const DEVMODEW* record, DWORD size, DWORD* value) = 0;
    virtual int SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value) = 0;
    virtual int GetDEVMODEStateFlags(const DEVMODEW* record, DWORD size, DWORD* flags) = 0;
    virtual int SetDEVMODEStateFlags(DEVMODEW* record, DWORD size, DWORD flags) = 0;
    virtual int GetDEVMODEModelFlags(const DEVMODEW* record, DWORD size, DWORD* flags) = 0;
    virtual int HasUserDefinedId(const DEVMODEW* record, DWORD size) = 0;

    // The 16-bit word at byte 116 and the 1216-byte block at 120 of a
    // device-property record of at least `size` bytes.
    virtual int GetPropertyBlock(const BYTE* record, DWORD size, WORD* word, BYTE* block, DWORD blockSize) = 0;
    virtual int SetPropertyBlock(BYTE* record, DWORD size, WORD word, const BYTE* block, DWORD blockSize) = 0;
    // Writes the current settings as the printer's stored default DEVMODEs.
    virtual int StoreDefaultDEVMODE(int reset) = 0;
    // The name the feature dialogs call it by: the same operation.
    int StoreDefaultDevModes(int reset) { return StoreDefaultDEVMODE(reset); }
    // Merges the public fields of a caller's DEVMODE into a 4080-byte image.
    virtual int MergePublicDEVMODE(const DEVMODEW* source, DEVMODEW* destination) = 0;
};

} // namespace ConvDev
