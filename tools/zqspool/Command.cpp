/*
 * Gives the zqspool subcommands their common ground: the table they register in, the reading of
 * arguments and input files, the wording of errors and the writing of output files. Registrar
 * objects fill the table, and lookups, usage lines and option lists are answered from it. An error
 * code becomes text, long words are cut, control characters are escaped, and one line goes to
 * stderr. Output passes a check of guarded places, then goes straight into a device or through a
 * temporary file and a rename. TakeUserFileMask must run before new files can get the user's own
 * mask.
 */
#include "tools/zqspool/Command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/DevMode.h"
#include "platform/FileApi.h"
#include "platform/FileRights.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/OversizedFile.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WindowRenderer.h"
#include "tools/zqspool/InputFile.h"

#include "platform/WideString.h"
#include "platform/WinError.h"

namespace zq::spool {
namespace {

// The table is a static inside a function so that it exists on first use. Registrars are
// initialised with the program, in no fixed order between source files, and one could otherwise
// add to a vector that is not yet constructed.
std::vector<Group>& MutableGroups()
{
    static std::vector<Group> groups;
    return groups;
}

struct ErrorRow {
    DWORD code;
    const char* text;
};

// Searched from the top by ErrorText. ERROR_ACCESS_DENIED and ERROR_CANTOPEN have no row because
// their text depends on the state of the machine and is built when needed. Where two codes share a
// text, the number added to it tells them apart.
constexpr ErrorRow kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "not found"},
    {ERROR_PATH_NOT_FOUND, "the system root is missing"},
    {ERROR_GEN_FAILURE, "the port monitor or device failed the job"},
    {ERROR_CANNOT_MAKE, "a folder or file of the spool cannot be created"},
    {ERROR_INVALID_NAME, "the name is not valid (too long, or with characters a file name cannot hold)"},
    {ERROR_MOD_NOT_FOUND, "the library is not installed"},
    {ERROR_BAD_EXE_FORMAT, "the file is not a library this machine can load"},
    {ERROR_CANCELLED, "the job was stopped"},
    {ERROR_INVALID_HANDLE, "invalid handle"},
    {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_INVALID_DATA, "invalid data"},
    {ERROR_INVALID_PARAMETER, "invalid parameter"},
    {ERROR_INVALID_LEVEL, "invalid level"},
    {ERROR_MORE_DATA, "more data is available"},
    {ERROR_NO_MORE_ITEMS, "no more items"},
    {ERROR_BUSY, "the registry database is busy"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_CANTWRITE, "a file cannot be written"},
    {ERROR_REGISTRY_CORRUPT, "the registry database is corrupt"},
    {ERROR_REGISTRY_IO_FAILED, "the registry database cannot be read or written"},
    {ERROR_KEY_DELETED, "the key was deleted"},
    {ERROR_INVALID_PRINTER_NAME, "no such printer"},
    {ERROR_PRINTER_ALREADY_EXISTS, "the printer already exists"},
    {ERROR_INSTALL_FAILURE, "the printer driver refused to install the printer, so it was not added"},
    {ERROR_INSTALL_SUSPEND, "the printer's installation did not finish (the program installing it ended first): "
                            "install the printer again under its name, which mends it, or remove it with zqspool "
                            "delete-printer"},
    {ERROR_INSTALL_ALREADY_RUNNING, "the printer is being installed, and the program installing it has not finished "
                                    "it within a minute (list shows it as being installed): try again once its "
                                    "installation has ended"},
    {ERROR_PRINTER_DELETED, "the printer was deleted"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "unknown printer driver"},
    {ERROR_UNKNOWN_PORT, "unknown port"},
    {ERROR_INVALID_ENVIRONMENT, "invalid environment"},
    {ERROR_PRINT_CANCELLED, "the job was cancelled"},
    {ERROR_FILENAME_EXCED_RANGE, "the name is too long"},
    {ERROR_NO_UNICODE_TRANSLATION, "the name is not valid UTF-8 text"},
};

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and
    // anything above 0xF4 lies past U+10FFFF; none of them starts a sequence.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // A sequence cut off by the end of the text counts as none, which also keeps the loop below
    // inside the string.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    }
    // These have the right shape and are caught by their second byte alone: E0 80 80 would spell
    // U+0000 in three bytes, ED A0 80 is the surrogate U+D800 and F4 90 80 80 is U+110000.
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms, surrogates and code points above U+10FFFF.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

} // namespace

