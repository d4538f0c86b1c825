/*
 * Reads the first 20 bytes of a program to tell a 32-bit i386 ELF file, and answers the configured
 * emulator words for such a file and an empty list for others. The command is split once, at the
 * first call, and the program file is opened only when there is a command.
 */
#include "platform/ProgramEmulator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>

#ifndef ZQ_I386_EMULATOR
#define ZQ_I386_EMULATOR ""
#endif

namespace zq {
namespace {

// The ELF identification and machine fields that tell an i386 program.
constexpr std::size_t kElfHeaderPrefix = 20;
constexpr std::array<unsigned char, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kElfClassOffset = 4;
constexpr unsigned char kElfClass32 = 1;
constexpr std::size_t kElfMachineOffset = 18;
constexpr std::uint16_t kElfMachine386 = 3;

bool IsI386Program(const std::filesystem::path& program)
{
    std::ifstream in(program, std::ios::binary);
    std::array<unsigned char, kElfHeaderPrefix> header{};
    // A file that cannot be opened or is shorter than 20 bytes counts as not i386.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    const bool elf = std::equal(kElfMagic.begin(), kElfMagic.end(), header.begin());
    // The machine field is little-endian: bytes 03 00 at offsets 18 and 19 give 3.
    const auto machine = static_cast<std::uint16_t>(header[kElfMachineOffset] | header[kElfMachineOffset + 1] << 8);
    return elf && header[kElfClassOffset] == kElfClass32 && machine == kElfMachine386;
}

// The configured emulator command, its words separated by spaces.
std::vector<std::string> ConfiguredEmulator()
{
    std::vector<std::string> words;
    std::istringstream text(ZQ_I386_EMULATOR);
    for (std::string word; text >> word;)
        words.push_back(word);
    return words;
}

} // namespace

std::vector<std::string> EmulatorCommandFor(const std::filesystem::path& program)
{
    static const std::vector<std::string> emulator = ConfiguredEmulator();
    if (emulator.empty() || !IsI386Program(program))
        return {};
    return emulator;
}

} // namespace zq
