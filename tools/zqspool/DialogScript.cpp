#include "tools/zqspool/DialogScript.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "platform/Clock.h"
#include "platform/Module.h"
#include "platform/Synch.h"
#include "platform/WideString.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "ui/dialogs/DialogCustomMessage.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataPackageCommon.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTDialogInfo.h"

namespace zq::spool {
namespace {

struct NamedValue {
    const char* name;
    int value;
};

constexpr NamedValue kKeys[] = {{"esc", VK_ESCAPE}, {"enter", VK_RETURN}, {"tab", VK_TAB}, {"f1", VK_F1}};
// Keys of a chord beside the named ones: F4, letters and digits.
constexpr NamedValue kChordKeys[] = {{"f4", VK_F4}};
constexpr NamedValue kModifiers[] = {{"ctrl", zq::ui::KeyCtrl}, {"alt", zq::ui::KeyAlt}, {"shift", zq::ui::KeyShift}};
constexpr NamedValue kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
// The last entry --select can name: a list's index is a signed int.
constexpr DWORD kLastEntry = 0x7FFFFFFF;
// The answer that ticks a custom message's check box before OK.
constexpr char kOkAndSuppress[] = "ok+suppress";
constexpr NamedValue kButtons[] = {{"ok", PSBTN_OK}, {"apply", PSBTN_APPLYNOW}, {"cancel", PSBTN_CANCEL}};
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

// A key by its name, or a single letter or digit as the key that types it.
bool ParseKeyName(const std::string& name, int& key)
{
    if (Lookup(kKeys, name, key) || Lookup(kChordKeys, name, key))
        return true;
    if (name.size() != 1)
        return false;
    const char c = name[0];
    if (c >= 'a' && c <= 'z') {
        key = c - 'a' + 'A';
        return true;
    }
    if (c >= '0' && c <= '9') {
        key = c;
        return true;
    }
    return false;
}

bool IsNamedKey(WORD key)
{
    return std::any_of(std::begin(kKeys), std::end(kKeys), [key](const NamedValue& row) { return row.value == key; });
}

// A chord such as "ctrl+3" or "alt+f4": modifiers joined by '+', the key
// last; each modifier at most once.
bool ParseChord(const std::string& chord, WORD& key, UINT& modifiers)
{
    modifiers = 0;
    std::size_t start = 0;
    for (std::size_t plus = chord.find('+'); plus != std::string::npos; plus = chord.find('+', start)) {
        int modifier = 0;
        if (!Lookup(kModifiers, chord.substr(start, plus - start), modifier) || (modifiers & modifier))
            return false;
        modifiers |= static_cast<UINT>(modifier);
        start = plus + 1;
    }
    int number = 0;
    if (!ParseKeyName(chord.substr(start), number))
        return false;
    key = static_cast<WORD>(number);
    return true;
}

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

// "X,Y": two whole numbers a window coordinate can hold.
bool ParsePoint(const std::string& text, POINT& point)
{
    const auto comma = text.find(',');
    LONG x = 0;
    LONG y = 0;
    if (comma == std::string::npos || !ParseLong(text.substr(0, comma), x) || !ParseLong(text.substr(comma + 1), y) ||
        x < SHRT_MIN || x > SHRT_MAX || y < SHRT_MIN || y > SHRT_MAX)
        return false;
    point = POINT{x, y};
    return true;
}

// "X1,Y1:X2,Y2".
bool ParsePoints(const std::string& text, POINT& from, POINT& to)
{
    const auto colon = text.find(':');
    return colon != std::string::npos && ParsePoint(text.substr(0, colon), from) &&
           ParsePoint(text.substr(colon + 1), to);
}

// The longest --wait: ten minutes.
constexpr DWORD kMaxWaitMs = 600'000;

// Lets the time pass with the window's timers and posted messages running,
// as the dialog's own message loop would (on the faked clock the time is
// virtual).
void PumpMessages(DWORD ms)
{
    const std::uint64_t end = zq::MonotonicMs() + ms;
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (zq::MonotonicMs() >= end)
            return;
        Sleep(1);
    }
}

// Runs the window's timers and posted messages until none is left to run (the
// work the dialog started on its timers, such as polling for a status, has
// ended), for at most `ms`; false when something is still queued or set then.
// A timer set to fall due after the limit is waited for.
bool PumpUntilIdle(DWORD ms)
{
    const std::uint64_t end = zq::MonotonicMs() + ms;
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        if (zq::MonotonicMs() >= end)
            return false;
        // The next timer's message once it falls due; a failure when
        // nothing is queued and no timer is set.
        if (GetMessageW(&msg, nullptr, 0, 0) == -1)
            return true;
        DispatchMessageW(&msg);
    }
}

