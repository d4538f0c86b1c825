// Subcommands of zqspool.
//
// Each group of subcommands lives in its own source file of this folder
// (CmdPrinters.cpp, CmdRegistry.cpp, ...) and registers itself with a
// namespace-scope registrar, so adding a group never touches another file:
//
//   namespace {
//   int RunHello(const zq::spool::Args& args) { ... return 0; }
//   const zq::spool::GroupRegistrar kGroup("greetings", {
//       {"hello", "hello NAME", "greets NAME", RunHello},
//   });
//   }
//
// A subcommand gets the words after its name and returns the exit code. It
// reports a failure with Fail(), which prints the one-line form
// "zqspool: <what>: <reason>" to standard error and returns 1. main() runs every
// subcommand inside a catch-all, so nothing escapes as a crash or stack trace.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::spool {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

// One option a subcommand reads: its name, the placeholder of its value
// (nullptr for a flag without one) and whether it may be given again.
struct OptionSpec {
    const char* name;
    const char* value = nullptr;
    bool repeatable = false;
};

struct Subcommand {
    const char* name;
    // The words of the command line; an option of `options` it leaves out is
    // added after it, so the usage always lists every option read.
    const char* usage;
    const char* summary;
    CommandFn run;
    // Commands that create the system root themselves run before it is checked.
    bool needsRoot = true;
    // Every option the command reads. main() refuses any other before the
    // command runs and answers --help with the usage made from this table.
    std::vector<OptionSpec> options = {};
};

struct Group {
    const char* name;
    std::vector<Subcommand> commands;
};

class GroupRegistrar {
public:
    GroupRegistrar(const char* group, std::initializer_list<Subcommand> commands);
};

const std::vector<Group>& Groups();
const Subcommand* FindCommand(const std::string& name);
// The usage line of a command: its words and every option of its table.
std::string UsageLine(const Subcommand& command);
// "usage: zqspool " and the usage line of the command of that name: the first
// line of its --help, and what the command says when its words do not fit it.
std::string CommandUsage(const std::string& command);
// The names of the options of a command's table that take a value: what the
// command's ParseOptions knows, read from the same table as its usage.
std::vector<std::string> ValuedOptions(const std::string& command);

// The reason given for an empty printer name, which the spooler would take
// for the print server itself.
inline constexpr char kEmptyPrinterName[] = "no printer named: the printer name is empty";

// Why a job's data is refused to the caller, in the words cancel-job uses.
inline constexpr char kOwnerOnlyData[] = "only the job's owner or an administrator may read its data";

// Writes "zqspool: <line>" to standard error as one line: its control
// characters are written as OneLineField writes them and a word too long for
// a line is cut as EchoInput cuts it, so that no name, file or text a message
// echoes can split the line or act on the terminal. Every error and warning
// line of zqspool goes through it.
void ErrorLine(const std::string& line);
// A warning through ErrorLine: "zqspool: <what>: warning: <text>".
void Warn(const std::string& what, const std::string& text);
// Prints "zqspool: <what>: <reason>" through ErrorLine and returns the failure
// exit code.
int Fail(const std::string& what, const std::string& reason);
// The same with the text of a Win32 error code as the reason.
int FailCode(const std::string& what, DWORD code);
std::string ErrorText(DWORD code);

// Why a command that works through a port's print monitor (`action`, as in
// "delete it") cannot use the port of the monitor `monitor`: FILE: and the
// other ports of the spooler's own "Local Port" have no print monitor library.
// Empty for the port of an installed print monitor.
std::string SpoolerPortProblem(const std::u16string& monitor, const std::string& action);

// Why a name that becomes a registry key of the machine (of a driver, port or
// print monitor: `kind`) cannot be one: it is empty, or holds a backslash,
// which would make it a key below another. Empty when it can.
std::string KeyNameProblem(const std::string& kind, const std::string& name);

// The server URL of a port of the server port monitor as the port's dialog
// composes it: http:// or https://, the server, and the fixed path
// /QuillonWeb, which a URL may leave out. False with the reason (naming
// --url) for another scheme or path, or no server.
bool PortServerUrl(const std::string& url, std::string& full, std::string& bad);