// Adds one group to the table. The commands are copied into a vector, because the array behind an
// initializer list does not outlive the registrar's construction.
GroupRegistrar::GroupRegistrar(const char* group, std::initializer_list<Subcommand> commands)
{
    MutableGroups().push_back({group, std::vector<Subcommand>(commands)});
}

const std::vector<Group>& Groups() { return MutableGroups(); }

// Returns the first command of that name, or null. The comparison is exact, upper and lower case
// included.
const Subcommand* FindCommand(const std::string& name)
{
    for (const auto& group : Groups())
        for (const auto& command : group.commands)
            if (name == command.name)
                return &command;
    return nullptr;
}

namespace {

// Whether `text` holds `option` as a whole word ("--page" is not in "--pages").
bool MentionsOption(const std::string& text, const std::string& option)
{
    // The dash counts as part of a name, so "--page" is not found in "--page-size" either.
    auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; };
    // A hit inside a longer word does not end the search: in "--pages --page" the first is passed
    // over and the second is found.
    for (std::size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        if ((at == 0 || !isNamePart(text[at - 1])) && (end == text.size() || !isNamePart(text[end])))
            return true;
    }
    return false;
}

} // namespace

// Completes the written usage with the options it does not mention. An option --copy with the
// value N that may be repeated adds " [--copy N]...", while one already named in the usage adds
// nothing.
std::string UsageLine(const Subcommand& command)
{
    std::string line = command.usage;
    for (const auto& option : command.options) {
        if (MentionsOption(line, option.name))
            continue;
        line += std::string(" [") + option.name;
        if (option.value)
            line += std::string(" ") + option.value;
        line += option.repeatable ? "]..." : "]";
    }
    return line;
}

std::string CommandUsage(const std::string& command)
{
    const Subcommand* found = FindCommand(command);
    // A name that is not in the table is shown as it was given.
    return "usage: zqspool " + (found ? UsageLine(*found) : command);
}

// Shortens a long input for a message and says how long it was. Up to kEchoedInputBytes bytes it
// comes back unchanged.
std::string EchoInput(const std::string& input)
{
    if (input.size() <= kEchoedInputBytes)
        return input;
    std::size_t cut = kEchoedInputBytes;
    // input[cut] is the first byte left out. While it is a continuation byte the cut would fall
    // inside a character, so it moves back to that character's lead byte: with the limit between
    // the C3 and A9 of an é, the whole é is dropped.
    while (cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80)
        --cut;
    std::size_t characters = 0;
    // Each UTF-8 character has exactly one byte that is not a continuation byte, so counting those
    // counts characters and not bytes.
    for (const char c : input)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return input.substr(0, cut) + "... (" + std::to_string(characters) + " characters)";
}

namespace {

// Two digits for each byte, the high half first: 0x1B becomes \x1b.
void AppendHexEscape(std::string& field, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    field += "\\x";
    field += kHex[byte >> 4];
    field += kHex[byte & 0xF];
}

// The lead byte of the UTF-8 form of U+0080 to U+00BF; the C1 controls are
// U+0080 to U+009F.
constexpr unsigned char kLatin1SupplementLead = 0xC2;
// Trail bytes above this one, 0xA0 to 0xBF, belong to printable characters such as © (C2 A9),
// which OneLineField keeps.
constexpr unsigned char kLastC1Trail = 0x9F;

} // namespace

// Makes text fit on one line by writing control characters as visible escapes. A backslash already
// in the text is kept as it is, so the result is for reading and not for turning back into the
// original.
std::string OneLineField(const std::string& text)
{
    std::string field;
    field.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        // The continue belongs to the for loop, so a character with a short escape does not reach
        // the tests below the switch.
        case '\n': field += "\\n"; continue;
        case '\r': field += "\\r"; continue;
        case '\t': field += "\\t"; continue;
        default: break;
        }
        // Covers the remaining ASCII control characters and DEL. ESC is among them, which begins a
        // terminal's control sequences.
        if (byte < 0x20 || byte == 0x7F) {
            AppendHexEscape(field, byte);
        } else if (byte == kLatin1SupplementLead && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= kLastC1Trail) {
            AppendHexEscape(field, byte);
            // The trail byte is consumed together with its lead: U+0085, the bytes C2 85, becomes
            // \xc2\x85.
            AppendHexEscape(field, static_cast<unsigned char>(text[++i]));
        } else {
            field += c;
        }
    }
    return field;
}