bool ParseAction(const std::string& name, const std::string& value, Action& action, std::string& bad)
{
    action.option = "--" + name + " " + EchoInput(value);
    std::string rest;
    int number = 0;
    if (name == "click") {
        action.kind = ActionKind::Click;
        if (ParseDword(value, action.controlId))
            return true;
    } else if (name == "select") {
        action.kind = ActionKind::Select;
        DWORD index = 0;
        if (SplitControlValue(value, action.controlId, rest) && ParseDword(rest, index) && index <= kLastEntry) {
            action.index = static_cast<int>(index);
            return true;
        }
        // A number below the first entry or past the last an index can name.
        if (!rest.empty() && (rest[0] == '-' || rest.find_first_not_of("0123456789") == std::string::npos)) {
            bad = "malformed option " + action.option + ": a list's entries are numbered from 0 (at most " +
                  std::to_string(kLastEntry) + ")";
            return false;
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
    } else if (name == "press") {
        action.kind = ActionKind::Press;
        if (Lookup(kButtons, value, number)) {
            action.button = number;
            return true;
        }
    } else if (name == "click-at") {
        action.kind = ActionKind::ClickAt;
        if (SplitControlValue(value, action.controlId, rest) && ParsePoint(rest, action.from))
            return true;
    } else if (name == "drag") {
        action.kind = ActionKind::Drag;
        if (SplitControlValue(value, action.controlId, rest) && ParsePoints(rest, action.from, action.to))
            return true;
    } else if (name == "key") {
        action.kind = ActionKind::Key;
        if (ParseChord(value, action.key, action.modifiers))
            return true;
    } else if (name == "wait") {
        action.kind = ActionKind::Wait;
        if (ParseDword(value, action.waitMs) && action.waitMs <= kMaxWaitMs)
            return true;
    } else if (name == "wait-idle") {
        action.kind = ActionKind::WaitIdle;
        if (ParseDword(value, action.waitMs) && action.waitMs <= kMaxWaitMs)
            return true;
    } else if (name == "chord-click") {
        action.kind = ActionKind::ChordClick;
        std::string chord;
        if (SplitControlValue(value, action.controlId, chord) && ParseChord(chord, action.key, action.modifiers))
            return true;
    } else if (name == "show-controls") {
        action.kind = ActionKind::ShowControls;
        return true;
    } else if (name == "show-text") {
        action.kind = ActionKind::ShowText;
        if (ParseDword(value, action.controlId))
            return true;
    } else if (name == "menu") {
        action.kind = ActionKind::Menu;
        DWORD index = 0;
        if (SplitControlValue(value, action.controlId, rest) && ParseDword(rest, index) && index <= 0x7FFFFFFF) {
            action.index = static_cast<int>(index);
            return true;
        }
    }
    bad = "malformed option " + action.option;
    return false;
}

// The custom message dialog of the window's UI manager. The dialog object may
// live in the driver's module, so it is known by its id, not by its type.
bool IsCustomMessage(HWND dialog)
{
    UIProc::CDialogCommon* object = DialogObject(dialog);
    UIProc::CUIDataPackageCommon* package = object ? object->GetPackage() : nullptr;
    UIProc::CUIProcManagerCommon* manager = package ? package->GetUIProcManager() : nullptr;
    const UINT id = manager ? manager->GetCustomMessageDialogID() : 0;
    return id != 0 && object->GetDialogId() == id;
}

LONG RangeMin(HWND trackbar) { return static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0)); }
LONG RangeMax(HWND trackbar) { return static_cast<LONG>(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0)); }
bool InRange(HWND trackbar, const Action& action)
{
    return action.position >= RangeMin(trackbar) && action.position <= RangeMax(trackbar);
}

// The thumb passes every position from where it stands to the target,
// as a user's drag does.
bool Drag(HWND trackbar, LONG target)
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

bool IsClass(HWND window, const std::u16string& name)
{
    WCHAR buffer[64] = {};
    const int length = GetClassNameW(window, buffer, 64);
    return std::u16string(buffer, length > 0 ? length : 0) == name;
}

