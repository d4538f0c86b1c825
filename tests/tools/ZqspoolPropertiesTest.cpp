// zqspool properties and screenshots on printers set up the one way the
// README gives (scripts/add-sample-printer.sh): the property sheets opened as
// the printer folder opens them, through the driver's module.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

zq::PixelBuffer ReadPng(const fs::path& file)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    zq::PixelBuffer image;
    zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image);
    return image;
}

class ZqspoolPropertiesTest : public zq::test::SamplePrintersTest {
protected:
    // The collate flag of the user's printing preferences; -1 without them.
    static int PreferredCollate(const std::string& printer)
    {
        const std::vector<BYTE> devMode = zq::test::UserPreferences(printer);
        return devMode.empty() ? -1 : reinterpret_cast<const DEVMODEW*>(devMode.data())->dmCollate;
    }
    static int PreferredCopies(const std::string& printer)
    {
        const std::vector<BYTE> devMode = zq::test::UserPreferences(printer);
        return devMode.empty() ? -1 : reinterpret_cast<const DEVMODEW*>(devMode.data())->dmCopies;
    }
};

} // namespace

// Each page of both sheets of both printers is written, at the sheet's
// size, once by page number through properties and once through screenshots.
TEST_F(ZqspoolPropertiesTest, ThePagesOfBothSheetsAreWritten)
{
    for (const std::string printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path shots = dir.path() / printer;
        const ProcessResult all = Zqspool({"screenshots", printer, shots.string()});
        ASSERT_EQ(all.exitCode, 0) << all.err;
        for (const auto& [sheet, option] : {std::pair{"document", ""}, std::pair{"device", "--device"}}) {
            std::vector<std::string> args = {"properties", printer};
            if (*option)
                args.push_back(option);
            const ProcessResult opened = Zqspool(args);
            ASSERT_EQ(opened.exitCode, 0) << opened.err;
            const std::vector<std::string> titles = Lines(opened.out, "page ");
            ASSERT_FALSE(titles.empty()) << opened.out;
            EXPECT_EQ(Lines(all.out, (shots / (std::string(sheet) + "-page-")).string()).size(), titles.size());
            for (std::size_t page = 1; page <= titles.size(); ++page) {
                const fs::path file = dir.path() / (printer + sheet + std::to_string(page) + ".png");
                std::vector<std::string> one = args;
                one.insert(one.end(), {"--page", std::to_string(page), "--screenshot", file.string()});
                const ProcessResult shown = Zqspool(one);
                ASSERT_EQ(shown.exitCode, 0) << shown.err;
                EXPECT_NE(shown.out.find("result: cancel\nstored: nothing\n"), std::string::npos) << shown.out;
                const zq::PixelBuffer picture = ReadPng(file);
                const zq::PixelBuffer listed = ReadPng(shots /
                                                       (std::string(sheet) + "-page-" + std::to_string(page) + ".png"));
                EXPECT_GT(picture.width, 0);
                EXPECT_EQ(picture.width, listed.width);
                EXPECT_EQ(picture.height, listed.height);
                EXPECT_EQ(picture.rgba, listed.rgba) << "the same page in both";
            }
        }
        for (const auto& entry : fs::directory_iterator(shots))
            EXPECT_EQ(entry.path().extension(), ".png") << entry.path() << " is left over";
        EXPECT_FALSE(Lines(all.out, (shots / "dialog-").string()).empty()) << "the dialogs that open by id";
    }
}

