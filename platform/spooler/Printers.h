// The print spooler of the emulated machine: printers, printer drivers, ports,
// printer data and spool jobs, kept in the registry database of the system
// root so that every process on the root sees the same printers and jobs.
//
// Where things live:
//   printer          HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers\<name>
//                    (values "Name", "Printer Driver", "Port", "Attributes", ...)
//   printer data     GetPrinterDataW/SetPrinterDataW: its subkey "PrinterDriverData";
//                    the ...ExW calls: the subkey named by the key name ("DsSpooler", ...)
//   drivers          HKLM\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\<name>
//   ports            HKLM\SYSTEM\CurrentControlSet\Control\Print\Ports (value = port name, data = monitor name)
//   jobs             a row of the database per job, bytes in
//                    MachineStatePath("spool")/<printer>/<jobid>.spl (owner-only)
//
// Records returned by the Get/Enum calls follow the two-call size protocol:
// a buffer that is missing or too small fails with ERROR_INSUFFICIENT_BUFFER
// and the needed byte count; the strings and other variable data are packed
// into the caller's buffer after the fixed records.
//
// Access: OpenPrinterW grants PRINTER_ACCESS_USE to everyone and
// PRINTER_ACCESS_ADMINISTER (so PRINTER_ALL_ACCESS) only to an administrator
// of the emulated machine; others get ERROR_ACCESS_DENIED. Changing a printer
// or its data needs a handle with administer access.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinError.h"
#include "platform/WinTypes.h"

// The device mode record is defined by the drawing layer; the spooler only
// stores and returns its bytes (dmSize + dmDriverExtra of them).
struct DEVMODEW;
using LPDEVMODEW = DEVMODEW*;
using PSECURITY_DESCRIPTOR = void*;

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define PRINTER_ALL_ACCESS (0x000F0000L | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define SERVER_ALL_ACCESS (0x000F0000L | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_TS 0x00008000

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_INITIALIZING 0x00008000

#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_RESTART 4
#define JOB_CONTROL_DELETE 5
#define JOB_CONTROL_SENT_TO_PRINTER 6
#define JOB_CONTROL_LAST_PAGE_EJECTED 7

#define JOB_STATUS_PAUSED 0x00000001
#define JOB_STATUS_ERROR 0x00000002
#define JOB_STATUS_DELETING 0x00000004
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTING 0x00000010
#define JOB_STATUS_OFFLINE 0x00000020
#define JOB_STATUS_PAPEROUT 0x00000040
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_DELETED 0x00000100
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200
#define JOB_STATUS_USER_INTERVENTION 0x00000400
#define JOB_STATUS_RESTART 0x00000800
#define JOB_STATUS_COMPLETE 0x00001000
#define JOB_STATUS_RETAINED 0x00002000

#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008

#define SPLDS_SPOOLER_KEY u"DsSpooler"
#define SPLDS_DRIVER_KEY u"DsDriver"
#define SPLDS_USER_KEY u"DsUser"

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    ACCESS_MASK DesiredAccess;
};

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};

struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
};

struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

struct PRINTER_INFO_7W {
    LPWSTR pszObjectGUID;
    DWORD dwAction;
};

struct PRINTER_INFO_8W {
    LPDEVMODEW pDevMode;
};
using PRINTER_INFO_9W = PRINTER_INFO_8W;

struct DRIVER_INFO_1W {
    LPWSTR pName;
};

struct DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
};

struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};

struct PORT_INFO_1W {
    LPWSTR pName;
};

struct PORT_INFO_2W {
    LPWSTR pPortName;
    LPWSTR pMonitorName;
    LPWSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
};

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
};

struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};

struct JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;
    LPWSTR pStatus;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};

struct PRINTER_ENUM_VALUESW {
    LPWSTR pValueName;
    DWORD cbValueName;
    DWORD dwType;
    LPBYTE pData;
    DWORD cbData;
};

