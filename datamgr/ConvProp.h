// The device-property view of a printer's converter: builds, checks, loads
// and reads the device-property record (ZQPROPERTY, printer data
// ZQDeviceProperty) and its single items.
#pragma once

#include "platform/WinTypes.h"

namespace ConvDev {

class IConvProp {
public:
    virtual ~IConvProp() = default;
    virtual int GetPROPERTY(BYTE* record, DWORD size, int ignored) = 0;
    virtual int GetDefaultPROPERTY(BYTE* record, DWORD size, int ignored) = 0;
    virtual int SetPROPERTYtoUICore(const BYTE* record, DWORD size) = 0;
    virtual DWORD GetPROPERTYSize() = 0;
    virtual int CheckPROPERTY(const BYTE* record, DWORD size) = 0;
    virtual int GetPROPERTYItem(const BYTE* record, DWORD size, DWORD itemId, LONG* value) = 0;
    virtual int SetPROPERTYItem(BYTE* record, DWORD size, DWORD itemId, LONG value) = 0;
    virtual int GetPROPERTYFlags(const BYTE* record, DWORD size, DWORD* flags) = 0;
    virtual int SetPROPERTYFlags(BYTE* record, DWORD size, DWORD flags) = 0;
};

} // namespace ConvDev
