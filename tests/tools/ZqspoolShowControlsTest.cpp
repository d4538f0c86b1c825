// --show-controls lists what a page or dialog of the sample printers offers,
// as the sheet shows it where the option stands in the script: each control
// the driver's UI made from its style template with its function, and each
// entry of a list at the index --select takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolShowControlsTest : public zq::test::SamplePrintersTest {};

// The lines of the output that --show-controls wrote.
std::vector<std::string> ControlLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
        if (line.rfind("control ", 0) == 0 || line.rfind("entry ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// The entries listed for one control.
std::vector<std::string> EntriesOf(const std::vector<std::string>& lines, const std::string& control)
{
    std::vector<std::string> entries;
    const std::string prefix = "entry " + control + " ";
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::size_t colon = line.find(": ");
        EXPECT_EQ(line.substr(prefix.size(), colon - prefix.size()), std::to_string(entries.size())) << line;
        entries.push_back(line.substr(colon + 2));
    }
    return entries;
}

} // namespace

// The Main page of the ink printer: the paper list holds the printer's papers
// as the driver names them, the media list each entry at the index --select
// chooses it by, and a control of no function or one greyed is listed so.
TEST_F(ZqspoolShowControlsTest, TheMainPageListsItsControlsAndTheEntriesSelectChooses)
{
    const ProcessResult shown = Zqspool({"properties", "Ink", "--show-controls"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto lines = ControlLines(shown.out);
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("control 1006: function 9, ComboBox, enabled, shown, 6 entries")) << shown.out;
    EXPECT_TRUE(has("control 1007: function 14, Edit, enabled, shown")) << shown.out;
    EXPECT_TRUE(has("control 1011: function -, Button, enabled, shown")) << shown.out;
    EXPECT_TRUE(has("control 1403: function 27, Button, disabled, shown")) << shown.out;
    // Each control once, the lines before the sheet's own.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("control 1006:", 0) == 0; }),
              1);
    EXPECT_LT(shown.out.find("control 1000:"), shown.out.find("result: cancel"));

    const ProcessResult papers = Zqspool({"caps", "Ink", "DC_PAPERNAMES"});
    ASSERT_EQ(papers.exitCode, 0) << papers.err;
    std::vector<std::string> names;
    std::istringstream listed(papers.out);
    std::string name;
    std::getline(listed, name); // the count
    while (std::getline(listed, name))
        names.push_back(name);
    EXPECT_EQ(EntriesOf(lines, "1006"), names);
    // The media types, each chosen by its index.
    const auto media = EntriesOf(lines, "1001");
    ASSERT_EQ(media.size(), 4u) << shown.out;
    for (std::size_t index = 0; index < media.size(); ++index) {
        const ProcessResult chosen = Zqspool(
            {"properties", "Ink", "--select", "1001=" + std::to_string(index), "--show-text", "1001"});
        ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
        EXPECT_NE(chosen.out.find("text 1001: " + media[index] + "\n"), std::string::npos) << chosen.out;
    }
}

// Where the option stands in the script: two pages per sheet enables the page
// order radios; the output size list, once an output size is chosen, drops
// its entry for none; a dialog an action opened lists its own controls.
TEST_F(ZqspoolShowControlsTest, TheControlsAreListedAsTheyAreWhereTheOptionStands)
{
    const ProcessResult r = Zqspool(
        {"properties", "Ink", "--show-controls", "--select", "1040=1", "--select", "1401=1", "--show-controls"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string before = r.out.substr(0, r.out.find("control 1000:", r.out.find("control 1000:") + 1));
    const std::string after = r.out.substr(before.size());
    EXPECT_NE(before.find("control 1409: function 21, Button, disabled, shown\n"), std::string::npos) << r.out;
    EXPECT_NE(after.find("control 1409: function 21, Button, enabled, shown\n"), std::string::npos) << r.out;
    EXPECT_EQ(EntriesOf(ControlLines(before), "1401").front(), "Off");
    const auto sizes = EntriesOf(ControlLines(after), "1401");
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), "Letter");

    // The user paper size dialog the Main page's button opens: its list of
    // sizes and its fields, not the page's controls.
    const ProcessResult dialog = Zqspool({"properties", "Ink", "--click", "2920", "--show-controls"});
    ASSERT_EQ(dialog.exitCode, 0) << dialog.err;
    const auto lines = ControlLines(dialog.out);
    ASSERT_FALSE(lines.empty()) << dialog.out;
    EXPECT_EQ(lines.front().rfind("control 2921: function 9, ListBox, enabled, shown, ", 0), 0u) << dialog.out;
    EXPECT_NE(dialog.out.find("control 2923: function 10, Edit, enabled, shown\n"), std::string::npos) << dialog.out;
    EXPECT_EQ(dialog.out.find("control 1006:"), std::string::npos) << dialog.out;
}
