// Adds one printer from its own process, at a signal, for the race of several
// callers adding one name:
//   printer_adder NAME PORT GO-FILE
// The machine's database is opened first and GO-FILE.PORT written; the printer
// is added once GO-FILE exists. Exits 0 when added, 10 when the printer already
// existed, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 1;
    std::u16string name = zq::Utf8ToWide(argv[1]);
    std::u16string port = zq::Utf8ToWide(argv[2]);
    std::u16string driver = u"ORVIX Test";
    HANDLE probe = nullptr;
    if (OpenPrinterW(name.data(), &probe, nullptr)) // the printer must not be there yet
        return 1;
    std::ofstream(std::string(argv[3]) + "." + argv[2]).flush();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (printer) {
        ClosePrinter(printer);
        return 0;
    }
    const DWORD error = GetLastError();
    std::fprintf(stderr, "error %u\n", error);
    return error == ERROR_PRINTER_ALREADY_EXISTS ? 10 : 1;
}
