// dialog: runs one dialog of the printer's UI style template as the driver's
// UI would, drives it with the actions given (clicks, selections, texts,
// keys, message-box answers) in order, writes the innermost open dialog as a
// PNG and cancels every open dialog (OK with --ok), so that a person or a
// script sees what a user would see. The printer's UI data package is made
// as the document sheet makes it; nothing is stored: its settings are thrown
// away at the end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/PrinterUI.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/resources/UIStyleTemplateManager.h"

namespace {

using namespace zq::spool;

constexpr const char* kWhat = "dialog";
constexpr const char* kUsage = "usage: dialog PRINTER DIALOG-ID [--click CTRLID]... [--select CTRLID=INDEX]... "
                               "[--text CTRLID=TEXT]... [--type CTRLID=TEXT]... [--spin CTRLID=up|down]... "
                               "[--slide CTRLID=POS]... [--key esc|enter|tab|f1]... [--answer ok|cancel|yes|no]... "
                               "[--screenshot FILE] [--ok]";

enum class ActionKind { Click, Select, Text, Type, Spin, Slide, Key };

struct Action {
    ActionKind kind;
    std::string option;
    DWORD controlId = 0;
    int index = 0;
    std::u16string text;
    WORD key = 0;
    bool up = false;
    LONG position = 0;
};

struct NamedValue {
    const char* name;
    int value;
};

constexpr NamedValue kKeys[] = {{"esc", VK_ESCAPE}, {"enter", VK_RETURN}, {"tab", VK_TAB}, {"f1", VK_F1}};
constexpr NamedValue kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
constexpr NamedValue kAnswerNames[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                       {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                       {"no", IDNO}};

template <std::size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& name, int& value)
{
    for (const NamedValue& row : table) {
        if (name == row.name) {
            value = row.value;
            return true;
        }
    }
    return false;
}

std::string AnswerName(int answer)
{
    for (const NamedValue& row : kAnswerNames) {
        if (row.value == answer)
            return row.name;
    }
    return std::to_string(answer);
}

struct Request {
    std::string printer;
    DWORD dialogId = 0;
    std::vector<Action> actions;
    std::vector<int> answers;
    std::string screenshot;
    bool ok = false;
};

// A whole signed number that a track bar position can hold.
bool ParseLong(const std::string& text, LONG& value)
{
    if (text.empty() || text.size() > 11)
        return false;
    std::size_t used = 0;
    try {
        const long long number = std::stoll(text, &used, 10);
        if (used != text.size() || number < INT32_MIN || number > INT32_MAX)
            return false;
        value = static_cast<LONG>(number);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// "CTRLID=VALUE" split at the first '='.
bool SplitControlValue(const std::string& text, DWORD& controlId, std::string& value)
{
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    value = text.substr(equals + 1);
    return ParseDword(text.substr(0, equals), controlId);
}

bool ParseAction(const std::string& name, const std::string& value, Action& action, std::string& bad)
{
    action.option = "--" + name + " " + value;
    std::string rest;
    int number = 0;
    if (name == "click") {
        action.kind = ActionKind::Click;
        if (ParseDword(value, action.controlId))
            return true;
    } else if (name == "select") {
        action.kind = ActionKind::Select;
        DWORD index = 0;
        if (SplitControlValue(value, action.controlId, rest) && ParseDword(rest, index) && index <= 0x7FFFFFFF) {
            action.index = static_cast<int>(index);
            return true;
        }
    } else if (name == "text") {
        action.kind = ActionKind::Text;
        if (SplitControlValue(value, action.controlId, rest)) {
            action.text = Wide(rest);
            return true;
        }
    } else if (name == "type") {
        action.kind = ActionKind::Type;
        if (SplitControlValue(value, action.controlId, rest)) {
            action.text = Wide(rest);
            return true;
        }
    } else if (name == "spin") {
        action.kind = ActionKind::Spin;
        if (SplitControlValue(value, action.controlId, rest) && (rest == "up" || rest == "down")) {
            action.up = rest == "up";
            return true;
        }
    } else if (name == "slide") {
        action.kind = ActionKind::Slide;
        if (SplitControlValue(value, action.controlId, rest) && ParseLong(rest, action.position))
            return true;
    } else if (name == "key") {
        action.kind = ActionKind::Key;
        if (Lookup(kKeys, value, number)) {
            action.key = static_cast<WORD>(number);
            return true;
        }
    }
    bad = "malformed option " + action.option;
    return false;
}

bool ParseRequest(const Args& args, Request& request, std::string& bad)
{
    const std::vector<std::string> valued = {"--click", "--select", "--text",   "--type",      "--spin",
                                             "--slide", "--key",    "--answer", "--screenshot"};
    std::vector<std::string> words;
    bool isValue = false;
    for (const std::string& word : args) {
        const bool flag = !isValue && word == "--ok";
        isValue = !isValue && std::find(valued.begin(), valued.end(), word) != valued.end();
        if (flag)
            request.ok = true;
        else
            words.push_back(word);
    }
    Options options;
    if (!ParseOptions(words, valued, options, bad))
        return false;
    if (options.positional.size() != 2) {
        bad = kUsage;
        return false;
    }
    request.printer = options.positional[0];
    if (!ParseDword(options.positional[1], request.dialogId)) {
        bad = "malformed dialog id " + options.positional[1];
        return false;
    }
    for (const auto& [name, value] : options.named) {
        int answer = 0;
        if (name == "--screenshot") {
            request.screenshot = value;
        } else if (name == "--answer") {
            if (!Lookup(kAnswers, value, answer)) {
                bad = "malformed option --answer " + value;
                return false;
            }
            request.answers.push_back(answer);
        } else {
            Action action;
            if (!ParseAction(name.substr(2), value, action, bad))
                return false;
            request.actions.push_back(action);
        }
    }
    return true;
}

// Runs the actions in the modal levels: each level's script takes the
// actions until one ends its dialog; a dialog an action opens takes the
// actions after it. When none are left, the innermost open dialog is
// written and every open dialog ends, inner first.
class DialogDriver {
public:
    explicit DialogDriver(const Request& request) : request_(request) {}

    void RunLevel(HWND dialog)
    {
        ran_ = true;
        while (failure_.empty() && next_ < request_.actions.size() && IsWindowVisible(dialog)) {
            zq::ui::ClearScripts();
            zq::ui::QueueModalScript([this](HWND opened) { RunLevel(opened); });
            const Action& action = request_.actions[next_++];
            Perform(dialog, action);
        }
        zq::ui::ClearScripts();
        if (!IsWindowVisible(dialog))
            return;
        if (failure_.empty() && !written_) {
            written_ = true;
            Screenshot(dialog);
        }
        End(dialog);
    }

    bool Ran() const { return ran_; }
    // The first action no dialog took, null when all were taken.
    const Action* Untaken() const { return next_ < request_.actions.size() ? &request_.actions[next_] : nullptr; }
    const std::string& Failure() const { return failure_; }

private:
    void Perform(HWND dialog, const Action& action)
    {
        HWND control = nullptr;
        if (action.kind != ActionKind::Key) {
            control = GetDlgItem(dialog, static_cast<int>(action.controlId));
            if (!control) {
                failure_ = "dialog " + std::to_string(DialogId(dialog)) + " has no control " +
                           std::to_string(action.controlId) + " (" + action.option + ")";
                return;
            }
        }
        if (action.kind == ActionKind::Slide && IsClass(control, TRACKBAR_CLASSW) && !InRange(control, action)) {
            failure_ = "position " + std::to_string(action.position) + " is outside the track bar's range " +
                       std::to_string(RangeMin(control)) + " to " + std::to_string(RangeMax(control)) + " (" +
                       action.option + ")";
            return;
        }
        if (!Act(dialog, control, action))
            failure_ = "the control refuses " + action.option + " (it is hidden, disabled or of another kind)";
    }

    static UIProc::CDialogCommon* DialogObject(HWND dialog)
    {
        return static_cast<UIProc::CDialogCommon*>(GetPropW(dialog, UIProc::kDialogObjectProperty));
    }

    // The id of the dialog the window shows (the one an action opened, too).
    DWORD DialogId(HWND dialog) const
    {
        const UIProc::CDialogCommon* object = DialogObject(dialog);
        return object ? object->GetDialogId() : request_.dialogId;
    }

    static bool Act(HWND dialog, HWND control, const Action& action)
    {
        switch (action.kind) {
        case ActionKind::Click: return zq::ui::ClickButton(control);
        case ActionKind::Select:
            return IsClass(control, u"ComboBox") ? zq::ui::SelectComboItem(control, action.index)
                                                 : zq::ui::SelectListItem(control, action.index);
        case ActionKind::Text: return zq::ui::ReplaceText(control, action.text);
        case ActionKind::Type: return zq::ui::TypeText(control, action.text);
        case ActionKind::Spin: return IsClass(control, UPDOWN_CLASSW) && zq::ui::ClickUpDown(control, action.up);
        case ActionKind::Slide: return IsClass(control, TRACKBAR_CLASSW) && Drag(control, action.position);
        case ActionKind::Key: return zq::ui::PressKey(dialog, action.key);
        }
        return false;
    }

    static LONG RangeMin(HWND trackbar) { return static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0)); }
    static LONG RangeMax(HWND trackbar) { return static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0)); }
    static bool InRange(HWND trackbar, const Action& action)
    {
        return action.position >= RangeMin(trackbar) && action.position <= RangeMax(trackbar);
    }

    // The thumb passes every position from where it stands to the target,
    // as a user's drag does.
    static bool Drag(HWND trackbar, LONG target)
    {
        const auto from = static_cast<LONG>(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
        std::vector<LONG> path;
        const LONG step = target >= from ? 1 : -1;
        for (LONG position = from; position != target;)
            path.push_back(position += step);
        if (path.empty())
            path.push_back(target);
        return zq::ui::DragTrackbar(trackbar, path);
    }

    static bool IsClass(HWND window, const std::u16string& name)
    {
        WCHAR buffer[64] = {};
        const int length = GetClassNameW(window, buffer, 64);
        return std::u16string(buffer, length > 0 ? length : 0) == name;
    }

    void Screenshot(HWND dialog)
    {
        if (request_.screenshot.empty())
            return;
        std::string error;
        if (!zq::ui::SaveWindowPng(dialog, request_.screenshot, &error))
            failure_ = "the picture " + request_.screenshot + " cannot be written: " + error;
    }

    // Through the dialog's own Cancel or OK handling; a dialog without such
    // a button ends directly, after its controls took OK.
    void End(HWND dialog)
    {
        const bool ok = request_.ok && failure_.empty();
        const int result = ok ? IDOK : IDCANCEL;
        SendMessageW(dialog, WM_COMMAND, MAKELONG(result, BN_CLICKED), 0);
        if (!IsWindowVisible(dialog))
            return;
        UIProc::CDialogCommon* object = DialogObject(dialog);
        if (ok && object && !object->OnOK()) {
            failure_ = "dialog " + std::to_string(DialogId(dialog)) + " refuses OK";
            EndDialog(dialog, IDCANCEL);
            return;
        }
        EndDialog(dialog, result);
    }

    const Request& request_;
    std::size_t next_ = 0;
    bool ran_ = false;
    bool written_ = false;
    std::string failure_;
};

