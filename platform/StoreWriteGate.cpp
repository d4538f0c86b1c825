#include "platform/StoreWriteGate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace zq {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int underWay = 0; // threads in an access that counts
    bool stopped = false;
};

Gate& TheGate()
{
    // Never destroyed: a thread may still end an access while the program exits.
    static Gate* gate = new Gate();
    return *gate;
}

thread_local int tDepth = 0;
thread_local int tPuttingBack = 0;
thread_local bool tCounted = false;

constexpr char kGatesVariable[] = "ZQ_TEST_STORE_GATES";
constexpr char kPutBackWaits[] = "put-back-waits";

const char* GatesFolder()
{
    const char* folder = std::getenv(kGatesVariable);
    return folder && *folder ? folder : nullptr;
}

// A value name as part of a file name; empty when it holds a character a
// file name should not.
std::string FileNamePart(std::u16string_view name)
{
    std::string part;
    for (char16_t c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'_' || c == u'-' || c == u'.';
        if (!plain)
            return {};
        part.push_back(static_cast<char>(c));
    }
    return part;
}

bool IsFifo(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Waits at the FIFO until the test that opened it for writing closes it.
void HoldAt(const std::string& fifo)
{
    int fd = -1;
    do {
        fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    ::unlink(fifo.c_str());
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::close(fd);
}

void AnnounceWait()
{
    const char* folder = GatesFolder();
    if (!folder)
        return;
    const std::string file = std::string(folder) + "/" + kPutBackWaits;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

void BeginStoreWrite()
{
    if (tDepth++ > 0 || tPuttingBack > 0)
        return;
    Gate& gate = TheGate();
    std::unique_lock lock(gate.mutex);
    gate.changed.wait(lock, [&] { return !gate.stopped; });
    ++gate.underWay;
    tCounted = true;
}

void EndStoreWrite()
{
    if (tDepth == 0 || --tDepth > 0 || !tCounted)
        return;
    tCounted = false;
    Gate& gate = TheGate();
    {
        std::lock_guard lock(gate.mutex);
        --gate.underWay;
    }
    gate.changed.notify_all();
}

StorePutBackScope::StorePutBackScope() { ++tPuttingBack; }

StorePutBackScope::~StorePutBackScope() { --tPuttingBack; }

void StopStoreWrites()
{
    // For good: the program ends after its put-back.
    ++tPuttingBack;
    Gate& gate = TheGate();
    std::unique_lock lock(gate.mutex);
    gate.stopped = true;
    // An access of the calling thread's own that is under way is not waited for.
    const int own = tCounted ? 1 : 0;
    if (gate.underWay > own)
        AnnounceWait();
    gate.changed.wait(lock, [&] { return gate.underWay <= own; });
}

void StoreWriteTestPoint(std::string_view kind, std::u16string_view name)
{
    const char* folder = GatesFolder();
    if (!folder)
        return;
    const std::string stem = std::string(folder) + "/" + std::string(kind);
    if (const std::string part = FileNamePart(name); !part.empty() && IsFifo(stem + "-" + part)) {
        HoldAt(stem + "-" + part);
        return;
    }
    if (IsFifo(stem))
        HoldAt(stem);
}

} // namespace zq
