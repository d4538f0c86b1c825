// zqspool presets on the sample ink printer (scripts/add-sample-printer.sh):
// the presets in the current user's order with their hidden marks; bad input
// is one line and exit 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"
#include "platform/gdi/WinGdi.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

// Opened under HKEY_CURRENT_USER by WriteOrder, which puts the PresetOrder value there. The path
// names no printer.
constexpr char16_t kUserKey[] = u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

using zq::test::Zqspool;

// Runs zqspool against the ink printer in a scoped system root. What one run stores is read back
// by a later run in the same test, so the order of the runs within a test matters.
class ZqspoolPresetsTest : public ::testing::Test {
protected:
    void SetUp() override { zq::test::InstallSamplePrinter("Ink", "ink"); }
    // Stores the words as the user's preset order, replacing an earlier value. It returns void
    // because ASSERT_EQ needs that, and a failed assertion leaves this function without stopping
    // the calling test.
    static void WriteOrder(const std::vector<WORD>& words)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::vector<BYTE> bytes;
        // Low byte first: {2, 0x8001, 0x2711} becomes 02 00 01 80 11 27, six bytes, and the size
        // passed below counts bytes, not words.
        for (WORD w : words)
            bytes.insert(bytes.end(), {static_cast<BYTE>(w & 0xFF), static_cast<BYTE>(w >> 8)});
        RegSetValueExW(key, u"PresetOrder", 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    // The first column (the ids) and the last (hidden mark or the kind) of each line.
    static std::vector<std::string> IdsAndMarks(const std::string& out)
    {
        std::vector<std::string> rows;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            const std::string line = out.substr(start, end - start);
            rows.push_back(line.substr(0, line.find('\t')) + " " + line.substr(line.rfind('\t') + 1));
            // With a final newline, start lands on the size and no empty row is added. Without
            // one, substr has already taken the rest and the loop ends here.
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return rows;
    }

    zq::test::ScopedSystemRoot root;
    // Set during construction, before SetUp installs the printer. The value is the parent of the
    // library directory.
    zq::test::ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
};

} // namespace

