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
