// Copies the PrinterDriverData section of the driver INI file into the
// printer's printer data (and, on the oldest systems, the names of the
// communication modules).
#pragma once

#include "platform/WinTypes.h"

class IFilePath;

namespace CommuUtil {

class CRegKXAPICommon {
public:
    CRegKXAPICommon(IFilePath* paths, HANDLE printer) : paths_(paths), printer_(printer) {}
    virtual ~CRegKXAPICommon();

    // 1 when the INI path could be resolved, else 0.
    int Apply();

private:
    int CopyPrinterDriverData(LPCWSTR iniPath);
    int WriteModuleNames();

    IFilePath* paths_;
    HANDLE printer_;
};

} // namespace CommuUtil
