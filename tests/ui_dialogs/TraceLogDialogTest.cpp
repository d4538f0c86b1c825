/*
 * Drives the trace log dialog through its window and checks what it leaves in the stored trace
 * mode, in the log file and in the message boxes. A test first stores a mode or writes a log and
 * queues the answers for the message boxes and the save dialog, because the clicks made while the
 * dialog runs use those answers up. It then runs the dialog with a script that clicks the
 * controls, each script ending with a click on control 2 (IDCANCEL). Results are compared after
 * the run, apart from the checked radios, which are read while the window is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/KnownFolders.h"
#include "platform/SystemRoot.h"
#include "platform/ui/CommDlg.h"
#include "tests/ui_dialogs/DiagnosticDialogFixture.h"

namespace zq::test {
namespace {

class TraceLogDialogTest : public DiagnosticDialogFixture {
protected:
    // A failed ASSERT leaves only this helper, so the calling test goes on with whatever mode was
    // there before.
    void StoreTraceMode(DWORD mode)
    {
        ASSERT_TRUE(store.store.SetDWORDAtPath(UIProc::kTraceModeKey, UIProc::kTraceModeValue, mode));
    }
    long long TraceMode() { return StoreDword(UIProc::kTraceModeKey, UIProc::kTraceModeValue); }
    // The last argument TRUE has the folder created when it is not there. The Windows path is then
    // mapped to the path the test's own file calls can use.
    static std::filesystem::path TraceLogFile()
    {
        WCHAR folder[MAX_PATH] = {};
        EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, TRUE));
        return zq::MapWindowsPath(std::u16string(folder) + UIProc::kTraceLogTail);
    }
    static void WriteTraceLog(const std::string& text)
    {
        // An ofstream creates no folders, so without this the log would silently not be written.
        std::filesystem::create_directories(TraceLogFile().parent_path());
        // Binary mode keeps "\r\n" byte for byte. The temporary stream is closed at the end of the
        // statement, so the text is on disk before a dialog looks for it.
        std::ofstream(TraceLogFile(), std::ios::binary) << text;
    }
};

struct ModeCase {
    DWORD stored;
    int shownRadio;
};

TEST_F(TraceLogDialogTest, EachStoredModeShowsItsRadioAndAnUnknownModeShowsOff)
{
    // Mode 2 belongs to no radio and falls back to Off, the same radio as the stored 0.
    const ModeCase cases[] = {{0, kTraceOff}, {3, kTraceErrors}, {1, kTraceCalls}, {19, kTraceAll}, {2, kTraceOff}};
    for (const ModeCase& c : cases) {
        StoreTraceMode(c.stored);
        // Collecting the checked ids instead of stopping at the first also catches two radios
        // checked at once: 19 must give exactly {kTraceAll}.
        std::vector<int> checked;
        Run(kTraceLogDialog, [&](HWND dialog) {
            for (int id : {kTraceOff, kTraceErrors, kTraceCalls, kTraceAll})
                if (Checked(dialog, id))
                    checked.push_back(id);
            Click(dialog, 2);
        });
        EXPECT_EQ(checked, std::vector<int>{c.shownRadio}) << c.stored;
    }
}

TEST_F(TraceLogDialogTest, AnUnknownStoredModeIsWrittenBackAsOffByUpdate)
{
    // No radio is clicked here: Update stores what the fallback shows, so 2 becomes 0.
    StoreTraceMode(2);
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kTraceUpdateButton);
        Click(dialog, 2);
    });
    EXPECT_EQ(TraceMode(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"The settings were stored."});
}

TEST_F(TraceLogDialogTest, UpdateWritesTheModeOfTheCheckedRadio)
{
    // Each mode differs from the one the case before stored (19, 1, 3, 0), so an Update that wrote
    // nothing would fail from the second case on.
    const std::pair<int, DWORD> cases[] = {{kTraceAll, 19}, {kTraceCalls, 1}, {kTraceErrors, 3}, {kTraceOff, 0}};
    for (const auto& [radio, mode] : cases) {
        Run(kTraceLogDialog, [&](HWND dialog) {
            Click(dialog, radio);
            Click(dialog, kTraceUpdateButton);
            Click(dialog, 2);
        });
        EXPECT_EQ(TraceMode(), mode) << radio;
    }
}

TEST_F(TraceLogDialogTest, DeleteAsksFirstAndReportsALogThatCannotBeDeleted)
{
    WriteTraceLog("entry\r\n");
    zq::ui::QueueMessageBoxAnswer(IDCANCEL);
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kDeleteButton);
        Click(dialog, 2);
    });
    EXPECT_TRUE(std::filesystem::exists(TraceLogFile()));

    // Drops the question of the first run, so that the texts compared at the end come from the
    // second run alone.
    zq::ui::ClearMessageBoxes();
    // Three boxes are answered: the question of the first delete, the question of the second, and
    // the report that the second failed. A delete that works shows no box of its own.
    zq::ui::QueueMessageBoxAnswer(IDOK);
    zq::ui::QueueMessageBoxAnswer(IDOK);
    zq::ui::QueueMessageBoxAnswer(IDOK);
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kDeleteButton);
        Click(dialog, kDeleteButton); // nothing left to delete
        Click(dialog, 2);
    });
    EXPECT_FALSE(std::filesystem::exists(TraceLogFile()));
    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{u"Delete the trace log?", u"Delete the trace log?",
                                                           u"The trace log could not be deleted."}));
}

TEST_F(TraceLogDialogTest, CopyWritesTheLogWhereTheUserSavesIt)
{
    WriteTraceLog("first entry\r\n");
    const std::filesystem::path target = dir.path() / "copy.txt";
    // One answer serves two clicks on Copy, so the second save dialog counts as cancelled. Two
    // recorded dialogs and an unchanged copy show that it opened and did nothing more.
    zq::ui::QueueSaveAnswer(target.u16string());
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kCopyButton);
        Click(dialog, kCopyButton); // cancelled: nothing more
        Click(dialog, 2);
    });
    EXPECT_EQ(ReadFileBytes(target), "first entry\r\n");
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 2u);
    const zq::ui::FileDialogRecord& shown = zq::ui::ShownSaveDialogs()[0];
    EXPECT_EQ(shown.title, u"Save");
    EXPECT_EQ(shown.defaultExtension, u"txt");
    EXPECT_EQ(shown.flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(shown.filter, (std::vector<std::u16string>{u"txt files(*.txt)", u"*.txt", u"all files(*.*)", u"*.*"}));
}

// A copy that cannot be made says where it was to go and why: a log that is
// not there, a folder that is not there.
TEST_F(TraceLogDialogTest, ACopyThatCannotBeMadeSaysWhereAndWhy)
{
    const std::filesystem::path missingFolder = dir.path() / "missing" / "copy.txt";
    const std::filesystem::path target = dir.path() / "copy.txt";
    // Removing a file that is not there is no error, so this works whether or not a log exists.
    std::filesystem::remove(TraceLogFile());
    zq::ui::QueueSaveAnswer(target.u16string());
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kCopyButton);
        Click(dialog, 2);
    });
    // Now the log exists, so the second failure can only come from the folder of the target.
    WriteTraceLog("entry\r\n");
    zq::ui::QueueSaveAnswer(missingFolder.u16string());
    Run(kTraceLogDialog, [&](HWND dialog) {
        Click(dialog, kCopyButton);
        Click(dialog, 2);
    });
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::u16string>{u"The trace log could not be copied to " + target.u16string() +
                                               u": The system cannot find the file specified.",
                                           u"The trace log could not be copied to " + missingFolder.u16string() +
                                               u": The system cannot find the path specified."}));
}

} // namespace
} // namespace zq::test