// The list ParseOptions expects. Options without a value are left out, because ParseOptions takes
// the word after each name it knows as that option's value. An unregistered command gives an empty
// list.
std::vector<std::string> ValuedOptions(const std::string& command)
{
    std::vector<std::string> names;
    if (const Subcommand* found = FindCommand(command)) {
        for (const auto& option : found->options)
            if (option.value)
                names.emplace_back(option.name);
    }
    return names;
}

namespace {

// A word of an error line this long is an input echoed whole (a value name, a
// control's text): it is cut as EchoInput cuts it, so that one line stays
// one readable line. Paths are far shorter.
constexpr std::size_t kLongestEchoedWord = 1024;

std::string CutLongWords(const std::string& text)
{
    // A text this short cannot hold a word that is too long.
    if (text.size() <= kLongestEchoedWord)
        return text;
    std::string cut;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        // Only single spaces divide words, so two spaces in a row give an empty word between them
        // and the spacing of the text comes out unchanged.
        const std::string word = text.substr(at, end - at);
        cut += word.size() > kLongestEchoedWord ? EchoInput(word) : word;
        if (space == std::string::npos)
            break;
        cut += ' ';
        at = space + 1;
    }
    return cut;
}

} // namespace

void ErrorLine(const std::string& line)
{
    // Cut first, then escaped: an escape is never cut in two.
    std::fprintf(stderr, "zqspool: %s\n", OneLineField(CutLongWords(line)).c_str());
}

// Prints one line like a failure but returns no exit status, so the command goes on.
void Warn(const std::string& what, const std::string& text) { ErrorLine(what + ": warning: " + text); }

// Prints the reason and returns 1, so that a command can end with it in a single return statement.
int Fail(const std::string& what, const std::string& reason)
{
    // A model or style document the driver refused for its size is why
    // whatever needed the printer's settings or dialogs failed, whatever the
    // failed call made of it on the way up.
    std::string cause = reason;
    // A recorded refusal replaces the given reason altogether. The shift by 20 turns the limit
    // from bytes into MiB: 67108864 gives 64.
    if (const auto refused = zq::LastOversizedFile())
        cause = "the driver's file " + zq::HostPathOf(refused->path.c_str()).string() + " holds " +
                std::to_string(refused->size) + " bytes, more than the " + std::to_string(refused->limit >> 20) +
                " MiB the driver reads of a model or style document";
    // Each part is cut on its own, so that the colon between them is no part
    // of an echoed word.
    ErrorLine(CutLongWords(what) + ": " + CutLongWords(cause));
    return 1;
}

namespace {

// Why access was denied: a read-only registry database refuses everyone, an
// administrator is refused by the files of the machine, anyone else by its rules.
std::string AccessDeniedText()
{
    std::filesystem::path root;
    std::string error;
    // If the system root cannot be found there is no database to look at, and the answer rests on
    // who the user is.
    if (zq::TrySystemRoot(root, error)) {
        const std::filesystem::path database = root / ".machine" / "registry.db";
        // The file must exist before it is tested, since access() also fails for a missing file,
        // which would then be called read-only. This comes before the question about the
        // administrator because it applies to both kinds of user.
        if (std::filesystem::exists(database) && ::access(database.c_str(), W_OK) != 0)
            return "access denied: the registry database " + database.string() + " is read-only";
    }
    if (zq::IsCurrentUserAdministrator())
        return "access denied: a file or folder of the system root cannot be written (is it read-only?)";
    return "access denied (an administrator of the machine is needed)";
}

// The registry database of a root that had one is gone.
std::string MissingDatabaseText()
{
    std::filesystem::path root;
    std::string error;
    // The bare name stands in when the system root cannot be found, so that the message still says
    // what is gone.
    std::string database = "registry.db";
    if (zq::TrySystemRoot(root, error))
        database = (root / ".machine" / "registry.db").string();
    return "the machine's registry is missing: " + database +
           " is gone from a system root that had one (restore it from a backup; nothing was started in its place)";
}

} // namespace

// Never empty: a code without a text gives just its number, and every known one has the number
// added after the words.
std::string ErrorText(DWORD code)
{
    // These two codes are answered before the table, by functions that look at the system root
    // when they are called.
    if (code == ERROR_ACCESS_DENIED)
        return AccessDeniedText() + " (error " + std::to_string(code) + ")";
    if (code == ERROR_CANTOPEN)
        return MissingDatabaseText() + " (error " + std::to_string(code) + ")";
    for (const auto& row : kErrorTexts)
        if (row.code == code)
            return std::string(row.text) + " (error " + std::to_string(code) + ")";
    return "error " + std::to_string(code);
}

