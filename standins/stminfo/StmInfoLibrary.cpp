// Monitor-information library stand-in. Files under <system root>/stminfo/:
//   kind<N>     one line per record entry: the pointer texts in order, and
//               for kind 3 the variant number in place of the 7th line
//               (UTF-8); missing: the library answers result 0 and size 0
//   result      decimal result of the call with a buffer (missing: 1)
//   needed      decimal size reported instead of the real one
//   last_call   written: "<printer>|<driver>|<kind>" of the last call
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kPtr = sizeof(void*);

constexpr char kFolder[] = "stminfo";

std::filesystem::path DataFile(const std::string& name) { return zq::standin::DataFile(kFolder, name.c_str()); }

bool ReadLines(const std::string& name, std::vector<std::string>& lines)
{
    std::ifstream in(DataFile(name));
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

long ReadNumber(const char* name, long fallback) { return zq::standin::ReadNumber(kFolder, name, fallback); }

// The record as the real library lays it out: pointer entries and the u32
// variant back to back, the strings behind them in the same block.
std::vector<BYTE> BuildRecord(DWORD kind, const std::vector<std::string>& lines, BYTE* base)
{
    const bool ink = kind == 3;
    const size_t pointers = 8;
    const size_t head = pointers * kPtr + (ink ? 4 : 8);
    std::vector<std::u16string> texts;
    DWORD variant = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (ink && i == 6)
            variant = static_cast<DWORD>(std::stoul(lines[i]));
        else
            texts.push_back(zq::Utf8ToWide(lines[i]));
    }
    texts.resize(pointers);
    std::vector<BYTE> block(head);
    std::vector<size_t> offsets;
    for (const auto& t : texts) {
        offsets.push_back(block.size());
        const auto* bytes = reinterpret_cast<const BYTE*>(t.c_str());
        block.insert(block.end(), bytes, bytes + (t.size() + 1) * sizeof(char16_t));
    }
    size_t at = 0;
    for (size_t i = 0; i < pointers; ++i) {
        if (ink && i == 6) {
            std::memcpy(block.data() + at, &variant, 4);
            at += 4;
        }
        const uintptr_t p = reinterpret_cast<uintptr_t>(base) + offsets[i];
        std::memcpy(block.data() + at, &p, kPtr);
        at += kPtr;
    }
    if (!ink) {
        const DWORD jobBlock = lines.size() > pointers ? static_cast<DWORD>(std::stoul(lines[pointers])) : 0;
        std::memcpy(block.data() + at + 4, &jobBlock, 4);
    }
    return block;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int QLV_GetInfoW(LPCWSTR printer, LPCWSTR driver, DWORD kind,
                                                                   BYTE* buffer, DWORD size, DWORD* needed)
{
    try {
        std::ofstream(DataFile("last_call"), std::ios::trunc)
            << zq::WideToUtf8(printer != nullptr ? printer : u"") << '|'
            << zq::WideToUtf8(driver != nullptr ? driver : u"") << '|' << kind;
        std::vector<std::string> lines;
        if (needed == nullptr || !ReadLines("kind" + std::to_string(kind), lines)) {
            if (needed != nullptr)
                *needed = 0;
            return 0;
        }
        const std::vector<BYTE> record = BuildRecord(kind, lines, buffer);
        const long reported = ReadNumber("needed", static_cast<long>(record.size()));
        *needed = static_cast<DWORD>(reported);
        if (buffer == nullptr)
            return static_cast<int>(ReadNumber("result", 1));
        if (size < record.size())
            return 0;
        std::memcpy(buffer, record.data(), record.size());
        return static_cast<int>(ReadNumber("result", 1));
    } catch (const std::exception&) {
        return -1;
    }
}
