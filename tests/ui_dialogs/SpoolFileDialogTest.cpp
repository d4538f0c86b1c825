/*
 * Runs the spool file dialog with scripts that click its controls, then checks what it left
 * behind: stored values, the state of the printer queue, message texts and the journal of
 * launches. Stored values, the spool directory and queued answers for the file and folder dialogs
 * have to be in place before the dialog runs, because the dialog uses them while it is open. Each
 * script ends by closing the dialog, and what only the open window can tell is copied into locals
 * for the checks afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ShellBrowse.h"
#include "tests/ui_dialogs/DiagnosticDialogFixture.h"

namespace zq::test {
namespace {

constexpr char16_t kPrinterKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\Office";

class SpoolFileDialogTest : public DiagnosticDialogFixture {
protected:
    bool QueuePaused()
    {
        DWORD needed = 0;
        // The first call has no buffer and only reports the size needed; the second one fills a
        // buffer of that size.
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns bool.
        EXPECT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
        return (reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->Status & PRINTER_STATUS_PAUSED) != 0;
    }
    long long DiagnosticMode() { return StoreDword(UIProc::kDiagnosticKey, UIProc::kDiagnosticModeValue); }
    void StoreManualFolder(const std::u16string& folder)
    {
        // The length is in characters and includes the terminating null: "C:\Temp\Spool" has 13
        // characters and is passed as 14.
        ASSERT_TRUE(store.store.SetStringAtPath(kPrinterKey, UIProc::kManualTempValue, folder.c_str(),
                                                static_cast<DWORD>(folder.size() + 1)));
    }
    void SetSpoolDirectory(const std::u16string& folder)
    {
        // Here the size is in bytes, again with the terminating null, so 13 characters make 28
        // bytes. The casts are needed because SetPrinterDataW takes pointers to non-const data.
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(UIProc::kSpoolDirectoryValue), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(folder.c_str())),
                                  static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
    }
    // Chooses the diagnostic mode and presses the button.
    int ChooseMode(int modeIndex, int button)
    {
        return Run(kSpoolFileDialog, [&](HWND dialog) {
            Click(dialog, kSpoolModeRadios[modeIndex]);
            Click(dialog, button);
            // OK closes the dialog by itself. After another button, such as update, the dialog is
            // still open and is closed with cancel, which must not take back what the update
            // stored.
            if (button != IDOK)
                Click(dialog, 2);
        });
    }
};

TEST_F(SpoolFileDialogTest, ModeOneWithoutAFileStoresZqclueRsnOfTheCommonDataFolderAfterTellingTheUser)
{
    EXPECT_EQ(ChooseMode(1, IDOK), IDOK);
    WCHAR folder[MAX_PATH] = {};
    // The expected path is built from the folder this machine reports, not from a fixed one; TRUE
    // creates the folder if it does not exist.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, TRUE));
    const std::u16string expected = std::u16string(folder) + u"\\ORVIX\\PRINTER\\zqclue.rsn";
    EXPECT_EQ(StoreString(UIProc::kDiagnosticKey, UIProc::kDiagnosticFileValue), expected);
    EXPECT_EQ(DiagnosticMode(), 1);
    // Comparing the whole list also checks that OK shows this one message and no other.
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"Diagnostic output goes to " + expected});
}

TEST_F(SpoolFileDialogTest, AChosenDiagnosticFileIsKeptAndOtherModesLeaveAnEmptyPathEmpty)
{
    const std::u16string chosen = (dir.path() / "out.rsn").u16string();
    // Queued before the dialog runs, so that the save dialog opened by the button gets its answer
    // from here.
    zq::ui::QueueSaveAnswer(chosen);
    Run(kSpoolFileDialog, [&](HWND dialog) {
        Click(dialog, kRsnButton);
        Click(dialog, kSpoolModeRadios[2]);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(StoreString(UIProc::kDiagnosticKey, UIProc::kDiagnosticFileValue), chosen);
    EXPECT_EQ(DiagnosticMode(), 2);
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
    // The save dialog is asked for the extension that the chosen file already has.
    EXPECT_EQ(zq::ui::ShownSaveDialogs()[0].defaultExtension, u"rsn");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SpoolFileDialogTest, ModeThreePausesTheQueueAndAnotherModeResumesIt)
{
    // The queue must be running at the start, otherwise the check after mode 3 would prove
    // nothing.
    ASSERT_FALSE(QueuePaused());
    ChooseMode(3, kSpoolUpdateButton);
    EXPECT_TRUE(QueuePaused());
    EXPECT_EQ(DiagnosticMode(), 3);
    ChooseMode(3, kSpoolUpdateButton); // already paused: stays so
    EXPECT_TRUE(QueuePaused());
    ChooseMode(2, kSpoolUpdateButton);
    EXPECT_FALSE(QueuePaused());
    EXPECT_EQ(DiagnosticMode(), 2);
    // One message for each of the three updates, including the second, which left the queue as it
    // was.
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>(3, u"The settings were stored."));
}

TEST_F(SpoolFileDialogTest, TheStoredModeAndFolderChoiceAreShown)
{
    ASSERT_TRUE(store.store.SetDWORDAtPath(UIProc::kDiagnosticKey, UIProc::kDiagnosticModeValue, 2));
    StoreManualFolder(u"C:\\Temp\\Spool");
    // Filled in a fixed order: the mode buttons by index, then the automatic and the manual folder
    // button. Stored mode 2 therefore shows as the third entry, and the stored manual folder as
    // the last.
    std::vector<bool> checked;
    Run(kSpoolFileDialog, [&](HWND dialog) {
        for (int id : kSpoolModeRadios)
            checked.push_back(Checked(dialog, id));
        checked.push_back(Checked(dialog, kAutomaticTemp));
        checked.push_back(Checked(dialog, kManualTemp));
        Click(dialog, 2);
    });
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST_F(SpoolFileDialogTest, TheAutomaticTemporaryFolderDeletesTheManualFolderValue)
{
    StoreManualFolder(u"C:\\Temp\\Spool");
    Run(kSpoolFileDialog, [&](HWND dialog) {
        Click(dialog, kAutomaticTemp);
        Click(dialog, kSpoolUpdateButton);
        Click(dialog, 2);
    });
    // Starts as true, so the check passes only if the lookup reports the value as missing. The
    // value has to be deleted; an empty one would still be found.
    bool found = true;
    StoreString(kPrinterKey, UIProc::kManualTempValue, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"The settings were stored."});
}

TEST_F(SpoolFileDialogTest, TheFolderBrowserStartsOnTheManualFolderAndItsChoiceIsStored)
{
    const std::filesystem::path start = dir.path() / "start";
    const std::filesystem::path chosen = dir.path() / "chosen";
    // Both folders really exist, so neither the start selection nor the answer can be turned down
    // for a missing folder.
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(chosen);
    StoreManualFolder(start.u16string());
    zq::ui::QueueFolderAnswer(chosen.u16string());
    Run(kSpoolFileDialog, [&](HWND dialog) {
        Click(dialog, kTempFolderButton);
        Click(dialog, IDOK);
    });
    // The chosen folder replaces the stored one once OK is pressed.
    EXPECT_EQ(StoreString(kPrinterKey, UIProc::kManualTempValue), chosen.u16string());
    ASSERT_EQ(zq::ui::ShownFolderDialogs().size(), 1u);
    EXPECT_EQ(zq::ui::ShownFolderDialogs()[0].initialSelection, start.u16string());
    // With this flag the browser lets the user choose only folders of the file system.
    EXPECT_EQ(zq::ui::ShownFolderDialogs()[0].flags, BIF_RETURNONLYFSDIRS);
}

TEST_F(SpoolFileDialogTest, TheSpoolFolderIsShownDisabledAndOpenedOnlyWhenItIsAnExistingFolder)
{
    const std::filesystem::path file = dir.path() / "tool.exe";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog runs. It exists but is not a folder, so a test for mere existence would let it
    // through.
    std::ofstream(file) << "MZ";
    SetSpoolDirectory(file.u16string());
    // Launches are counted against this number, so entries already in the journal do not matter.
    const std::size_t before = zq::LaunchJournal().size();
    std::u16string shown;
    // Starts as true, so only the script's look at the control can make the check below pass.
    bool enabled = true;
    Run(kSpoolFileDialog, [&](HWND dialog) {
        shown = zq::ui::WindowText(GetDlgItem(dialog, kSpoolFolderText));
        enabled = IsWindowEnabled(GetDlgItem(dialog, kSpoolFolderText)) != FALSE;
        Click(dialog, kOpenFolderButton);
        Click(dialog, 2);
    });
    EXPECT_EQ(shown, file.u16string());
    EXPECT_FALSE(enabled);
    EXPECT_EQ(zq::LaunchJournal().size(), before); // a program is never started from it
}

TEST_F(SpoolFileDialogTest, AnExistingSpoolFolderIsOpenedAsAFolder)
{
    const std::filesystem::path folder = dir.path() / "spool";
    std::filesystem::create_directories(folder);
    SetSpoolDirectory(folder.u16string());
    const std::size_t before = zq::LaunchJournal().size();
    Run(kSpoolFileDialog, [&](HWND dialog) {
        Click(dialog, kOpenFolderButton);
        Click(dialog, 2);
    });
    const std::vector<zq::LaunchRecord> journal = zq::LaunchJournal();
    // Fatal on a wrong count, because the checks below read the last entry, which must be the one
    // this test added.
    ASSERT_EQ(journal.size(), before + 1);
    // Error 0 means that the launch itself succeeded, not only that it was tried.
    EXPECT_EQ(journal.back().error, 0u);
    EXPECT_EQ(journal.back().via, u"ShellExecuteExW");
}

} // namespace
} // namespace zq::test