// The first point of a pointer action that lies outside the control's client
// area ("X,Y"), empty when none does.
std::string OutsidePoint(HWND control, const Action& action)
{
    std::vector<POINT> points;
    if (action.kind == ActionKind::ClickAt)
        points = {action.from};
    else if (action.kind == ActionKind::Drag)
        points = {action.from, action.to};
    RECT client{};
    GetClientRect(control, &client);
    for (const POINT& p : points) {
        if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
            return std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return {};
}

// The number of entries of a list control (list view, combo box or list
// box); -1 for a control of another kind.
LRESULT ListEntryCount(HWND control)
{
    if (IsClass(control, WC_LISTVIEWW))
        return SendMessageW(control, LVM_GETITEMCOUNT, 0, 0);
    if (IsClass(control, u"ComboBox") || IsClass(control, WC_COMBOBOXEXW))
        return SendMessageW(control, CB_GETCOUNT, 0, 0);
    if (IsClass(control, u"ListBox"))
        return SendMessageW(control, LB_GETCOUNT, 0, 0);
    return -1;
}

// Why a --select index names no entry of its list; empty when it names one
// or the control is no list.
std::string OutsideList(HWND control, const Action& action)
{
    if (action.kind != ActionKind::Select)
        return {};
    const LRESULT count = ListEntryCount(control);
    if (count < 0 || (action.index >= 0 && action.index < count))
        return {};
    if (count == 0)
        return "the list of control " + std::to_string(action.controlId) + " has no entries (" + action.option + ")";
    return "entry " + std::to_string(action.index) + " is outside the list of control " +
           std::to_string(action.controlId) + ": it has " + std::to_string(count) + " entr" +
           (count == 1 ? "y" : "ies") + ", 0 to " + std::to_string(count - 1) + " (" + action.option + ")";
}

// The text of entry `index` of a list control, as the list shows it.
std::u16string ListEntryText(HWND control, int index)
{
    const auto at = static_cast<WPARAM>(index);
    if (IsClass(control, WC_LISTVIEWW)) {
        WCHAR buffer[512] = {};
        LVITEMW item{};
        item.pszText = buffer;
        item.cchTextMax = static_cast<int>(std::size(buffer));
        SendMessageW(control, LVM_GETITEMTEXTW, at, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    const bool list = IsClass(control, u"ListBox");
    const LRESULT length = SendMessageW(control, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, at, 0);
    std::u16string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
    SendMessageW(control, list ? LB_GETTEXT : CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text.data()));
    return text.substr(0, text.find(u'\0'));
}

bool Act(HWND dialog, HWND control, const Action& action)
{
    switch (action.kind) {
    case ActionKind::Click: return zq::ui::ClickButton(control);
    case ActionKind::Select:
        if (IsClass(control, WC_LISTVIEWW))
            return zq::ui::ClickListViewItem(control, action.index);
        if (IsClass(control, u"ComboBox") || IsClass(control, WC_COMBOBOXEXW))
            return zq::ui::SelectComboItem(control, action.index);
        return zq::ui::SelectListItem(control, action.index);
    case ActionKind::Text: return zq::ui::ReplaceText(control, action.text);
    case ActionKind::Type: return zq::ui::TypeText(control, action.text);
    case ActionKind::Spin: return IsClass(control, UPDOWN_CLASSW) && zq::ui::ClickUpDown(control, action.up);
    case ActionKind::Slide: return IsClass(control, TRACKBAR_CLASSW) && Drag(control, action.position);
    case ActionKind::Key:
        // The named keys keep their single key-down message.
        return action.modifiers == 0 && IsNamedKey(action.key) ? zq::ui::PressKey(dialog, action.key)
                                                               : zq::ui::PressKey(dialog, action.key, action.modifiers);
    case ActionKind::Press:
    case ActionKind::Wait:
    case ActionKind::WaitIdle:
    case ActionKind::Menu:
    case ActionKind::ShowText:
    case ActionKind::ShowControls: return false;
    case ActionKind::ClickAt: return zq::ui::ClickAt(control, action.from);
    case ActionKind::Drag: return zq::ui::DragAt(control, action.from, action.to);
    case ActionKind::ChordClick: return zq::ui::ClickButtonWithKeys(control, action.key, action.modifiers);
    }
    return false;
}

// The actions that name a control, with the options that take a value.
const std::vector<std::string> kActionOptions = {"--click", "--select",      "--text",      "--type",     "--spin",
                                                 "--slide", "--key",         "--click-at",  "--drag",     "--menu",
                                                 "--wait",  "--chord-click", "--show-text", "--wait-idle"};

constexpr char kFileCancel[] = "cancel";
constexpr char kShowControls[] = "--show-controls";

// "cancel" gives the empty path; any other value is a file, made absolute so
// that the dialog's answer does not depend on a later working folder.
bool ParseFileAnswer(const std::string& value, std::u16string& path)
{
    if (value == kFileCancel) {
        path.clear();
        return true;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(value), error);
    if (value.empty() || error)
        return false;
    path = absolute.u16string();
    return true;
}

// "cancel" gives the empty name; any other name is the user's choice, even
// one of no installed printer (the dialog then hears of a bad choice).
bool ParsePrinterAnswer(const std::string& value, std::u16string& printer)
{
    if (value == kFileCancel) {
        printer.clear();
        return true;
    }
    if (value.empty())
        return false;
    printer = zq::Utf8ToWide(value);
    return !printer.empty();
}

// Why a menu choice failed; empty when the entry was chosen.
std::string MenuFailure(zq::ui::MenuOutcome outcome, const Action& action)
{
    const std::string entry = "entry " + std::to_string(action.index) + " of control " +
                              std::to_string(action.controlId) + "'s menu";
    switch (outcome) {
    case zq::ui::MenuOutcome::Chosen: return {};
    case zq::ui::MenuOutcome::NotChoosable: return entry + " is greyed and cannot be chosen (" + action.option + ")";
    case zq::ui::MenuOutcome::NoSuchItem: return "there is no " + entry + " (" + action.option + ")";
    case zq::ui::MenuOutcome::Dismissed:
    case zq::ui::MenuOutcome::NoMenu: break;
    }
    return "control " + std::to_string(action.controlId) + " opens no menu (" + action.option + ")";
}

} // namespace

UIProc::CDialogCommon* DialogObject(HWND dialog)
{
    return static_cast<UIProc::CDialogCommon*>(GetPropW(dialog, UIProc::kDialogObjectProperty));
}

bool ParseScriptRequest(const Args& args, bool sheetOptions, ScriptRequest& request, std::string& bad)
{
    std::vector<std::string> valued = kActionOptions;
    valued.insert(valued.end(),
                  {"--answer", "--screenshot", "--file-answer", "--save-answer", "--print-answer", "--folder-answer"});
    if (sheetOptions)
        valued.insert(valued.end(), {"--press", "--page", "--popup-screenshot"});
    std::vector<std::string> words;
    bool isValue = false;
    for (const std::string& word : args) {
        const bool ok = !isValue && word == "--ok";
        const bool device = !isValue && sheetOptions && word == "--device";
        const bool showControls = !isValue && word == kShowControls;
        isValue = !isValue && std::find(valued.begin(), valued.end(), word) != valued.end();
        if (ok)
            request.script.ok = true;
        else if (device)
            request.device = true;
        else if (showControls)
            words.insert(words.end(), {word, std::string()}); // an action without a value, in its place
        else
            words.push_back(word);
    }
    valued.push_back(kShowControls);
    Options options;
    if (!ParseOptions(words, valued, options, bad))
        return false;
    request.positional = options.positional;
    for (const auto& [name, value] : options.named) {
        int answer = 0;
        DWORD page = 0;
        if (name == "--screenshot") {
            request.script.screenshot = value;
        } else if (name == "--popup-screenshot") {
            request.script.popupScreenshot = value;
        } else if (name == "--page") {
            if (!ParseDword(value, page) || page == 0 || page > 0xFFFF) {
                bad = "malformed option --page " + EchoInput(value) +
                      ": the sheet's pages are numbered from 1 (at most 65535)";
                return false;
            }
            request.page = static_cast<int>(page);
        } else if (name == "--file-answer") {
            std::u16string path;
            if (!ParseFileAnswer(value, path)) {
                bad = "malformed option --file-answer " + value;
                return false;
            }
            request.script.fileAnswers.push_back(path);
        } else if (name == "--save-answer" || name == "--folder-answer") {
            std::u16string path;
            if (!ParseFileAnswer(value, path)) {
                bad = "malformed option " + name + " " + value;
                return false;
            }
            (name == "--save-answer" ? request.script.saveAnswers : request.script.folderAnswers).push_back(path);
        } else if (name == "--print-answer") {
            std::u16string printer;
            if (!ParsePrinterAnswer(value, printer)) {
                bad = "malformed option --print-answer " + value;
                return false;
            }
            request.script.printAnswers.push_back(printer);
        } else if (name == "--answer") {
            const bool suppress = value == kOkAndSuppress;
            if (suppress)
                answer = IDOK;
            else if (!Lookup(kAnswers, value, answer)) {
                bad = "malformed option --answer " + value;
                return false;
            }
            request.script.answers.push_back(answer);
            request.script.suppress.push_back(suppress);
        } else {
            Action action;
            if (!ParseAction(name.substr(2), value, action, bad))
                return false;
            request.script.actions.push_back(action);
        }
    }
    return true;
}

void DialogDriver::RunLevel(HWND dialog)
{
    ran_ = true;
    // A custom message is answered as a message box is: it takes no actions,
    // which go on to the window under it once it is answered.
    if (IsCustomMessage(dialog)) {
        if (next_ >= script_.actions.size())
            Screenshot(dialog);
        AnswerCustomMessage(dialog);
        if (IsWindowVisible(dialog))
            EndDialog(dialog, IDCANCEL);
        return;
    }
    RunActions(dialog, false);
    if (!IsWindowVisible(dialog))
        return;
    Screenshot(dialog);
    if (IsWindowVisible(dialog))
        End(dialog);
}

// The custom message takes the next answer and is recorded among the message
// boxes as "message: CAPTION: TEXT -> ANSWER"; without an answer left (or
// after a failure) it ends with Cancel.
void DialogDriver::AnswerCustomMessage(HWND dialog)
{
    // Message boxes and custom messages take the answers in turn.
    const std::size_t index = zq::ui::ShownMessageBoxes().size();
    int answer = 0;
    const bool given = failure_.empty() && zq::ui::TakeMessageBoxAnswer(answer);
    if (!given)
        answer = IDCANCEL;
    std::array<DWORD, UIProc::CustomMessageId::Count> ids{};
    UIProc::CUIProcManagerCommon* manager = DialogObject(dialog)->GetPackage()->GetUIProcManager();
    manager->GetCustomMessageDialogIds(std::span<DWORD>(ids));
    auto item = [&](std::size_t field) { return GetDlgItem(dialog, static_cast<int>(ids[field])); };
    std::u16string caption(static_cast<std::size_t>(std::max(GetWindowTextLengthW(dialog), 0)) + 1, u'\0');
    caption.resize(static_cast<std::size_t>(
        std::max(GetWindowTextW(dialog, caption.data(), static_cast<int>(caption.size())), 0)));
    HWND textControl = item(UIProc::CustomMessageId::Text);
    std::u16string text;
    if (textControl) {
        text.assign(static_cast<std::size_t>(std::max(GetWindowTextLengthW(textControl), 0)) + 1, u'\0');
        text.resize(static_cast<std::size_t>(
            std::max(GetWindowTextW(textControl, text.data(), static_cast<int>(text.size())), 0)));
    }
    zq::ui::RecordMessageBox({GetParent(dialog), text, caption, MB_OK, answer});
    if (given && index < script_.suppress.size() && script_.suppress[index]) {
        HWND box = item(UIProc::CustomMessageId::CheckBox);
        if (!box || !IsWindowVisible(box) || !zq::ui::ClickButton(box)) {
            failure_ = "the message has no box to switch it off (--answer ok+suppress)";
            return;
        }
    }
    const bool positive = answer == IDOK || answer == IDYES;
    HWND button = item(positive ? UIProc::CustomMessageId::FirstButton : UIProc::CustomMessageId::SecondButton);
    if (button && IsWindowVisible(button) && zq::ui::ClickButton(button))
        return;
    // A message of one button ends with Escape like its hidden second one.
    if (!positive)
        zq::ui::PressKey(dialog, VK_ESCAPE);
    else
        failure_ = "the message has no OK button";
}

void DialogDriver::RunSheet(HWND sheet, int page)
{
    ran_ = true;
    if (page > 0 && !SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(page - 1), 0))
        failure_ = "page " + std::to_string(page) + " cannot be activated";
    RunActions(sheet, true);
    if (!IsWindowVisible(sheet))
        return;
    PopupScreenshot(sheet);
    Screenshot(sheet);
    EndSheet(sheet);
}

