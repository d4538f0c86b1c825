/*
 * Runs the file, print and folder dialogs without a user: a test queues answers, calls the dialog
 * function, then reads the record of what was shown. A dialog that finds no answer left counts as
 * cancelled. Queues and records are shared by all tests, so the fixture empties them before and
 * after each one. Every test starts with one driver and three printers on it, which the
 * default-printer and print-dialog tests build on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/DevMode.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/WinError.h"
#include "platform/spooler/DefaultPrinter.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/CommDlg.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/ShellBrowse.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr char16_t kFirst[] = u"First Printer";
constexpr char16_t kSecond[] = u"Second Printer";
constexpr char16_t kThird[] = u"Third Printer";

class UiCommonDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clear();
        // The driver has to exist first, because each printer below refers to it by name.
        DRIVER_INFO_2W d{};
        d.pName = const_cast<LPWSTR>(u"Drv");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
        for (const char16_t* name : {kFirst, kSecond, kThird}) {
            PRINTER_INFO_2W info{};
            info.pPrinterName = const_cast<LPWSTR>(name);
            info.pDriverName = const_cast<LPWSTR>(u"Drv");
            info.pPortName = const_cast<LPWSTR>(u"FILE:");
            HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
            ASSERT_NE(h, nullptr) << GetLastError();
            // This closes only the handle; the printer stays installed.
            ClosePrinter(h);
        }
    }
    void TearDown() override { Clear(); }
    // Message boxes are not covered here; the test that queues answers for them clears them
    // itself.
    static void Clear()
    {
        zq::ui::ClearFileDialogs();
        zq::ui::ClearPrintDialogs();
        zq::ui::ClearFolderDialogs();
    }

    // Both handles stay null, so a request names no printer to start on unless the test adds a
    // DEVNAMES block.
    static PRINTDLGW PrintRequest(DWORD flags)
    {
        PRINTDLGW pd{};
        pd.lStructSize = sizeof(pd);
        pd.Flags = flags;
        pd.nCopies = 1;
        return pd;
    }
    // DEVNAMES offsets count characters from the start of the block, not bytes, hence the cast to
    // WCHAR before adding. The text is copied out before the block is unlocked, since the pointer
    // is valid only while it is locked.
    static std::u16string DevNamesText(HGLOBAL names, WORD DEVNAMES::*which)
    {
        const auto* block = static_cast<const DEVNAMES*>(GlobalLock(names));
        std::u16string text = reinterpret_cast<const WCHAR*>(block) + block->*which;
        GlobalUnlock(names);
        return text;
    }
    // The caller owns both blocks after PrintDlgW. The handles are not reset, so pd must not be
    // used again afterwards.
    static void FreeAnswer(PRINTDLGW& pd)
    {
        if (pd.hDevNames)
            GlobalFree(pd.hDevNames);
        if (pd.hDevMode)
            GlobalFree(pd.hDevMode);
    }

    // Both members are constructed before SetUp runs and destroyed after TearDown, so they are in
    // place while printers are added and dialogs cleared.
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

TEST_F(UiCommonDialogTest, TheSaveDialogTakesItsOwnAnswerAndRecordsTheInitialName)
{
    // The buffer works both ways: it brings in the proposed name and takes back the chosen one.
    WCHAR file[MAX_PATH] = u"proposed.txt";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = u"Save";
    ofn.lpstrDefExt = u"txt";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // The folder "missing" is never created. The first call accepts the path because its flags do
    // not require the folder to exist.
    const std::u16string missingFolder = (dir.path() / "missing" / "out.txt").u16string();
    zq::ui::QueueFileAnswer(u"opened.txt"); // an open answer is not a save answer
    zq::ui::QueueSaveAnswer(missingFolder);
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(file), missingFolder);
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
    EXPECT_EQ(zq::ui::ShownSaveDialogs()[0].initialFile, u"proposed.txt");
    EXPECT_EQ(zq::ui::ShownSaveDialogs()[0].title, u"Save");
    EXPECT_EQ(zq::ui::ShownSaveDialogs()[0].answer, missingFolder);
    EXPECT_TRUE(zq::ui::ShownFileDialogs().empty());

    // A folder that must exist refuses the same path; no answer cancels.
    ofn.Flags = OFN_PATHMUSTEXIST;
    zq::ui::QueueSaveAnswer(missingFolder);
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    // The call above is refused for the absent folder, this one because no answer is left. An
    // extended error of 0 tells a cancel from a failure, and both calls still leave a record,
    // making three with the first.
    EXPECT_FALSE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 3u);
    EXPECT_TRUE(zq::ui::ShownSaveDialogs()[2].answer.empty());
}

// A save dialog that promises to ask before it replaces a file asks, in a
// message box that takes the next answer: Yes takes the file, No goes back to
// the dialog for the next name (none left: cancelled). A new file, or a
// dialog that did not promise, asks nothing.
TEST_F(UiCommonDialogTest, TheSaveDialogAsksBeforeItReplacesAFile)
{
    const std::u16string existing = (dir.path() / "existing.txt").u16string();
    // This file is never created, so choosing it raises no question.
    const std::u16string other = (dir.path() / "other.txt").u16string();
    zq::test::WriteFileBytes(dir.path() / "existing.txt", "kept\r\n");
    struct Case {
        const char* name;
        DWORD flags;
        std::vector<std::u16string> saveAnswers;
        std::vector<int> boxAnswers;
        std::u16string chosen; // empty: cancelled
        std::size_t questions;
    };
    const Case cases[] = {
        {"yes replaces", OFN_OVERWRITEPROMPT, {existing}, {IDYES}, existing, 1},
        {"no takes the next name", OFN_OVERWRITEPROMPT, {existing, other}, {IDNO}, other, 1},
        {"no with no name left cancels", OFN_OVERWRITEPROMPT, {existing}, {IDNO}, u"", 1},
        {"an unanswered question keeps the file", OFN_OVERWRITEPROMPT, {existing}, {}, u"", 1},
        {"no, then yes to the same name", OFN_OVERWRITEPROMPT, {existing, existing}, {IDNO, IDYES}, existing, 2},
        {"a new file is not asked about", OFN_OVERWRITEPROMPT, {other}, {}, other, 0},
        {"without the promise nothing is asked", 0, {existing}, {}, existing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers left over from one case would otherwise be taken by the next, and the counts
        // below would include earlier cases.
        zq::ui::ClearFileDialogs();
        zq::ui::ClearMessageBoxes();
        for (const std::u16string& answer : c.saveAnswers)
            zq::ui::QueueSaveAnswer(answer);
        for (int answer : c.boxAnswers)
            zq::ui::QueueMessageBoxAnswer(answer);
        // Starting empty lets a cancelled case compare equal to its empty chosen name.
        WCHAR file[MAX_PATH] = {};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFile = file;
        ofn.nMaxFile = MAX_PATH;
        ofn.Flags = c.flags;
        EXPECT_EQ(GetSaveFileNameW(&ofn) != FALSE, !c.chosen.empty());
        EXPECT_EQ(std::u16string(file), c.chosen);
        // Going back after No happens within the same call, so there is one record however many
        // questions were asked. In "no, then yes to the same name" two names and two box answers
        // are used up, yet one dialog with the final name is recorded.
        ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
        EXPECT_EQ(zq::ui::ShownSaveDialogs()[0].answer, c.chosen);
        const auto& boxes = zq::ui::ShownMessageBoxes();
        ASSERT_EQ(boxes.size(), c.questions);
        for (const zq::ui::MessageBoxRecord& box : boxes) {
            EXPECT_EQ(box.text, existing + u" already exists. Do you want to replace it?");
            EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
        }
    }
    // The dialog only picks a name: even after Yes the old content is still there, and replacing
    // it is left to the caller.
    EXPECT_EQ(zq::test::ReadFileBytes(dir.path() / "existing.txt"), "kept\r\n");
    zq::ui::ClearMessageBoxes();
}

TEST_F(UiCommonDialogTest, TheDefaultPrinterIsTheUsersChoiceOfAnInstalledPrinter)
{
    WCHAR name[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // Installing printers does not choose a default, so with three present there is still none.
    EXPECT_FALSE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetDefaultPrinterW(u"No Such Printer"));
    ASSERT_TRUE(SetDefaultPrinterW(kSecond));
    DWORD small = 3;
    EXPECT_FALSE(GetDefaultPrinterW(name, &small));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size comes back as the characters needed with the terminator: "Second Printer" has 14,
    // so 15.
    EXPECT_EQ(small, std::char_traits<char16_t>::length(kSecond) + 1);
    ASSERT_TRUE(GetDefaultPrinterW(name, &size));
    EXPECT_EQ(std::u16string(name), kSecond);
    // Null withdraws the choice, and the next query fails again although the printer is still
    // installed.
    ASSERT_TRUE(SetDefaultPrinterW(nullptr));
    // size is also an output, so it is set to the full buffer again before reuse.
    size = MAX_PATH;
    EXPECT_FALSE(GetDefaultPrinterW(name, &size));
}

TEST_F(UiCommonDialogTest, ThePrintHookEditsThePrinterComboBeforeTheChoice)
{
    ASSERT_TRUE(SetDefaultPrinterW(kFirst));
    PRINTDLGW pd = PrintRequest(PD_ENABLEPRINTHOOK | PD_NOSELECTION);
    // Carries the name of the printer to remove through the request to the hook.
    pd.lCustData = reinterpret_cast<LPARAM>(kFirst);
    // A lambda converts to the hook's function pointer only without captures, so what it logs must
    // be static. Being static, it would keep entries from an earlier run of the test, hence the
    // clear.
    static std::vector<UINT> hookSaw;
    hookSaw.clear();
    pd.lpfnPrintHook = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
        hookSaw.push_back(message);
        // With WM_INITDIALOG, lParam is the PRINTDLGW itself; the test also checks that the hook
        // gets no other message.
        const auto* request = reinterpret_cast<const PRINTDLGW*>(lParam);
        HWND combo = GetDlgItem(dialog, cmb4);
        const auto* own = reinterpret_cast<LPCWSTR>(request->lCustData);
        // -1 starts the search at the first entry. A name that is not found gives a negative
        // result, which must not be used as an index.
        const LRESULT at = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(own));
        if (at >= 0)
            SendMessageW(combo, CB_DELETESTRING, at, 0);
        // The deleted entry was the default printer the dialog started on, so the hook selects the
        // new first entry, "Second Printer".
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return 0;
    };
    zq::ui::QueuePrintAnswer(kThird);
    ASSERT_TRUE(PrintDlgW(&pd));
    EXPECT_EQ(hookSaw, std::vector<UINT>{WM_INITDIALOG});
    ASSERT_EQ(zq::ui::ShownPrintDialogs().size(), 1u);
    const zq::ui::PrintDialogRecord& shown = zq::ui::ShownPrintDialogs()[0];
    EXPECT_TRUE(shown.hookCalled);
    EXPECT_EQ(shown.offered, (std::vector<std::u16string>{kSecond, kThird}));
    EXPECT_EQ(shown.selected, kSecond);
    // The queued answer wins over the selection the hook made; the record keeps both.
    EXPECT_EQ(shown.answer, kThird);
    ASSERT_NE(pd.hDevNames, nullptr);
    EXPECT_EQ(DevNamesText(pd.hDevNames, &DEVNAMES::wDeviceOffset), kThird);
    EXPECT_EQ(DevNamesText(pd.hDevNames, &DEVNAMES::wDriverOffset), u"Drv");
    EXPECT_EQ(DevNamesText(pd.hDevNames, &DEVNAMES::wOutputOffset), u"FILE:");
    // 0 says that the chosen printer is not the default one, which is still "First Printer".
    EXPECT_EQ(static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames))->wDefault, 0);
    GlobalUnlock(pd.hDevNames);
    ASSERT_NE(pd.hDevMode, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const DEVMODEW*>(GlobalLock(pd.hDevMode))->dmDeviceName), kThird);
    GlobalUnlock(pd.hDevMode);
    EXPECT_EQ(pd.hDC, nullptr); // no context was asked for
    FreeAnswer(pd);
}

TEST_F(UiCommonDialogTest, ThePrintDialogStartsOnTheNamedOrDefaultPrinterAndCancelsWithoutAnAnswer)
{
    ASSERT_TRUE(SetDefaultPrinterW(kThird));
    PRINTDLGW pd = PrintRequest(0);
    EXPECT_FALSE(PrintDlgW(&pd));
    EXPECT_EQ(pd.hDevNames, nullptr);

    // A DEVNAMES block of the caller names the printer to start on.
    const std::u16string names = std::u16string(4, u'\0') + u"Drv" + u'\0' + kSecond + u'\0' + u"FILE:" + u'\0';
    // The four leading nulls hold the place of the DEVNAMES header, four WORDs and thus as long as
    // four characters.
    HGLOBAL block = GlobalAlloc(GHND, names.size() * sizeof(WCHAR));
    auto* text = static_cast<WCHAR*>(GlobalLock(block));
    // The text goes in before the offsets are set; copied later, its leading nulls would wipe
    // them.
    names.copy(text, names.size());
    auto* header = reinterpret_cast<DEVNAMES*>(text);
    header->wDriverOffset = 4;
    header->wDeviceOffset = 8;
    // The driver starts at 4 and takes 3 characters and a null, so the device starts at 8. Its 14
    // characters and null put the port at 23, which is 9 + 14.
    header->wOutputOffset = static_cast<WORD>(9 + std::char_traits<char16_t>::length(kSecond));
    GlobalUnlock(block);
    pd.hDevNames = block;
    zq::ui::QueuePrintAnswer(u"Unknown Printer");
    pd.Flags = PD_RETURNDC;
    ASSERT_TRUE(PrintDlgW(&pd)); // handed back as the user's (bad) choice
    EXPECT_EQ(pd.hDC, nullptr);  // no context for a printer that is not there
    EXPECT_EQ(DevNamesText(pd.hDevNames, &DEVNAMES::wDeviceOffset), u"Unknown Printer");
    ASSERT_EQ(zq::ui::ShownPrintDialogs().size(), 2u);
    EXPECT_EQ(zq::ui::ShownPrintDialogs()[0].selected, kThird);
    // The caller's block takes precedence over the default printer, which the first dialog started
    // on.
    EXPECT_EQ(zq::ui::ShownPrintDialogs()[1].selected, kSecond);
    EXPECT_EQ(zq::ui::ShownPrintDialogs()[1].offered.size(), 3u);
    EXPECT_FALSE(zq::ui::ShownPrintDialogs()[1].hookCalled);
    FreeAnswer(pd);

    PRINTDLGW wrongSize = PrintRequest(0);
    wrongSize.lStructSize = 12;
    // With an answer waiting, the call can only fail because of the wrong structure size, not for
    // want of a choice.
    zq::ui::QueuePrintAnswer(kFirst);
    EXPECT_FALSE(PrintDlgW(&wrongSize));
}

TEST_F(UiCommonDialogTest, TheFolderBrowserLetsTheCallbackSelectAndAnswersAnExistingFolder)
{
    const std::u16string start = dir.path().u16string();
    std::filesystem::create_directories(dir.path() / "chosen");
    const std::u16string chosen = (dir.path() / "chosen").u16string();
    WCHAR display[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.lpszTitle = u"";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.pszDisplayName = display;
    // The callback gets this pointer as its data argument, so start must outlive every browse call
    // made with info.
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    info.lpfn = [](HWND browser, UINT message, LPARAM, LPARAM data) -> int {
        if (message == BFFM_INITIALIZED)
            SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
        return 0;
    };
    zq::ui::QueueFolderAnswer(chosen);
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    ASSERT_NE(list, nullptr);
    WCHAR path[MAX_PATH] = {};
    ASSERT_TRUE(SHGetPathFromIDListW(list, path));
    EXPECT_EQ(std::u16string(path), chosen);
    EXPECT_EQ(std::u16string(display), u"chosen");
    // The returned list belongs to the caller and is released with the COM allocator.
    CoTaskMemFree(list);

    zq::ui::QueueFolderAnswer((dir.path() / "missing").u16string());
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    // The call before is refused because its folder does not exist; this one finds no answer. Each
    // still adds a record.
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
    ASSERT_EQ(zq::ui::ShownFolderDialogs().size(), 3u);
    EXPECT_EQ(zq::ui::ShownFolderDialogs()[0].initialSelection, start);
    EXPECT_EQ(zq::ui::ShownFolderDialogs()[0].answer, chosen);
    EXPECT_EQ(zq::ui::ShownFolderDialogs()[0].flags, BIF_RETURNONLYFSDIRS);
    EXPECT_TRUE(zq::ui::ShownFolderDialogs()[1].answer.empty());
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
}

} // namespace
