/*
 * Asks a print monitor for the name of its UI library and turns such a name into file paths.
 * MonitorUiLibrary gets the name over an Xcv handle; the two path functions take that name, one
 * building the path in the system folder without checking it, the other looking for an existing
 * file beside a given one.
 */
#include "tools/zqspool/MonitorUi.h"

#include <vector>

#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace zq::spool {
namespace {

constexpr DWORD kLibraryNameUnits = 260;

std::string StemOf(const std::u16string& libraryName)
{
    return std::filesystem::path(zq::WideToUtf8(libraryName)).stem().string();
}

} // namespace

std::optional<std::u16string> MonitorUiLibrary(const std::u16string& monitor, DWORD& error)
{
    std::u16string name = u",XcvMonitor " + monitor;
    HANDLE xcv = nullptr;
    if (!OpenPrinterW(name.data(), &xcv, nullptr)) {
        error = GetLastError();
        return std::nullopt;
    }
    // The extra zeroed unit is not counted in the size passed on, so the text ends in a null even
    // if the answer fills all 260 units.
    std::vector<char16_t> output(kLibraryNameUnits + 1, 0);
    DWORD input = 0;
    DWORD needed = 0;
    DWORD status = 0;
    const BOOL ok = XcvDataW(xcv, u"MonitorUI", reinterpret_cast<PBYTE>(&input), 0,
                             reinterpret_cast<PBYTE>(output.data()), kLibraryNameUnits * sizeof(char16_t), &needed,
                             &status);
    // A failure can come from the call itself or from the monitor through status. The last error
    // is read before ClosePrinter, which could change it.
    error = ok ? status : GetLastError();
    ClosePrinter(xcv);
    if (error != ERROR_SUCCESS)
        return std::nullopt;
    return std::u16string(output.data());
}

std::filesystem::path InstalledUiLibraryPath(const std::u16string& libraryName)
{
    // "x.dll" becomes "libx.so" here.
    return zq::MapWindowsPath(std::u16string_view(zq::kSystemPath)) / ("lib" + StemOf(libraryName) + ".so");
}

std::optional<std::filesystem::path> UiLibraryBeside(const std::filesystem::path& file,
                                                     const std::u16string& libraryName)
{
    const std::filesystem::path folder = file.parent_path();
    const std::string stem = StemOf(libraryName);
    // The order is the preference: the name as given wins over "libx.so", and that over "x.so".
    for (const std::string& candidate : {zq::WideToUtf8(libraryName), "lib" + stem + ".so", stem + ".so"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / candidate, ec))
            return folder / candidate;
    }
    return std::nullopt;
}

} // namespace zq::spool