TEST_F(ZqspoolPresetsTest, ListsThePresetsInTheUsersOrderWithTheHiddenMark)
{
    // No order has been written yet, so the presets come in element order.
    const ProcessResult plain = Zqspool({"presets", "Ink"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // Element 20 names settings that match no preset: no preset to choose or order.
    EXPECT_EQ(IdsAndMarks(plain.out), (std::vector<std::string>{"0 model", "1 model", "2 model"}));
    for (const char* name : {"Default Settings", "Everyday Printing", "Quick Printing"})
        EXPECT_NE(plain.out.find(name), std::string::npos) << "the model's name of its preset: " << plain.out;
    EXPECT_EQ(plain.out.find("No Preset"), std::string::npos) << plain.out;

    // 2 first, 1 hidden, a word of a preset that is gone, and 0 follows in element order.
    WriteOrder({2, 0x8001, 0x2711});
    const ProcessResult ordered = Zqspool({"presets", "Ink"});
    ASSERT_EQ(ordered.exitCode, 0) << ordered.err;
    // 0x8001 is 0x8000 plus 1: the top bit marks preset 1 as hidden and the rest is its id. 0x2711
    // is 10001, which matches no preset here and leaves no row. 0 has no word and is added at the
    // end.
    EXPECT_EQ(IdsAndMarks(ordered.out), (std::vector<std::string>{"2 model", "1 hidden", "0 model"}));
}

TEST_F(ZqspoolPresetsTest, BadInputIsOneLine)
{
    struct Row {
        std::vector<std::string> args;
        std::string reason;
    };
    const Row rows[] = {
        {{"presets"}, "usage: zqspool presets PRINTER"},
        {{"presets", "Ink", "--all"}, "--all is not an option: presets takes none (see 'zqspool help presets')"},
    };
    for (const Row& row : rows) {
        const ProcessResult r = Zqspool(row.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: presets: " + row.reason + "\n");
    }
    // For an unknown printer the wording is left open: just the prefix, a single newline and an
    // empty stdout are required.
    const ProcessResult unknown = Zqspool({"presets", "Nowhere"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.out.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(unknown.err.rfind("zqspool: presets: ", 0), 0u) << unknown.err;
    EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1);
}

namespace {

// Reports no decoding failure itself; the tests check that the width is above 0.
zq::PixelBuffer ReadPng(const fs::path& file)
{
    const std::string bytes = zq::test::ReadFileBytes(file);
    zq::PixelBuffer image;
    zq::DecodePng(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), image);
    return image;
}

} // namespace

TEST_F(ZqspoolPresetsTest, ThePageAndTheUserPresetDialogAreWrittenOnBothSamplePrinters)
{
    // SetUp has installed Ink already, so from here on both printers exist.
    zq::test::InstallSamplePrinter("Page", "page");
    zq::test::ScopedTempDir dir;
    std::vector<std::pair<int, int>> dialogSizes;
    for (const std::string printer : {"Ink", "Page"}) {
        const fs::path sheet = dir.path() / (printer + "-page.png");
        const fs::path dialog = dir.path() / (printer + "-presets.png");
        const ProcessResult shown = Zqspool({"properties", printer, "--page", "1", "--screenshot", sheet.string()});
        // A failed assertion leaves the whole test, so the comparison after the loop is reached
        // only when both printers have added a size.
        ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
        // The page's button opens the user preset dialog.
        const ProcessResult opened = Zqspool(
            {"properties", printer, "--page", "1", "--click", "1042", "--screenshot", dialog.string()});
        ASSERT_EQ(opened.exitCode, 0) << opened.out << opened.err;
        const zq::PixelBuffer sheetPicture = ReadPng(sheet);
        const zq::PixelBuffer dialogPicture = ReadPng(dialog);
        ASSERT_GT(sheetPicture.width, 0) << printer;
        ASSERT_GT(dialogPicture.width, 0) << printer;
        EXPECT_NE(std::make_pair(sheetPicture.width, sheetPicture.height),
                  std::make_pair(dialogPicture.width, dialogPicture.height))
            << printer << ": the dialog, not the sheet, is on top";
        dialogSizes.emplace_back(dialogPicture.width, dialogPicture.height);
    }
    EXPECT_EQ(dialogSizes[0], dialogSizes[1]) << "one dialog for both lines";
}

TEST_F(ZqspoolPresetsTest, APresetSavedInTheDialogIsListedAndHidingItMarksIt)
{
    // A name, a comment and Save in the dialog the page's button opens.
    const ProcessResult saved = Zqspool({"properties", "Ink", "--page", "1", "--click", "1042", "--text", "1852=Mine",
                                         "--text", "1853=For letters", "--click", "1856", "--ok"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
    // A separate run lists the presets, so the new one must have been stored and not just shown in
    // the dialog.
    const ProcessResult listed = Zqspool({"presets", "Ink"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(IdsAndMarks(listed.out), (std::vector<std::string>{"0 model", "1 model", "2 model", "10000 user"}));
    EXPECT_NE(listed.out.find("Mine"), std::string::npos) << listed.out;

    // Chosen in the dialog's list (after the model's three) and hidden from the page's.
    const ProcessResult hidden = Zqspool(
        {"properties", "Ink", "--page", "1", "--click", "1042", "--select", "1850=3", "--click", "1861", "--ok"});
    ASSERT_EQ(hidden.exitCode, 0) << hidden.out << hidden.err;
    const ProcessResult marked = Zqspool({"presets", "Ink"});
    ASSERT_EQ(marked.exitCode, 0) << marked.err;
    // The mark takes the place of the kind in the last column: "10000 user" becomes "10000
    // hidden", with the same id in the same position.
    EXPECT_EQ(IdsAndMarks(marked.out), (std::vector<std::string>{"0 model", "1 model", "2 model", "10000 hidden"}));
}

namespace {

// The one "text CTRLID: ..." line of a zqspool run; empty when there is none.
std::string ShownText(const std::string& out, const std::string& control)
{
    const std::string prefix = "text " + control + ": ";
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + prefix.size();
    return out.substr(start, out.find('\n', start) - start);
}

// Year, month, day, hour (0 to 23), minute and second of a date text of the
// given form; all zero when the text has another form.
using DateFields = std::array<int, 6>;
// The text puts the month first, so the groups are reordered to lead with the year. That lets the
// result be compared field by field with the one from JapaneseDate.
DateFields EnglishDate(const std::string& text)
{
    // M/d/yyyy h:mm:ss tt
    static const std::regex form(R"(^(\d{1,2})/(\d{1,2})/(\d{4}) (\d{1,2}):(\d{2}):(\d{2}) (AM|PM)$)");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return {};
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM gives
    // 12 and 1 PM gives 13.
    const int hour = std::stoi(m[4]) % 12 + (m[7] == "PM" ? 12 : 0);
    return {std::stoi(m[3]), std::stoi(m[1]), std::stoi(m[2]), hour, std::stoi(m[5]), std::stoi(m[6])};
}
DateFields JapaneseDate(const std::string& text)
{
    // yyyy/MM/dd H:mm:ss
    static const std::regex form(R"(^(\d{4})/(\d{2})/(\d{2}) (\d{1,2}):(\d{2}):(\d{2})$)");
    std::smatch m;
    // The pattern alone would accept an hour of 09, but H has no leading zero, so a two-digit hour
    // starting with 0 is refused. 9, 0 and 10 pass.
    if (!std::regex_match(text, m, form) || (m[4].length() == 2 && m[4].str()[0] == '0'))
        return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
}

} // namespace

TEST_F(ZqspoolPresetsTest, AfterChoosingJapaneseTheDialogShowsThePresetsDateInTheJapaneseShortForm)
{
    // The preset is saved once and shown twice, so both texts stand for the same saving time.
    const ProcessResult saved = Zqspool({"properties", "Ink", "--page", "1", "--click", "1042", "--text", "1852=Mine",
                                         "--text", "1853=x", "--click", "1856", "--ok"});
    ASSERT_EQ(saved.exitCode, 0) << saved.out << saved.err;
    // The user preset is the fourth entry of the dialog's list, after the model's three.
    const std::vector<std::string> showDate = {"properties", "Ink",      "--page", "1",           "--click",
                                               "1042",       "--select", "1850=3", "--show-text", "1854"};
    const ProcessResult english = Zqspool(showDate);
    ASSERT_EQ(english.exitCode, 0) << english.out << english.err;
    const std::string englishDate = ShownText(english.out, "1854");
    const DateFields when = EnglishDate(englishDate);
    // Both parsers give all zeros for a form they do not know. Without this check, two unreadable
    // texts would compare equal at the end and the test would pass.
    ASSERT_NE(when, DateFields{}) << "the en-US short form of the module's default language: " << english.out;

    // Japanese chosen on the device sheet and confirmed; the language module
    // keeps the choice for the sheets opened after it.
    const ProcessResult chosen = Zqspool(
        {"properties", "Ink", "--device", "--page", "1", "--select", "2001=4", "--show-text", "2001", "--ok"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
    // Confirms that entry 4 is Japanese before the date is read again, so a changed list fails
    // here and not as a wrong date form.
    ASSERT_EQ(ShownText(chosen.out, "2001"), "Japanese (Japanese)") << chosen.out;

    zq::test::ScopedTempDir dir;
    const fs::path picture = dir.path() / "presets-ja.png";
    // Repeats the same actions and adds just the picture, so the language is what differs between
    // the two readings.
    std::vector<std::string> showJapanese = showDate;
    showJapanese.insert(showJapanese.end(), {"--screenshot", picture.string()});
    const ProcessResult japanese = Zqspool(showJapanese);
    ASSERT_EQ(japanese.exitCode, 0) << japanese.out << japanese.err;
    const std::string japaneseDate = ShownText(japanese.out, "1854");
    EXPECT_NE(japaneseDate, englishDate);
    // Compares the moment, not the text: 1:05:09 PM and 13:05:09 both give hour 13. A text in
    // another form gives zeros and fails, since the English fields are known not to be all zero.
    EXPECT_EQ(JapaneseDate(japaneseDate), when)
        << "the same saving time in the ja-JP short form yyyy/MM/dd H:mm:ss: " << japaneseDate;
    EXPECT_GT(ReadPng(picture).width, 0) << "the dialog's picture is written";
}
