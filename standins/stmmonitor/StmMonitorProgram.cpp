// Ink status-monitor program stand-in. Every start is journaled, and its end
// once it has stored all it stores (so that a test sees the moment pass); a
// start that asks for a fresh status ("/BSR /P <printer> /RP <key path>" in
// the argument file named after /FU) stores the reply, its fetch time and the
// ready flag under that key of the settings store, through the settings-store
// library's own entry points, the way the real monitor answers the driver.
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/Time.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "standins/StandinFiles.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace files = zq::standin::stmmonitor;

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: zqstmmonitor [SWITCH...] [/FU ARGUMENT-FILE]\n"
    "       zqstmmonitor --version: the version of the package\n"
    "Stands in for the ink printer's status monitor: notes each start under the system root and,\n"
    "for \"/BSR /P PRINTER /RP KEY\" in the argument file, stores the printer's status under KEY.\n";

constexpr char kStatusMarker[] = "@BDC ST2\r\n";
constexpr BYTE kPaperFieldType = 0x3F;
constexpr BYTE kPaperFieldLead = 0x01;
constexpr size_t kPaperEntryBytes = 9;
constexpr size_t kMaxPaperEntries = 8;
constexpr DWORD kDefaultFlag = 2;

constexpr WORD kOrdinalCreateKey = 2;
constexpr WORD kOrdinalCloseKey = 7;
constexpr WORD kOrdinalSetValue = 15;

using CreateKeyFn = LONG (*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
using CloseKeyFn = LONG (*)(HKEY);
using SetValueFn = LONG (*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);

// The argument file is the monitor's once it started: the driver that wrote
// it never deletes it, so the monitor removes it when it has read it, and a
// sheet opened many times leaves no files behind in the user's temporary
// folder.
std::u16string ReadArgumentFile(const std::u16string& windowsPath)
{
    const std::filesystem::path path = zq::MapWindowsPath(std::u16string_view(windowsPath));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    if (!text.empty() && text.front() == u'\xFEFF')
        text.erase(text.begin());
    return text;
}

// The switches of the argument file, split as a command line is.
std::vector<std::u16string> SplitArguments(const std::u16string& text)
{
    std::vector<std::u16string> words = zq::SplitCommandLine(u"monitor " + text);
    words.erase(words.begin());
    return words;
}

std::optional<std::u16string> ValueAfter(const std::vector<std::u16string>& words, std::u16string_view name)
{
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == name)
            return words[i + 1];
    return std::nullopt;
}

void PutLittle16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// One 9-byte paper entry: source (big-endian), media, size, unit, width and
// length (little-endian).
bool AppendPaperEntry(const std::string& line, std::string& field)
{
    std::istringstream in(line);
    std::vector<unsigned long> values;
    for (std::string word; in >> word;)
        values.push_back(std::stoul(word, nullptr, 0));
    if (values.empty())
        return true;
    if (values.size() != 6)
        return false;
    field += static_cast<char>((values[0] >> 8) & 0xFF);
    field += static_cast<char>(values[0] & 0xFF);
    field += static_cast<char>(values[1] & 0xFF);
    field += static_cast<char>(values[2] & 0xFF);
    field += static_cast<char>(values[3] & 0xFF);
    PutLittle16(field, static_cast<unsigned>(values[4]));
    PutLittle16(field, static_cast<unsigned>(values[5]));
    return true;
}

// The reply: a raw one when the test gives it, else a status text whose field
// area holds the paper field built from the paper lines.
bool BuildReply(std::string& reply)
{
    if (zq::standin::ReadAll(files::kFolder, files::kReply, reply))
        return !reply.empty();
    std::ifstream in(zq::standin::DataFile(files::kFolder, files::kPaper));
    if (!in)
        return false;
    std::string entries;
    for (std::string line; std::getline(in, line);)
        if (!AppendPaperEntry(line, entries))
            return false;
    const size_t count = entries.size() / kPaperEntryBytes;
    if (count == 0 || count > kMaxPaperEntries)
        return false;
    std::string field{static_cast<char>(kPaperFieldType), static_cast<char>(entries.size() + 1),
                      static_cast<char>(kPaperFieldLead)};
    field += entries;
    reply = kStatusMarker;
    PutLittle16(reply, static_cast<unsigned>(field.size()));
    reply += field;
    return true;
}

SYSTEMTIME FetchTime()
{
    SYSTEMTIME time{};
    const std::vector<long> given = zq::standin::ReadNumbers(files::kFolder, files::kTime);
    if (given.size() < 6) {
        GetLocalTime(&time);
        return time;
    }
    time.wYear = static_cast<WORD>(given[0]);
    time.wMonth = static_cast<WORD>(given[1]);
    time.wDay = static_cast<WORD>(given[2]);
    time.wHour = static_cast<WORD>(given[3]);
    time.wMinute = static_cast<WORD>(given[4]);
    time.wSecond = static_cast<WORD>(given[5]);
    return time;
}

