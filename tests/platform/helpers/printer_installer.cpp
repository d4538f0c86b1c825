// Adds one printer of a driver from its own process:
//   printer_installer NAME DRIVER
// Exits 0 when the printer was added; otherwise writes "error N" (the code
// AddPrinterW failed with) on standard error and exits 1.
#include <cstdio>
#include <string>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::u16string name = zq::Utf8ToWide(argv[1]);
    std::u16string driver = zq::Utf8ToWide(argv[2]);
    std::u16string port = u"FILE:";
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (!printer) {
        std::fprintf(stderr, "error %u\n", static_cast<unsigned>(GetLastError()));
        return 1;
    }
    ClosePrinter(printer);
    return 0;
}