// Layouts as the platform's own headers give them, for either pointer width.
constexpr std::size_t kZqPtr = sizeof(void*);
static_assert(sizeof(PRINTER_INFO_2W) == 13 * kZqPtr + 8 * 4);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 13 * kZqPtr);
static_assert(sizeof(PRINTER_INFO_4W) == (kZqPtr == 8 ? 24 : 12));
static_assert(sizeof(DRIVER_INFO_2W) == 6 * kZqPtr);
static_assert(offsetof(DRIVER_INFO_2W, pDataFile) == 4 * kZqPtr);
static_assert(offsetof(JOB_INFO_1W, Status) == 7 * kZqPtr);
static_assert(offsetof(JOB_INFO_2W, Status) == 13 * kZqPtr);
static_assert(offsetof(JOB_INFO_2W, Submitted) == 13 * kZqPtr + 28);
static_assert(sizeof(JOB_INFO_2W) == (kZqPtr == 8 ? 160 : 104));
static_assert(sizeof(PORT_INFO_2W) == 3 * kZqPtr + 8);

BOOL OpenPrinterW(LPWSTR printerName, LPHANDLE printer, PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL AddPrinterDriverW(LPWSTR serverName, DWORD level, LPBYTE driverInfo);
// Runs the driver's removal event, then removes the driver; a driver that a
// printer uses is refused (ERROR_PRINTER_DRIVER_IN_USE) with nothing deleted.
BOOL DeletePrinterDriverW(LPWSTR serverName, LPWSTR environment, LPWSTR driverName);
HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE printerInfo);
BOOL DeletePrinter(HANDLE printer);
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL EnumPortsW(LPWSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed);
DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed);
DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName);
DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName);
DWORD EnumPrinterDataW(HANDLE printer, DWORD index, LPWSTR valueName, DWORD valueNameSize, LPDWORD valueNameNeeded,
                       LPDWORD type, LPBYTE data, DWORD dataSize, LPDWORD dataNeeded);
DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
BOOL StartPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written);
BOOL EndPagePrinter(HANDLE printer);
BOOL EndDocPrinter(HANDLE printer);
BOOL AbortPrinter(HANDLE printer);
BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// JOB_CONTROL_CANCEL and JOB_CONTROL_DELETE remove a queued job at once; a
// job that a running process still writes or sends is marked
// JOB_STATUS_DELETING instead, with who cancelled it, and that process stops
// at its next write and removes it.
// A port monitor that has been handed the whole job sets JOB_STATUS_COMPLETE
// before it tells its device (or server) that the job is complete: from then
// on, while the process that sends the job runs, a cancel is refused with
// ERROR_INVALID_PRINTER_STATE (the job has been sent whole), and setting
// JOB_STATUS_COMPLETE on a job already cancelled fails with
// ERROR_PRINT_CANCELLED. Either comes first, in one transaction: a cancel is
// never accepted for a job its port then completes.
BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE info, DWORD command);
BOOL EnumJobsW(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned);

// Sends a command to the port or port monitor behind an Xcv handle (one opened
// with ",XcvMonitor <monitor>" or ",XcvPort <port>"). FALSE with
// ERROR_INVALID_HANDLE for any other handle.
BOOL XcvDataW(HANDLE xcv, PCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
              PDWORD outputNeeded, PDWORD status);

// ---- Document properties -------------------------------------------------
// The application's DEVMODE through the printer's driver module, as the
// spooler serves it: the driver's configuration module (pConfigFile) is loaded
// and its DrvDocumentPropertySheets is called without a sheet, first with
// fMode 0 for the size of its DEVMODE, then with the caller's mode and that
// size as the output buffer's size. Answers the size for fMode 0 or without
// an output buffer; IDOK when the driver did the work; below 0 with the last
// error set when the module, its entry or the driver failed, and for
// DM_PROMPT, since no sheet is shown from here (ERROR_NOT_SUPPORTED).
LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, LPDEVMODEW out, LPDEVMODEW in, DWORD mode);