int FailCode(const std::string& what, DWORD code) { return Fail(what, ErrorText(code)); }

// Returns a reason when the monitor is the spooler's own, whatever the case of its letters, and an
// empty string otherwise. The action completes the sentence, so it has to be a verb phrase that
// can follow "to".
std::string SpoolerPortProblem(const std::u16string& monitor, const std::string& action)
{
    if (!zq::WideEqualsNoCase(monitor, u"Local Port"))
        return {};
    return "the port is the spooler's own (of Local Port), which has no print monitor to " + action;
}

// An empty result means no problem. Only emptiness and the backslash are checked here; other
// limits on a name are not looked at.
std::string KeyNameProblem(const std::string& kind, const std::string& name)
{
    if (name.empty())
        return "a " + kind + " needs a name; the name is empty";
    if (name.find('\\') != std::string::npos)
        return "a " + kind + " name cannot hold '\\': it would name a registry key below another";
    return {};
}

// Accepts 0 to 4294967295 and nothing around the digits. The value is written only on success, so
// a caller's default survives a refused text.
bool ParseDword(const std::string& text, DWORD& value)
{
    // Decimal, leading zeros included ("010" is ten), or hexadecimal after 0x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // strtoull alone would take leading spaces and signs, and would turn "-1" into a huge number;
    // this test refuses them first. "0x" without digits is too short to count as hexadecimal and
    // fails here on its x.
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos)
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so a value left from an
    // earlier call would look like a failure.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // errno catches what does not fit in 64 bits, and the last test what does not fit in 32:
    // 4294967296 is parsed but refused.
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(parsed);
    return true;
}

std::u16string Wide(const std::string& utf8)
{
    // A byte that is not part of UTF-8 becomes a lone surrogate (U+DC80 to
    // U+DCFF) rather than U+FFFD: the platform refuses names holding one,
    // where a rewritten name could meet another printer's or key's.
    std::u16string wide;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t length = Utf8SequenceLength(utf8, at);
        if (length == 0) {
            // Only bytes from 0x80 up get here, as ASCII is always a sequence of its own: 0xFF
            // becomes U+DCFF.
            wide.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(utf8[at])));
            // One byte is stepped over, not the length its lead byte promised, so valid text right
            // after a broken sequence is kept.
            ++at;
            continue;
        }
        // One checked sequence is converted at a time, so a bad byte does not affect how its
        // neighbours are read.
        wide += zq::Utf8ToWide(std::string_view(utf8).substr(at, length));
        at += length;
    }
    return wide;
}
std::string Narrow(const std::u16string& wide) { return zq::WideToUtf8(wide); }

// An option given twice is found with its first value; the later ones stay in the list. The
// pointer leads into the options and lasts no longer than they do.
const std::string* Options::Find(const std::string& name) const
{
    for (const auto& [key, value] : named)
        if (key == name)
            return &value;
    return nullptr;
}

// Sorts the words into positional ones and pairs of option and value. The results are added to
// what the options already hold, and after a failure they may be partly filled.
bool ParseOptions(const Args& args, const std::vector<std::string>& known, Options& options, std::string& bad)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A bare "--" ends the options, so that a name or value which itself starts with two
        // dashes can follow as a positional word.
        if (word == "--") {
            options.positional.insert(options.positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      args.end());
            return true;
        }
        if (word.rfind("--", 0) != 0) {
            options.positional.push_back(word);
            continue;
        }
        bool isKnown = false;
        for (const auto& k : known)
            isKnown = isKnown || k == word;
        // The whole word is compared, so "--name=value" is an unknown option. A known one at the
        // very end has no word left to be its value.
        if (!isKnown || i + 1 >= args.size()) {
            bad = isKnown ? word + " needs a value" : "unknown option " + EchoInput(word);
            return false;
        }
        // The next word is the value whatever it looks like, even when it starts with two dashes;
        // the step forward keeps it from being read again as an option.
        options.named.emplace_back(word, args[++i]);
    }
    return true;
}

const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_UNKNOWN";
    }
}

