// The print dialog: a hidden dialog window holds the printer combo so that
// the caller's hook sees what it would see at WM_INITDIALOG and may edit the
// list; the queued answer then stands for the user's choice.
#include "platform/ui/PrintDialog.h"
#include "platform/ui/UiDriver.h"

#include "platform/ui/AnswerQueue.h"

#include "platform/DevMode.h"
#include "platform/Memory.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/DefaultPrinter.h"
#include "platform/spooler/Printers.h"

#include <cstring>
#include <string>
#include <vector>

namespace zq::ui {
namespace {

// One queue shared by PrintDlgW and the three access functions below; it is never freed, so it
// stays usable during shutdown.
detail::AnswerQueue<PrintDialogRecord>& ThePrintDialogs()
{
    static auto* d = new detail::AnswerQueue<PrintDialogRecord>;
    return *d;
}

constexpr char16_t kPrinterDriver[] = u"WINSPOOL";
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 300;

struct InstalledPrinter {
    std::u16string name;
    std::u16string driver;
    std::u16string port;
};

// The first call passes no buffer and only learns the size in bytes; the second fills it. No
// printers and a failed listing both give an empty list.
std::vector<InstalledPrinter> InstalledPrinters()
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, count = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count))
        return {};
    std::vector<InstalledPrinter> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // The records point into the buffer, which ends with this function, so each string is copied;
    // a null one becomes empty.
    auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
    for (DWORD i = 0; i < count; ++i)
        printers.push_back({text(info[i].pPrinterName), text(info[i].pDriverName), text(info[i].pPortName)});
    return printers;
}

std::u16string DefaultPrinter()
{
    WCHAR name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return GetDefaultPrinterW(name, &size) ? std::u16string(name) : std::u16string();
}

// The printer the caller's DEVNAMES names, if any.
std::u16string NamedDevice(HGLOBAL devNames)
{
    // The block must at least hold the header before its offsets can be read.
    if (!devNames || GlobalSize(devNames) < sizeof(DEVNAMES))
        return {};
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames));
    if (!names)
        return {};
    const std::size_t chars = GlobalSize(devNames) / sizeof(WCHAR);
    std::u16string device;
    const auto* text = reinterpret_cast<const WCHAR*>(names);
    // The offset counts characters from the start of the block. The loop stops at the terminator
    // or the block's end, so an offset beyond the block yields an empty name.
    for (std::size_t i = names->wDeviceOffset; i < chars && text[i]; ++i)
        device.push_back(text[i]);
    GlobalUnlock(devNames);
    return device;
}

std::u16string ComboText(HWND combo, int index)
{
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    // A negative length is the combo's error reply, for instance for an index it does not have.
    if (length < 0)
        return {};
    // One extra character for the terminator that CB_GETLBTEXT writes, cut off again below.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The dialog window with its printer combo, the initial printer selected.
HWND CreatePrintWindow(HWND owner, const std::vector<InstalledPrinter>& printers, const std::u16string& initial)
{
    HWND dialog = CreateWindowExW(0, u"#32770", u"Print", WS_POPUP | WS_CAPTION, 0, 0, kDialogWidth, kDialogHeight,
                                  owner, nullptr, nullptr, nullptr);
    if (!dialog)
        return nullptr;
    // For a child window the menu argument carries the control id, by which ReadCombo finds the
    // combo.
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 200, 100,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cmb4)), nullptr, nullptr);
    for (const InstalledPrinter& p : printers)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    const LRESULT found = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(initial.c_str()));
    // A name the combo does not hold falls back to the first entry.
    SendMessageW(combo, CB_SETCURSEL, found >= 0 ? found : 0, 0);
    return dialog;
}

// Must run after the hook and before the window is destroyed, so that the record shows the list as
// the hook left it. With no selection the recorded name stays empty.
void ReadCombo(HWND dialog, PrintDialogRecord& record)
{
    HWND combo = GetDlgItem(dialog, cmb4);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        record.offered.push_back(ComboText(combo, i));
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected >= 0)
        record.selected = ComboText(combo, static_cast<int>(selected));
}

// Lays out the header, then driver, device and port, each with a terminator. The header takes 4
// characters, so lengths of 8, 5 and 4 need 4 + 8 + 5 + 4 + 3 = 24, with offsets 4, 13 and 19.
HGLOBAL MakeDevNames(const InstalledPrinter& printer, bool isDefault)
{
    const std::size_t header = sizeof(DEVNAMES) / sizeof(WCHAR);
    const std::size_t chars = header + printer.driver.size() + printer.name.size() + printer.port.size() + 3;
    // GHND zero-fills the block, so the terminators are already there and only the text needs
    // copying.
    HGLOBAL block = GlobalAlloc(GHND, chars * sizeof(WCHAR));
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    if (!names)
        return block;
    auto* text = reinterpret_cast<WCHAR*>(names);
    std::size_t at = header;
    auto put = [&](const std::u16string& s) {
        const WORD offset = static_cast<WORD>(at);
        s.copy(text + at, s.size());
        // Steps over the text and its terminator; the offset was taken before the move.
        at += s.size() + 1;
        return offset;
    };
    names->wDriverOffset = put(printer.driver);
    names->wDeviceOffset = put(printer.name);
    names->wOutputOffset = put(printer.port);
    names->wDefault = isDefault ? DN_DEFAULTPRN : 0;
    GlobalUnlock(block);
    return block;
}

