// Second process for the trace-log tests.
//   tracewriter N LABEL           appends N entries
//   tracewriter N LABEL checked   appends them only while TraceMode bit 0 is set,
//                                 checked before each entry as the driver does
#include "services/TraceLog.h"

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 64;
    const int count = std::atoi(argv[1]);
    const bool checked = argc == 4 && std::strcmp(argv[3], "checked") == 0;
    for (int i = 0; i < count; ++i) {
        if (checked && (GetTraceMode() & kTraceModeWrite) == 0)
            continue;
        WriteTraceLog(argv[2], ("entry " + std::to_string(i) + "\r\n").c_str());
    }
    return 0;
}