// An input a message echoes: as it is up to kEchoedInputBytes bytes; a longer
// one cut there (at a whole UTF-8 character) and followed by its length in
// characters, so that an oversized value never floods the error line.
inline constexpr std::size_t kEchoedInputBytes = 80;
std::string EchoInput(const std::string& input);
// A name from the queue (a job's user or document) as one field of one line:
// a control character (a line break, a tab, an escape, and the C1 controls
// U+0080 to U+009F, which terminals also act on) is written as its C escape
// (\n, \t, \xHH for each of its bytes), so that what a user named a job
// cannot split or add a line nor drive the terminal.
std::string OneLineField(const std::string& text);

// Parsing helpers shared by the groups.
bool ParseDword(const std::string& text, DWORD& value);
std::u16string Wide(const std::string& utf8);
std::string Narrow(const std::u16string& wide);

// The largest DEVMODE file read: dmSize and dmDriverExtra are 16-bit words,
// so no record declares more than 131,070 bytes.
inline constexpr std::size_t kMaxDevModeFileBytes = 128 * 1024;
// A DEVMODE file a user gives (--devmode, --in, devmode show): a regular file
// (a folder, FIFO or device is refused before anything is read) of at most
// kMaxDevModeFileBytes, holding at least the 220 bytes of a DEVMODE's public
// part and all the dmSize plus dmDriverExtra bytes it declares, so that no
// reader of the record goes past its end; false with one reason naming the file.
bool ReadDevModeFile(const std::string& file, std::vector<BYTE>& record, std::string& error);

// The umask zqspool was started with. zqspool itself runs with the group's
// and others' rights masked, so that what it and the modules it loads write
// into the machine is its owner's alone; the outputs a user names take the
// user's own mask.
mode_t TakeUserFileMask();
mode_t UserFileMask();

// Writes an output file a user names (every --out and --keep-spool): a new
// name or a regular file is replaced whole through a temporary created
// exclusively beside it (never through a name planted there, nor through a
// link at the target, which is replaced rather than followed) and renamed
// over it, so that a failure leaves what was there; a device or a pipe is
// written in place and stays what it is. False with one reason naming the file.
bool WriteOutputFile(const std::string& file, const void* data, std::size_t size, std::string& reason);
// Whether the user may put a file or folder of that name where it lies: the
// machine's guarded places (the spool, its own records, the driver folders,
// another user's profile) are written only by administrators. False with one
// reason naming the path and the place.
bool MayWriteThere(const std::string& path, std::string& reason);
inline bool WriteOutputFile(const std::string& file, const std::vector<BYTE>& bytes, std::string& reason)
{
    return WriteOutputFile(file, bytes.data(), bytes.size(), reason);
}
inline bool WriteOutputFile(const std::string& file, const std::string& bytes, std::string& reason)
{
    return WriteOutputFile(file, bytes.data(), bytes.size(), reason);
}
// Writes a picture of the window and what it holds as a PNG file, the way
// WriteOutputFile writes any output a user names. False with one reason
// naming the file.
bool SaveWindowPicture(HWND window, const std::string& file, std::string& reason);
// The PRINTER_INFO_2W records of the printers that `flags` enumerates, through
// the two-call size protocol; false with the last error set when refused.
bool EnumPrinterInfo2(DWORD flags, std::vector<BYTE>& buffer, DWORD& count);
// " by printer A" or " by printers A, B" for the printers that use the
// driver; empty when none does or they cannot be listed.
std::string PrintersUsing(const std::u16string& driver);

// The data of a registry or printer-data value as text: DWORD and QWORD in
// decimal, strings as they are (multi-strings joined by ", "), anything else
// as hexadecimal bytes.
std::string FormatValue(DWORD type, const std::vector<BYTE>& data);
const char* TypeName(DWORD type);

// Reads the data option of a value-writing command (--dword N, --string S,
// --binary-file F); false with `error` set when none or more than one is given
// or the data is bad.
bool ValueFromOptions(const struct Options& options, DWORD& type, std::vector<BYTE>& data, std::string& error);

// Splits "--name value" options from positional words; false (with `bad` set)
// on an unknown option or one without its value. "--" ends the options: every
// word after it is positional, and it is none itself.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> named;
    const std::string* Find(const std::string& name) const;
};
bool ParseOptions(const Args& args, const std::vector<std::string>& known, Options& options, std::string& bad);

} // namespace zq::spool