// Turns registry data into one line by its type. Numbers count as numbers only at their exact
// size; a REG_DWORD of three bytes falls through to the hexadecimal form, as every type without a
// case of its own does.
std::string FormatValue(DWORD type, const std::vector<BYTE>& data)
{
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD value = 0;
        // Copied instead of read through a cast pointer, since the bytes carry no promise of
        // alignment.
        std::memcpy(&value, data.data(), sizeof value);
        return std::to_string(value);
    }
    if (type == REG_QWORD && data.size() == sizeof(QWORD)) {
        QWORD value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        return std::to_string(value);
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        // An odd last byte is no whole character and is left out.
        std::u16string all(data.size() / 2, u'\0');
        if (!all.empty())
            std::memcpy(all.data(), data.data(), all.size() * 2);
        std::string out;
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find(u'\0', start);
            // Text without a terminating null is taken up to the end of the data.
            if (end == std::u16string::npos)
                end = all.size();
            // An empty string ends a REG_MULTI_SZ list, so the characters a, null, b, null, null
            // give "a, b" and nothing after that is shown.
            if (end == start)
                break;
            if (!out.empty())
                out += ", ";
            out += Narrow(all.substr(start, end - start));
            // The single string types stop at their first null, and what follows it in the data is
            // not shown.
            if (type != REG_MULTI_SZ)
                break;
            start = end + 1;
        }
        return out;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Two digits a byte with spaces between: 0A FF prints as "0a ff", and empty data as an empty
    // string.
    for (BYTE b : data) {
        if (!out.empty())
            out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Reads a DEVMODE from a file and checks that it is as long as it says. Bytes beyond the declared
// length are accepted and stay in the record.
bool ReadDevModeFile(const std::string& file, std::vector<BYTE>& record, std::string& error)
{
    if (!ReadInputFile(
            file, [](std::string_view) { return std::uint64_t{kMaxDevModeFileBytes}; }, record, error))
        return false;
    constexpr std::size_t kPublicBytes = 220;
    // This has to come before the header is looked at, because dmSize and dmDriverExtra lie within
    // these first bytes.
    if (record.size() < kPublicBytes) {
        error = file + " holds " + std::to_string(record.size()) + " bytes, fewer than the 220 of a DEVMODE";
        return false;
    }
    const auto* header = reinterpret_cast<const DEVMODEW*>(record.data());
    // Both fields have 16 bits and are added as size_t, so the sum cannot wrap. With dmSize 220
    // and dmDriverExtra 1000 the file needs at least 1220 bytes.
    const std::size_t declared = static_cast<std::size_t>(header->dmSize) + header->dmDriverExtra;
    if (declared > record.size()) {
        error = file + " holds " + std::to_string(record.size()) + " bytes, fewer than the " +
                std::to_string(declared) + " its dmSize and dmDriverExtra give";
        return false;
    }
    return true;
}

namespace {

std::string WriteFailure(const std::string& file, int code)
{
    return "cannot write " + file + ": " + std::strerror(code);
}

// All of the bytes to the descriptor; false with errno set.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const char*>(data);
    // write may take fewer bytes than it is offered, above all on a pipe, so the rest is offered
    // again until nothing is left. No bytes at all succeed without a call.
    while (size > 0) {
        const ssize_t done = ::write(fd, at, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that returns 0 sets no errno, and the caller would report whatever an
            // earlier call left there.
            if (done == 0)
                errno = EIO;
            return false;
        }
        at += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// A device or pipe the user named: written where it is, never replaced.
bool WriteInPlace(const std::string& file, const void* data, std::size_t size, std::string& reason)
{
    // Without O_CREAT or O_TRUNC only something that already exists is opened. O_NOCTTY keeps a
    // named terminal from becoming the controlling one.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = WriteFailure(file, errno);
        return false;
    }
    const bool written = WriteAll(fd, data, size);
    // Kept before close, which may set errno itself.
    const int code = errno;
    ::close(fd);
    if (!written) {
        reason = WriteFailure(file, code);
        return false;
    }
    return true;
}

} // namespace

namespace {
// The mask the user started the program with, for the modes of new output files; 022 until
// TakeUserFileMask has run.
mode_t g_userFileMask = 022;
} // namespace

mode_t TakeUserFileMask()
{
    // umask can only be read by setting it, so the user's mask comes back from this first call.
    // The next one leaves the process at that mask with all rights of group and others removed:
    // 022 becomes 077. To be called once, since a second call would find 077 and take it for the
    // user's.
    g_userFileMask = ::umask(077);
    ::umask(g_userFileMask | 077);
    return g_userFileMask;
}

mode_t UserFileMask() { return g_userFileMask; }

// Answers only whether the place is one the platform guards; the ordinary rights of the file show
// when it is written. Administrators pass, and the reason is set only on a refusal.
bool MayWriteThere(const std::string& path, std::string& reason)
{
    // What takes the name's place in its folder is written there, whatever a
    // link of that name led to.
    const zq::GuardedPlace place = zq::GuardedPlaceOf(path, zq::WriteReach::Entry);
    if (place == zq::GuardedPlace::None || zq::IsCurrentUserAdministrator())
        return true;
    reason = "cannot write " + path + ": it is " + zq::GuardedPlaceText(place);
    return false;
}

bool WriteOutputFile(const std::string& file, const void* data, std::size_t size, std::string& reason)
{
    if (file.empty()) {
        reason = "cannot write to an empty file name";
        return false;
    }
    // The file calls of the platform would refuse it too; this says where
    // the file is. The spool's files are the spooler's: a job's data is never
    // replaced by a command's output.
    if (!MayWriteThere(file, reason))
        return false;
    struct stat target {};
    // stat follows links, so a link to a device is written in place and a link to a folder is
    // refused. When nothing is there it fails, and a new file is made below.
    if (::stat(file.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) {
            reason = "cannot write " + file + ": it is a folder";
            return false;
        }
        if (!S_ISREG(target.st_mode))
            return WriteInPlace(file, data, size, reason);
    }
    // mkstemp creates a name of its own with O_EXCL: a link or file planted
    // beside the target is never opened.
    const std::filesystem::path path(file);
    // The temporary file must lie in the target's own folder, as rename does not cross file
    // systems. A bare "out.bin" has no parent, so "." is used and the pattern is
    // "./.out.bin.XXXXXX".
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the name it chose over the X's, so the string then holds the real path for
    // the rename and the clean-up. The file is readable and writable by its owner alone until
    // fchmod.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        reason = WriteFailure(file, errno);
        return false;
    }
    // The mode a new file gets (0666 less the umask), or the replaced file's.
    mode_t mode = 0;
    // lstat, unlike the stat above, does not follow links. The rename replaces a link itself, so
    // its target's mode is not taken over and the mode of a new file applies.
    if (::lstat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
        mode = target.st_mode & 07777;
    } else {
        // With a user mask of 022 this gives 0644. The process's own mask is stricter after
        // TakeUserFileMask and would shut out readers the user allows.
        mode = 0666 & ~UserFileMask();
    }
    // fchmod sets the mode exactly, without regard to the umask, and runs only once all the bytes
    // are written.
    bool written = WriteAll(fd, data, size) && ::fchmod(fd, mode) == 0;
    int code = errno;
    // A delayed write error may show only on closing, so it counts as a failure too. The code of
    // an earlier failure is not overwritten by it.
    if (::close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    // The rename puts the finished file in place in one step: a reader finds either the old
    // content or the whole new one.
    if (written && ::rename(temporary.c_str(), file.c_str()) != 0) {
        written = false;
        code = errno;
    }
    // On any failure the temporary file is removed and the target keeps its old content. The saved
    // code is reported, as unlink may change errno.
    if (!written) {
        ::unlink(temporary.c_str());
        reason = WriteFailure(file, code);
        return false;
    }
    return true;
}

bool SaveWindowPicture(HWND window, const std::string& file, std::string& reason)
{
    zq::PixelBuffer image;
    std::vector<BYTE> png;
    // Stands for a window that cannot be rendered; the encoder is handed the same string for a
    // reason of its own.
    std::string error = "not a window";
    if (!zq::ui::RenderWindow(window, image) || !zq::EncodePng(image, png, &error)) {
        reason = "the picture " + file + " cannot be made: " + error;
        return false;
    }
    return WriteOutputFile(file, png, reason);
}

namespace {

// The data of --binary-file: a regular file of at most a registry value's
// size, read within that size (never a cut or narrowed copy of a larger one).
bool ReadValueFile(const std::string& file, std::vector<BYTE>& bytes, std::string& error)
{
    constexpr std::uint64_t kLimit = zq::kMaxRegistryValueBytes;
    constexpr std::size_t kPiece = 1024 * 1024;
    const std::string tooLarge = file + " is larger than a registry value may be (at most " + std::to_string(kLimit) +
                                 " bytes, 64 MiB)";
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    // Checked before opening, since opening a named pipe could wait for a writer and a device may
    // have no end.
    if (!S_ISREG(status.st_mode)) {
        error = file + " is not a regular file";
        return false;
    }
    const int fd = OpenInputFile(file, status, error);
    if (fd < 0)
        return false;
    bytes.clear();
    int code = 0;
    bool read = false;
    // A file already known to be too large is refused without reading any of it.
    if (static_cast<std::uint64_t>(status.st_size) > kLimit) {
        error = tooLarge;
    } else {
        // The loop goes on at exactly the limit, so that one more read shows whether the file has
        // ended or has grown past it. The bytes held never exceed the limit by more than one
        // piece.
        while (bytes.size() <= kLimit) {
            const std::size_t at = bytes.size();
            bytes.resize(at + kPiece);
            const ssize_t got = ::read(fd, bytes.data() + at, kPiece);
            // Shrunk to what really arrived before the result is judged, so an interrupted read is
            // repeated from the same position.
            bytes.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // Zero stands for the end of the file, anything else for the error that stopped
                // the reading.
                code = got < 0 ? errno : 0;
                break;
            }
        }
        if (code != 0)
            error = "cannot read " + file + ": " + std::strerror(code);
        else if (bytes.size() > kLimit) // it grew meanwhile
            error = tooLarge;
        else
            read = true;
    }
    ::close(fd);
    return read;
}

} // namespace