// The popup belongs to the UI manager of the sheet's pages.
void DialogDriver::PopupScreenshot(HWND sheet)
{
    if (!failure_.empty() || script_.popupScreenshot.empty())
        return;
    auto page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    UIProc::CDialogCommon* object = page ? DialogObject(page) : nullptr;
    UIProc::CUIDataPackageCommon* package = object ? object->GetPackage() : nullptr;
    UIProc::CUIProcManagerCommon* manager = package ? package->GetUIProcManager() : nullptr;
    UIProc::CDialogCommon* popup = manager ? manager->GetCurrentSettingsWindow() : nullptr;
    HWND window = popup ? popup->GetHwnd() : nullptr;
    if (!window || !IsWindow(window) || !IsWindowVisible(window)) {
        failure_ = "no current-settings popup is open (--popup-screenshot)";
        return;
    }
    std::string reason;
    if (!SaveWindowPicture(window, script_.popupScreenshot, reason))
        failure_ = reason;
}

// Each action may open a modal window, which takes the actions after it.
void DialogDriver::RunActions(HWND window, bool sheet)
{
    while (failure_.empty() && next_ < script_.actions.size() && IsWindowVisible(window)) {
        zq::ui::ClearScripts();
        zq::ui::QueueModalScript([this](HWND opened) { RunLevel(opened); });
        const Action& action = script_.actions[next_++];
        if (action.kind == ActionKind::Press) {
            if (!sheet)
                failure_ = "only a property sheet takes " + action.option;
            else if (action.button == PSBTN_APPLYNOW && !IsWindowEnabled(GetDlgItem(window, IDC_PS_APPLY)))
                failure_ = "the sheet's Apply button is disabled: no page has a change to apply (" + action.option +
                           ")";
            else
                SendMessageW(window, PSM_PRESSBUTTON, static_cast<WPARAM>(action.button), 0);
            continue;
        }
        HWND target = sheet ? reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0)) : window;
        Perform(target, action);
    }
    zq::ui::ClearScripts();
}

