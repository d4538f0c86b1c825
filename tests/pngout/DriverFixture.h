// Driver data written for the tests from the vocabulary of the driver data
// environment: a binary resource file built table by table, and a driver whose
// data file (INI or PPD) lives in the driver folder of the system root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace zq::pngout::test {

using Bytes = std::vector<BYTE>;

struct TableSpec {
    DWORD type;
    DWORD recordSize;
    std::vector<Bytes> records;
};

struct ResourceHeaderSpec {
    WORD format = 1;
    DWORD flags = 0;
    DWORD value = 0;
    WORD paperLayout = 1;
};

// Header, directory, then the records of each table in order; every record is
// cut or zero-padded to its table's record size.
Bytes BuildResourceFile(const std::vector<TableSpec>& tables, const ResourceHeaderSpec& header = {});

void PutU16(Bytes& record, std::size_t at, std::uint16_t value);
void PutU32(Bytes& record, std::size_t at, std::uint32_t value);
void PutText(Bytes& record, std::size_t at, const std::string& text);
std::uint16_t GetU16(const BYTE* record, std::size_t at);
std::int32_t GetI32(const BYTE* record, std::size_t at);

// 128-byte paper record: id, media size id as text at 72 and as u16 at 108.
Bytes PaperRecord(WORD id, const std::string& mediaText, WORD mediaId);
// 62-byte media type record: id, text at 20, u16 at 52.
Bytes MediaTypeRecord(WORD id, const std::string& mediaText, WORD mediaId);
// 32-byte paper source record: id, code at 14.
Bytes PaperSourceRecord(WORD id, WORD code);

// The driver folder of the system root in Windows form, with a trailing
// backslash.
std::u16string DriverFolder();
// Writes a file of the driver folder (host bytes as given).
void WriteDriverFile(const std::u16string& name, const std::string& bytes);
void WriteDriverFile(const std::u16string& name, const Bytes& bytes);
// Installs driver `driver` with the data file `dataFile` of the driver folder
// and a printer of that driver; the caller closes the handle.
HANDLE AddDriverPrinter(const char16_t* printer, const char16_t* driver, const char16_t* dataFile);
// Sets a key of the INI file in the driver folder.
bool SetDriverIni(const std::u16string& iniName, const char16_t* section, const char16_t* key, const char16_t* value);

} // namespace zq::pngout::test