// Fills the buffer with PRINTER_INFO_2W records, count of them from its start. Their strings lie
// in the same buffer, so it has to be kept for as long as the records are used.
bool EnumPrinterInfo2(DWORD flags, std::vector<BYTE>& buffer, DWORD& count)
{
    DWORD needed = 0;
    count = 0;
    // Asks only for the size. Failing with ERROR_INSUFFICIENT_BUFFER is the expected answer when
    // there are printers; success means that none needed room.
    if (!EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    buffer.assign(needed, 0);
    return EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count) != FALSE;
}

// " by printer A" or " by printers A, B" for the printers that use the driver;
// empty when they cannot be listed.
std::string PrintersUsing(const std::u16string& driver)
{
    std::vector<BYTE> buffer;
    DWORD count = 0;
    if (!EnumPrinterInfo2(PRINTER_ENUM_LOCAL, buffer, count))
        return {};
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    std::string names;
    int users = 0;
    for (DWORD i = 0; i < count; ++i) {
        // Driver names are compared without regard to case, and a printer without one is passed
        // over.
        if (!printers[i].pDriverName || !zq::WideEqualsNoCase(printers[i].pDriverName, driver))
            continue;
        names += (users++ == 0 ? "" : ", ") + Narrow(printers[i].pPrinterName);
    }
    // No user gives the same empty text as a failed listing, so a caller cannot tell the two apart
    // from the result.
    if (users == 0)
        return {};
    return (users == 1 ? " by printer " : " by printers ") + names;
}