void DialogDriver::Perform(HWND dialog, const Action& action)
{
    if (action.kind == ActionKind::Wait) {
        PumpMessages(action.waitMs);
        return;
    }
    if (action.kind == ActionKind::WaitIdle) {
        if (!PumpUntilIdle(action.waitMs))
            failure_ = "the dialog's timers still ran when " + action.option + " ended";
        return;
    }
    if (action.kind == ActionKind::ShowControls) {
        ShowControls(dialog);
        return;
    }
    HWND control = nullptr;
    if (action.kind != ActionKind::Key) {
        control = dialog ? GetDlgItem(dialog, static_cast<int>(action.controlId)) : nullptr;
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
    if (const std::string outside = OutsidePoint(control, action); !outside.empty()) {
        failure_ = "the point " + outside + " lies outside control " + std::to_string(action.controlId) + " (" +
                   action.option + ")";
        return;
    }
    // A greyed or hidden list refuses any entry, as it refuses one in its
    // range: that is said before its range.
    if (const std::string outside = OutsideList(control, action);
        !outside.empty() && IsWindowEnabled(control) && IsWindowVisible(control)) {
        failure_ = outside;
        return;
    }
    if (action.kind == ActionKind::Menu) {
        failure_ = MenuFailure(zq::ui::ChooseMenuItem(control, action.index), action);
        return;
    }
    if (action.kind == ActionKind::ShowText) {
        ShowText(control, action);
        return;
    }
    if (!Act(dialog, control, action))
        failure_ = "the control refuses " + action.option + " (it is hidden, disabled or of another kind)";
}

// The control's text as the window layer holds it now, on one line: each
// line break (CR LF, CR or LF) is written as "\n". A password box shows a
// star for each character, as the screen does, so that no password reaches
// the output.
void DialogDriver::ShowText(HWND control, const Action& action)
{
    const int length = GetWindowTextLengthW(control);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    const int copied = GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    if (IsClass(control, u"Edit") && (GetWindowLongW(control, GWL_STYLE) & ES_PASSWORD))
        text.assign(text.size(), u'*');
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            line += "\\n";
        } else {
            std::size_t end = i;
            while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            line += Narrow(text.substr(i, end - i));
            i = end - 1;
        }
    }
    shownTexts_.push_back("text " + std::to_string(action.controlId) + ": " + line);
}

