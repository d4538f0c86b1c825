// The names given for new printers and print monitors: one with blanks around
// it would name an object beside the one without them, and a monitor's name
// is held to what a file name takes; each refusal says the rule, and a name
// at a limit is taken where one past it is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

// Tries names for printers and print monitors on the command line and compares the complete
// output, so the wording of each refusal is part of what is tested. Refusal rows pair a name with
// the reason expected for it, and ExpectRefused adds the program and command prefix. Names that
// look close to a refused one are tried too and must be accepted, which keeps the rules from
// growing too wide.
struct Refusal {
    std::string name;
    std::string said;
};

void ExpectRefused(const std::vector<std::string>& args, const std::string& said)
{
    const ProcessResult r = Zqspool(args);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zqspool: " + args[0] + ": " + said + "\n");
}

TEST(ZqspoolObjectNamesTest, APrinterNameWithBlanksAroundItIsRefusedBesideThePrinterWithout)
{
    zq::test::ScopedSystemRoot root;
    // A fatal failure inside a helper returns only from the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("InkF", "ink"));
    // U+00A0 is the no-break space. It looks like an ordinary blank in a list, so it falls under
    // the same rule.
    const Refusal rows[] = {
        {" InkF", "a printer name cannot begin or end with a blank (' InkF' begins with one); give it without the "
                  "blanks around it"},
        {"InkF ", "a printer name cannot begin or end with a blank ('InkF ' ends with one); give it without the "
                  "blanks around it"},
        {"\u00A0InkF", "a printer name cannot begin or end with a blank ('\u00A0InkF' begins with one); give it "
                       "without the blanks around it"},
    };
    for (const Refusal& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectRefused({"add-printer", row.name, "--driver", "ORVIX Universal Driver", "--port", "FILE:"}, row.said);
    }
    const ProcessResult listed = Zqspool({"list"});
    // The full list is compared: one line means that none of the refused names left a printer
    // behind.
    EXPECT_EQ(listed.out, "InkF\tdriver=ORVIX Universal Driver\tport=FILE:\tjobs=0\n");
    // A blank inside a name is the name's own.
    const ProcessResult inside = Zqspool(
        {"add-printer", "Ink F", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
    EXPECT_EQ(inside.exitCode, 0) << inside.err;
}

// A printer named before control characters were refused (its record as an
// earlier version left it) still lists on one line, each control written as
// `jobs` writes it.
TEST(ZqspoolObjectNamesTest, APrinterNamedWithControlCharactersBeforeTheyWereRefusedListsOnOneLine)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv admin("ZQ_USER", "root");
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    // C2 85 is U+0085 in UTF-8, a control character beyond ASCII. The literal is split because a
    // hex escape takes every hex digit that follows: unsplit, \x85C1 would be read as one escape.
    const std::string key = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Old\xC2\x85"
                            "C1\x7F";
    // The record is written value by value with reg add, since add-printer is not the way to get
    // such a name in.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"Port", "FILE:"},
                                      std::pair<std::string, std::string>{"Printer Driver", "Old\nDriver"}}) {
        const ProcessResult added = Zqspool({"reg", "add", key, name, "--string", value});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    const ProcessResult listed = Zqspool({"list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Controls without a short form are written byte by byte, so U+0085 becomes \xc2\x85, while
    // the line break in the driver name becomes \n. The "C1" between them is plain text.
    EXPECT_EQ(listed.out, "Old\\xc2\\x85C1\\x7f\tdriver=Old\\nDriver\tport=FILE:\tjobs=0\n");
}

TEST(ZqspoolObjectNamesTest, APrintMonitorNameIsOneAFileNameTakesAndSaysItsLimit)
{
    zq::test::ScopedSystemRoot root;
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    const std::string library = std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so";
    // Both tails are shared by several rows. This one starts with the quote that closes the
    // offending character, so the rows end right after that character.
    const std::string files = "': \\ / , : * ? \" < > | are not allowed in print monitor names";
    const std::string devices = ": CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 name devices";
    // The device rows show that case and extension make no difference: con.log is refused like
    // CON. The long rows give the count for one unit past the limit and for a name well past it.
    const Refusal rows[] = {
        {" M", "a print monitor name cannot begin or end with a blank (' M' begins with one); give it without the "
               "blanks around it"},
        {"M ", "a print monitor name cannot begin or end with a blank ('M ' ends with one); give it without the "
               "blanks around it"},
        {"*", "a print monitor name cannot hold '*" + files},
        {"a:b", "a print monitor name cannot hold ':" + files},
        {"a?b", "a print monitor name cannot hold '?" + files},
        {"CON", "a print monitor cannot be named 'CON'" + devices},
        {"con.log", "a print monitor cannot be named 'con.log'" + devices},
        {"LPT9", "a print monitor cannot be named 'LPT9'" + devices},
        {"Monitor.", "a print monitor name cannot end with '.'"},
        {std::string(256, 'm'), "a print monitor name is at most 255 characters (UTF-16 units); this one has 256"},
        {std::string(300, 'm'), "a print monitor name is at most 255 characters (UTF-16 units); this one has 300"},
    };
    for (const Refusal& row : rows) {
        // The trace shows at most 20 characters, so a failure on a 300-character name stays
        // readable.
        SCOPED_TRACE(row.name.substr(0, 20));
        ExpectRefused({"add-monitor", row.name, "--library", library}, row.said);
    }
    // These must pass: exactly 255 units, and two names that only begin like a device. Matching by
    // prefix would wrongly refuse CONSOLE for CON and LPT10 for LPT1.
    for (const std::string& name : {std::string(255, 'm'), std::string("CONSOLE"), std::string("LPT10")}) {
        SCOPED_TRACE(name.substr(0, 20));
        const ProcessResult added = Zqspool({"add-monitor", name, "--library", library});
        EXPECT_EQ(added.exitCode, 0) << added.err;
    }
}

} // namespace
