// Reads a printer from another process:
//   registry_printer_reader PRINTER VALUE     prints a DWORD printer-data value
//   registry_printer_reader --jobs PRINTER    prints "id size pages document" per job
#include <cstdio>
#include <string>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 1;
    if (std::string(argv[1]) == "--jobs") {
        std::vector<zq::SpoolJob> jobs;
        if (zq::ListSpoolJobs(zq::Utf8ToWide(argv[2]), jobs) != ERROR_SUCCESS)
            return 4;
        for (const auto& job : jobs)
            std::printf("%u %u %u %s\n", job.id, job.size, job.pages, zq::WideToUtf8(job.document).c_str());
        return 0;
    }
    std::u16string printer = zq::Utf8ToWide(argv[1]);
    std::u16string value = zq::Utf8ToWide(argv[2]);
    HANDLE h = nullptr;
    if (!OpenPrinterW(printer.data(), &h, nullptr))
        return 2;
    DWORD data = 0, type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(h, value.data(), &type, reinterpret_cast<LPBYTE>(&data), sizeof data, &needed);
    ClosePrinter(h);
    if (rc != ERROR_SUCCESS || type != REG_DWORD)
        return 3;
    std::printf("%u\n", data);
    return 0;
}
