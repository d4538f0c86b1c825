// password-dialog: asks for a confidential job's user name, job name and
// password as the print path of an application does, through the printer's
// driver module (DispPasswordDialog). The password comes only from standard
// input, never from the command line where other users could read it; the
// dialog is written as PNG and ends with OK (Cancel with --cancel), and what
// it handed back is printed without the password.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string.h>
#include <string>

#include "api/ZQDriverAPI.h"
#include "datamgr/DataManagerUniv.h"
#include "datamgr/StoredProductLine.h"
#include "platform/WideString.h"
#include "platform/ui/UiDriver.h"
#include "settings/ModelInfo.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DialogScript.h"
#include "tools/zqspool/DriverModule.h"
#include "tools/zqspool/ReadOnlyDataManager.h"

namespace {

using namespace zq::spool;

constexpr const char* kPasswordDialog = "password-dialog";
constexpr WORD kDialogId = 5550;
// More than any password field holds: what comes beyond is refused, not cut.
constexpr std::size_t kMostPasswordInput = 64;

using DispPasswordDialogFn = decltype(&DispPasswordDialog);

struct Request {
    std::string printer;
    std::string user;
    std::string jobName;
    bool passwordFromInput = false;
    std::string screenshot;
    bool cancel = false;
};

// Wipes the text's bytes before it goes, so no password stays in freed memory.
struct WipedText {
    std::string text;
    ~WipedText() { explicit_bzero(text.data(), text.size()); }
};

struct WipedRecord {
    SJobPasswordRecord record{};
    ~WipedRecord() { explicit_bzero(&record, sizeof(record)); }
};

bool ParseRequest(const Args& args, Request& request, std::string& bad)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        std::string* value = word == "--user"         ? &request.user
                             : word == "--job-name"   ? &request.jobName
                             : word == "--screenshot" ? &request.screenshot
                                                      : nullptr;
        if (value != nullptr) {
            if (i + 1 >= args.size()) {
                bad = word + " needs a value";
                return false;
            }
            *value = args[++i];
        } else if (word == "--password-stdin") {
            request.passwordFromInput = true;
        } else if (word == "--cancel") {
            request.cancel = true;
        } else if (word.rfind("--", 0) == 0) {
            bad = "unknown option " + EchoInput(word);
            return false;
        } else if (request.printer.empty()) {
            request.printer = word;
        } else {
            bad = CommandUsage("password-dialog");
            return false;
        }
    }
    if (request.printer.empty())
        bad = CommandUsage("password-dialog");
    return bad.empty();
}

// The text in the system code page into a field, terminated; false with the
// reason when a character has no single-byte form or the text is too long.
bool IntoField(const std::string& what, const std::string& utf8, char* field, std::size_t size, std::string& reason)
{
    const std::u16string wide = Wide(utf8);
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                          &lossy);
    if (lossy || (bytes == 0 && !wide.empty())) {
        reason = "the " + what + " has characters the system code page cannot hold";
        return false;
    }
    if (static_cast<std::size_t>(bytes) >= size) {
        reason = "the " + what + " is longer than the " + std::to_string(size - 1) + " bytes of its field";
        return false;
    }
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), field, bytes, nullptr, nullptr);
    field[bytes] = '\0';
    return true;
}

// The password on standard input, its line end dropped.
bool ReadPassword(WipedText& password, std::string& reason)
{
    char buffer[kMostPasswordInput + 1];
    const std::size_t read = std::fread(buffer, 1, sizeof(buffer), stdin);
    password.text.assign(buffer, read);
    explicit_bzero(buffer, sizeof(buffer));
    if (read > kMostPasswordInput) {
        reason = "the password on standard input is too long: at most " + std::to_string(kMostPasswordInput) +
                 " bytes are read";
        return false;
    }
    while (!password.text.empty() && (password.text.back() == '\n' || password.text.back() == '\r'))
        password.text.pop_back();
    if (password.text.empty()) {
        reason = "no password on standard input";
        return false;
    }
    return true;
}

bool FillRecord(const Request& request, SJobPasswordRecord& record, std::string& reason)
{
    if (!IntoField("user name", request.user, record.userName, sizeof(record.userName), reason) ||
        !IntoField("job name", request.jobName, record.jobName, sizeof(record.jobName), reason))
        return false;
    if (!request.passwordFromInput)
        return true;
    WipedText password;
    return ReadPassword(password, reason) &&
           IntoField("password", password.text, record.jobPassword, sizeof(record.jobPassword), reason);
}

// A field of the record as text, up to its terminator.
template <std::size_t N>
std::string AnsiText(const char (&field)[N])
{
    const int length = static_cast<int>(strnlen(field, N));
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    const int chars = MultiByteToWideChar(CP_ACP, 0, field, length, wide.data(), length);
    wide.resize(chars > 0 ? static_cast<std::size_t>(chars) : 0);
    return Narrow(wide);
}

// The settings that take the record's fields in the dialog: the user name,
// the job name and the password.
struct ModelField {
    const char* what;
    DWORD functionId;
    std::size_t offset;
    std::size_t size;
};
constexpr ModelField kModelFields[] = {
    {"user name", 312, offsetof(SJobPasswordRecord, userName), sizeof(SJobPasswordRecord::userName)},
    {"job name", 313, offsetof(SJobPasswordRecord, jobName), sizeof(SJobPasswordRecord::jobName)},
    {"password", 314, offsetof(SJobPasswordRecord, jobPassword), sizeof(SJobPasswordRecord::jobPassword)},
};