// OK makes the sheet's DEVMODE the user's printing preferences, which the
// next opening starts from; without OK nothing changes.
TEST_F(ZqspoolPropertiesTest, OkStoresTheChangedSelectionAndCancelDoesNot)
{
    constexpr const char* kCollateBox = "1009";
    ASSERT_EQ(PreferredCollate("Ink"), -1) << "no printing preferences yet";
    const ProcessResult ok = Zqspool({"properties", "Ink", "--click", kCollateBox, "--ok"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("result: ok\nstored: printing preferences\n"), std::string::npos) << ok.out;
    EXPECT_EQ(PreferredCollate("Ink"), DMCOLLATE_TRUE);

    const ProcessResult cancelled = Zqspool({"properties", "Ink", "--click", kCollateBox});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    EXPECT_NE(cancelled.out.find("result: cancel\nstored: nothing\n"), std::string::npos) << cancelled.out;
    EXPECT_EQ(PreferredCollate("Ink"), DMCOLLATE_TRUE) << "the cancelled change is not stored";

    // The next opening starts from the stored preferences: clicking the box
    // again clears it.
    ASSERT_EQ(Zqspool({"properties", "Ink", "--click", kCollateBox, "--ok"}).exitCode, 0);
    EXPECT_EQ(PreferredCollate("Ink"), DMCOLLATE_FALSE);
}

// Text put into a field and never left is stored by OK: the sheet's apply
// reaches the field as if it lost the focus.
TEST_F(ZqspoolPropertiesTest, OkStoresTextTheFieldStillHolds)
{
    const ProcessResult ok = Zqspool({"properties", "Ink", "--text", "1007=3", "--ok"});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(PreferredCopies("Ink"), 3);
}

// The device sheet stores the device properties itself once applied.
TEST_F(ZqspoolPropertiesTest, TheDeviceSheetStoresItsPropertiesOnOk)
{
    // OK on an untouched sheet leaves the record the installation wrote as
    // it was; a changed sort unit (function 152) is stored.
    const ProcessResult untouched = Zqspool({"properties", "Page", "--device", "--ok"});
    ASSERT_EQ(untouched.exitCode, 0) << untouched.err;
    EXPECT_NE(untouched.out.find("result: ok\nstored: nothing\n"), std::string::npos) << untouched.out;

    const ProcessResult stored = Zqspool({"properties", "Page", "--device", "--select", "2005=0", "--ok"});
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
    EXPECT_NE(stored.out.find("result: ok\nstored: device properties\n"), std::string::npos) << stored.out;
}

// The sort unit on the ink printer's device page (function 152): bits 0 and
// 1 of the 32-bit word at byte 76 of the device-property record; 3 (not
// installed) clears both, 1 (installed) sets bit 0 alone.
TEST_F(ZqspoolPropertiesTest, AChangeOnTheDeviceSheetEnablesApplyWhichStoresIt)
{
    const auto sortUnitBits = [] {
        std::u16string name = u"Ink";
        HANDLE handle = nullptr;
        if (!OpenPrinterW(name.data(), &handle, nullptr))
            return -1;
        std::vector<BYTE> record(1616);
        DWORD type = 0;
        DWORD needed = 0;
        const DWORD read = GetPrinterDataW(handle, const_cast<LPWSTR>(u"ZQDeviceProperty"), &type, record.data(),
                                           static_cast<DWORD>(record.size()), &needed);
        ClosePrinter(handle);
        return read == ERROR_SUCCESS ? static_cast<int>(record[76] & 3) : -1;
    };
    const std::string disabled = "the sheet's Apply button is disabled: no page has a change to apply (--press apply)";

    const ProcessResult untouched = Zqspool({"properties", "Ink", "--device", "--press", "apply"});
    EXPECT_EQ(untouched.exitCode, 1);
    EXPECT_EQ(untouched.err, "zqspool: properties: " + disabled + "\n");
    ASSERT_EQ(sortUnitBits(), 0);

    // The first entry is "Sort Unit Installed"; Apply stores it though the sheet is
    // then cancelled.
    const ProcessResult applied = Zqspool({"properties", "Ink", "--device", "--select", "2005=0", "--press", "apply"});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    EXPECT_NE(applied.out.find("result: cancel\nstored: device properties\n"), std::string::npos) << applied.out;
    EXPECT_EQ(sortUnitBits(), 1);

    // On the document sheet a change leaves Apply disabled.
    const ProcessResult document = Zqspool({"properties", "Ink", "--click", "1009", "--press", "apply"});
    EXPECT_EQ(document.exitCode, 1);
    EXPECT_EQ(document.err, "zqspool: properties: " + disabled + "\n");
    EXPECT_EQ(PreferredCollate("Ink"), -1);
}

TEST_F(ZqspoolPropertiesTest, BadInputIsOneLineAndStoresNothing)
{
    const fs::path picture = dir.path() / "never.png";
    const fs::path blocked = dir.path() / "file";
    zq::test::WriteFileBytes(blocked, "in the way");
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {{"properties", "Ink", "--page", "99", "--ok", "--screenshot", picture.string()},
         "page 99 is beyond the sheet's 5 pages"},
        {{"properties", "Ink", "--page", "3", "--click", "1009", "--ok", "--screenshot", picture.string()},
         "dialog 103 has no control 1009 (--click 1009)"},
        {{"screenshots", "Ink", (blocked / "sub").string()},
         "the folder " + (blocked / "sub").string() + " cannot be created: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const ProcessResult r = Zqspool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "zqspool: " + c.args[0] + ": " + c.reason + "\n");
        EXPECT_EQ(r.out, "") << "page titles are printed only for a sheet that ran";
    }
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_EQ(PreferredCollate("Ink"), -1) << "no failed command stores preferences";
}

// A number typed key by key into a spin field is stored as typed, on both
// product lines: the field's up-down control leaves a text that already
// shows its position alone, so the caret stays after the typed digits.
TEST_F(ZqspoolPropertiesTest, CopiesTypedKeyByKeyAreStoredAsTyped)
{
    for (const char* printer : {"Ink", "Page"}) {
        for (int copies : {25, 123}) {
            SCOPED_TRACE(std::string(printer) + " " + std::to_string(copies));
            const ProcessResult typed = Zqspool(
                {"properties", printer, "--text", "1007=" + std::to_string(copies), "--show-text", "1007", "--ok"});
            ASSERT_EQ(typed.exitCode, 0) << typed.err;
            EXPECT_NE(typed.out.find("text 1007: " + std::to_string(copies) + "\n"), std::string::npos) << typed.out;
            EXPECT_EQ(PreferredCopies(printer), copies);
        }
    }
}

// The language combo's automatic entry stands for the user's language: both
// sheets open again after it was chosen and stored.
TEST_F(ZqspoolPropertiesTest, BothSheetsOpenAfterTheAutomaticLanguageWasChosen)
{
    const ProcessResult chosen = Zqspool({"properties", "Ink", "--device", "--select", "2001=0", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device ? "device sheet" : "document sheet");
        std::vector<std::string> args = {"properties", "Ink"};
        if (device)
            args.push_back("--device");
        const ProcessResult reopened = Zqspool(args);
        EXPECT_EQ(reopened.exitCode, 0) << reopened.err;
        EXPECT_NE(reopened.out.find("result: cancel\n"), std::string::npos) << reopened.out;
    }
    // The other printer of the same driver opens too.
    const ProcessResult other = Zqspool({"properties", "Page"});
    EXPECT_EQ(other.exitCode, 0) << other.err;
}

// settings lists what the printer holds: the sort unit (function 152) the
// device sheet stored, as the driver's settings API reads it back.
TEST_F(ZqspoolPropertiesTest, SettingsListsWhatTheDeviceSheetStored)
{
    const auto listed152 = [] {
        const ProcessResult listed = Zqspool({"settings", "Ink"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        const std::vector<std::string> lines = Lines(listed.out, "function 152 ");
        return lines.size() == 1 ? lines[0] : std::string();
    };
    const auto read152 = [] {
        const ProcessResult read = Zqspool({"zqdi2", "Ink", "152"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        const std::vector<std::string> lines = Lines(read.out, "value: ");
        return lines.size() == 1 ? lines[0].substr(7) : std::string();
    };
    const std::string before = listed152();
    ASSERT_NE(before.find("element " + read152() + " "), std::string::npos) << before;
    for (const char* index : {"0", "1"}) {
        SCOPED_TRACE(index);
        const ProcessResult stored = Zqspool(
            {"properties", "Ink", "--device", "--select", std::string("2005=") + index, "--ok"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const std::string value = read152();
        ASSERT_FALSE(value.empty());
        EXPECT_NE(listed152().find("element " + value + " "), std::string::npos) << listed152();
    }
}

// A number field whose range starts above its first digit takes the number
// typed key by key: the header and footer size (6 to 72) typed as 14 passes
// through 1 on the way, which must not be pulled up to 6 under the caret.
TEST_F(ZqspoolPropertiesTest, ANumberBelowTheRangeWhileTypingIsNotPulledUpUnderTheCaret)
{
    struct Case {
        const char* typed;
        const char* shown; // after OK, in a new opening
    };
    for (const Case& c : {Case{"14", "14"}, Case{"20", "20"}, Case{"3", "6"}, Case{"99", "72"}}) {
        SCOPED_TRACE(c.typed);
        const ProcessResult typed = Zqspool(
            {"properties", "Ink", "--page", "5", "--text", std::string("1944=") + c.typed, "--ok"});
        ASSERT_EQ(typed.exitCode, 0) << typed.err;
        const ProcessResult shown = Zqspool({"properties", "Ink", "--page", "5", "--show-text", "1944"});
        EXPECT_NE(shown.out.find(std::string("text 1944: ") + c.shown + "\n"), std::string::npos) << shown.out;
    }
}

// The printing preferences a user stored are what applications get and what
// the user's jobs print with: the document DEVMODE asked without a DEVMODE
// of the caller's carries them.
TEST_F(ZqspoolPropertiesTest, TheStoredPreferencesAreTheDocumentsStartingPoint)
{
    ASSERT_EQ(Zqspool({"properties", "Ink", "--text", "1007=3", "--ok"}).exitCode, 0);
    ASSERT_EQ(Zqspool({"properties", "Ink", "--page", "5", "--text", "1940=Draft", "--ok"}).exitCode, 0);
    const std::string file = (dir.path() / "document.dev").string();
    const ProcessResult document = Zqspool({"devmode", "document", "Ink", "--out", file});
    ASSERT_EQ(document.exitCode, 0) << document.err;
    const ProcessResult listed = Zqspool({"settings", "Ink", "--devmode", file});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("function 14 \"Copies\": value 3 "), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"Header and Footer Text\": value \"Draft\" "), std::string::npos) << listed.out;
}

// An entry of an extended combo (the layout page's pages per sheet, a
// ComboBoxEx32 with pictures) is chosen by --select as in a plain combo, and
// OK stores it.
TEST_F(ZqspoolPropertiesTest, SelectChoosesAnEntryOfAnExtendedCombo)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const ProcessResult chosen = Zqspool({"properties", printer, "--page", "3", "--select", "1201=1", "--ok"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        const ProcessResult shown = Zqspool({"properties", printer, "--page", "3", "--show-text", "1201"});
        EXPECT_NE(shown.out.find("text 1201: 2 pages per sheet\n"), std::string::npos) << shown.out;
    }
}

// A language chosen on the device sheet is kept for the user apart from the
// printer's records, and the report says so; the same language chosen again,
// or another one cancelled, stores nothing.
TEST_F(ZqspoolPropertiesTest, TheReportNamesALanguageChosenOnTheDeviceSheet)
{
    const ProcessResult chosen = Zqspool({"properties", "Ink", "--device", "--select", "2001=2", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("result: ok\nstored: language\n"), std::string::npos) << chosen.out;
    const ProcessResult again = Zqspool(
        {"properties", "Ink", "--device", "--select", "2001=2", "--show-text", "2001", "--ok"});
    EXPECT_NE(again.out.find("text 2001: German (German)\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("result: ok\nstored: nothing\n"), std::string::npos) << again.out;
    const ProcessResult cancelled = Zqspool({"properties", "Ink", "--device", "--select", "2001=1"});
    EXPECT_NE(cancelled.out.find("result: cancel\nstored: nothing\n"), std::string::npos) << cancelled.out;
}
