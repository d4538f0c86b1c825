#include <cstdio>
#include <cstdlib>

#include "platform/ModuleExports.h"
#include "platform/WinTypes.h"

namespace {

int Add(int a, int b) { return a + b; }
int Twice(int a) { return 2 * a; }

} // namespace

extern "C" ZQ_EXPORT int ZqTestByName(int x) { return x + 100; }

extern "C" ZQ_EXPORT const ZqOrdinalExport zq_ordinal_exports[] = {
    {1, "Add", reinterpret_cast<void*>(&Add)},
    {7, "Twice", reinterpret_cast<void*>(&Twice)},
    {0, nullptr, nullptr},
};

// Writes each process attach and detach to the file named by
// $ZQ_TEST_DLLMAIN_LOG; refuses to attach when $ZQ_TEST_DLLMAIN_FAIL is set.
extern "C" ZQ_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == 1 && std::getenv("ZQ_TEST_DLLMAIN_FAIL"))
        return FALSE;
    if (const char* log = std::getenv("ZQ_TEST_DLLMAIN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(reason == 1 ? "attach\n" : reason == 0 ? "detach\n" : "other\n", f);
            std::fclose(f);
        }
    }
    return TRUE;
}
