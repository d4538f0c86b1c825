/*
 * Locates a printer queue's resource file through its driver data, loads it into memory and serves
 * its records by type and by index or id. Control runs from the printer handle to the data file,
 * then to an INI file, then to the resource file that the INI names. LoadBytes validates the
 * directory and widens old paper records; paper values stored for the queue are then written over
 * the loaded copy. Tables hold bare pointers into bytes_ or widenedPapers_, so neither buffer may
 * be resized while tables_ is in use. Records handed out last until the next load or Clear.
 */
#include "pngout/ResourceFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Bitness.h"
#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "pngout/AUDFWrapper.h"
#include "pngout/DriverIni.h"
#include "services/QueueGuid.h"
#include "services/ZQRegCtrl.h"

namespace zq::pngout {
namespace {

constexpr std::size_t kPathChars = 260;
constexpr DWORD kVifNameBytes = 256;
constexpr std::size_t kVifNameChars = 256;
constexpr std::size_t kMediaIdChars = 30;
// A resource or PPD file beyond this is not a driver file.
constexpr DWORD kMaxDriverFileBytes = 64u * 1024u * 1024u;
// Bounds the count read from the store, which sizes both an allocation and a DWORD byte length.
constexpr DWORD kMaxOverrides = 0xFFFF;
constexpr DWORD kStoreOverridesOn = 1u << 2;
// Header bits other than these two are dropped on load: flags of 0xFF are kept as 6.
constexpr std::uint32_t kKeptHeaderFlags = (1u << 1) | (1u << 2);

constexpr char16_t kDriverKeyRoot[] = u"SOFTWARE\\ORVIX\\PRINTER\\";
// The tag depends on the build's bitness, so one PPD can name a different INI for 32-bit and
// 64-bit drivers.
constexpr std::string_view kVifNameTag = zq::ForBuild<std::string_view>("*%VIFNAME32:", "*%VIFNAME64:");
constexpr std::size_t kVifNameTagChars = kVifNameTag.size();

// Record types whose records start with their u16 id.
constexpr DWORD kIdTypes[] = {2000, 3000, 3010, 3020, 3030, 3060, 3061, 3062, 3070};

bool HasIdPrefix(DWORD type) { return std::find(std::begin(kIdTypes), std::end(kIdTypes), type) != std::end(kIdTypes); }

// One widening step of the older paper layout: a field of `from` bytes at `at`
// becomes `to` bytes at `into`, sign- or zero-extended.
struct WidenRow {
    std::size_t at;
    std::size_t from;
    std::size_t into;
    std::size_t to;
    // Consulted only when the two widths differ; rows of equal width are copied byte for byte.
    bool isSigned;
};

// clang-format off
constexpr WidenRow kPaperWidening[] = {
    {0, 2, 0, 2, false},   {2, 2, 2, 4, false},   {4, 2, 6, 4, false},   {6, 2, 10, 4, false},
    {8, 2, 14, 4, false},  {10, 8, 18, 8, false}, {18, 2, 26, 4, false}, {20, 2, 30, 4, false},
    {22, 8, 34, 8, false}, {30, 2, 42, 4, false}, {32, 2, 46, 4, false}, {34, 12, 50, 12, false},
    {46, 2, 62, 2, true},  {48, 4, 64, 4, false}, {52, 2, 68, 2, true},  {54, 2, 70, 2, true},
    {56, 24, 72, 24, false}, {80, 4, 96, 4, false}, {84, 2, 100, 2, true}, {86, 2, 102, 2, true},
    {88, 2, 104, 2, true}, {90, 2, 106, 2, true},
};
// clang-format on

void WidenField(const BYTE* old, BYTE* wide, const WidenRow& row)
{
    if (row.from == row.to) {
        std::memcpy(wide + row.into, old + row.at, row.from);
        return;
    }
    // A row whose widths differ is taken as 2 bytes growing to 4, whatever its numbers say, so a
    // new row of another shape needs code here too. The row {2, 2, 2, 4} reads bytes 2-3 and
    // writes bytes 2-5; 0xFFFF becomes 65535 unsigned, or -1 if the row is signed.
    std::uint16_t narrow = 0;
    std::memcpy(&narrow, old + row.at, sizeof(narrow));
    const std::int32_t value = row.isSigned ? static_cast<std::int16_t>(narrow) : narrow;
    std::memcpy(wide + row.into, &value, sizeof(value));
}

// DRIVER_INFO_2 through the two-call protocol; empty on failure.
std::vector<BYTE> GetDriverInfo2(HANDLE printer)
{
    if (printer == nullptr)
        return {};
    DWORD needed = 0;
    // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other outcome gives
    // no size to rely on.
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed < sizeof(DRIVER_INFO_2W))
        return {};
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed))
        return {};
    // The structure's string pointers point into this same buffer, so it must stay alive while
    // they are read, and a copy of the vector would still point into the original.
    return info;
}

