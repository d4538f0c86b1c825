// zqspool init: creates and lays out the system root, and makes sure the
// machine in it can be written: a root on a read-only file system, or with a
// registry database that is damaged, is refused with its reason instead of
// reported ready.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "tools/zqspool/Command.h"

namespace {

using namespace zq::spool;

// Every user may write their own hive, which lives in the same database.
constexpr char16_t kProbeKey[] = u"Software";
constexpr char16_t kProbeValue[] = u"zqspool init probe";

// Why a file cannot be written in the root's state folder; empty when it can.
std::string WriteProbe(const std::filesystem::path& root)
{
    const std::filesystem::path probe = root / ".machine" / ("init-probe." + std::to_string(::getpid()));
    std::error_code ec;
    errno = 0;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "probe";
        out.close();
        if (!out) {
            const int error = errno;
            return error ? std::strerror(error) : "cannot create a file there";
        }
    }
    std::filesystem::remove(probe, ec);
    return ec ? ec.message() : std::string();
}

// The registry database's answer to a value written and taken away again: 0
// when it takes writes.
DWORD RegistryProbe()
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kProbeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    const DWORD probe = 1;
    status = RegSetValueExW(key, kProbeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&probe), sizeof(probe));
    if (status == ERROR_SUCCESS)
        status = RegDeleteValueW(key, kProbeValue);
    RegCloseKey(key);
    return static_cast<DWORD>(status);
}

// Why the root's folder is not there to lay out (": it is not a folder", or
// the reason it cannot be created); empty when it is a folder.
std::string WhyNoFolder(const std::filesystem::path& root)
{
    std::error_code ec;
    if (std::filesystem::is_directory(root, ec))
        return {};
    if (std::filesystem::exists(root, ec))
        return ": it is not a folder";
    std::filesystem::create_directories(root, ec);
    return ec ? ": " + ec.message() : std::string();
}

// Why the root cannot be laid out in: it is a folder holding other files and
// no machine's; empty otherwise.
std::string ForeignFolderProblem(const std::filesystem::path& root)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec) || std::filesystem::exists(root / ".machine", ec) ||
        std::filesystem::exists(root / "c", ec))
        return {};
    const std::filesystem::directory_iterator first(root, ec);
    if (ec || first == std::filesystem::directory_iterator())
        return {};
    return "the system root " + root.string() + " is neither empty nor a machine folder: it holds " +
           first->path().filename().string() + " (give ZQ_SYSTEM_ROOT an empty or new folder)";
}

int RunInit(const zq::spool::Args& args)
{
    if (!args.empty())
        return zq::spool::Fail("init", "takes no arguments");
    std::filesystem::path root = zq::ConfiguredSystemRoot();
    std::string error;
    // A folder of other files (a mistyped ZQ_SYSTEM_ROOT naming a home or
    // project folder) is not strewn with the machine's folders; every other
    // command refuses such a root as well.
    if (const std::string problem = ForeignFolderProblem(root); !problem.empty())
        return zq::spool::Fail("init", problem);
    // A machine made while its files took the umask's modes is closed to
    // other users now: it holds their settings and documents.
    // Said once the root is ready: a failure stays the one line of its cause.
    std::error_code ec;
    const std::size_t narrowed = std::filesystem::exists(root / ".machine", ec) ? zq::NarrowSystemRoot(root) : 0;
    if (!zq::InitSystemRoot(root, error))
        return zq::spool::Fail("init", error + WhyNoFolder(root));
    if (const std::string reason = WriteProbe(root); !reason.empty())
        return zq::spool::Fail("init", "the system root " + root.string() + " cannot be written: " + reason);
    if (const DWORD status = RegistryProbe(); status != ERROR_SUCCESS)
        return zq::spool::Fail("init", "the registry of the system root " + root.string() +
                                           " cannot be used: " + ErrorText(status));
    if (narrowed > 0)
        zq::spool::Warn("init", std::to_string(narrowed) + " files and folders of the system root " + root.string() +
                                    " were open to other users; they are now its owner's alone");
    std::printf("system root ready: %s\n", root.c_str());
    return 0;
}

const zq::spool::GroupRegistrar kSystem("machine", {
                                                       {"init", "init", "creates the system root ($ZQ_SYSTEM_ROOT)",
                                                        RunInit, false},
                                                   });

} // namespace
