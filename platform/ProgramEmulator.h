// Starting an i386 program on a kernel that does not run 32-bit programs
// itself: such a program is started through the emulator the build was
// configured with (cmake/ZqI386Emulator.cmake), which runs it with the i386
// libraries of the machine. A program started directly from an emulated
// process would fail, since the emulator does not follow exec.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zq {

// The words to put before the program's own command line to start it: empty
// when the kernel runs it (any program of the host's kind, or every program
// when no emulator is needed or known).
std::vector<std::string> EmulatorCommandFor(const std::filesystem::path& program);

} // namespace zq