namespace zq {

// ---- Xcv handlers ------------------------------------------------------
// A port monitor makes its configuration interface reachable through
// OpenPrinterW(",XcvMonitor <monitor>") and OpenPrinterW(",XcvPort <port>")
// by registering a provider under its monitor name. OpenPrinterW then calls
// the provider with the object name (monitor or port name) and the granted
// access; the session it returns receives every XcvDataW on that handle and
// is destroyed by ClosePrinter. A port belongs to the monitor its port entry
// names (AddPortEntry).
class XcvSession {
public:
    virtual ~XcvSession() = default;
    // The monitor's XcvData: the return value becomes XcvDataW's *status.
    virtual DWORD XcvData(const WCHAR* dataName, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
                          DWORD* outputNeeded) = 0;
};

enum class XcvTarget { Monitor, Port };

// Returns null (and sets the last error) when the object cannot be opened.
using XcvProvider =
    std::function<std::unique_ptr<XcvSession>(XcvTarget target, const std::u16string& object, ACCESS_MASK granted)>;

// Registers (or, with an empty provider, removes) the provider of a monitor in
// this process.
void RegisterXcvProvider(const std::u16string& monitorName, XcvProvider provider);

// The longest printer name, in UTF-16 units. AddPrinterW and OpenPrinterW
// refuse a longer one with ERROR_FILENAME_EXCED_RANGE.
inline constexpr std::size_t kMaxPrinterNameChars = 220;

// ---- Ports ---------------------------------------------------------------
// Port entries of the machine (what EnumPortsW lists). "FILE:" of the monitor
// "Local Port" always exists. Administrators only; a Win32 code.
DWORD AddPortEntry(const std::u16string& portName, const std::u16string& monitorName);
DWORD DeletePortEntry(const std::u16string& portName);
// The monitor of a port, or an empty string when the port is unknown.
std::u16string PortMonitorName(const std::u16string& portName);

// ---- Spool jobs, for the despooler ---------------------------------------
// A job is JOB_STATUS_SPOOLING while its writer has not called EndDocPrinter;
// then its status is 0 (queued) and its bytes are complete. The despooler
// takes queued jobs in ListSpoolJobs order, marks them JOB_STATUS_PRINTING
// with SetSpoolJobStatus, reads them with ReadSpoolJobBytes, and removes them
// with DeleteSpoolJob when done (or keeps them marked JOB_STATUS_PRINTED when
// the printer keeps printed jobs).
// SetJobW(JOB_CONTROL_SENT_TO_PRINTER) from a port monitor marks a job
// printed; it does not remove it.
struct SpoolJob {
    DWORD id = 0;
    std::u16string printer;
    std::u16string document;
    std::u16string user;
    std::u16string machine;
    std::u16string datatype;
    std::u16string outputFile;
    DWORD status = 0;
    DWORD size = 0;
    DWORD pages = 0;
    DWORD pagesPrinted = 0;
    DWORD priority = 0;
    SYSTEMTIME submitted{};
    // Who cancelled the job while it was written or sent (it is then
    // JOB_STATUS_DELETING until its holder stops); empty otherwise.
    std::u16string cancelledBy;
    // The job's writing is over but its spool file is not there (moved away
    // or deleted behind the spooler's back): the job is listed with
    // JOB_STATUS_ERROR, no bytes and kJobDataGoneText, and its data cannot be
    // read (ReadSpoolJobBytes gives ERROR_FILE_NOT_FOUND).
    bool dataGone = false;
};

// The status text of a job whose data is gone.
inline constexpr char16_t kJobDataGoneText[] = u"its data is gone: its spool file was moved away or deleted";

// The jobs of a printer in queue order (a Win32 code; the printer is named as
// stored or in any case).
DWORD ListSpoolJobs(const std::u16string& printer, std::vector<SpoolJob>& jobs);
DWORD GetSpoolJob(const std::u16string& printer, DWORD jobId, SpoolJob& job);
// The bytes of a job. A job's data is read only by its owner, SYSTEM and the
// administrators; anyone else gets ERROR_ACCESS_DENIED (as GetJobW gives them
// a job's record without its DEVMODE). ERROR_INVALID_PARAMETER for a job the
// printer does not have, ERROR_FILE_NOT_FOUND for one whose data is gone.
DWORD ReadSpoolJobBytes(const std::u16string& printer, DWORD jobId, std::vector<BYTE>& bytes);
// What the spool holds a file as: a job's spool file, another file of its
// folders (one no job holds, which only the spooler and administrators read),
// or nothing at all.
enum class SpoolFileKind { None, JobFile, Other };
// Whether the caller may read a file a user names, when that file is one of
// the spool's: ERROR_SUCCESS for any other file and for the spool file of a
// job the caller may read (see ReadSpoolJobBytes), ERROR_ACCESS_DENIED for
// the spool file of another user's job (or any other file of the spool), or
// why the spool cannot say. The file is told by what it is (its device and
// inode), not by its name: every name of a spool file (the spool's own, a
// symbolic or a hard link elsewhere) is that spool file. kind, when given,
// receives what the spool holds the file as, for the refusal's words.
DWORD CheckSpoolFileRead(const std::filesystem::path& file, SpoolFileKind* kind = nullptr);
// The same for a file the caller has opened: what was opened is asked about,
// whatever name led to it (ERROR_INVALID_HANDLE for a descriptor that is not open).
DWORD CheckOpenedSpoolFileRead(int descriptor, SpoolFileKind* kind = nullptr);
// Replaces a job's status bits and the count of printed pages; the mark of a
// cancel (JOB_STATUS_DELETING, see LookAtHeldJob) stays. A job marked
// JOB_STATUS_PRINTING is the calling process's to send: should that process
// end while the job is still marked so, the next look at the queue removes it
// (as a job whose writer ended before EndDocPrinter).
DWORD SetSpoolJobStatus(const std::u16string& printer, DWORD jobId, DWORD status, DWORD pagesPrinted);
// Removes a job's record and spool file.
DWORD DeleteSpoolJob(const std::u16string& printer, DWORD jobId);
// An unnamed file in the spool folder of a printer that has a job started,
// the caller's alone and gone once closed, for what a job's writer keeps
// beside the job while it writes it (the pages a printer context recorded):
// a file descriptor, or -1 with the last error set.
int OpenSpoolScratchFile(const std::u16string& printer);
// What became of a job that the caller writes or sends: cancelled (SetJobW
// with JOB_CONTROL_CANCEL or JOB_CONTROL_DELETE) or gone with its printer
// since. The despooler looks before every write to the port and stops a
// cancelled job there. A Win32 code when the queue cannot be read.
struct HeldJobState {
    bool cancelled = false;
    bool printerDeleted = false;
    std::u16string by; // who cancelled it, when known
};
DWORD LookAtHeldJob(const std::u16string& printer, DWORD jobId, HeldJobState& state);

// The printer's canonical name (as first written) for an open printer handle.
bool PrinterNameOfHandle(HANDLE printer, std::u16string& name);

// ---- Installation of a printer -------------------------------------------
// AddPrinterW marks a new printer as its process's to install until it has
// made all of it (the record, the driver's printer event, the default
// settings). Should that process end first, the printer is Unfinished: it is
// listed (PRINTER_INFO_2W Status with PRINTER_STATUS_ERROR and
// PRINTER_STATUS_NOT_AVAILABLE; PRINTER_STATUS_INITIALIZING while its
// installer still runs), OpenPrinterW refuses it with ERROR_INSTALL_SUSPEND,
// and AddPrinterW under its name removes what was left and installs it anew.
// An installation that fails (the driver refuses the queue, the disk is full)
// is taken back: the driver's delete event, then the record; it fails with
// ERROR_PRINTER_DELETED when the printer was deleted while it ran.
enum class PrinterInstallation { Complete, Running, Unfinished };
PrinterInstallation InstallationOfPrinter(const std::u16string& printer);
// Waits until no other process installs the printer any more, at most
// `limit`: ERROR_SUCCESS when the printer is whole (or gone, or is being
// installed by this process), ERROR_INSTALL_SUSPEND when its installation did
// not finish, ERROR_INSTALL_ALREADY_RUNNING when it is still being installed
// after `limit`. OpenPrinterW waits so for a minute: a printer is used only
// once it is whole.
DWORD AwaitPrinterInstallation(const std::u16string& printer, std::chrono::milliseconds limit);
// Removes an Unfinished printer with what the driver kept for it
// (administrators only): a Win32 code, ERROR_INVALID_PRINTER_STATE for a
// printer that is not Unfinished.
DWORD RemoveUnfinishedPrinter(const std::u16string& printer);

} // namespace zq
