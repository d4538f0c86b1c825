// Data files of the stand-ins: each stand-in answers from files that a test
// writes into one folder of the system root, and records its calls there.
#pragma once

#include "platform/SystemRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zq::standin {

inline std::filesystem::path DataFile(const char* folder, const char* name) { return zq::SystemRoot() / folder / name; }

inline bool ReadAll(const char* folder, const char* name, std::string& bytes)
{
    std::ifstream in(DataFile(folder, name), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

inline long ReadNumber(const char* folder, const char* name, long fallback)
{
    std::ifstream in(DataFile(folder, name));
    long value = fallback;
    return in >> value ? value : fallback;
}

inline std::vector<long> ReadNumbers(const char* folder, const char* name)
{
    std::ifstream in(DataFile(folder, name));
    std::vector<long> numbers;
    for (long value = 0; in >> value;)
        numbers.push_back(value);
    return numbers;
}

inline bool Exists(const char* folder, const char* name) { return std::filesystem::exists(DataFile(folder, name)); }

inline void AppendLine(const char* folder, const char* name, const std::string& line)
{
    std::filesystem::create_directories(zq::SystemRoot() / folder);
    std::ofstream out(DataFile(folder, name), std::ios::binary | std::ios::app);
    out << line << '\n';
}

// The DEVMODE-API module a driver INI file names: its answers by export name
// ("<export> <result>" lines), its journal of calls, and the file that makes
// every export throw.
namespace zqdd {
inline constexpr char kFolder[] = "zqdd";
inline constexpr char kResults[] = "results";
inline constexpr char kCalls[] = "calls";
inline constexpr char kThrow[] = "throw";
} // namespace zqdd

// The printer-setting module the driver INI file names (PrtSettingModule):
// its journal of calls, one line per call.
namespace prtsetting {
inline constexpr char kFolder[] = "prtsetting";
inline constexpr char kCalls[] = "calls";
} // namespace prtsetting

} // namespace zq::standin
