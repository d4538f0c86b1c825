// Runs a program in a mount namespace of its own, where it may mount a small
// file system (a tmpfs of a few pages) to run out of room on, without
// touching the host's mounts. As root a mount namespace is enough; elsewhere
// a user namespace gives the right to mount in it, where the host allows one.
#pragma once

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zq::test {

// What the program exits with when it cannot mount: the caller skips its test.
inline constexpr int kCannotMount = 77;

// Runs `args` (a program and its arguments) under unshare. The program exits
// kCannotMount when its mount fails and 10 or more for failures of its own;
// an exit code below 10 means that unshare itself could not run it.
inline ProcessResult RunWithOwnMounts(const std::vector<std::string>& args)
{
    const auto under = [&args](const char* options) {
        std::vector<std::string> all = {options};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram("/usr/bin/unshare", all);
    };
    ProcessResult run = under("-m");
    if (run.exitCode != 0 && run.exitCode != kCannotMount && run.exitCode < 10)
        run = under("-Urm");
    return run;
}

// Whether the run could not mount its small file system (the test is then
// skipped, saying why).
inline bool CouldNotMount(const ProcessResult& run)
{
    return run.exitCode == kCannotMount || (run.exitCode != 0 && run.exitCode < 10);
}

} // namespace zq::test