void PrintMessageBoxes()
{
    for (const zq::ui::MessageBoxRecord& box : zq::ui::ShownMessageBoxes()) {
        const std::string line = "message: " + Narrow(box.caption) + ": " + Narrow(box.text) + " -> " +
                                 AnswerName(box.answer) + "\n";
        std::fputs(line.c_str(), stdout);
    }
}

int RunDialogCommand(const Args& args)
{
    Request request;
    std::string reason;
    if (!ParseRequest(args, request, reason))
        return Fail(kWhat, reason);
    PrinterHandle printer = OpenPrinterForUse(request.printer, reason);
    if (!printer)
        return Fail(kWhat, reason);
    std::unique_ptr<UIProc::CUIDataPackageUniv> package = OpenUIPackage(printer.get(), reason);
    if (!package)
        return Fail(kWhat, request.printer + ": " + reason);
    UIRes::CUIStyleTemplateManager* templates = package->GetDataManager()->GetStyleTemplateManager();
    if (!templates || !templates->FindDialogInfo(request.dialogId, 0))
        return Fail(kWhat,
                    request.printer + ": the UI style template has no dialog " + std::to_string(request.dialogId));
    UIProc::CUIProcManagerCommon* ui = package->GetUIProcManager();

    DialogDriver driver(request);
    zq::ui::ClearScripts();
    zq::ui::ClearMessageBoxes();
    for (int answer : request.answers)
        zq::ui::QueueMessageBoxAnswer(answer);
    zq::ui::QueueModalScript([&driver](HWND dialog) { driver.RunLevel(dialog); });
    const int result = ui->RunDialog(nullptr, package.get(), request.dialogId);
    zq::ui::ClearScripts();
    if (!driver.Failure().empty())
        return Fail(kWhat, driver.Failure());
    if (!driver.Ran())
        return Fail(kWhat, request.printer + ": dialog " + std::to_string(request.dialogId) +
                               " cannot be shown for this printer (result " + std::to_string(result) + ")");
    if (const Action* untaken = driver.Untaken())
        return Fail(kWhat, "the dialog was closed before " + untaken->option);
    PrintMessageBoxes();
    std::printf("result: %d\n", result);
    return 0;
}

const GroupRegistrar kGroup(
    "dialog", {
                  {"dialog",
                   "dialog PRINTER DIALOG-ID [--click CTRLID]... [--select CTRLID=INDEX]... [--text CTRLID=TEXT]... "
                   "[--type CTRLID=TEXT]... [--spin CTRLID=up|down]... [--slide CTRLID=POS]... "
                   "[--key esc|enter|tab|f1]... [--answer ok|cancel|yes|no]... [--screenshot FILE] [--ok]",
                   "runs a dialog of the printer's UI with the actions given, in order, and cancels it (OK with --ok)",
                   RunDialogCommand},
              });

} // namespace
