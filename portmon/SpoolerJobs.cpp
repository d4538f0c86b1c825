/*
 * Answers the monitor's questions about jobs and ports, by default through the Win32 print
 * spooler. SpoolerJobs picks the source at each call: the one lent through SetSpoolerJobs, or else
 * the built-in object. Calls that return variable-sized data ask for the size first and then fetch
 * into a buffer of that size. Failures come back as false.
 */
#include "portmon/SpoolerJobs.h"

#include <atomic>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

namespace zq::portmon {
namespace {

// Size queries of the port list before a lookup gives up on a list that keeps
// growing under it.
constexpr int kEnumPortsAttempts = 16;

// The machine's spooler through the print spooler API.
class PlatformSpooler : public ISpoolerJobs {
public:
    bool OpenPrinter(const std::u16string& printerName, HANDLE* printer) override
    {
        // OpenPrinterW takes a writable string, hence the local copy.
        std::u16string name = printerName;
        return OpenPrinterW(name.data(), printer, nullptr) != FALSE;
    }

    bool GetJob(HANDLE printer, DWORD jobId, SpoolerJobInfo* info) override
    {
        DWORD needed = 0;
        // Expected to fail and only report the size; 0 means that the job could not be queried at
        // all.
        GetJobW(printer, jobId, 2, nullptr, 0, &needed);
        if (needed == 0)
            return false;
        // Clears the error left by the size query, so that it does not outlast a successful fetch.
        SetLastError(0);
        std::vector<BYTE> buffer(needed);
        if (!GetJobW(printer, jobId, 2, buffer.data(), needed, &needed))
            return false;
        const auto* job = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
        // The record's strings point into `buffer`, so they are copied out before it goes.
        info->userName = job->pUserName ? job->pUserName : u"";
        info->machineName = job->pMachineName ? job->pMachineName : u"";
        info->document = job->pDocument ? job->pDocument : u"";
        info->statusText = job->pStatus ? job->pStatus : u"";
        info->status = job->Status;
        return true;
    }

    bool SetJobCommand(HANDLE printer, DWORD jobId, DWORD command) override
    {
        return SetJobW(printer, jobId, 0, nullptr, command) != FALSE;
    }

    bool SetJobStatus(HANDLE printer, DWORD jobId, DWORD status) override
    {
        DWORD needed = 0;
        // The job's current record is fetched so that only Status differs when the whole record is
        // written back.
        GetJobW(printer, jobId, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetJobW(printer, jobId, 2, buffer.data(), needed, &needed))
            return false;
        auto* job = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
        job->Status = status;
        return SetJobW(printer, jobId, 2, buffer.data(), 0) != FALSE;
    }

    // The `::` reaches the API function; without it the method would call itself.
    void ClosePrinter(HANDLE printer) override { ::ClosePrinter(printer); }

    bool EnumPortNames(std::vector<std::u16string>* names) override
    {
        DWORD needed = 0;
        DWORD returned = 0;
        // Success without a buffer means that there are no ports to list.
        if (EnumPortsW(nullptr, 1, nullptr, 0, &needed, &returned))
            return true;
        std::vector<BYTE> buffer;
        // Ports added by others between the size query and the fill make the
        // list outgrow the buffer: it is asked again at the size it has now.
        for (int attempt = 0; attempt < kEnumPortsAttempts && GetLastError() == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
            buffer.assign(needed, 0);
            // If the list needs 400 bytes at first and 460 by now, this call fails, sets `needed`
            // to 460, and the next round fits. Names are appended only after a successful fill.
            if (EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &returned)) {
                const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
                for (DWORD i = 0; i < returned; ++i)
                    names->push_back(ports[i].pName ? ports[i].pName : u"");
                return true;
            }
        }
        return false;
    }
};

PlatformSpooler g_platformSpooler;
std::atomic<ISpoolerJobs*> g_spoolerJobs{nullptr};

} // namespace

void SetSpoolerJobs(ISpoolerJobs* jobs) { g_spoolerJobs.store(jobs); }

ISpoolerJobs& SpoolerJobs()
{
    // Loaded once, so the test and the use see the same pointer.
    ISpoolerJobs* jobs = g_spoolerJobs.load();
    return jobs ? *jobs : g_platformSpooler;
}

} // namespace zq::portmon