// Every control the driver's UI made on the dialog from its style template,
// in the template's order: its function, its window class and state, and for
// a list its entries, one line each, so that a script can find what the
// dialog offers before it chooses.
void DialogDriver::ShowControls(HWND dialog)
{
    UIProc::CDialogCommon* object = dialog ? DialogObject(dialog) : nullptr;
    UIRes::CUSTDialogInfo* node = object ? object->GetNode() : nullptr;
    if (!node) {
        failure_ = "dialog " + std::to_string(DialogId(dialog)) +
                   " was not made from the driver's style template: it has no controls to show (--show-controls)";
        return;
    }
    std::vector<DWORD> shown;
    for (const auto& control : node->GetControls()) {
        DWORD id = 0;
        DWORD function = 0;
        HWND window = control->GetAttribute(UIRes::USTAttr::CtrlId, &id) ? GetDlgItem(dialog, static_cast<int>(id))
                                                                         : nullptr;
        if (!window || std::find(shown.begin(), shown.end(), id) != shown.end())
            continue;
        shown.push_back(id);
        WCHAR kind[64] = {};
        const int kindLength = GetClassNameW(window, kind, static_cast<int>(std::size(kind)));
        std::string line = "control " + std::to_string(id) + ": function " +
                           (control->GetAttribute(UIRes::USTAttr::Fid, &function) ? std::to_string(function) : "-") +
                           ", " + Narrow(std::u16string(kind, static_cast<std::size_t>(std::max(kindLength, 0)))) +
                           (IsWindowEnabled(window) ? ", enabled" : ", disabled") +
                           (IsWindowVisible(window) ? ", shown" : ", hidden");
        const LRESULT entries = ListEntryCount(window);
        if (entries >= 0)
            line += ", " + std::to_string(entries) + (entries == 1 ? " entry" : " entries");
        shownTexts_.push_back(line);
        for (int index = 0; index < entries; ++index)
            shownTexts_.push_back("entry " + std::to_string(id) + " " + std::to_string(index) + ": " +
                                  Narrow(ListEntryText(window, index)));
    }
}

