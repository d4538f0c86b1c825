// Started by the launch tests: writes its working folder and then each of its
// arguments (after argv[0]) as one line to the file named by ZQ_PROBE_OUT,
// waits ZQ_PROBE_SLEEP_MS milliseconds, then until the file ZQ_PROBE_HOLD
// names exists (the test's word to end; at most ten minutes), and exits with
// ZQ_PROBE_EXIT.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* out = std::getenv("ZQ_PROBE_OUT")) {
        std::ofstream file(out, std::ios::trunc);
        file << std::filesystem::current_path().string() << '\n';
        for (int i = 1; i < argc; ++i)
            file << argv[i] << '\n';
    }
    if (const char* ms = std::getenv("ZQ_PROBE_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    if (const char* hold = std::getenv("ZQ_PROBE_HOLD")) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!std::filesystem::exists(hold) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const char* code = std::getenv("ZQ_PROBE_EXIT");
    return code ? std::atoi(code) : 0;
}