std::u16string StoreLibrary()
{
    std::string named;
    if (zq::standin::ReadAll(files::kFolder, files::kLibrary, named)) {
        while (!named.empty() && (named.back() == '\n' || named.back() == '\r'))
            named.pop_back();
        return zq::Utf8ToWide(named);
    }
    WCHAR self[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::u16string folder(self, length);
    folder.erase(folder.find_last_of(u'\\') + 1);
    return folder + u"ZQAUDF01.DLL";
}

class StoreWriter {
public:
    bool Open(const std::u16string& keyPath)
    {
        library_.reset(LoadLibraryW(StoreLibrary().c_str()));
        if (!library_ || !zq::BindProc(library_.get(), MAKEINTRESOURCEA(kOrdinalCreateKey), create_) ||
            !zq::BindProc(library_.get(), MAKEINTRESOURCEA(kOrdinalCloseKey), close_) ||
            !zq::BindProc(library_.get(), MAKEINTRESOURCEA(kOrdinalSetValue), set_))
            return false;
        DWORD disposition = 0;
        return create_(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                       &disposition) == ERROR_SUCCESS;
    }
    bool Set(LPCWSTR name, const void* data, size_t size)
    {
        return set_(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data), static_cast<DWORD>(size)) ==
               ERROR_SUCCESS;
    }
    ~StoreWriter()
    {
        if (key_ != nullptr)
            close_(key_);
    }

private:
    zq::ScopedModule library_;
    CreateKeyFn create_ = nullptr;
    CloseKeyFn close_ = nullptr;
    SetValueFn set_ = nullptr;
    HKEY key_ = nullptr;
};

// The flag goes last: whoever sees it set finds the reply and time in place.
int StoreStatus(const std::u16string& keyPath)
{
    const DWORD flag = static_cast<DWORD>(zq::standin::ReadNumber(files::kFolder, files::kFlag, kDefaultFlag));
    if (flag == 0)
        return kExitDone;
    std::string reply;
    if (!BuildReply(reply)) {
        std::fprintf(stderr, "stmmonitor: no usable paper or reply file\n");
        return kExitRefused;
    }
    StoreWriter store;
    if (!store.Open(keyPath)) {
        std::fprintf(stderr, "stmmonitor: the settings store cannot be opened\n");
        return kExitRefused;
    }
    const SYSTEMTIME fetched = FetchTime();
    const BYTE flagBytes[4] = {static_cast<BYTE>(flag), static_cast<BYTE>(flag >> 8), static_cast<BYTE>(flag >> 16),
                               static_cast<BYTE>(flag >> 24)};
    const bool stored = store.Set(u"KX_STATUS", reply.data(), reply.size()) &&
                        store.Set(u"KX_TIME", &fetched, sizeof(fetched)) &&
                        store.Set(u"KX_FLAG", flagBytes, sizeof(flagBytes));
    if (!stored)
        std::fprintf(stderr, "stmmonitor: the status cannot be stored\n");
    return stored ? kExitDone : kExitRefused;
}

int Run(int argc, char** argv)
{
    try {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.push_back(zq::Utf8ToWide(argv[i]));
        std::u16string journal;
        for (const auto& a : arguments)
            journal += (journal.empty() ? u"" : u" ") + a;
        std::vector<std::u16string> words;
        if (const auto file = ValueAfter(arguments, u"/FU")) {
            const std::u16string text = ReadArgumentFile(*file);
            journal += u"\t" + text;
            words = SplitArguments(text);
        }
        zq::standin::AppendLine(files::kFolder, files::kCalls, zq::WideToUtf8(journal));
        const bool refreshRequest = words.size() >= 2 && words[0] == u"/BSR" && words[1] == u"/P";
        const auto keyPath = ValueAfter(words, u"/RP");
        if (!refreshRequest || !keyPath)
            return kExitDone;
        return StoreStatus(*keyPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stmmonitor: %s\n", e.what());
        return kExitRefused;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Asked for its usage or version, it says so and touches nothing: no
    // journal line, no status stored. Its own switches are written /X: an
    // option written --X is none of them and is refused before anything is
    // done, rather than taken for a start.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", kUsage);
            return kExitDone;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zqstmmonitor %s\n", ZQ_PACKAGE_VERSION);
            return kExitDone;
        }
        if (std::strncmp(argv[i], "--", 2) == 0) {
            std::fprintf(stderr, "zqstmmonitor: unknown option %s (its switches are written /X)\n%s", argv[i], kUsage);
            return kExitUsage;
        }
    }
    const int code = Run(argc, argv);
    try {
        zq::standin::AppendLine(files::kFolder, files::kEnds, std::to_string(code));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stmmonitor: %s\n", e.what());
    }
    return code;
}
