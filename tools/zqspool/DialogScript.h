// What a person does with the driver's UI, for the commands that show it
// (dialog, properties, screenshots): the actions given on the command line,
// run in order inside the window layer's modal scripts, the picture of the
// topmost window, and the end of every open window with Cancel (OK when
// asked).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "tools/zqspool/Command.h"

namespace UIProc {
class CDialogCommon;
class CUIDataPackageCommon;
} // namespace UIProc

namespace zq::spool {

enum class ActionKind {
    Click,
    Select,
    Text,
    Type,
    Spin,
    Slide,
    Key,
    Press,
    ClickAt,
    Drag,
    Menu,
    Wait,
    WaitIdle,
    ChordClick,
    ShowText,
    ShowControls
};

struct Action {
    ActionKind kind = ActionKind::Click;
    std::string option;
    DWORD controlId = 0;
    int index = 0;
    std::u16string text;
    WORD key = 0;
    bool up = false;
    LONG position = 0;
    int button = 0;
    // The points of --click-at (from) and --drag, in the control's client
    // coordinates.
    POINT from{};
    POINT to{};
    UINT modifiers = 0; // zq::ui::KeyModifier bits of a --key or --chord-click chord
    DWORD waitMs = 0;   // --wait: how long messages are pumped; --wait-idle: the longest it may take
};

struct Script {
    std::vector<Action> actions;
    // The answers of the message boxes and custom message dialogs, in the
    // order they appear; suppress marks an answer that first ticks the
    // custom message's "do not show again" box.
    std::vector<int> answers;
    std::vector<bool> suppress;
    // The files the file-open dialogs choose, in the order they open; an
    // empty path cancels one (as does a dialog without an answer left).
    std::vector<std::u16string> fileAnswers;
    // The same for the save dialogs, the print dialogs (a printer name) and
    // the folder browsers.
    std::vector<std::u16string> saveAnswers;
    std::vector<std::u16string> printAnswers;
    std::vector<std::u16string> folderAnswers;
    std::string screenshot;
    bool ok = false;
    // The current-settings popup of a property sheet, written as PNG after
    // the actions; no popup open is a failure.
    std::string popupScreenshot;
    // Looks at the window about to be written as PNG (screenshots checks its
    // controls there); none for the other commands.
    std::function<void(HWND)> inspect;
};

// A command line of a UI command: its positional words, the script, and for
// property sheets the page to activate first (from 1; 0 keeps the start
// page) and whether the device sheet is meant.
struct ScriptRequest {
    std::vector<std::string> positional;
    Script script;
    int page = 0;
    bool device = false;
};

// Parses the actions (--click, --select, --text, --type, --spin, --slide,
// --key, --click-at, --drag, --menu, --wait, --chord-click, --show-text,
// --show-controls), --answer, --file-answer, --screenshot
// and --ok, and
// with sheetOptions also
// --press, --page, --device and --popup-screenshot; false with the reason.
bool ParseScriptRequest(const Args& args, bool sheetOptions, ScriptRequest& request, std::string& bad);

// Runs a script over the windows the UI opens. A modal dialog takes the
// actions until one ends it, and a dialog an action opens takes those after
// it; once none are left the topmost open window is written as PNG and every
// open window ends, inner first.
class DialogDriver {
public:
    // fallbackDialogId names a dialog whose window carries no dialog object.
    DialogDriver(const Script& script, DWORD fallbackDialogId) : script_(script), fallbackDialogId_(fallbackDialogId) {}

    // The script of one modal level (queue it with zq::ui::QueueModalScript).
    void RunLevel(HWND dialog);
    // The script of a property sheet (zq::ui::QueuePropertySheetScript):
    // activates page `page` (from 1; 0 keeps the start page), then runs the
    // actions on the active page, --press on the sheet's own buttons.
    void RunSheet(HWND sheet, int page);

    bool Ran() const { return ran_; }
    // The first action no window took, null when all were taken.
    const Action* Untaken() const { return next_ < script_.actions.size() ? &script_.actions[next_] : nullptr; }
    const std::string& Failure() const { return failure_; }
    const Script& GetScript() const { return script_; }
    // The lines of --show-text, "text CTRLID: TEXT", and of --show-controls,
    // in the order the actions ran.
    const std::vector<std::string>& ShownTexts() const { return shownTexts_; }

private:
    void RunActions(HWND window, bool sheet);
    void Perform(HWND dialog, const Action& action);
    // A custom message dialog takes the next answer: its first button for OK
    // or Yes, its second (or Escape) for Cancel or No; it is recorded among
    // the message boxes shown.
    void AnswerCustomMessage(HWND dialog);
    DWORD DialogId(HWND dialog) const;
    void Screenshot(HWND window);
    void PopupScreenshot(HWND sheet);
    void End(HWND dialog);
    std::string RefusalOfOK(HWND dialog, std::size_t shownBefore) const;
    void EndSheet(HWND sheet);
    void ShowText(HWND control, const Action& action);
    void ShowControls(HWND dialog);

    const Script& script_;
    DWORD fallbackDialogId_;
    std::size_t next_ = 0;
    bool ran_ = false;
    bool written_ = false;
    std::string failure_;
    std::vector<std::string> shownTexts_;
};

// Prints the driver's --show-text lines on standard output.
void PrintShownTexts(const DialogDriver& driver);

// The driver UI's dialog object behind a dialog window; null for a window
// that carries none.
UIProc::CDialogCommon* DialogObject(HWND dialog);

// Runs dialog `dialogId` of the package's UI modally under the driver's
// script; the dialog's result (the UI manager's answer when it cannot be
// shown).
int RunScriptedDialog(UIProc::CUIDataPackageCommon& package, DWORD dialogId, DialogDriver& driver);

// Queues the script's message-box and file answers and forgets the boxes
// and file dialogs shown so far.
void PrepareMessageBoxes(const Script& script);
// Prints every message box shown as "message: CAPTION: TEXT -> ANSWER".
void PrintMessageBoxes();

// The number of pages of a property sheet and the title of page `index`.
int SheetPageCount(HWND sheet);
std::string SheetPageTitle(HWND sheet, int index);

} // namespace zq::spool
