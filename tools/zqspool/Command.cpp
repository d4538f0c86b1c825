#include "tools/zqspool/Command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/spooler/Printers.h"

#include "platform/WinError.h"
#include "platform/WideString.h"

namespace zq::spool {
namespace {

std::vector<Group>& MutableGroups()
{
    static std::vector<Group> groups;
    return groups;
}

struct ErrorRow {
    DWORD code;
    const char* text;
};

constexpr ErrorRow kErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "not found"},
    {ERROR_PATH_NOT_FOUND, "the system root is missing"},
    {ERROR_ACCESS_DENIED, "access denied (an administrator of the machine is needed)"},
    {ERROR_INVALID_HANDLE, "invalid handle"},
    {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
    {ERROR_INVALID_DATA, "invalid data"},
    {ERROR_INVALID_PARAMETER, "invalid parameter"},
    {ERROR_INVALID_LEVEL, "invalid level"},
    {ERROR_MORE_DATA, "more data is available"},
    {ERROR_NO_MORE_ITEMS, "no more items"},
    {ERROR_BUSY, "the registry database is busy"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_REGISTRY_CORRUPT, "the registry database is corrupt"},
    {ERROR_REGISTRY_IO_FAILED, "the registry database cannot be read or written"},
    {ERROR_KEY_DELETED, "the key was deleted"},
    {ERROR_INVALID_PRINTER_NAME, "no such printer"},
    {ERROR_PRINTER_ALREADY_EXISTS, "the printer already exists"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "unknown printer driver"},
    {ERROR_UNKNOWN_PORT, "unknown port"},
    {ERROR_INVALID_ENVIRONMENT, "invalid environment"},
    {ERROR_PRINT_CANCELLED, "the job was cancelled"},
};

} // namespace

GroupRegistrar::GroupRegistrar(const char* group, std::initializer_list<Subcommand> commands)
{
    MutableGroups().push_back({group, std::vector<Subcommand>(commands)});
}

const std::vector<Group>& Groups() { return MutableGroups(); }

int Fail(const std::string& what, const std::string& reason)
{
    std::fprintf(stderr, "zqspool: %s: %s\n", what.c_str(), reason.c_str());
    return 1;
}

std::string ErrorText(DWORD code)
{
    for (const auto& row : kErrorTexts)
        if (row.code == code)
            return std::string(row.text) + " (error " + std::to_string(code) + ")";
    return "error " + std::to_string(code);
}

int FailCode(const std::string& what, DWORD code) { return Fail(what, ErrorText(code)); }

bool ParseDword(const std::string& text, DWORD& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(parsed);
    return true;
}

std::u16string Wide(const std::string& utf8) { return zq::Utf8ToWide(utf8); }
std::string Narrow(const std::u16string& wide) { return zq::WideToUtf8(wide); }

const std::string* Options::Find(const std::string& name) const
{
    for (const auto& [key, value] : named)
        if (key == name)
            return &value;
    return nullptr;
}

bool ParseOptions(const Args& args, const std::vector<std::string>& known, Options& options, std::string& bad)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word.rfind("--", 0) != 0 || word == "--") {
            options.positional.push_back(word);
            continue;
        }
        bool isKnown = false;
        for (const auto& k : known)
            isKnown = isKnown || k == word;
        if (!isKnown || i + 1 >= args.size()) {
            bad = isKnown ? word + " needs a value" : "unknown option " + word;
            return false;
        }
        options.named.emplace_back(word, args[++i]);
    }
    return true;
}

const char* TypeName(DWORD type)
{
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_QWORD:
        return "REG_QWORD";
    default:
        return "REG_UNKNOWN";
    }
}

std::string FormatValue(DWORD type, const std::vector<BYTE>& data)
{
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        return std::to_string(value);
    }
    if (type == REG_QWORD && data.size() == sizeof(QWORD)) {
        QWORD value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        return std::to_string(value);
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        std::u16string all(data.size() / 2, u'\0');
        if (!all.empty())
            std::memcpy(all.data(), data.data(), all.size() * 2);
        std::string out;
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find(u'\0', start);
            if (end == std::u16string::npos)
                end = all.size();
            if (end == start)
                break;
            if (!out.empty())
                out += ", ";
            out += Narrow(all.substr(start, end - start));
            if (type != REG_MULTI_SZ)
                break;
            start = end + 1;
        }
        return out;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        if (!out.empty())
            out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool ReadFileBytes(const std::string& file, std::vector<BYTE>& bytes)
{
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool EnumPrinterInfo2(DWORD flags, std::vector<BYTE>& buffer, DWORD& count)
{
    DWORD needed = 0;
    count = 0;
    if (!EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    buffer.assign(needed, 0);
    return EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count) != FALSE;
}

bool ValueFromOptions(const Options& options, DWORD& type, std::vector<BYTE>& data, std::string& error)
{
    const std::string* dword = options.Find("--dword");
    const std::string* text = options.Find("--string");
    const std::string* file = options.Find("--binary-file");
    int given = (dword != nullptr) + (text != nullptr) + (file != nullptr);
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
        data.resize((wide.size() + 1) * 2);
        std::memcpy(data.data(), wide.c_str(), data.size());
        return true;
    }
    if (!ReadFileBytes(*file, data)) {
        error = "cannot read " + *file;
        return false;
    }
    type = REG_BINARY;
    return true;
}

} // namespace zq::spool