// Turns the one value option given into registry data and its type. The bytes are laid out as
// FormatValue reads them back.
bool ValueFromOptions(const Options& options, DWORD& type, std::vector<BYTE>& data, std::string& error)
{
    const std::string* dword = options.Find("--dword");
    const std::string* text = options.Find("--string");
    const std::string* file = options.Find("--binary-file");
    int given = (dword != nullptr) + (text != nullptr) + (file != nullptr);
    // None at all is refused just like two different ones. The same option given twice counts
    // once, with its first value.
    if (given != 1) {
        error = "give exactly one of --dword N, --string S, --binary-file F";
        return false;
    }
    if (dword) {
        DWORD value = 0;
        if (!ParseDword(*dword, value)) {
            error = "not a 32-bit unsigned number: " + *dword;
            return false;
        }
        type = REG_DWORD;
        data.resize(sizeof value);
        std::memcpy(data.data(), &value, sizeof value);
        return true;
    }
    if (text) {
        std::u16string wide = Wide(*text);
        type = REG_SZ;
        // The terminating null is part of the data: "ab" gives three characters in 6 bytes, and an
        // empty text still gives 2.
        data.resize((wide.size() + 1) * 2);
        std::memcpy(data.data(), wide.c_str(), data.size());
        return true;
    }
    // The type is set only after the file has been read, and the reader has already put its reason
    // in the error.
    if (!ReadValueFile(*file, data, error))
        return false;
    type = REG_BINARY;
    return true;
}

} // namespace zq::spool
