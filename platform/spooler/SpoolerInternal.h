// Pieces shared by the spooler's sources: the object behind a printer handle,
// the packing of records under the two-call size protocol, and the registry
// locations of printers.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"

namespace zq {

// The spool file of a job; those outside the spooler read a job's bytes
// through ReadSpoolJobBytes. A printer's spool folder is named after the
// printer when its UTF-8 name fits a file name; a longer name is cut and
// followed by a comma and its SHA-256 (no printer name holds a comma), so that
// every valid name has a folder of its own.
std::filesystem::path SpoolFilePath(const std::u16string& printer, DWORD jobId);

} // namespace zq

namespace zq::spooler {

inline constexpr char16_t kPrintersKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr char16_t kPrinterDataKey[] = u"PrinterDriverData";

enum class HandleKind { Server, Printer, Xcv };

// A job being written through a printer handle.
struct OpenJob {
    DWORD id = 0;
    int fd = -1;
    bool pageOpen = false;
    DWORD pages = 0;
    DWORD size = 0;
};

class PrinterHandle : public KernelObject {
public:
    ~PrinterHandle() override;

    HandleKind kind = HandleKind::Printer;
    std::u16string name; // the printer's name as stored
    ACCESS_MASK granted = 0;
    std::vector<BYTE> devMode; // given when the handle was opened; jobs started through it carry it
    std::unique_ptr<OpenJob> job;
    std::unique_ptr<XcvSession> xcv;

    // Printer-data keys opened through this handle, kept open for its
    // lifetime: drivers read printer data on nearly every call.
    HKEY CachedDataKey(const std::u16string& keyName);
    void CacheDataKey(const std::u16string& keyName, HKEY key);

private:
    std::mutex keysMutex_;
    std::vector<std::pair<std::u16string, HKEY>> dataKeys_;
};

std::shared_ptr<PrinterHandle> FindPrinterHandle(HANDLE handle);

// The failure and exception guard of the spooler's BOOL entry points.
inline BOOL Fail(DWORD error) { return zq::platform::FailWith(error, FALSE); }

template <typename Body>
BOOL Guarded(Body body)
{
    try {
        return body();
    } catch (...) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// The printer's key path below HKLM, and the key of one of its data key names.
std::u16string PrinterKeyPath(const std::u16string& printer);
std::u16string PrinterDataKeyPath(const std::u16string& printer, const std::u16string& keyName);

// Looks a printer up by name (any case): ERROR_SUCCESS with its stored name,
// ERROR_INVALID_PRINTER_NAME when there is none, ERROR_FILENAME_EXCED_RANGE for
// a name longer than any printer's, or the reason the registry cannot say.
DWORD LookupPrinter(const std::u16string& name, std::u16string& storedName);
// The settings a job started through the handle carries: those given when the
// handle was opened, else the user's own defaults for the printer, else the
// printer's.
std::vector<BYTE> JobDevMode(const PrinterHandle& handle);

// The driver's DRIVER_INFO_3W with its strings after it, as its module's
// events read it; empty when there is no such driver.
std::vector<BYTE> DriverInfo3Record(const std::u16string& driver);
// Runs the driver event of the driver's UI module when it has one; a driver
// without a UI module, or one without the entry, has nothing to do.
void RunDriverEvent(const std::u16string& driver, DWORD event);
// Runs the printer event of the queue's driver's UI module and gives its
// answer; TRUE when the driver has no UI module or the module no entry.
BOOL RunPrinterEvent(const std::u16string& printer, const std::u16string& driver, INT event);

// The driver's DrvUpgradePrinter for one of its printers after the driver was
// added again (level 1: the printer's name and the driver's folder).
void RunUpgradePrinter(const std::u16string& printer, const std::u16string& driver);
// The settings a new queue starts with: the driver's own default DEVMODE, as
// its UI module's DrvConvertDevMode gives it for the queue; empty when the
// driver has no UI module, the module no entry, or the driver gives none.
std::vector<BYTE> DriverDefaultDevMode(const std::u16string& printer, const std::u16string& driver);
// Whether the driver may be removed: ERROR_SUCCESS with its stored name,
// ERROR_INVALID_ENVIRONMENT, ERROR_UNKNOWN_PRINTER_DRIVER,
// ERROR_PRINTER_DRIVER_IN_USE, or the reason the registry cannot say.
DWORD FindRemovableDriver(LPCWSTR environment, const std::u16string& driver, std::u16string& storedName);
// Removes the driver's record unless a printer uses it by now: a Win32 code.
DWORD RemoveDriver(const std::u16string& driver);

// Settings records as the spooler keeps them on disk: sealed by the data
// protection (the user's own key for the user's preferences, the machine's
// for the settings of queued jobs), since a DEVMODE may carry a job's
// password. Callers get and give the record itself, as before. A record kept
// before it was sealed reads as it stands; one that will not open (another
// user's, or damaged) reads as none.
std::vector<BYTE> SealSettings(const std::vector<BYTE>& devMode, bool machine);
std::vector<BYTE> OpenSettings(const std::vector<BYTE>& stored, bool machine);

// When a running process started, in clock ticks after boot (0 when no process
// of that id runs), and whether the process so recorded still runs: an id the
// kernel hands out again belongs to a process that started later.
std::int64_t ProcessStart(std::int64_t pid);
bool ProcessStillRuns(std::int64_t pid, std::int64_t started);

// Jobs of a printer (for cJobs), after RemoveJobsOfEndedWriters: a Win32
// code, the number in `count`. And the removal of all of them (printer
// deletion, purge).
DWORD CountJobs(const std::u16string& printer, DWORD& count);
void DeleteAllJobs(const std::u16string& printer);
// Removes, with its spool file, each job of the printer still spooling whose
// writer no longer runs, or still printing whose sender no longer runs
// (killed or crashed: nobody will finish it), and says so on standard error,
// one line a job.
void RemoveJobsOfEndedWriters(const std::u16string& printer);
// Ends a job left open on a handle that is being closed.
void AbandonOpenJob(PrinterHandle& handle);

// Fills records into a caller's buffer: run once with no buffer to measure,
// then again to write. Fixed records come first, variable data after them.
class RecordPacker {
public:
    RecordPacker(BYTE* buffer, std::size_t recordBytes);

    bool Writing() const { return buffer_ != nullptr; }
    // Copies a fixed record to its place (only while writing).
    template <typename T>
    void Store(std::size_t offset, const T& record, std::size_t bytes = sizeof(T))
    {
        if (Writing())
            std::memcpy(buffer_ + offset, &record, bytes);
    }
    LPWSTR String(const std::u16string& text);
    LPWSTR OptionalString(const std::u16string& text) { return text.empty() ? nullptr : String(text); }
    LPBYTE Bytes(const std::vector<BYTE>& bytes);
    std::size_t Needed() const { return used_; }

private:
    BYTE* buffer_;
    std::size_t used_;
};

// The usual ending of a Get/Enum call: measure, then fill when it fits.
// `fill` is called with a packer and must lay every record out.
template <typename Fill>
BOOL PackRecords(LPBYTE buffer, DWORD size, LPDWORD needed, std::size_t recordBytes, Fill fill)
{
    RecordPacker measure(nullptr, recordBytes);
    fill(measure);
    DWORD total = static_cast<DWORD>(measure.Needed());
    if (needed)
        *needed = total;
    if (size < total || (!buffer && total > 0)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    RecordPacker writer(buffer, recordBytes);
    fill(writer);
    return TRUE;
}

} // namespace zq::spooler
