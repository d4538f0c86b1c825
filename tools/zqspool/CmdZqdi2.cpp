// zqdi2: reads and sets single settings of a printer through the DEVMODE
// settings API of its driver module, as an outside program does: the module
// named by the printer's driver information is loaded and a handle opened
// with mode 0. Nothing is stored in the printer; the handle is closed on
// every path, and a file is written only when every step succeeded.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/WideFormat.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DriverModule.h"

namespace {

using zq::spool::LoadDriverModule;
using zq::spool::ModuleHandle;
using zq::spool::PrinterHandle;

using zq::spool::Args;

// This has to match the name registered at the end of the file, since ReadRequest looks up both
// the usage line and the options that take a value under it.
constexpr const char* kZqdi2What = "zqdi2";
constexpr char kDevmodeOut[] = "--devmode-out";
// Passed as the last argument of getData, getRange and setData alike, so that a value is set among
// the same values it is read back from.
constexpr uint32_t kCurrentValues = 0;
constexpr uint32_t kFunctionName = 0;
// The size tried first for a value. ReadValue asks again when the driver wants more room, and
// ValueRecord grows past it for a long text.
constexpr uint32_t kDataRecordBytes = sizeof(ZQDI2DataRecord);

// One line in the family's form, exit status 1.
int FailZqdi2(const std::string& reason, int32_t code)
{
    return zq::spool::Fail(kZqdi2What, reason + " (" + std::to_string(code) + ")");
}

// FailZqdi2 puts the number after these words, so two codes that both fall to the default can
// still be told apart.
std::string CodeReason(int32_t code)
{
    switch (code) {
    case ZQDI2_ERR_UNKNOWN: return "the printer's model has no such function";
    case ZQDI2_VALUE_REFUSED: return "the value is not offered";
    case ZQDI2_ERR_ARGUMENT: return "the value does not fit the function";
    case ZQDI2_ERR_NOT_SUPPORTED: return "the printer's driver does not support this";
    default: return "the driver answered a failure";
    }
}

// The entry points of the driver module, looked up at run time. The types come from the
// declarations in ZQDriverAPI.h, so a changed signature there changes the calls here too. The
// pointers hold only while the module stays loaded.
struct Exports {
    decltype(&ZQDI2_OpenW) open = nullptr;
    decltype(&ZQDI2_Close) close = nullptr;
    decltype(&ZQDI2_GetSupportFunction) getSupportFunction = nullptr;
    decltype(&ZQDI2_GetRscStringW) getRscString = nullptr;
    decltype(&ZQDI2_GetData) getData = nullptr;
    decltype(&ZQDI2_SetData) setData = nullptr;
    decltype(&ZQDI2_GetRange) getRange = nullptr;
    decltype(&ZQDI2_GetDevModeW) getDevMode = nullptr;

