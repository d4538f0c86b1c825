/*
 * Checks how the current settings of a sample model become text lines, and how the output dialog
 * saves them to a file or prints them as a sheet. A small model text sets which functions reach
 * the list, and both fixtures run on it, the printing one adding rendering modules and further
 * printers. Most tests queue the answers of nested message, save or print dialogs first, because
 * those open while a click inside the Run callback is still being handled. The outcome is then
 * read from the written bytes, the spool jobs, the recorded dialogs and whether the dialog stayed
 * open.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/LastError.h"
#include "platform/gdi/PrinterDc.h"
#include "platform/spooler/DefaultPrinter.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/CommDlg.h"
#include "platform/ui/PrintDialog.h"
#include "tests/support/DriverInstallation.h"
#include "tests/ui_dialogs/DiagnosticDialogFixture.h"
#include "ui/dialogs/OutputSettings.h"

namespace zq::test {
namespace {

// The quality (5) with named elements; functions that the flag bits (27) or
// the preset attributes (57 PE, 58 PH) keep out of the list or let in, in
// the model's priority order.
inline std::string OutputModelSections()
{
    // Builds an Off/On function whose default is Off, so a listed one reads "name : Off". The
    // attributes go in verbatim and need their own leading blank to stay apart from t="0".
    auto choice = [](int fid, const std::string& attributes, const std::string& name) {
        return "<F f=\"" + std::to_string(fid) + "\" t=\"0\"" + attributes + "><N li=\"1033\">" + name +
               "</N><E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E><E e=\"1\"><N li=\"1033\">On</N></E></F>";
    };
    // The paper (7), kept out of the list, names the default paper printing
    // here asks about.
    return "<f><F f=\"5\" t=\"0\"><N li=\"1033\">Quality</N><E e=\"0\"><N li=\"1033\">Draft</N></E>"
           "<E e=\"2\" D=\"t\"><N li=\"1033\">Fine</N></E></F>"
           "<F f=\"7\" t=\"0\" F=\"0x4\"><N li=\"1033\">Paper</N><E e=\"1\"><N li=\"1033\">Letter</N></E>"
           "<E e=\"3\" D=\"t\"><N li=\"1033\">A4</N></E></F>" +
           choice(40, " F=\"0x4\"", "Excluded by flag") + choice(41, " F=\"0x4\" PE=\"f\"", "Let in by PE") +
           choice(42, " PH=\"t\"", "Hidden by PH") + choice(43, "", "Plain") +
           choice(44, " F=\"0x8\"", "Hidden by flag") + choice(45, " F=\"0x8\" PH=\"f\"", "Let in by PH") +
           "</f><y><F f=\"5\"/><F f=\"7\"/><F f=\"40\"/><F f=\"41\"/><F f=\"42\"/><F f=\"43\"/><F f=\"44\"/>"
           "<F f=\"45\"/></y>";
}

// The expected lines in these tests come from the model's defaults, so a change of a default
// element, a name or the priority order changes the expected texts too.
class OutputSettingsTest : public DiagnosticDialogFixture {
protected:
    std::string ModelSections() override { return OutputModelSections(); }

    // Writes each code unit low byte first, so Q (0x0051) becomes 51 00. A surrogate pair passes
    // through as its two units, and no byte order mark is added; callers put FF FE in front
    // themselves.
    static std::string Utf16(const std::u16string& text)
    {
        std::string bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    }
    // The third source, the switch for the quality-name table, is left out here, so the quality
    // line carries the element's own name, as in Fine(2).
    UIProc::SOutputSources Sources() { return {data, manager}; }
};

TEST_F(OutputSettingsTest, TheLinesFollowThePresetAttributesOverTheFlagBits)
{
    std::vector<std::u16string> lines;
    ASSERT_EQ(UIProc::BuildOutputLines(Sources(), lines), S_OK);
    // Functions 40, 42 and 44 drop out. 41 has the same flag 0x4 as 40 but PE="f" overrides it,
    // and 45 has the 0x8 of 44 but PH="f" overrides that. The list starts with an empty line,
    // which becomes the blank line under the title in the saved file. Only the quality shows its
    // element id.
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"", u"Quality : Fine(2)", u"Let in by PE : Off", u"Plain : Off",
                                                  u"Let in by PH : Off"}));
    std::u16string title;
    ASSERT_EQ(UIProc::BuildOutputTitle(Sources(), title), S_OK);
    EXPECT_EQ(title, u"ORVIX Universal Driver Settings");
}

TEST_F(OutputSettingsTest, TheBuildersFailWithoutPrinterInformation)
{
    data->hasPrinterInfo = false;
    // The old entry proves that a failing build still empties the caller's list, so no stale lines
    // can be taken for settings.
    std::vector<std::u16string> lines{u"old"};
    std::u16string title;
    EXPECT_EQ(UIProc::BuildOutputLines(Sources(), lines), E_FAIL);
    EXPECT_EQ(UIProc::BuildOutputTitle(Sources(), title), E_FAIL);
    EXPECT_TRUE(lines.empty());
}

TEST_F(OutputSettingsTest, TheSavedFileIsUtf16WithByteOrderMarkAndCrLfLines)
{
    const std::filesystem::path file = dir.path() / "settings.txt";
    // Must come before Run: the save dialog takes its answer while the click on OK is being
    // handled.
    zq::ui::QueueSaveAnswer(file.u16string());
    EXPECT_EQ(Run(kOutputSettingsDialog,
                  [&](HWND dialog) {
                      Click(dialog, kOutputFileRadio);
                      Click(dialog, IDOK);
                  }),
              IDOK);
    // The title ends in CR LF, and the empty first line of the list adds the second CR LF before
    // the quality. The last line is terminated as well. The comparison is by bytes, so a changed
    // encoding or line end shows up.
    const std::string expected = "\xFF\xFE" + Utf16(u"ORVIX Universal Driver Settings\r\n\r\nQuality : Fine(2)\r\n"
                                                    u"Let in by PE : Off\r\nPlain : Off\r\nLet in by PH : Off\r\n");
    EXPECT_EQ(ReadFileBytes(file), expected);
    // Fatal, since the next line takes the first record and there must be one.
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
    const zq::ui::FileDialogRecord& shown = zq::ui::ShownSaveDialogs()[0];
    EXPECT_EQ(shown.initialFile, u"ORVIX Universal Driver Settings");
    EXPECT_EQ(shown.title, u"Save the settings");
    EXPECT_EQ(shown.filter, (std::vector<std::u16string>{u"Text files(*.txt)", u"*.txt"}));
    EXPECT_EQ(shown.defaultExtension, u"txt");
    EXPECT_EQ(shown.flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
}

TEST_F(OutputSettingsTest, ACancelledSaveKeepsTheDialogOpen)
{
    bool stillOpen = false;
    // No save answer is queued, which stands for the user cancelling. The dialog is still recorded
    // as shown, so the count of one below tells a cancelled save from one that was never asked
    // for.
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        Click(dialog, kOutputFileRadio);
        Click(dialog, IDOK);
        // Read inside the callback, before the Cancel click that ends the dialog; after Run the
        // window would be gone in either case.
        stillOpen = IsWindow(dialog) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
}

TEST_F(OutputSettingsTest, AFileThatCannotBeCreatedShowsTheFailureAndCountsAsNotDone)
{
    // The folder "missing" is never created, so opening the file fails with the path error whose
    // system text ends the expected message.
    const std::filesystem::path file = dir.path() / "missing" / "settings.txt";
    zq::ui::QueueSaveAnswer(file.u16string());
    bool stillOpen = false;
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        Click(dialog, kOutputFileRadio);
        Click(dialog, IDOK);
        stillOpen = IsWindow(dialog) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"The settings could not be written to " + file.u16string() +
                                                          u": The system cannot find the path specified."});
}

TEST_F(OutputSettingsTest, TheFileButtonSavesTheListWithoutClosingTheDialog)
{
    const std::filesystem::path file = dir.path() / "button.txt";
    zq::ui::QueueSaveAnswer(file.u16string());
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        // This button saves at once, whatever radio is checked, and OK is never pressed, so the
        // dialog has to be closed by Cancel.
        Click(dialog, kOutputFileButton);
        EXPECT_TRUE(IsWindow(dialog));
        Click(dialog, IDCANCEL);
    });
    const std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The needle is converted too, because the file holds two bytes per character and a plain
    // narrow text would not be found.
    EXPECT_NE(bytes.find(Utf16(u"Quality : Fine(2)\r\n")), std::string::npos);
}

// Printing: the fixture's printer "Office" is installed on FILE:, with the
// rendering modules its driver prints what is drawn through; the tests add
// other printers of that driver where they need them.
class OutputPrintTest : public OutputSettingsTest {
protected:
    static constexpr char16_t kOffice[] = u"Office";
    static constexpr char16_t kSecond[] = u"Second Printer";
    static constexpr char16_t kThird[] = u"Third Printer";

    // The base fixture is set up first. The record of print dialogs is global, so it is emptied
    // here and again in TearDown to keep the counts of one test out of the next.
    void SetUp() override
    {
        OutputSettingsTest::SetUp();
        zq::ui::ClearPrintDialogs();
        std::string error;
        ASSERT_TRUE(DriverInstallation::InstallRenderingModules(error)) << error;
    }
    void TearDown() override
    {
        zq::ui::ClearPrintDialogs();
        OutputSettingsTest::TearDown();
    }
    static void AddPrinter(const char16_t* name)
    {
        // The structure takes non-const strings, hence the casts. Only name, driver and port are
        // filled in; closing the returned handle leaves the printer installed.
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(name);
        info.pDriverName = const_cast<LPWSTR>(u"ORVIX Universal Driver");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(added, nullptr) << GetLastError();
        ClosePrinter(added);
    }
    // Keeps just what the tests compare; the defaulted equality lets whole job lists be checked in
    // one expectation.
    struct Job {
        std::u16string document;
        DWORD pages;
        bool operator==(const Job&) const = default;
    };
    static std::vector<Job> Jobs(const char16_t* printer)
    {
        std::vector<zq::SpoolJob> jobs;
        zq::ListSpoolJobs(printer, jobs);
        std::vector<Job> seen;
        for (const auto& job : jobs)
            seen.push_back({job.document, job.pages});
        return seen;
    }
    // Presses OK with the radio checked; whether the dialog stayed open.
    bool PressOkWith(int radio)
    {
        bool stillOpen = false;
        Run(kOutputSettingsDialog, [&](HWND dialog) {
            Click(dialog, radio);
            Click(dialog, IDOK);
            // Visibility is asked because an ended dialog is hidden at once, while its window may
            // exist until the callback returns. Cancel is then pressed only if the dialog
            // remained, as otherwise Run would have nothing to end it.
            stillOpen = IsWindowVisible(dialog) != FALSE;
            if (stillOpen)
                Click(dialog, IDCANCEL);
        });
        return stillOpen;
    }
    // The count includes the empty first line, as in a real list: Lines(3) gives an empty line,
    // Setting 1 and Setting 2.
    static std::vector<std::u16string> Lines(std::size_t count)
    {
        std::vector<std::u16string> lines{u""};
        for (std::size_t i = 1; i < count; ++i)
            lines.push_back(u"Setting " + zq::Utf8ToWide(std::to_string(i)) + u" : Value");
        return lines;
    }
};

TEST_F(OutputPrintTest, ThisPrinterIsCheckedAndTheSelectRadioNeedsAnotherPrinter)
{
    bool here = false, enabled = true;
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        here = Checked(dialog, kOutputHereRadio);
        enabled = IsWindowEnabled(GetDlgItem(dialog, kOutputChosenRadio)) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(here);
    EXPECT_FALSE(enabled) << "only this printer is installed";

    AddPrinter(kSecond);
    // The dialog is opened anew, so the radio's state reflects the printer just added.
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        enabled = IsWindowEnabled(GetDlgItem(dialog, kOutputChosenRadio)) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(enabled);
}

TEST_F(OutputPrintTest, PrintingHereAsksWithTheDefaultPaperAndSpoolsTheSheet)
{
    // Printing here asks first. A4 is the default element 3 of the paper function, which is named
    // in the question although its flag keeps it out of the list.
    zq::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(PressOkWith(kOutputHereRadio));
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"Print the settings on A4 paper?"});
    EXPECT_EQ(Jobs(kOffice), (std::vector<Job>{{u"SETTING_INFO", 1}}));
    EXPECT_EQ(data->GetItemValue(5, 0), 2u) << "the edit level of the print is undone";
}

TEST_F(OutputPrintTest, DecliningTheQuestionPrintsNothingAndKeepsTheDialogOpen)
{
    zq::ui::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_TRUE(PressOkWith(kOutputHereRadio));
    EXPECT_TRUE(Jobs(kOffice).empty());
}

TEST_F(OutputPrintTest, APrintThisPrinterCannotTakeShowsTheFailureAndKeepsTheDialogOpen)
{
    // Deleting a printer needs a handle with administer access, and the handle must still be
    // closed afterwards. With the printer gone before the dialog opens, the question still appears
    // and only the print after it fails, which gives the two messages in that order.
    HANDLE administer = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kOffice), &administer, &all));
    ASSERT_TRUE(DeletePrinter(administer));
    ClosePrinter(administer);
    zq::ui::QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(PressOkWith(kOutputHereRadio));
    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{u"Print the settings on A4 paper?",
                                                           u"The settings could not be printed on Office."}));
}

TEST_F(OutputPrintTest, WhenThisPrinterIsTheDefaultTheDialogOpensOnAnotherAndDoesNotOfferIt)
{
    AddPrinter(kSecond);
    AddPrinter(kThird);
    ASSERT_TRUE(SetDefaultPrinterW(kOffice));
    // The answer differs from the printer the dialog starts on, so the job on the third printer
    // proves that the choice is used and not the preselection.
    zq::ui::QueuePrintAnswer(kThird);
    EXPECT_FALSE(PressOkWith(kOutputChosenRadio));
    ASSERT_EQ(zq::ui::ShownPrintDialogs().size(), 1u);
    const zq::ui::PrintDialogRecord& shown = zq::ui::ShownPrintDialogs()[0];
    EXPECT_EQ(shown.flags, 0x14110Cu);
    EXPECT_TRUE(shown.hookCalled);
    EXPECT_EQ(shown.offered, (std::vector<std::u16string>{kSecond, kThird}));
    EXPECT_EQ(shown.selected, kSecond);
    EXPECT_EQ(Jobs(kThird), (std::vector<Job>{{u"SETTING_INFO", 1}}));
    EXPECT_TRUE(Jobs(kOffice).empty());
    // Choosing a printer in the dialog replaces the paper question, so no message box appears on
    // this way.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(OutputPrintTest, AnotherDefaultPrinterIsWhereTheDialogStarts)
{
    AddPrinter(kSecond);
    AddPrinter(kThird);
    ASSERT_TRUE(SetDefaultPrinterW(kThird));
    zq::ui::QueuePrintAnswer(kSecond);
    EXPECT_FALSE(PressOkWith(kOutputChosenRadio));
    ASSERT_EQ(zq::ui::ShownPrintDialogs().size(), 1u);
    // The start follows the default printer and not the order of the list, where the second
    // printer comes first. The dialog's own printer stays out of the offer even when it is not the
    // default.
    EXPECT_EQ(zq::ui::ShownPrintDialogs()[0].selected, kThird);
    EXPECT_EQ(zq::ui::ShownPrintDialogs()[0].offered, (std::vector<std::u16string>{kSecond, kThird}));
    EXPECT_EQ(Jobs(kSecond), (std::vector<Job>{{u"SETTING_INFO", 1}}));
}

TEST_F(OutputPrintTest, ACancelledOrUnusablePrinterChoicePrintsNothing)
{
    AddPrinter(kSecond);
    // Without a queued answer the print dialog counts as cancelled: nothing is printed and no
    // failure is shown, unlike the unknown name below.
    EXPECT_TRUE(PressOkWith(kOutputChosenRadio)) << "no printer chosen";
    EXPECT_TRUE(MessageTexts().empty());

    zq::ui::QueuePrintAnswer(u"Nowhere");
    EXPECT_TRUE(PressOkWith(kOutputChosenRadio));
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"The settings could not be printed on Nowhere."});
    EXPECT_TRUE(Jobs(kSecond).empty());
    EXPECT_TRUE(Jobs(kOffice).empty());
}

TEST_F(OutputPrintTest, LinesThatDoNotFitContinueOnNewPages)
{
    // The page counts hold at both ends of the range given below: 40 lines fit on one page, 80
    // need two at 50 or 60 a page, and 150 need three, being 3 full pages of 50 or 2.5 of 60.
    struct Case {
        std::size_t lines;
        DWORD pages;
    };
    // The sheet of a printer's own A4 or Letter page at 600 dpi holds
    // between 50 and 60 lines of the body text.
    for (const Case& c : {Case{1, 1}, Case{40, 1}, Case{80, 2}, Case{150, 3}}) {
        // Draws straight on a context of the printer, without the dialog and its question, and
        // with a new context for each case.
        HDC dc = CreateDCW(u"WINSPOOL", kOffice, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(UIProc::PrintSettingSheet(dc, u"ORVIX Universal Driver Settings", Lines(c.lines), false));
        DeleteDC(dc);
        const std::vector<Job> jobs = Jobs(kOffice);
        ASSERT_FALSE(jobs.empty());
        // Every case spools to the same printer, so the last job is the one just printed.
        EXPECT_EQ(jobs.back().pages, c.pages) << c.lines << " lines";
    }
}

TEST_F(OutputPrintTest, AContextThatTakesNoDocumentPrintsNothing)
{
    // An information context can be queried for metrics but cannot start a document, so the sheet
    // must report failure and leave no job behind.
    HDC information = CreateICW(u"WINSPOOL", kOffice, nullptr, nullptr);
    ASSERT_NE(information, nullptr);
    EXPECT_FALSE(UIProc::PrintSettingSheet(information, u"Title", Lines(3), false));
    DeleteDC(information);
    EXPECT_TRUE(Jobs(kOffice).empty());
}

} // namespace
} // namespace zq::test
