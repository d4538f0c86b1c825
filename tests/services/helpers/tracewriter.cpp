// Second process for the trace-log tests: tracewriter N LABEL appends N entries.
#include "services/TraceLog.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const int count = std::atoi(argv[1]);
    for (int i = 0; i < count; ++i)
        WriteTraceLog(argv[2], ("entry " + std::to_string(i) + "\r\n").c_str());
    return 0;
}
