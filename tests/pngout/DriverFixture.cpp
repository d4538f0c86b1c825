/*
 * Builds driver resource files byte by byte and registers a printer whose driver leads to them.
 * The record functions produce single table rows, BuildResourceFile joins them behind a header and
 * a directory, and WriteDriverFile stores the result in the driver folder. SetDriverIni writes the
 * ini entry that names such a file, and AddDriverPrinter registers a driver with that ini as its
 * data file. The Put and Get helpers use the byte order of the host and do not check bounds, so
 * offsets must lie inside the record.
 */
#include "DriverFixture.h"

#include <cstring>
#include <filesystem>

#include "platform/Ini.h"
#include "platform/Printers.h"
#include "platform/SystemRoot.h"
#include "pngout/ResourceFile.h"
#include "tests/support/TestSupport.h"

namespace zq::pngout::test {

namespace {
constexpr DWORD kHeaderBytes = 32;
constexpr DWORD kEntryBytes = 28;
// Sizes of single records; a table's recordSize should equal these, since BuildResourceFile cuts
// or pads to it.
constexpr DWORD kPaperBytes = 128;
constexpr DWORD kMediaTypeBytes = 62;
constexpr DWORD kPaperSourceBytes = 32;
} // namespace

void PutU16(Bytes& record, std::size_t at, std::uint16_t value) { std::memcpy(record.data() + at, &value, 2); }
void PutU32(Bytes& record, std::size_t at, std::uint32_t value) { std::memcpy(record.data() + at, &value, 4); }
// Copies no terminator. The records start out zeroed, so the zero bytes after a shorter text end
// it.
void PutText(Bytes& record, std::size_t at, const std::string& text) {
    std::memcpy(record.data() + at, text.data(), text.size());
}
std::uint16_t GetU16(const BYTE* record, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, record + at, 2);
    return v;
}
// Signed, unlike GetU16, so negative values come back as such.
std::int32_t GetI32(const BYTE* record, std::size_t at) {
    std::int32_t v = 0;
    std::memcpy(&v, record + at, 4);
    return v;
}

// Writes the 32-byte header, one 28-byte directory entry per table, and then the records of the
// tables back to back. With three tables the first record starts at 32 + 3 * 28 = 116; after one
// paper record of 128 bytes the second table starts at 244.
Bytes BuildResourceFile(const std::vector<TableSpec>& tables, const ResourceHeaderSpec& spec) {
    Bytes file(kHeaderBytes + tables.size() * kEntryBytes, 0);
    PutU16(file, 0, spec.format);
    PutU16(file, 2, static_cast<std::uint16_t>(tables.size()));
    PutU32(file, 4, spec.flags);
    PutU32(file, 8, spec.value);
    PutU16(file, 12, spec.paperLayout);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const auto& table = tables[t];
        const std::size_t entry = kHeaderBytes + t * kEntryBytes;
        PutU32(file, entry, table.type);
        PutU32(file, entry + 8, table.recordSize);
        PutU16(file, entry + 12, static_cast<std::uint16_t>(table.records.size()));
        // The current end of the file is where this table's records will start, so the offset must
        // be taken before they are appended.
        PutU32(file, entry + 16, static_cast<std::uint32_t>(file.size()));
        for (Bytes record : table.records) {
            // Works on a copy, so the caller's record keeps its length. Every stored record gets
            // exactly the declared size, which lets a reader find row n by multiplication.
            record.resize(table.recordSize, 0);
            file.insert(file.end(), record.begin(), record.end());
        }
    }
    return file;
}

// The text has room for 36 bytes, from 72 up to the number at 108, which is written last and would
// overwrite a longer text.
Bytes PaperRecord(WORD id, const std::string& mediaText, WORD mediaId) {
    Bytes r(kPaperBytes, 0);
    PutU16(r, 0, id);
    PutText(r, 72, mediaText);
    PutU16(r, 108, mediaId);
    return r;
}

// Same scheme as a paper record with other offsets: the text at 20 has 32 bytes before the number
// at 52.
Bytes MediaTypeRecord(WORD id, const std::string& mediaText, WORD mediaId) {
    Bytes r(kMediaTypeBytes, 0);
    PutU16(r, 0, id);
    PutText(r, 20, mediaText);
    PutU16(r, 52, mediaId);
    return r;
}

Bytes PaperSourceRecord(WORD id, WORD code) {
    Bytes r(kPaperSourceBytes, 0);
    PutU16(r, 0, id);
    PutU16(r, 14, code);
    return r;
}

// Ends in a backslash, so callers can append a file name directly.
std::u16string DriverFolder() { return std::u16string(zq::kDriverPath) + u"\\"; }

// Maps the Windows path to one on the host and creates the folder first, so tests may call this
// before anything else has set it up.
void WriteDriverFile(const std::u16string& name, const std::string& bytes) {
    const auto host = zq::MapWindowsPath(std::u16string_view(DriverFolder() + name));
    std::filesystem::create_directories(host.parent_path());
    zq::test::WriteFileBytes(host, bytes);
}

void WriteDriverFile(const std::u16string& name, const Bytes& bytes) {
    WriteDriverFile(name, std::string(bytes.begin(), bytes.end()));
}

// Registers the driver before the printer, because the printer refers to it by name. Returns null
// if either step fails; otherwise the caller owns the handle and closes it. The casts are needed
// only because the structures hold non-const pointers.
HANDLE AddDriverPrinter(const char16_t* printer, const char16_t* driver, const char16_t* dataFile) {
    DRIVER_INFO_2W d{};
    d.pName = const_cast<LPWSTR>(driver);
    d.pDataFile = const_cast<LPWSTR>(dataFile);
    if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d))) return nullptr;
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(printer);
    info.pDriverName = const_cast<LPWSTR>(driver);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// Creates the driver folder first, so that the ini file has a place to be written. Returns false
// when the entry could not be stored.
bool SetDriverIni(const std::u16string& iniName, const char16_t* section, const char16_t* key, const char16_t* value) {
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(zq::kDriverPath)));
    const std::u16string path = DriverFolder() + iniName;
    return WritePrivateProfileStringW(section, key, value, path.c_str()) != FALSE;
}

} // namespace zq::pngout::test