// Text with no terminator within 260 characters yields an empty string instead of a truncated one,
// because a cut path or driver name could match something else. Callers treat empty as failure.
std::u16string BoundedText(const char16_t* text)
{
    if (text == nullptr)
        return {};
    const std::size_t length = zq::WideLengthBounded(text, kPathChars);
    return length < kPathChars ? std::u16string(text, length) : std::u16string();
}

// The whole content of a file opened for shared reading; empty when it cannot
// be read or is larger than any driver file.
std::vector<BYTE> ReadWholeFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<BYTE> bytes;
    const DWORD size = GetFileSize(file, nullptr);
    // The size is checked before the allocation, so an oversized file costs no memory.
    if (size != INVALID_FILE_SIZE && size != 0 && size <= kMaxDriverFileBytes) {
        bytes.resize(size);
        DWORD read = 0;
        // A short read counts as a failure; otherwise the zero-filled rest of the buffer would be
        // parsed as file content.
        if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size)
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

bool HasPpdExtension(std::u16string_view path)
{
    constexpr std::u16string_view kPpd = u".PPD";
    // The length test must come first, since the subtraction would wrap for a path shorter than
    // four characters.
    return path.size() >= kPpd.size() && zq::WideEqualsNoCase(path.substr(path.size() - kPpd.size()), kPpd);
}

std::u16string VifNameFromRegistry(const std::u16string& driver)
{
    const std::u16string key = kDriverKeyRoot + driver;
    CZQRegCtrl reg;
    if (!reg.Open(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, false))
        return {};
    // 256 bytes are 128 characters, and the array has 129. The query can't reach the last one, so
    // the name stays terminated even if the stored value has no terminator.
    char16_t name[kVifNameBytes / sizeof(char16_t) + 1] = {};
    DWORD bytes = kVifNameBytes;
    if (!reg.QueryValue(u"VIFNAME", reinterpret_cast<BYTE*>(name), &bytes))
        return {};
    return name;
}

// The first line containing the tag decides, even if nothing follows it. An unreadable file gives
// empty text, so the loop is skipped and the name is empty.
std::u16string VifNameFromPpd(const std::u16string& ppdPath)
{
    const auto bytes = ReadWholeFile(ppdPath);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Lines are split at the line feed, so a CRLF file leaves a carriage return that would
        // otherwise become part of the file name.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto tag = line.find(kVifNameTag);
        if (tag != std::string_view::npos) {
            // Everything after the colon is the name, blanks included, up to 256 characters:
            // "*%VIFNAME64:abc.ini" gives "abc.ini" in a 64-bit build.
            const auto name = line.substr(tag + kVifNameTagChars, kVifNameChars);
            return zq::AnsiToWide(name);
        }
        start = end + 1;
    }
    return {};
}

// The INI file a PPD data file stands for, in the PPD's folder; the PPD itself
// when no name is found or the name would lead out of the folder.
std::u16string IniPathOf(const std::u16string& dataFile, const std::u16string& driver)
{
    // A data file that is not a PPD is itself used as the INI.
    if (!HasPpdExtension(dataFile))
        return dataFile;
    // The registry name wins; the PPD is read and searched only when the registry has none.
    std::u16string name = VifNameFromRegistry(driver);
    if (name.empty())
        name = VifNameFromPpd(dataFile);
    if (name.empty() || !IsNameInsideFolder(name))
        return dataFile;
    const std::u16string ini = FolderOfPath(dataFile) + name;
    return ini.size() < kPathChars ? ini : dataFile;
}

