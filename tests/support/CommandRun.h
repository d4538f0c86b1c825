// A command line run through the shell, for tests that look at a built
// module or drive a helper program: its exit status and everything it wrote
// to standard output.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace zq::test {

struct CommandRun {
    int status = -1; // -1 when the command could not run or did not exit
    std::string output;
};

inline CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
        run.output += buffer;
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace zq::test