    bool Bind(HMODULE module)
    {
        // The chain stops at the first name the module lacks and leaves the later pointers null,
        // so nothing may be called through the table after a false result. All eight are required,
        // even for a listing that never sets a value.
        return zq::BindProc(module, "ZQDI2_OpenW", open) && zq::BindProc(module, "ZQDI2_Close", close) &&
               zq::BindProc(module, "ZQDI2_GetSupportFunction", getSupportFunction) &&
               zq::BindProc(module, "ZQDI2_GetRscStringW", getRscString) &&
               zq::BindProc(module, "ZQDI2_GetData", getData) && zq::BindProc(module, "ZQDI2_SetData", setData) &&
               zq::BindProc(module, "ZQDI2_GetRange", getRange) &&
               zq::BindProc(module, "ZQDI2_GetDevModeW", getDevMode);
    }
};

// An open handle, closed when it goes.
class Session {
public:
    // Takes over a handle that api.open has returned. The table is kept by reference, so it must
    // outlive the session.
    Session(const Exports& api, ZQDI2HANDLE handle) : api_(api), handle_(handle) {}
    ~Session() { api_.close(handle_); }
    // A copy would close the same handle a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    const Exports& api() const { return api_; }
    ZQDI2HANDLE handle() const { return handle_; }

private:
    const Exports& api_;
    ZQDI2HANDLE handle_;
};

// What the command line asks for. Without a function all of them are listed; a value comes only
// with a function, because it is the word after it.
struct Request {
    std::string printer;
    std::optional<uint32_t> function;
    std::optional<std::string> value; // read by the function's type
    std::optional<std::string> devmodeOut;
};

// Reads a 32-bit number, signed or not, in decimal or after 0x. The range is -2147483648 to
// 4294967295, and what lies above 2147483647 keeps its bits: "4294967295" and "-1" both give -1.
std::optional<int32_t> Zqdi2Number(const std::string& text)
{
    DWORD value = 0;
    if (!text.empty() && text[0] == '-') {
        // 0x80000000 is the size of the lowest int32_t, so "-2147483648" passes and "-2147483649"
        // does not.
        if (!zq::spool::ParseDword(text.substr(1), value) || value > 0x80000000u)
            return std::nullopt;
        // Subtracting in unsigned arithmetic cannot overflow, even for the lowest number, which
        // has no positive counterpart in int32_t.
        return static_cast<int32_t>(0u - value);
    }
    if (text.empty() || !zq::spool::ParseDword(text, value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// Fills the request and returns 0, or prints the error and returns the exit status. It runs before
// the printer is opened, so a bad command line costs no call to the driver.
int ReadRequest(const Args& args, Request& request)
{
    zq::spool::Options options;
    std::string bad;
    // A negative value such as -5 starts with one dash and stays a positional word; only words
    // that start with two dashes are taken as options.
    if (!zq::spool::ParseOptions(args, zq::spool::ValuedOptions(kZqdi2What), options, bad))
        return zq::spool::Fail(kZqdi2What, bad);
    if (options.positional.empty() || options.positional.size() > 3)
        return zq::spool::Fail(kZqdi2What, zq::spool::CommandUsage(kZqdi2What));
    request.printer = options.positional[0];
    if (options.positional.size() > 1) {
        // The API numbers functions with 32 bits and no sign.
        DWORD id = 0;
        // ParseDword also takes hexadecimal, so 0x10 and 16 name the same function.
        if (!zq::spool::ParseDword(options.positional[1], id))
            return FailZqdi2("the function id must be a whole number from 0 to 4294967295 (zqdi2 " + request.printer +
                                 " lists the printer's), not " + zq::spool::EchoInput(options.positional[1]),
                             ZQDI2_ERR_ARGUMENT);
        request.function = id;
    }
    if (options.positional.size() > 2)
        request.value = options.positional[2];
    if (const std::string* out = options.Find(kDevmodeOut)) {
        // A file the user may not write is refused before anything is listed.
        if (std::string reason; !zq::spool::MayWriteThere(*out, reason))
            return zq::spool::Fail(kZqdi2What, reason);
        request.devmodeOut = *out;
    }
    return 0;
}

// The display name of a function; empty when it has none.
std::string FunctionName(const Session& session, uint32_t functionId)
{
    // The first call passes no buffer and only asks for the size; any answer but
    // ZQDI2_SIZE_RETURNED means there is no name to show.
    uint32_t size = 0;
    if (session.api().getRscString(session.handle(), kFunctionName, functionId, 0, nullptr, &size) !=
            ZQDI2_SIZE_RETURNED ||
        size == 0)
        return {};
    std::u16string text(size, u'\0');
    if (session.api().getRscString(session.handle(), kFunctionName, functionId, 0, text.data(), &size) != ZQDI2_OK)
        return {};
    // Built again from c_str() so that the text ends at its first null; otherwise the unused end
    // of the buffer would be converted too.
    return zq::spool::Narrow(std::u16string(text.c_str()));
}

// The current value as text; the family's code when it cannot be read.
int32_t ReadValue(const Session& session, uint32_t functionId, std::string& text, uint32_t* valueType = nullptr)
{
    // Most of the work is one call with a buffer of the fixed size. Only ZQDI2_ERR_BUFFER_SMALL
    // leads to a second call, with the size the driver wrote back. On failure the text is left as
    // it was, which ListFunctions relies on.
    std::vector<BYTE> buffer(kDataRecordBytes);
    uint32_t size = kDataRecordBytes;
    int32_t code = session.api().getData(session.handle(), functionId, buffer.data(), &size, kCurrentValues);
    if (code == ZQDI2_ERR_BUFFER_SMALL) {
        buffer.assign(size, 0);
        code = session.api().getData(session.handle(), functionId, buffer.data(), &size, kCurrentValues);
    }
    if (code != ZQDI2_OK)
        return code;
    const auto* record = reinterpret_cast<const ZQDI2DataRecord*>(buffer.data());
    // ShowFunction needs the type to know how to read the value the user typed.
    if (valueType)
        *valueType = record->valueType;
    switch (record->valueType) {
    case ZQDI2_TYPE_LIST: text = std::to_string(record->value.element); break;
    case ZQDI2_TYPE_INTEGER: text = std::to_string(record->value.integer); break;
    case ZQDI2_TYPE_DOUBLE: text = zq::RealText(record->value.real); break;
    // Every type other than the three above is shown as text, in quotes, so that an empty text
    // still prints as something visible.
    default: text = "\"" + zq::spool::Narrow(std::u16string(record->value.text)) + "\""; break;
    }
    return ZQDI2_OK;
}

// Describes the values a function takes: the items of a list, "minimum..maximum" for numbers, or
// the longest length of a text. The items are appended while the other forms are assigned, so the
// caller passes an empty string.
int32_t ReadRange(const Session& session, uint32_t functionId, std::string& text)
{
    uint32_t size = 0;
    int32_t code = session.api().getRange(session.handle(), functionId, nullptr, &size, kCurrentValues);
    if (code != ZQDI2_SIZE_RETURNED)
        return code;
    // The size in bytes is rounded up to whole words and eight zeroed words are added: 18 bytes
    // give 5 + 8 = 13 words.
    std::vector<uint32_t> words((size + 3) / 4 + 8, 0);
    auto* record = reinterpret_cast<ZQDI2RangeRecord*>(words.data());
    code = session.api().getRange(session.handle(), functionId, record, &size, kCurrentValues);
    if (code != ZQDI2_OK)
        return code;
    switch (record->valueType) {
    case ZQDI2_TYPE_LIST:
        // The items start at the fifth word. The second test keeps a count larger than the buffer
        // from being followed past its end: with 13 words at most nine items are read.
        for (uint32_t i = 0; i < record->count && 4 + i < words.size(); ++i)
            text += (i == 0 ? "" : " ") + std::to_string(words[4 + i]);
        break;
    case ZQDI2_TYPE_INTEGER:
        text = std::to_string(record->range.integer.minimum) + ".." + std::to_string(record->range.integer.maximum);
        break;
    case ZQDI2_TYPE_DOUBLE:
        text = zq::RealText(record->range.real.minimum) + ".." + zq::RealText(record->range.real.maximum);
        break;
    default: text = "text of at most " + std::to_string(record->range.maxLength) + " characters"; break;
    }
    return ZQDI2_OK;
}

// Prints one line for each function: id, name and current value, with tabs between them. The ids
// are fetched in two calls, first their count and then the ids themselves.
int ListFunctions(const Session& session)
{
    uint32_t count = 0;
    int32_t code = session.api().getSupportFunction(session.handle(), nullptr, &count);
    if (code != ZQDI2_SIZE_RETURNED)
        return FailZqdi2("the supported functions cannot be read", code);
    std::vector<uint32_t> ids(count);
    code = session.api().getSupportFunction(session.handle(), ids.data(), &count);
    if (code != ZQDI2_OK)
        return FailZqdi2("the supported functions cannot be read", code);
    for (uint32_t id : ids) {
        std::string value = "-";
        // The result is not checked on purpose of the listing: a function whose value cannot be
        // read keeps the "-" and the listing goes on.
        ReadValue(session, id, value);
        const std::string name = FunctionName(session, id);
        std::printf("%u\t%s\t%s\n", id, name.empty() ? "-" : name.c_str(), value.c_str());
    }
    return 0;
}

// A real number written in full ("3.7", "-2", "1e2"); none when any of the
// text is left over or the number is not finite.
std::optional<double> Zqdi2Real(const std::string& text)
{
    // strtod skips leading white space, so a text such as " 3" has to be refused before the call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // For "3.7x" the end stops at the x, and for a text without digits it stays at the start, so
    // both are refused. "inf", "nan" and "1e999" are read to the end but are not finite.
    if (*end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The record the API takes for a value of the function's type; a reason when
// the text is not such a value.
std::optional<std::vector<BYTE>> ValueRecord(uint32_t valueType, const std::string& text, std::string& reason)
{
    // The bytes start as zeros, so whatever part of the record is not set below is zero when the
    // driver gets it.
    std::vector<BYTE> bytes(kDataRecordBytes, 0);
    auto* record = reinterpret_cast<ZQDI2DataRecord*>(bytes.data());
    record->valueType = valueType;
    record->count = 1;
    record->size = kDataRecordBytes;
    switch (valueType) {
    case ZQDI2_TYPE_DOUBLE: {
        const auto real = Zqdi2Real(text);
        if (!real) {
            reason = "the value is not a number: " + text;
            return std::nullopt;
        }
        record->value.real = *real;
        return bytes;
    }
    case ZQDI2_TYPE_LIST:
    case ZQDI2_TYPE_INTEGER: {
        const auto whole = Zqdi2Number(text);
        if (!whole) {
            // Tells "3.5", a number the function cannot take, from "abc", which is no number at
            // all.
            reason = Zqdi2Real(text) ? "the value is not a whole number: " + text
                                     : "the value is not a number: " + text;
            return std::nullopt;
        }
        record->value.integer = *whole;
        return bytes;
    }
    default: {
        const std::u16string wide = zq::spool::Wide(text);
        // A short text still fills a whole fixed record, and a longer one gets the size the macro
        // gives. This may move the bytes, so the record pointer is taken again and the header
        // fields are written anew.
        bytes.assign(std::max<std::size_t>(kDataRecordBytes, ZQDI2_TEXT_RECORD_SIZE(wide.size())), 0);
        record = reinterpret_cast<ZQDI2DataRecord*>(bytes.data());
        record->valueType = valueType;
        // The count includes the terminating null, so "abc" gives 4. The copy below leaves the
        // null out, as the zeroed buffer already holds it.
        record->count = static_cast<uint32_t>(wide.size() + 1);
        record->size = static_cast<uint32_t>(bytes.size());
        std::memcpy(bytes.data() + offsetof(ZQDI2DataRecord, value), wide.data(), wide.size() * sizeof(char16_t));
        return bytes;
    }
    }
}

int32_t SetFunctionValue(const Session& session, uint32_t functionId, std::vector<BYTE>& record)
{
    return session.api().setData(session.handle(), functionId, reinterpret_cast<ZQDI2DataRecord*>(record.data()),
                                 static_cast<uint32_t>(record.size()), kCurrentValues);
}

// Shows one function, after setting it when a value was given. The output is printed only at the
// end, so a refused value leaves nothing on the standard output.
int ShowFunction(const Session& session, const Request& request)
{
    const uint32_t id = *request.function;
    std::string value;
    uint32_t valueType = 0;
    // This read comes first even when a value is to be set: it gives the type the text is read by,
    // and an unknown function fails here.
    int32_t code = ReadValue(session, id, value, &valueType);
    if (code != ZQDI2_OK)
        return FailZqdi2("function " + std::to_string(id) + ": " + CodeReason(code), code);
    if (request.value) {
        std::string reason;
        auto record = ValueRecord(valueType, *request.value, reason);
        if (!record)
            return FailZqdi2(reason, ZQDI2_ERR_ARGUMENT);
        code = SetFunctionValue(session, id, *record);
        if (code != ZQDI2_OK)
            return FailZqdi2("function " + std::to_string(id) + " = " + *request.value + ": " + CodeReason(code), code);
        value.clear();
        // Read back from the driver, so the line printed is the value it now holds and not the
        // text the user typed.
        if ((code = ReadValue(session, id, value)) != ZQDI2_OK)
            return FailZqdi2("function " + std::to_string(id) + ": " + CodeReason(code), code);
    }
    std::string range;
    // A range that cannot be read is no failure of the command; it prints as "-".
    const int32_t ranged = ReadRange(session, id, range);
    const std::string name = FunctionName(session, id);
    std::printf("function: %u %s\n", id, name.empty() ? "-" : name.c_str());
    std::printf("value: %s\n", value.c_str());
    std::printf("range: %s\n", ranged == ZQDI2_OK ? range.c_str() : "-");
    return 0;
}

// Writes the DEVMODE of the open handle. RunZqdi2 calls it after ShowFunction on the same session,
// so a value set there has been handed to the driver first.
int WriteDevmode(const Session& session, const std::string& path)
{
    uint32_t size = 0;
    int32_t code = session.api().getDevMode(session.handle(), nullptr, &size);
    if (code != ZQDI2_SIZE_RETURNED)
        return FailZqdi2("the DEVMODE cannot be read", code);
    std::vector<BYTE> buffer(size);
    code = session.api().getDevMode(session.handle(), reinterpret_cast<struct DEVMODEW*>(buffer.data()), &size);
    if (code != ZQDI2_OK)
        return FailZqdi2("the DEVMODE cannot be read", code);
    if (std::string reason; !zq::spool::WriteOutputFile(path, buffer, reason))
        return zq::spool::Fail(kZqdi2What, reason);
    return 0;
}

int RunZqdi2(const Args& args)
{
    Request request;
    if (const int bad = ReadRequest(args, request); bad != 0)
        return bad;
    const std::u16string printerName = zq::spool::Wide(request.printer);
    HANDLE opened = nullptr;
    // An empty name gets its own message and never reaches OpenPrinterW.
    if (request.printer.empty())
        return FailZqdi2(zq::spool::kEmptyPrinterName, ZQDI2_ERR_NO_WRAPPER);
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &opened, nullptr)) {
        // A printer that is there but cannot be opened (its installation did
        // not finish, its name is too long) is named with its reason.
        const DWORD why = GetLastError();
        if (why == ERROR_INVALID_PRINTER_NAME)
            return FailZqdi2("no printer named " + request.printer, ZQDI2_ERR_NO_WRAPPER);
        return FailZqdi2(request.printer + ": " + zq::spool::ErrorText(why), ZQDI2_ERR_NO_WRAPPER);
    }
    PrinterHandle printer(opened);
    // The order of these locals matters. They are destroyed in reverse, so the session closes its
    // handle through the table while the module is still loaded, and the module goes before the
    // printer handle.
    ModuleHandle module = LoadDriverModule(printer.get());
    Exports api;
    if (!module || !api.Bind(module.get()))
        return zq::spool::Fail(kZqdi2What, "the driver of " + request.printer + " offers no DEVMODE settings API");
    ZQDI2HANDLE handle = nullptr;
    const int32_t code = api.open(printerName.c_str(), u"", ZQDI2_MODE_CURRENT, &handle);
    if (code != ZQDI2_OK)
        return FailZqdi2("the printer's settings cannot be opened", code);
    // Made only after a successful open, so every later return closes the handle and a failed open
    // closes nothing.
    Session session(api, handle);
    const int shown = request.function ? ShowFunction(session, request) : ListFunctions(session);
    // A failed listing or setting ends here with its exit status, and no DEVMODE file is written.
    if (shown != 0 || !request.devmodeOut)
        return shown;
    return WriteDevmode(session, *request.devmodeOut);
}

// Registered while the program starts, before any command runs. ReadRequest accepts --devmode-out
// only because it is listed here with a value.
const zq::spool::GroupRegistrar kZqdi2Group("DEVMODE settings API",
                                            {
                                                {"zqdi2",
                                                 "zqdi2 PRINTER [FID [VALUE]] [--devmode-out FILE]",
                                                 "lists, shows or sets the printer's settings through the driver's API "
                                                 "(nothing is stored in the printer)",
                                                 RunZqdi2,
                                                 true,
                                                 {{kDevmodeOut, "FILE"}}},
                                            });

} // namespace