// Why the printer's model refuses a field of the record, as the dialog's
// settings do before it opens: its length or its characters; empty when the
// model takes every field or cannot be read.
std::string ModelRefusal(HANDLE printer, const SJobPasswordRecord& record)
{
    WORD line = DataMgr::StoredProductLine(printer);
    if (line < DataMgr::kProductLineInk || line > DataMgr::kProductLineUnivLIJ)
        line = DataMgr::kProductLineInk;
    auto manager = std::make_unique<CReadOnlyDataManager>(line);
    if (manager->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                            UICore::ModelLoadFlags::NoCacheWrite, 0) == 0)
        return {};
    UICore::CUICore* engine = manager->GetUICore();
    if (engine == nullptr)
        return {};
    for (const ModelField& field : kModelFields) {
        const char* text = reinterpret_cast<const char*>(&record) + field.offset;
        const int length = static_cast<int>(strnlen(text, field.size));
        if (length == 0)
            continue;
        std::u16string wide(static_cast<std::size_t>(length), u'\0');
        const int chars = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length);
        wide.resize(chars > 0 ? static_cast<std::size_t>(chars) : 0);
        DWORD bufferChars = 0;
        engine->GetStringValue(field.functionId, nullptr, 0, &bufferChars, 0);
        const std::size_t most = bufferChars > 0 ? bufferChars - 1 : 0;
        const bool taken = engine->SetStringValue(field.functionId, wide.c_str(), static_cast<DWORD>(wide.size() + 1),
                                                  nullptr, 0) == S_OK;
        explicit_bzero(wide.data(), wide.size() * sizeof(char16_t));
        if (taken)
            continue;
        const std::string refused = std::string("the printer's model refused the ") + field.what + ": ";
        if (bufferChars > 0 && static_cast<std::size_t>(chars) > most)
            return refused + "it has " + std::to_string(chars) + " characters, the model allows at most " +
                   std::to_string(most);
        return refused + "it has characters the model does not allow";
    }
    return {};
}

std::string RefusalOf(int32_t result, const Request& request)
{
    if (result == ZQ_PASSWORD_NO_DIALOG)
        return "the driver cannot ask for a password on this printer (result 0)";
    // The dialog confirms no empty password: without one, that is the reason.
    if (result == ZQ_PASSWORD_REFUSED && !request.cancel && !request.passwordFromInput)
        return "no password was confirmed: none was given, and the dialog confirms no empty one "
               "(--password-stdin reads it from standard input) (result 2)";
    if (result == ZQ_PASSWORD_REFUSED)
        return "no password was confirmed: the dialog was cancelled, refused the input or could not be shown (result "
               "2)";
    return "the dialog ended with result " + std::to_string(result);
}

int RunPasswordDialog(const Args& args)
{
    Request request;
    std::string reason;
    if (!ParseRequest(args, request, reason))
        return Fail(kPasswordDialog, reason);
    WipedRecord record;
    if (!FillRecord(request, record.record, reason))
        return Fail(kPasswordDialog, reason);
    PrinterHandle printer;
    ModuleHandle module;
    DispPasswordDialogFn show = nullptr;
    if (!OpenDriverModule(request.printer, printer, module, reason) ||
        !BindExport(module.get(), "DispPasswordDialog", show, reason))
        return Fail(kPasswordDialog, reason);

    Script script;
    script.screenshot = request.screenshot;
    script.ok = !request.cancel;
    DialogDriver driver(script, kDialogId);
    zq::ui::ClearScripts();
    zq::ui::SetDialogScript(kDialogId, [&driver](HWND dialog) { driver.RunLevel(dialog); });
    const int32_t result = show(printer.get(), &record.record, nullptr);
    zq::ui::ClearScripts();
    if (!driver.Failure().empty())
        return Fail(kPasswordDialog, request.printer + ": " + driver.Failure());
    if (result != ZQ_PASSWORD_CONFIRMED && !driver.Ran()) {
        if (const std::string refusal = ModelRefusal(printer.get(), record.record); !refusal.empty())
            return Fail(kPasswordDialog, request.printer + ": " + refusal);
    }
    if (!request.screenshot.empty() && !driver.Ran())
        return Fail(kPasswordDialog,
                    request.printer + ": the dialog did not open, so " + request.screenshot + " was not written");
    if (result != ZQ_PASSWORD_CONFIRMED)
        return Fail(kPasswordDialog, request.printer + ": " + RefusalOf(result, request));
    std::printf("result: %d\nuser name: %s\njob name: %s\n", static_cast<int>(result),
                AnsiText(record.record.userName).c_str(), AnsiText(record.record.jobName).c_str());
    return 0;
}

const GroupRegistrar kPasswordDialogGroup(
    "password",
    {
        {kPasswordDialog,
         "password-dialog PRINTER [--user U] [--job-name J] [--password-stdin] [--screenshot FILE] [--cancel]",
         "asks for a confidential job's names and password (the password from standard input) in the driver's "
         "dialog, writes the dialog as PNG, ends it with OK (Cancel with --cancel) and prints the names",
         RunPasswordDialog,
         true,
         {{"--user", "U"}, {"--job-name", "J"}, {"--password-stdin"}, {"--screenshot", "FILE"}, {"--cancel"}}},
    });

} // namespace
