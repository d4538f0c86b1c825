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

// The cloud-print connector module: what each export answers ("<export>
// <result>" lines) and its journal of calls.
namespace cloudprint {
inline constexpr char kFolder[] = "cloudprint";
inline constexpr char kResults[] = "results";
inline constexpr char kCalls[] = "calls";
} // namespace cloudprint
// The ink status monitor's program: its journal of starts ("<arguments>" and,
// when an argument file was named, a tab and that file's text), the paper it
// reports ("<source> <media> <size> <unit> <width> <length>" lines, numbers
// decimal or 0x hexadecimal) or a whole raw reply, the fetch time it stores
// ("<year> <month> <day> <hour> <minute> <second>"; missing: the local time),
// the flag it stores once the reply is written (missing: 2; 0: the monitor
// never answers and stores nothing), and the settings-store library it loads
// (missing: ZQAUDF01.DLL beside the program, as the driver installs it).
namespace stmmonitor {
inline constexpr char kFolder[] = "stmmonitor";
inline constexpr char kCalls[] = "calls";
// One line a start, with its exit code, once the start has done all it does.
inline constexpr char kEnds[] = "ends";
inline constexpr char kPaper[] = "paper";
inline constexpr char kReply[] = "reply";
inline constexpr char kTime[] = "time";
inline constexpr char kFlag[] = "flag";
inline constexpr char kLibrary[] = "library";
} // namespace stmmonitor
// The device-operation core module: the printer record it answers as struct
// value 11 (the bytes of "record"), its DWORD values ("<id> <value>" lines of
// "values", which SetDWORDValue also rewrites), the answers of its
// printer-asking exports (a number in the file of the export's name), the file
// that makes Initialize refuse, and its journal of calls.
namespace extmodule {
inline constexpr char kFolder[] = "extmodule";
inline constexpr char kRecord[] = "record";
inline constexpr char kValues[] = "values";
inline constexpr char kCalls[] = "calls";
inline constexpr char kRefuse[] = "refuse";
inline constexpr char kModelChanged[] = "modelchanged";
inline constexpr char kUpdateInfo[] = "updateinfo";
inline constexpr char kUpdateCfgx[] = "updatecfgx";
inline constexpr char kJobs[] = "jobs";
inline constexpr unsigned kPrinterRecordId = 11;
inline constexpr unsigned kPrinterRecordSize = 416;
} // namespace extmodule
// The printer-setting module the driver INI file names (PrtSettingModule):
// its journal of calls, one line per call.
namespace prtsetting {
inline constexpr char kFolder[] = "prtsetting";
inline constexpr char kCalls[] = "calls";
} // namespace prtsetting

} // namespace zq::standin
