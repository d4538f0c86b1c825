/*
 * Reads a printer's name, driver name and driver data file from the spooler and derives the driver
 * folder from that file's path. Initialize fills these shared members, which the ink class uses to
 * query the monitor and build paths. StartProcess needs none of them: it tidies an argument string
 * and passes it on with the program path.
 */
#include "services/STMCtrlManager.h"

#include "services/LaunchChecks.h"
#include "services/PrinterDataHelpers.h"
#include "services/ProgramStart.h"

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Process.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

#include <new>
#include <string>

namespace CommuUtil {

namespace {

constexpr DWORD kDriveChars = 2;
constexpr DWORD kDirectoryChars = 255;

// A null source becomes an empty string, and a long one is cut to capacity - 1 characters so the
// terminator fits.
void CopyBounded(WCHAR* destination, DWORD capacity, LPCWSTR source)
{
    lstrcpynW(destination, source != nullptr ? source : u"", static_cast<int>(capacity));
}

// The two-call size protocol into a new buffer.
template <typename Query>
std::unique_ptr<BYTE[]> QueryInfo(Query query)
{
    DWORD needed = 0;
    // The sizing call is expected to fail with "insufficient buffer"; anything else, even success,
    // leaves no size to work with.
    if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
        return nullptr;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
    if (!buffer || !query(buffer.get(), needed, &needed))
        return nullptr;
    return buffer;
}

} // namespace

CSTMCtrlManager::CSTMCtrlManager() = default;
CSTMCtrlManager::~CSTMCtrlManager() = default;

BOOL CSTMCtrlManager::Initialize(HANDLE printer)
{
    try {
        printer_ = printer;
        if (printer == nullptr)
            return FALSE;
        std::unique_ptr<BYTE[]> printerInfo(GetPrinterInfoAlloc(printer, 2));
        // Freed on return, so the data file path is copied out below; printerInfo instead moves
        // into a member.
        auto driverInfo = QueryInfo(
            [&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 2, b, s, n); });
        if (!printerInfo || !driverInfo)
            return FALSE;
        const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.get());
        const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(driverInfo.get());
        CopyBounded(printerName_, kStmNameChars, p2->pPrinterName);
        CopyBounded(driverName_, kStmNameChars, p2->pDriverName);
        CopyBounded(dataFile_, kStmNameChars, d2->pDataFile);
        const std::u16string data(dataFile_);
        const size_t slash = data.find_last_of(u"\\/");
        // A bare file name has no folder to derive, so initialisation fails.
        if (slash == std::u16string::npos)
            return FALSE;
        const bool hasDrive = data.size() >= kDriveChars && data[1] == u':';
        const std::u16string drive = hasDrive ? data.substr(0, kDriveChars) : std::u16string();
        // For C:\drv\3\ink.dat the drive is C: and the directory \drv\3\, which join and lose the
        // last backslash to give C:\drv\3.
        std::u16string directory = data.substr(drive.size(), slash + 1 - drive.size());
        if (directory.size() > kDirectoryChars)
            directory.resize(kDirectoryChars);
        std::u16string folder = drive + directory;
        if (!folder.empty() && folder.back() == u'\\')
            folder.pop_back();
        // Reached by a path such as \ink.dat, whose folder is a lone backslash that was just
        // removed.
        if (folder.empty())
            return FALSE;
        CopyBounded(driverFolder_, kStmNameChars, folder.c_str());
        printerInfo_ = std::move(printerInfo);
        // Set only after the names and the folder are in place.
        initialised_ = 1;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// Null or zero-length arguments give an empty string; others are cut to argumentChars before the
// start.
BOOL CSTMCtrlManager::StartProcess(LPCWSTR program, DWORD programChars, LPCWSTR arguments, DWORD argumentChars,
                                   WORD show)
{
    try {
        // The program is always named by its absolute path, never found
        // through the first word of the command line.
        if (programChars == 0)
            return FALSE;
        std::u16string text;
        if (arguments != nullptr && argumentChars != 0) {
            text = std::u16string(arguments).substr(0, argumentChars);
            // The leading space keeps the arguments apart from whatever precedes them on the
            // command line: "/X" becomes " /X".
            if (text.empty() || text.front() != u' ')
                text.insert(text.begin(), u' ');
        }
        return StartAbsoluteProgram(program, text, kStmCommandLineChars, show, 0);
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
