#include "tools/zqspool/KeptStores.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Handles.h"
#include "platform/KnownFolders.h"
#include "platform/StoreWriteGate.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WinError.h"
#include "services/AUDFController.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/JobInterruption.h"

namespace zq::spool {

namespace {

constexpr char16_t kTraceLogTail[] = u"\\ORVIX\\PRINTER\\trace.log";
constexpr char16_t kTraceModeKey[] = u"SOFTWARE\\ORVIX\\PRINTER";
constexpr char16_t kTraceModeValue[] = u"TraceMode";
// Appends to the trace log wait on this mutex (the driver's trace writer).
constexpr char16_t kTraceMutexName[] = u"Global\\ZQMUTEX_ZQTRACELOG";
constexpr DWORD kTraceMutexWaitMs = 5000;
constexpr DWORD kTraceEntriesBit = 1;
constexpr char kStoresWhat[] = "what the run wrote to the registry, the settings store and the trace log";

std::filesystem::path TraceLogPath()
{
    WCHAR folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE))
        return {};
    return zq::MapWindowsPath(std::u16string(folder) + kTraceLogTail);
}

// The trace mode as the data file holds it now (no value read before is
// taken for it); 0 when it cannot be read, as the trace writer takes it.
DWORD StoredTraceMode()
{
    AUDF::CAUDFController store;
    if (FAILED(store.Initialize(kAUDFModeBuiltIn, nullptr, nullptr)))
        return 0;
    HKEY key = nullptr;
    if (store.OpenKey(HKEY_LOCAL_MACHINE, kTraceModeKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0;
    DWORD mode = 0;
    DWORD size = sizeof mode;
    const LONG rc = store.QueryValue(key, kTraceModeValue, nullptr, &type, reinterpret_cast<LPBYTE>(&mode), &size);
    store.CloseKey(key);
    return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof mode ? mode : 0;
}

// A regular file's bytes, up to `most`; nothing when there is no such file
// or it holds more.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& file, std::uintmax_t most)
{
    struct stat status {};
    if (file.empty() || ::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uintmax_t>(status.st_size) > most)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail())
        return std::nullopt;
    return bytes;
}

} // namespace

CKeptStores::CKeptStores(JobInterruption& interruption) : interruption_(interruption)
{
    traceLog_ = TraceLogPath();
    std::error_code ec;
    traceLogWas_ = !traceLog_.empty() && std::filesystem::exists(traceLog_, ec);
    traceBytes_ = ReadRegularFile(traceLog_, kMaxTraceLogBytes);
    tracingWasOn_ = (StoredTraceMode() & kTraceEntriesBit) != 0;
    interruption_.OnInterrupt([this](std::vector<NotPutBack>& left) {
        try {
            Restore();
        } catch (const std::exception& error) {
            notBack_.push_back({kStoresWhat, error.what()});
        }
        left.insert(left.end(), notBack_.begin(), notBack_.end());
    });
}

CKeptStores::~CKeptStores()
{
    try {
        Restore();
    } catch (const std::exception& error) {
        notBack_.push_back({kStoresWhat, error.what()});
    }
    // Only once they are back: a signal that comes while they go back waits
    // for them before it ends the program.
    interruption_.OnInterrupt(nullptr);
    WarnNotPutBack(notBack_);
}

void CKeptStores::Restore()
{
    std::call_once(restored_, [this] {
        const zq::StorePutBackScope puttingBack;
        // A value another program changed after the run wrote it holds
        // nothing of the run's any more: it stays as that program stored it
        // (as the ready flag a status monitor the run started sets).
        std::vector<std::string> changed;
        if (const DWORD rc = registry_.PutBack(changed); rc != ERROR_SUCCESS)
            notBack_.push_back({"what the run wrote to the registry", ErrorText(rc)});
        changed.clear();
        const bool tracingOnAtEnd = (StoredTraceMode() & kTraceEntriesBit) != 0;
        std::vector<std::string> unwritten;
        store_.PutBack(changed, unwritten);
        for (const std::string& value : unwritten)
            notBack_.push_back({"the settings store's value " + value, "the settings store cannot be written"});
        // The entries written only because the run switched tracing on go
        // with the switch.
        const bool runTraced = !tracingWasOn_ && tracingOnAtEnd && (StoredTraceMode() & kTraceEntriesBit) == 0;
        RestoreTraceLog(runTraced);
    });
}

void CKeptStores::RestoreTraceLog(bool runTraced)
{
    if (traceLog_.empty())
        return;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kTraceMutexName);
    const DWORD wait = mutex ? WaitForSingleObject(mutex, kTraceMutexWaitMs) : WAIT_FAILED;
    const bool held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    std::error_code ec;
    const bool there = std::filesystem::exists(traceLog_, ec);
    const std::string log = "the trace log " + traceLog_.string();
    if (traceLogWas_ && !there) {
        // Deleted during the run: it comes back as it was.
        if (!traceBytes_) {
            notBack_.push_back({log + ", deleted during the run",
                                "it was not kept when the run began: it held more than " +
                                    std::to_string(kMaxTraceLogBytes / (1024 * 1024)) + " MiB or was no regular file"});
        } else {
            std::ofstream out(traceLog_, std::ios::binary | std::ios::trunc);
            out.write(traceBytes_->data(), static_cast<std::streamsize>(traceBytes_->size()));
            if (!out.flush())
                notBack_.push_back({log + ", deleted during the run", "it cannot be written"});
        }
    } else if (runTraced && there) {
        const std::string entries = "the entries of " + log + " written while the run had tracing on";
        const std::optional<std::string> now = ReadRegularFile(traceLog_, kMaxTraceLogBytes * 2);
        if (!traceLogWas_) {
            if (!std::filesystem::remove(traceLog_, ec) && ec)
                notBack_.push_back({entries, "it cannot be removed: " + ec.message()});
        } else if (!traceBytes_) {
            notBack_.push_back({entries, "the log was not kept when the run began: it held more than " +
                                             std::to_string(kMaxTraceLogBytes / (1024 * 1024)) + " MiB"});
        } else if (!now || now->size() < traceBytes_->size() ||
                   now->compare(0, traceBytes_->size(), *traceBytes_) != 0) {
            notBack_.push_back({entries, "another program changed the log since the run began, so that they "
                                         "cannot be told from the rest"});
        } else if (now->size() > traceBytes_->size()) {
            std::filesystem::resize_file(traceLog_, traceBytes_->size(), ec);
            if (ec)
                notBack_.push_back({entries, "the log cannot be written: " + ec.message()});
        }
    }
    if (held)
        ReleaseMutex(mutex);
    if (mutex)
        CloseHandle(mutex);
}

} // namespace zq::spool
