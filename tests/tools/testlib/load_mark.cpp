// A library that leaves a mark when it is loaded: its constructor runs at the
// first load, before any of its entries is asked for, and writes the file
// ZQ_TEST_LOAD_MARK names. It exports no print-monitor entry.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark()
{
    const char* mark = std::getenv("ZQ_TEST_LOAD_MARK");
    if (!mark || !*mark)
        return;
    if (std::FILE* file = std::fopen(mark, "w")) {
        std::fputs("loaded\n", file);
        std::fclose(file);
    }
}

} // namespace
