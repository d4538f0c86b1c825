// Takes a named mutex, signals that it holds it by creating a marker file, then
// releases it after a while ("release <ms>"), once a file exists ("until
// <file>", the test's word; at most ten minutes), keeps it until killed
// ("hold"), or exits without releasing it ("exit").
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Synch.h"
#include "platform/WideString.h"

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: mutex_holder <name> <marker> release <ms>|until <file>|hold|exit\n");
        return 2;
    }
    std::u16string name = zq::Utf8ToWide(argv[1]);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex || WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED)
        return 3;
    int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        ::close(fd);
    std::string mode = argv[3];
    if (mode == "exit")
        std::_Exit(0);
    if (mode == "hold") {
        for (;;)
            ::pause();
    }
    if (mode == "until" && argc > 4) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!std::filesystem::exists(argv[4]) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
        Sleep(argc > 4 ? static_cast<DWORD>(std::atoi(argv[4])) : 200);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}
