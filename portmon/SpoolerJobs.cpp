#include "portmon/SpoolerJobs.h"

#include <atomic>

#include "platform/LastError.h"
#include "platform/WinError.h"

namespace zq::portmon {
namespace {

class NoSpooler : public ISpoolerJobs {
public:
    bool OpenPrinter(const std::u16string&, HANDLE*) override { return Fail(); }
    bool GetJob(HANDLE, DWORD, SpoolerJobInfo*) override { return Fail(); }
    bool SetJobCommand(HANDLE, DWORD, DWORD) override { return Fail(); }
    bool SetJobStatus(HANDLE, DWORD, DWORD) override { return Fail(); }
    void ClosePrinter(HANDLE) override {}
    bool EnumPortNames(std::vector<std::u16string>*) override { return Fail(); }

private:
    static bool Fail() { return zq::platform::FailWith(ERROR_NOT_SUPPORTED, false); }
};

NoSpooler g_noSpooler;
std::atomic<ISpoolerJobs*> g_spoolerJobs{nullptr};

} // namespace

void SetSpoolerJobs(ISpoolerJobs* jobs) { g_spoolerJobs.store(jobs); }

ISpoolerJobs& SpoolerJobs()
{
    ISpoolerJobs* jobs = g_spoolerJobs.load();
    return jobs ? *jobs : g_noSpooler;
}

} // namespace zq::portmon