// Looks up the numbered key first, then entry 000 as the default: number 7 tries
// BinaryResFileID007, then BinaryResFileID000. The result is empty when neither has a value, which
// makes the load fail.
std::u16string ResourceFileName(const std::u16string& ini, WORD number)
{
    char16_t key[32] = {};
    char16_t value[kPathChars] = {};
    StringCchPrintfW(key, std::size(key), u"%s%03d", u"BinaryResFileID", static_cast<int>(number));
    GetPrivateProfileStringW(u"DependDrvInfo", key, u"", value, kPathChars, ini.c_str());
    if (value[0] == u'\0') {
        StringCchPrintfW(key, std::size(key), u"%s000", u"BinaryResFileID");
        GetPrivateProfileStringW(u"DependDrvInfo", key, u"", value, kPathChars, ini.c_str());
    }
    return value;
}

// Empty unless the queue's GUID is in registry form.
std::u16string PrinterGuid(HANDLE printer)
{
    char16_t guid[kQueueGuidCapacity] = {};
    return ReadQueueGuid(printer, guid, kQueueGuidCapacity) ? guid : std::u16string();
}

bool QueryStoreDword(CAUDFWrapper& store, HKEY key, const char16_t* name, DWORD& value)
{
    DWORD size = sizeof(value);
    DWORD type = 0;
    // A value of any size other than four bytes is refused, so a partly filled DWORD is not used.
    return store.QueryValue(key, name, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
           size == sizeof(value);
}

std::vector<PaperSizeOverride> QueryOverrides(CAUDFWrapper& store, HKEY key)
{
    DWORD storeFlag = 0;
    // Bit 2 must be set for the overrides to count: a flag of 5 enables them, a flag of 3 does
    // not.
    if (!QueryStoreDword(store, key, u"BIStoreFlag", storeFlag) || !(storeFlag & kStoreOverridesOn))
        return {};
    DWORD count = 0;
    if (!QueryStoreDword(store, key, u"BIPaperSizeNum", count) || count == 0)
        return {};
    count = std::min(count, kMaxOverrides);
    std::vector<PaperSizeOverride> overrides(count);
    DWORD size = count * sizeof(PaperSizeOverride);
    DWORD type = 0;
    if (store.QueryValue(key, u"BIPaperSizeIDs", &type, reinterpret_cast<BYTE*>(overrides.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    // A shorter value than the count announces yields only its whole records.
    overrides.resize(std::min<std::size_t>(count, size / sizeof(PaperSizeOverride)));
    return overrides;
}

// Each failure here yields an empty list, which leaves the file's own paper values in place and
// does not fail the load.
std::vector<PaperSizeOverride> ReadPaperOverrides(HANDLE printer, const std::u16string& driver,
                                                  const std::u16string& ini)
{
    const std::u16string guid = PrinterGuid(printer);
    CAUDFWrapper store(ini.c_str());
    if (!store.IsBound())
        return {};
    const std::u16string keyPath = kDriverKeyRoot + driver + u"\\" + guid;
    if (keyPath.size() >= kPathChars)
        return {};
    HKEY key = nullptr;
    if (store.OpenKey(HKEY_LOCAL_MACHINE, keyPath.c_str(), KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    auto overrides = QueryOverrides(store, key);
    // QueryOverrides has several early returns; closing the key here covers them all.
    store.CloseKey(key);
    return overrides;
}

} // namespace

// Leaves iniPath_ alone, so LoadResourceFile resets that itself. The table list must go together
// with the buffers its entries point into.
void ResourceFile::Clear()
{
    bytes_.clear();
    widenedPapers_.clear();
    tables_.clear();
    loaded_ = false;
    format_ = 0;
    flags_ = 0;
    value_ = 0;
}

// Earlier content is dropped before anything is looked up, so after a failure the object is empty
// and does not still hold the previous printer's tables.
bool ResourceFile::LoadResourceFile(HANDLE printer, WORD resourceNumber)
{
    Clear();
    iniPath_.clear();
    const auto info = GetDriverInfo2(printer);
    if (info.empty())
        return false;
    const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    const std::u16string dataFile = BoundedText(driverInfo->pDataFile);
    const std::u16string driver = BoundedText(driverInfo->pName);
    if (dataFile.empty() || driver.empty())
        return false;
    const std::u16string ini = IniPathOf(dataFile, driver);
    const std::u16string name = ResourceFileName(ini, resourceNumber);
    if (name.empty() || !IsNameInsideFolder(name))
        return false;
    const std::u16string path = FolderOfPath(ini) + name;
    if (path.size() >= kPathChars)
        return false;
    if (!LoadBytes(ReadWholeFile(path)))
        return false;
    iniPath_ = ini;
    // Must follow LoadBytes: the override offsets refer to the wide paper layout, and the load
    // would replace any records patched earlier.
    ApplyPaperOverrides(ReadPaperOverrides(printer, driver, ini));
    return true;
}

bool ResourceFile::LoadBytes(std::vector<BYTE> bytes)
{
    Clear();
    if (bytes.size() < sizeof(ResourceFileHeader))
        return false;
    // The bytes must be in their final place before ReadTables runs, because it stores pointers
    // into them.
    bytes_ = std::move(bytes);
    if (!ReadTables()) {
        Clear();
        return false;
    }
    ResourceFileHeader header{};
    // Copied out because a byte buffer promises no alignment for the structure.
    std::memcpy(&header, bytes_.data(), sizeof(header));
    if (header.paperLayout == 0)
        WidenOldPaperRecords();
    format_ = header.format;
    flags_ = header.flags & kKeptHeaderFlags;
    value_ = header.value;
    loaded_ = true;
    return true;
}

// Expects bytes_ to hold at least a full header, which LoadBytes has checked. A directory running
// past the end fails the load, while a single bad table is merely left out and later looks absent
// to readers.
bool ResourceFile::ReadTables()
{
    ResourceFileHeader header{};
    std::memcpy(&header, bytes_.data(), sizeof(header));
    const std::uint64_t directoryEnd = sizeof(ResourceFileHeader) +
                                       std::uint64_t{header.tableCount} * sizeof(ResourceTableEntry);
    if (directoryEnd > bytes_.size())
        return false;
    for (std::size_t i = 0; i < header.tableCount; ++i) {
        Table table{};
        std::memcpy(&table.entry, bytes_.data() + sizeof(ResourceFileHeader) + i * sizeof(ResourceTableEntry),
                    sizeof(ResourceTableEntry));
        // Computed in 64 bits so that large values can't wrap past the bounds check: 0x1000000
        // records of 256 bytes make 0x100000000, which 32 bits would reduce to 0.
        const std::uint64_t end = std::uint64_t{table.entry.offset} +
                                  std::uint64_t{table.entry.recordCount} * table.entry.recordSize;
        const bool idsFit = !HasIdPrefix(table.entry.type) || table.entry.recordSize >= sizeof(WORD);
        if (table.entry.recordSize == 0 || end > bytes_.size() || !idsFit)
            continue;
        table.first = bytes_.data() + table.entry.offset;
        tables_.push_back(table);
    }
    return true;
}

// Older files keep shorter paper records; they are widened once so that every
// reader sees the 128-byte layout.
void ResourceFile::WidenOldPaperRecords()
{
    // Widens the first paper table, the same one TableOf finds.
    const auto table = std::find_if(tables_.begin(), tables_.end(),
                                    [](const Table& t) { return t.entry.type == kResPaperSizes; });
    if (table == tables_.end())
        return;
    const DWORD count = table->entry.recordCount;
    // Zero-filled because the widening rows end at byte 108; the rest of each 128-byte record
    // stays zero.
    widenedPapers_.assign(std::size_t{count} * kPaperRecordBytes, 0);
    for (DWORD i = 0; i < count; ++i) {
        BYTE old[kOldPaperRecordBytes] = {};
        // A record shorter than the old layout leaves its missing fields zero, and a longer one is
        // cut.
        std::memcpy(old, table->first + std::size_t{i} * table->entry.recordSize,
                    std::min<std::size_t>(table->entry.recordSize, kOldPaperRecordBytes));
        BYTE* wide = widenedPapers_.data() + std::size_t{i} * kPaperRecordBytes;
        for (const auto& row : kPaperWidening)
            WidenField(old, wide, row);
    }
    // Size and pointer must change together, since record addresses are computed from both.
    table->entry.recordSize = kPaperRecordBytes;
    table->first = widenedPapers_.data();
}

// Patches the records in memory; the file on disk is untouched. If an id appears twice in the
// overrides, the first entry wins.
void ResourceFile::ApplyPaperOverrides(std::span<const PaperSizeOverride> overrides)
{
    const Table* papers = TableOf(kResPaperSizes);
    if (papers == nullptr || overrides.empty() || papers->entry.recordSize < kPaperOverrideValueOffset + 2)
        return;
    for (DWORD i = 0; i < papers->entry.recordCount; ++i) {
        BYTE* record = MutableRecord(*papers, i);
        WORD id = 0;
        std::memcpy(&id, record, sizeof(id));
        const auto match = std::find_if(overrides.begin(), overrides.end(),
                                        [id](const PaperSizeOverride& o) { return o.paperId == id; });
        if (match == overrides.end())
            continue;
        // A flag above 1 means the record keeps its own flag, but the value below is still
        // replaced.
        if (match->flag <= 1)
            std::memcpy(record + kPaperOverrideFlagOffset, &match->flag, sizeof(match->flag));
        std::memcpy(record + kPaperOverrideValueOffset, &match->value, sizeof(match->value));
    }
}

const ResourceFile::Table* ResourceFile::TableOf(DWORD type) const
{
    const auto table = std::find_if(tables_.begin(), tables_.end(),
                                    [type](const Table& t) { return t.entry.type == type; });
    return table == tables_.end() ? nullptr : &*table;
}

// Does no range check; callers compare the index with recordCount first.
BYTE* ResourceFile::MutableRecord(const Table& table, DWORD index) const
{
    return table.first + std::size_t{index} * table.entry.recordSize;
}

// An unknown type or an index past the end gives an empty record and leaves *entry unchanged.
ResourceRecord ResourceFile::GetResourceRecord(DWORD type, DWORD index, ResourceTableEntry* entry) const
{
    const Table* table = TableOf(type);
    if (table == nullptr || index >= table->entry.recordCount)
        return {};
    if (entry != nullptr)
        *entry = table->entry;
    return ResourceRecord(MutableRecord(*table, index), table->entry.recordSize);
}

// Searches in file order, so the first of several records with the same id is returned.
ResourceRecord ResourceFile::FindResourceRecord(DWORD type, WORD id) const
{
    const Table* table = TableOf(type);
    if (table == nullptr || table->entry.recordSize < sizeof(WORD))
        return {};
    for (DWORD i = 0; i < table->entry.recordCount; ++i) {
        const ResourceRecord record(MutableRecord(*table, i), table->entry.recordSize);
        if (RecordU16(record, 0) == id)
            return record;
    }
    return {};
}

WORD RecordU16(ResourceRecord record, std::size_t offset)
{
    // Written as a subtraction so that a huge offset can't wrap: with 10 bytes and offset 9, one
    // byte remains and the result is 0. Callers can't tell this from a stored 0.
    if (offset > record.size() || record.size() - offset < sizeof(WORD))
        return 0;
    WORD value = 0;
    std::memcpy(&value, record.data() + offset, sizeof(value));
    return value;
}

std::int16_t RecordI16(ResourceRecord record, std::size_t offset)
{
    return static_cast<std::int16_t>(RecordU16(record, offset));
}

std::span<const BYTE> RecordTail(ResourceRecord record, std::size_t offset)
{
    // An offset past the end must not reach subspan, where it would be undefined behaviour.
    return offset >= record.size() ? std::span<const BYTE>() : record.subspan(offset);
}

// Parses decimal with an optional sign, or unsigned hex after 0x, and stops at the first character
// that is no digit: "0x1F" gives 31, "-12a" gives -12, "-0x10" gives 0. Text without leading
// digits gives 0.
std::int32_t MediaIdFromText(std::span<const BYTE> text)
{
    std::size_t length = 0;
    while (length < text.size() && length < kMediaIdChars && text[length] != 0)
        ++length;
    const std::string_view s(reinterpret_cast<const char*>(text.data()), length);
    std::size_t pos = 0;
    int base = 10;
    bool negative = false;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        pos = 2;
    } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        pos = 1;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        // Clamping to 2147483648 at each step keeps the 64-bit product from overflowing on long
        // digit runs. That limit is one above the largest positive result so that -2147483648 can
        // still be reached.
        value = std::min(value * base + digit, kLimit);
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    // Positive values saturate instead of wrapping, so "0xFFFFFFFF" gives 2147483647, not -1.
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

} // namespace zq::pngout
