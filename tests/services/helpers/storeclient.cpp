// Second process for the settings-store tests.
//   storeclient increment N     adds 1 to DWORD "Counter" N times, one handle each
//   storeclient churn           rewrites values of changing sizes until killed
//   storeclient get NAME        prints the DWORD value NAME
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "services/AudFileStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kKey[] = u"SOFTWARE\\ORVIX\\PRINTER";

// Does one read, add and write on a handle of its own. True needs both the set and the close to
// succeed, so a failure in either ends the run.
bool Increment()
{
    AUDF::AudStoreHandle* handle = nullptr;
    if (AUDF::OpenKey(HKEY_LOCAL_MACHINE, kKey, KEY_WRITE, &handle) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The result is ignored: if the query leaves value untouched, counting starts from 0 and 1 is
    // stored.
    AUDF::QueryValue(handle, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    ++value;
    const LONG set = AUDF::SetValue(handle, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    // The close stands first in the condition, so the handle is released even when the set failed.
    return AUDF::CloseKey(handle) == ERROR_SUCCESS && set == ERROR_SUCCESS;
}

int Churn()
{
    for (unsigned round = 0;; ++round) {
        AUDF::AudStoreHandle* handle = nullptr;
        if (AUDF::OpenKey(HKEY_LOCAL_MACHINE, kKey, KEY_WRITE, &handle) != ERROR_SUCCESS)
            return 1;
        // Sizes cycle through seven steps from 1000 to 19000 bytes: round 8 gives 8 % 7 = 1, hence
        // 4000. The fill byte is the round modulo 256.
        std::vector<BYTE> blob(1000 + (round % 7) * 3000, static_cast<BYTE>(round));
        AUDF::SetValue(handle, u"Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
        AUDF::CloseKey(handle);
        // Comes once, after the first write and close. The flush is needed because output to a
        // pipe is buffered and this process does not end by itself.
        if (round == 0)
            std::printf("ready\n"), std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "increment") == 0) {
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) {
            if (!Increment())
                return 2;
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "churn") == 0)
        return Churn();
    if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
        AUDF::AudStoreHandle* handle = nullptr;
        if (AUDF::OpenKey(HKEY_LOCAL_MACHINE, kKey, KEY_READ, &handle) != ERROR_SUCCESS)
            return 3;
        DWORD value = 0;
        DWORD size = sizeof(value);
        // Widens byte by byte, so only ASCII names arrive unchanged.
        const std::u16string name(argv[2], argv[2] + std::strlen(argv[2]));
        const LONG rc = AUDF::QueryValue(handle, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                         &size);
        AUDF::CloseKey(handle);
        if (rc != ERROR_SUCCESS)
            return 4;
        std::printf("%u\n", value);
        return 0;
    }
    // Unrecognised arguments get their own code, apart from 1 to 4, which report store failures.
    return 64;
}
