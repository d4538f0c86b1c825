// Device-operation core module stand-in. Files under <system root>/extmodule/
// (names in standins/StandinFiles.h):
//   refuse        when it exists, Initialize answers no context
//   record        the printer record answered as struct value 11
//   values        "<id> <value>" lines: the DWORD values (SetDWORDValue rewrites them)
//   modelchanged, updateinfo, updatecfgx, jobs
//                 the answers of CheckModelNameHasChanged (default 0),
//                 UpdatePrinterInfo (default 0 = success), UpdateCFGXFile
//                 (default 1) and PrintJobsExists (default 0)
//   calls         written: one line per call
// Two further builds lack the optional job exports or a required export.
#include "platform/WideString.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace files = zq::standin::extmodule;

// Exports a C interface whose lasting state is in files, not in memory. Initialize allocates a
// Context, which the calls that need one only test for null, and Release deletes it. SetDWORDValue
// rewrites the values file that GetDWORDValue reads, so a value outlives its context and is shared
// by all contexts. The check, update and job queries read their answer files anew on each call, so
// an answer can be changed while a context is open.
struct Context {
    DWORD flags;
};

void Journal(const std::string& line) { zq::standin::AppendLine(files::kFolder, files::kCalls, line); }

// Takes the numbers in pairs. From "5 1 7" only 5 = 1 results, because the loop stops when an id
// has no value after it. If an id occurs twice, the later value wins.
std::map<DWORD, DWORD> ReadValues()
{
    std::map<DWORD, DWORD> values;
    const std::vector<long> numbers = zq::standin::ReadNumbers(files::kFolder, files::kValues);
    for (size_t i = 0; i + 1 < numbers.size(); i += 2)
        values[static_cast<DWORD>(numbers[i])] = static_cast<DWORD>(numbers[i + 1]);
    return values;
}

// Replaces the whole file, so the map must hold all the values and not just the changed one.
void WriteValues(const std::map<DWORD, DWORD>& values)
{
    // Opening an ofstream does not create missing folders, so they have to exist first.
    std::filesystem::create_directories(zq::standin::DataFile(files::kFolder, files::kValues).parent_path());
    std::ofstream out(zq::standin::DataFile(files::kFolder, files::kValues), std::ios::trunc);
    for (const auto& [id, value] : values)
        out << id << ' ' << value << '\n';
}

// Gives lower-case digits without prefix or leading zeros: 255 becomes "ff".
std::string Hex(ULONGLONG value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

long Answer(const char* name, long fallback) { return zq::standin::ReadNumber(files::kFolder, name, fallback); }

} // namespace

// C linkage keeps the names unmangled, so that the functions can be looked up by their plain
// names.
#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

// Returns a context that the caller owns and must hand to Release, or null on refusal, on a null
// printer name or on a standard exception. The attempt is recorded before any of the refusals.
ZQ_EXPORT_C void* Initialize(LPCWSTR printerName, DWORD flags)
{
    try {
        Journal("init " + (printerName != nullptr ? zq::WideToUtf8(printerName) : "<null>") + " " +
                std::to_string(flags));
        if (printerName == nullptr || zq::standin::Exists(files::kFolder, files::kRefuse))
            return nullptr;
        return new Context{flags};
    } catch (const std::exception&) {
        return nullptr;
    }
}

ZQ_EXPORT_C void Release(void* context)
{
    Journal("release");
    // The cast back is needed because deleting a void pointer is undefined. A null context is
    // harmless here, since delete ignores it.
    delete static_cast<Context*>(context);
}

// Answers -1 without a context and otherwise the number from the file.
ZQ_EXPORT_C int CheckModelNameHasChanged(void* context)
{
    if (context == nullptr)
        return -1;
    Journal("check");
    return static_cast<int>(Answer(files::kModelChanged, 0));
}

ZQ_EXPORT_C int UpdatePrinterInfo(void* context, ULONGLONG mask, DWORD)
{
    if (context == nullptr)
        return -1;
    Journal("updateinfo " + Hex(mask));
    return static_cast<int>(Answer(files::kUpdateInfo, 0));
}

ZQ_EXPORT_C BOOL UpdateCFGXFile(void* context, ULONGLONG mask, DWORD option)
{
    if (context == nullptr)
        return FALSE;
    Journal("updatecfgx " + Hex(mask) + " " + std::to_string(option));
    // Any number other than 0 in the file counts as success.
    return Answer(files::kUpdateCfgx, 1) != 0 ? TRUE : FALSE;
}

// For an id that is not in the file the result is FALSE and the caller's value stays untouched.
// Reads are not recorded.
ZQ_EXPORT_C BOOL GetDWORDValue(void* context, DWORD id, DWORD, DWORD* value)
{
    if (context == nullptr || value == nullptr)
        return FALSE;
    const auto values = ReadValues();
    const auto found = values.find(id);
    if (found == values.end())
        return FALSE;
    *value = found->second;
    return TRUE;
}

ZQ_EXPORT_C BOOL GetStringValueW(void*, DWORD, DWORD, LPWSTR, DWORD*) { return FALSE; }

ZQ_EXPORT_C BOOL GetStructValue(void* context, DWORD id, DWORD, void* buffer, DWORD* size)
{
    std::string record;
    // The file is read last in this chain, only once the arguments and the id have been accepted.
    if (context == nullptr || buffer == nullptr || size == nullptr || id != files::kPrinterRecordId ||
        !zq::standin::ReadAll(files::kFolder, files::kRecord, record))
        return FALSE;
    // The module fills at most the caller's room and says how much it wrote.
    const DWORD length = static_cast<DWORD>(std::min<size_t>(record.size(), *size));
    // With a record of 100 bytes and room for 64, the first 64 are copied, the size is set to 64
    // and the call still succeeds.
    std::memcpy(buffer, record.data(), length);
    *size = length;
    return TRUE;
}

ZQ_EXPORT_C BOOL SetDWORDValue(void* context, DWORD id, DWORD, DWORD value)
{
    if (context == nullptr)
        return FALSE;
    Journal("setdword " + std::to_string(id) + " " + std::to_string(value));
    // All the values are read first because WriteValues truncates the file; writing only the new
    // one would lose the others.
    auto values = ReadValues();
    values[id] = value;
    WriteValues(values);
    return TRUE;
}

// Only records the call. The text is not stored, and null is recorded like an empty text.
ZQ_EXPORT_C BOOL SetStringValueW(void* context, DWORD id, DWORD, LPCWSTR text)
{
    if (context == nullptr)
        return FALSE;
    Journal("setstring " + std::to_string(id) + " \"" + (text != nullptr ? zq::WideToUtf8(text) : "") + "\"");
    return TRUE;
}

#ifndef ZQ_EXTMODULE_NO_SETSTRUCT
ZQ_EXPORT_C BOOL SetStructValue(void*, DWORD, DWORD, const void*, DWORD) { return FALSE; }
#endif
#ifndef ZQ_EXTMODULE_NO_JOBS
// Only exactly 1 counts as yes, unlike in UpdateCFGXFile, where any number but 0 does.
ZQ_EXPORT_C BOOL PrintJobsExists(void* context) { return context != nullptr && Answer(files::kJobs, 0) == 1; }
// Leaves the jobs file alone, so PrintJobsExists answers the same afterwards.
ZQ_EXPORT_C BOOL DeletePrintJobs(void* context)
{
    if (context == nullptr)
        return FALSE;
    Journal("deletejobs");
    return TRUE;
}
#endif