// The id of the dialog the window shows (the one an action opened, too).
DWORD DialogDriver::DialogId(HWND dialog) const
{
    const UIProc::CDialogCommon* object = dialog ? DialogObject(dialog) : nullptr;
    return object ? object->GetDialogId() : fallbackDialogId_;
}

// Only the topmost window is written: the innermost level ends first.
void DialogDriver::Screenshot(HWND window)
{
    if (!failure_.empty() || written_)
        return;
    written_ = true;
    if (script_.inspect)
        script_.inspect(window);
    if (script_.screenshot.empty())
        return;
    std::string reason;
    if (!SaveWindowPicture(window, script_.screenshot, reason))
        failure_ = reason;
}

// A dialog that stays open at OK says why in the message it showed then
// (the first one shown from `shownBefore` on), which the failure quotes.
std::string DialogDriver::RefusalOfOK(HWND dialog, std::size_t shownBefore) const
{
    std::string failure = "dialog " + std::to_string(DialogId(dialog)) + " refuses OK";
    const std::vector<zq::ui::MessageBoxRecord>& boxes = zq::ui::ShownMessageBoxes();
    if (shownBefore < boxes.size())
        failure += ": " + Narrow(boxes[shownBefore].text);
    return failure;
}

// Through the dialog's own Cancel or OK handling; a dialog without such a
// button ends directly, after its controls took OK. OK presses the dialog's
// default button as the Enter key does, so that the button's own handling
// runs; a disabled one is not pressed, and a dialog that stays open after it
// refused OK.
void DialogDriver::End(HWND dialog)
{
    const bool ok = script_.ok && failure_.empty();
    const int result = ok ? IDOK : IDCANCEL;
    if (ok) {
        const auto defaultId = static_cast<DWORD_PTR>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
        const int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
        HWND button = GetDlgItem(dialog, id);
        if (button && !IsWindowEnabled(button)) {
            failure_ = "the OK button of dialog " + std::to_string(DialogId(dialog)) +
                       " is disabled: the dialog cannot end with OK as it stands (--ok)";
            EndDialog(dialog, IDCANCEL);
            return;
        }
        if (button) {
            const std::size_t shown = zq::ui::ShownMessageBoxes().size();
            SendMessageW(dialog, WM_COMMAND, MAKELONG(static_cast<WORD>(id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            if (IsWindowVisible(dialog)) {
                failure_ = RefusalOfOK(dialog, shown);
                EndDialog(dialog, IDCANCEL);
            }
            return;
        }
    }
    const std::size_t shown = zq::ui::ShownMessageBoxes().size();
    SendMessageW(dialog, WM_COMMAND, MAKELONG(result, BN_CLICKED), 0);
    if (!IsWindowVisible(dialog))
        return;
    UIProc::CDialogCommon* object = DialogObject(dialog);
    if (ok && object && !object->OnOK()) {
        failure_ = RefusalOfOK(dialog, shown);
        EndDialog(dialog, IDCANCEL);
        return;
    }
    EndDialog(dialog, result);
}

// A sheet whose pages refuse OK is cancelled, so nothing half-applied stays.
void DialogDriver::EndSheet(HWND sheet)
{
    const bool ok = script_.ok && failure_.empty();
    SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
    if (!IsWindowVisible(sheet))
        return;
    if (ok)
        failure_ = "the sheet refuses OK";
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

int RunScriptedDialog(UIProc::CUIDataPackageCommon& package, DWORD dialogId, DialogDriver& driver)
{
    zq::ui::ClearScripts();
    PrepareMessageBoxes(driver.GetScript());
    zq::ui::QueueModalScript([&driver](HWND dialog) { driver.RunLevel(dialog); });
    const int result = package.GetUIProcManager()->RunDialog(nullptr, &package, dialogId);
    zq::ui::ClearScripts();
    return result;
}

void PrepareMessageBoxes(const Script& script)
{
    zq::ui::ClearMessageBoxes();
    for (int answer : script.answers)
        zq::ui::QueueMessageBoxAnswer(answer);
    zq::ui::ClearFileDialogs();
    for (const std::u16string& path : script.fileAnswers)
        zq::ui::QueueFileAnswer(path);
    for (const std::u16string& path : script.saveAnswers)
        zq::ui::QueueSaveAnswer(path);
    zq::ui::ClearPrintDialogs();
    for (const std::u16string& printer : script.printAnswers)
        zq::ui::QueuePrintAnswer(printer);
    zq::ui::ClearFolderDialogs();
    for (const std::u16string& folder : script.folderAnswers)
        zq::ui::QueueFolderAnswer(folder);
}

void PrintShownTexts(const DialogDriver& driver)
{
    for (const std::string& line : driver.ShownTexts()) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
}

void PrintMessageBoxes()
{
    for (const zq::ui::MessageBoxRecord& box : zq::ui::ShownMessageBoxes()) {
        const std::string line = "message: " + Narrow(box.caption) + ": " + Narrow(box.text) + " -> " +
                                 AnswerName(box.answer) + "\n";
        std::fputs(line.c_str(), stdout);
    }
}

int SheetPageCount(HWND sheet)
{
    int count = 0;
    while (SendMessageW(sheet, PSM_INDEXTOPAGE, static_cast<WPARAM>(count), 0) != 0)
        ++count;
    return count;
}

// The page's own title, else the caption of its dialog template.
std::string SheetPageTitle(HWND sheet, int index)
{
    const auto page = reinterpret_cast<HPROPSHEETPAGE>(
        SendMessageW(sheet, PSM_INDEXTOPAGE, static_cast<WPARAM>(index), 0));
    const PROPSHEETPAGEW* record = PropertySheetPageRecord(page);
    if (!record)
        return {};
    if ((record->dwFlags & PSP_USETITLE) && record->pszTitle)
        return Narrow(record->pszTitle);
    HRSRC resource = FindResourceW(record->hInstance, record->pszTemplate, RT_DIALOG);
    const void* data = resource ? LockResource(LoadResource(record->hInstance, resource)) : nullptr;
    if (!data)
        return {};
    const std::optional<zq::ui::detail::DialogTemplate> parsed = zq::ui::detail::ParseDialogTemplate(
        data, SizeofResource(record->hInstance, resource));
    return parsed ? Narrow(parsed->title) : std::string();
}

} // namespace zq::spool