HGLOBAL MakeDevMode(const std::u16string& printer, WORD copies)
{
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEW));
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(block));
    if (!mode)
        return block;
    // Leaves the last character of the fixed field zero, so a long name is cut but still
    // terminated.
    printer.copy(mode->dmDeviceName, std::min<std::size_t>(printer.size(), CCHDEVICENAME - 1));
    mode->dmSize = sizeof(DEVMODEW);
    // Marks the copy count as the one setting this block specifies.
    mode->dmFields = DM_COPIES;
    // A request for 0 copies becomes 1.
    mode->dmCopies = static_cast<short>(copies ? copies : 1);
    GlobalUnlock(block);
    return block;
}

// Frees the block the caller passed in, so any copy of the old handle is invalid afterwards.
void Replace(HGLOBAL& held, HGLOBAL fresh)
{
    if (held)
        GlobalFree(held);
    held = fresh;
}

// The answer need not be an installed printer: an unknown name is taken as it stands, with the
// standard driver and an empty port.
InstalledPrinter Chosen(const std::vector<InstalledPrinter>& printers, const std::u16string& answer)
{
    for (const InstalledPrinter& p : printers)
        if (p.name == answer)
            return p;
    return {answer, kPrinterDriver, u""};
}

// Hands the choice back as the real dialog does; the context stays null for a
// printer none can be made for.
void Answer(PRINTDLGW& pd, const std::vector<InstalledPrinter>& printers, const std::u16string& answer)
{
    const InstalledPrinter chosen = Chosen(printers, answer);
    Replace(pd.hDevNames, MakeDevNames(chosen, chosen.name == DefaultPrinter()));
    Replace(pd.hDevMode, MakeDevMode(chosen.name, pd.nCopies));
    pd.hDC = nullptr;
    // A context is made only on request; when both flags are set, PD_RETURNDC wins.
    if (!(pd.Flags & (PD_RETURNDC | PD_RETURNIC)))
        return;
    // The block is movable, so it stays locked while the pointer into it is in use.
    const void* mode = GlobalLock(pd.hDevMode);
    pd.hDC = (pd.Flags & PD_RETURNDC) ? CreateDCW(kPrinterDriver, chosen.name.c_str(), nullptr, mode)
                                      : CreateICW(kPrinterDriver, chosen.name.c_str(), nullptr, mode);
    GlobalUnlock(pd.hDevMode);
}

} // namespace

// An answer that is an empty string stands for cancelling: PrintDlgW then returns FALSE.
void QueuePrintAnswer(std::u16string printer) { ThePrintDialogs().Queue(std::move(printer)); }

const std::vector<PrintDialogRecord>& ShownPrintDialogs() { return ThePrintDialogs().Shown(); }

void ClearPrintDialogs() { ThePrintDialogs().Clear(); }

} // namespace zq::ui

// The order matters: the combo is filled, the hook may edit it, its contents are recorded, and
// only then is the answer taken. The answer is not compared with the entries offered.
BOOL PrintDlgW(LPPRINTDLGW pd)
{
    using namespace zq::ui;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGW))
        return FALSE;
    const std::vector<InstalledPrinter> printers = InstalledPrinters();
    // The device the caller names comes first, and the default printer is used only when there is
    // none.
    std::u16string initial = NamedDevice(pd->hDevNames);
    if (initial.empty())
        initial = DefaultPrinter();
    HWND dialog = CreatePrintWindow(pd->hwndOwner, printers, initial);
    if (!dialog)
        return FALSE;
    PrintDialogRecord record{pd->hwndOwner, pd->Flags, {}, {}, {}};
    // The hook needs both the flag and the pointer. Its return value is not used.
    if ((pd->Flags & PD_ENABLEPRINTHOOK) && pd->lpfnPrintHook) {
        pd->lpfnPrintHook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(pd));
        record.hookCalled = true;
    }
    ReadCombo(dialog, record);
    DestroyWindow(dialog);
    record.answer = ThePrintDialogs().Take();
    // On cancelling, this step is skipped, so the caller's blocks are neither freed nor replaced.
    if (!record.answer.empty())
        Answer(*pd, printers, record.answer);
    // Worked out before the record is moved away in the next step.
    const bool chosen = !record.answer.empty();
    ThePrintDialogs().Keep(std::move(record));
    return chosen ? TRUE : FALSE;
}
