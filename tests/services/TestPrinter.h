// A driver and one printer of it installed on the test's system root.
#pragma once

#include "platform/spooler/Printers.h"

#include <gtest/gtest.h>

namespace zq::test {

inline constexpr char16_t kTestDriverName[] = u"ORVIX Universal Driver";

// Installs the driver (data file ZQDRV.INI) and adds the printer "Office" on
// FILE:. Returns the printer handle, or null after a failed assertion.
inline HANDLE InstallTestPrinter()
{
    DRIVER_INFO_3W d{};
    d.cVersion = 3;
    d.pName = const_cast<LPWSTR>(kTestDriverName);
    d.pDriverPath = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    d.pDataFile = const_cast<LPWSTR>(u"ZQDRV.INI");
    d.pConfigFile = const_cast<LPWSTR>(u"ZQUnivDDI64.dll");
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Office");
    info.pDriverName = const_cast<LPWSTR>(kTestDriverName);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(nullptr, printer);
    return printer;
}

} // namespace zq::test
