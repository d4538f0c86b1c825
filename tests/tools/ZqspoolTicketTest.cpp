// zqspool ticket on the installed sample driver: the PrintTicket provider of
// the driver module, bound to the printer through the printer's own data
// manager, as the PrintTicket service calls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace zq::test {
namespace {

using zq::test::Zqspool;

// Runs the zqspool tool's ticket and devmode commands against a sample driver installed afresh for
// each test, and checks exit codes, console text and written files. The fixtures install the
// printer in SetUp, and the tests then pass files in a temporary directory from one command to the
// next: a DEVMODE becomes a ticket, a ticket becomes a DEVMODE, and `devmode show` prints the
// result as id=value lines to compare. Small text helpers pull options and snapshots out of
// listings and XML by exact string search, so they depend on the precise layout the tool writes.
// Each fixture is instantiated per product line at the end.
WORD LineNumber(DriverLine line)
{
    switch (line) {
    case DriverLine::Ink: return 1;
    case DriverLine::Page: return 2;
    case DriverLine::UnivLIJ: return 3;
    }
    // Reached only by a value outside the three cases, since each of them returns from the switch.
    return 0;
}

// The test parameter is the product line, which fixes both the printer's name and the number
// stored for it. Members are built in declaration order and destroyed in reverse, so the system
// root exists before the driver installation is constructed and outlives it. Keep that order when
// adding members.
class ZqspoolTicketTest : public ::testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override
    {
        // The steps run in this order, and each ASSERT leaves SetUp at the first failure. gtest
        // then skips the test body, so the tests can take an installed printer with its line
        // stored for granted.
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(GetParam(), LineNumber(GetParam()))) << driver.Error();
    }
    // (Its device properties are the line alone: no optional paper source,
    // such as Tray 2, is installed, and the tickets choose Tray 1.)
    std::string Printer() const { return WideToUtf8(DriverInstallation::PrinterName(GetParam())); }
    // The same name gives the same path throughout one test, so a second command writing to it
    // replaces the first result. gtest builds a new fixture for each test, so files do not carry
    // over between tests.
    std::string Out(const char* name) const { return (dir.path() / name).string(); }

    ScopedSystemRoot root;
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ScopedTempDir dir;
};

TEST_P(ZqspoolTicketTest, CapabilitiesOfThePrinter)
{
    const ProcessResult caps = Zqspool({"ticket", "caps", Printer(), "--out", Out("caps.xml")});
    ASSERT_EQ(caps.exitCode, 0) << caps.err;
    const std::string document = ReadFileBytes(Out("caps.xml"));
    // The whole message is compared, and the byte count in it is computed from the file on disk,
    // so the reported size has to match what was really written.
    EXPECT_EQ(caps.out, "ticket caps: wrote the PrintCapabilities to " + Out("caps.xml") + " (" +
                            std::to_string(document.size()) + " bytes)\n");
    EXPECT_NE(document.find("PrintCapabilities"), std::string::npos);
    EXPECT_NE(document.find("psk:JobCopiesAllDocuments"), std::string::npos);
    EXPECT_NE(document.find("bpe:JobBPECalibrationDue"), std::string::npos) << document;
    // The job user's name is defined whole: its length limits come from the
    // model's function 468.
    const std::size_t userName = document.find("<psf:ParameterDef name=\"ns0000:JobUserName\">");
    // This has to be an ASSERT: with npos as the start, the substr below would throw instead of
    // reporting the document.
    ASSERT_NE(userName, std::string::npos) << document;
    // Cuts the text from the opening tag up to its closing tag. The searches below then cannot be
    // satisfied by a MinLength or MaxLength that belongs to another parameter.
    const std::string definition = document.substr(userName, document.find("</psf:ParameterDef>", userName) - userName);
    for (const char* property :
         {"<psf:Property name=\"psf:MinLength\"><psf:Value xsi:type=\"xsd:integer\">0</psf:Value>",
          "<psf:Property name=\"psf:MaxLength\"><psf:Value xsi:type=\"xsd:integer\">23</psf:Value>",
          "<psf:Value xsi:type=\"xsd:QName\">psk:Optional</psf:Value>"})
        EXPECT_NE(definition.find(property), std::string::npos) << property << "\n in " << definition;
}

TEST_P(ZqspoolTicketTest, TheTicketOfTheDefaultDevmodeComesBackAsTheSameSettings)
{
    const ProcessResult made = Zqspool({"devmode", "default", Printer(), "--out", Out("default.bin")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ProcessResult ticket = Zqspool(
        {"ticket", "from-devmode", Printer(), "--devmode", Out("default.bin"), "--out", Out("ticket.xml")});
    ASSERT_EQ(ticket.exitCode, 0) << ticket.err;
    EXPECT_NE(ReadFileBytes(Out("ticket.xml")).find("psf:PrintTicket"), std::string::npos);
    // rfind with position 0 can only match at the very start, so comparing with 0 is a "starts
    // with" test. The text ends at the opening bracket and leaves the byte count open.
    EXPECT_EQ(ticket.out.rfind("ticket from-devmode: wrote the PrintTicket to " + Out("ticket.xml") + " (", 0), 0u)
        << ticket.out;
    // The ticket is converted over the same default DEVMODE it was made from, so the comparison at
    // the end shows that applying the ticket alters none of the base's printed settings.
    const ProcessResult back = Zqspool({"ticket", "to-devmode", Printer(), Out("ticket.xml"), "--devmode",
                                        Out("default.bin"), "--out", Out("back.bin")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const ProcessResult before = Zqspool({"devmode", "show", Out("default.bin")});
    const ProcessResult after = Zqspool({"devmode", "show", Out("back.bin")});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_NE(after.out.find("check=3"), std::string::npos) << after.out;
    // Every setting but the purpose of the record, which the conversion
    // marks as a ticket conversion (function 118).
    auto settings = [](const std::string& shown) {
        std::string kept;
        std::istringstream lines(shown);
        for (std::string line; std::getline(lines, line);) {
            // Only a line that begins with 118= is dropped; one such as 1118=0 stays. The
            // remaining lines keep their order, so the comparison is sensitive to order as well as
            // to values.
            if (line.rfind("118=", 0) != 0)
                kept += line + "\n";
        }
        return kept;
    };
    // These two checks keep the final comparison from passing on nothing: the listing must really
    // contain a 118 line for the filter to remove, and must have more than 100 lines, so two empty
    // or failed listings cannot count as equal.
    ASSERT_NE(before.out.find("\n118="), std::string::npos) << before.out;
    EXPECT_GT(std::count(before.out.begin(), before.out.end(), '\n'), 100);
    EXPECT_EQ(settings(after.out), settings(before.out));
}

// The features and options `ticket options` lists, option by option.
struct ListedOption {
    std::string feature;
    std::string option;
};

// Turns the indented listing into flat pairs by remembering the last unindented line as the
// current feature. For example, a line starting "psk:PageInputBin" followed by "  psk:AutoSelect"
// gives the pair {psk:PageInputBin, psk:AutoSelect}.
std::vector<ListedOption> ParseListing(const std::string& listing)
{
    std::vector<ListedOption> listed;
    std::string feature;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const bool isOption = line.rfind("  ", 0) == 0;
        const std::string text = isOption ? line.substr(2) : line;
        // The name is the first word and whatever follows it is ignored. Without a space, find
        // returns npos and substr takes the whole text.
        const std::string name = text.substr(0, text.find(' '));
        // An indented line whose first word is "(no" is a remark and not an option, so it adds no
        // pair. A feature with nothing but such a line is therefore absent from the result.
        if (!isOption)
            feature = name;
        else if (name != "(no")
            listed.push_back({feature, name});
    }
    return listed;
}

// The option that a ticket's Feature selects; empty without one.
std::string SelectedOption(const std::string& ticket, const std::string& feature)
{
    // The Option tag must follow the Feature tag directly, with no white space or other element
    // between them; otherwise the feature counts as not selected. The first match in the ticket
    // wins.
    const std::string start = "<psf:Feature name=\"" + feature + "\"><psf:Option name=\"";
    const std::size_t at = ticket.find(start);
    if (at == std::string::npos)
        return {};
    // Points just past the opening quote of the option's name, so the text up to the next quote is
    // the name alone, for example psk:Plain.
    const std::size_t name = at + start.size();
    return ticket.substr(name, ticket.find('"', name) - name);
}

// A separate fixture class gives these tests a suite name of their own, which lets them be
// instantiated for more product lines than the tests of the base fixture.
class ZqspoolTicketSelectTest : public ZqspoolTicketTest {
protected:
    std::string DefaultDevmode()
    {
        const ProcessResult made = Zqspool({"devmode", "default", Printer(), "--out", Out("default.bin")});
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a string. A failure is recorded here and the calling test runs on with the path.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return Out("default.bin");
    }
};

TEST_P(ZqspoolTicketSelectTest, OptionsListsEveryFeatureWithItsOptionsOrOneFeature)
{
    const ProcessResult all = Zqspool({"ticket", "options", Printer()});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::vector<ListedOption> listed = ParseListing(all.out);
    auto offered = [&](const std::string& feature, const std::string& option) {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const ListedOption& o) { return o.feature == feature && o.option == option; });
    };
    EXPECT_TRUE(offered("psk:PageMediaSize", "psk:NorthAmericaLetter")) << all.out;
    EXPECT_TRUE(offered("psk:PageMediaSize", "psk:CustomMediaSize")) << all.out;
    EXPECT_TRUE(offered("psk:PageMediaType", "psk:Plain")) << all.out;
    EXPECT_TRUE(offered("psk:PageInputBin", "psk:AutoSelect")) << all.out;
    // The sample data maps every paper, media type and paper source of the
    // model: none is offered under a made-up name.
    for (const ListedOption& o : listed) {
        // The rule covers these three features only; a ZQCustom name under another feature is not
        // reported.
        if (o.feature == "psk:PageMediaSize" || o.feature == "psk:PageMediaType" || o.feature == "psk:PageInputBin") {
            EXPECT_EQ(o.option.find(":ZQCustom"), std::string::npos) << o.feature << " " << o.option;
        }
    }

    // With a feature named, the listing must begin with it and leave the others out. The search
    // for the option includes the line break and the two spaces, the same indentation by which
    // ParseListing tells options from features.
    const ProcessResult one = Zqspool({"ticket", "options", Printer(), "psk:PageInputBin"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out.rfind("psk:PageInputBin", 0), 0u) << one.out;
    EXPECT_EQ(one.out.find("psk:PageMediaSize"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("\n  psk:AutoSelect"), std::string::npos) << one.out;

    const ProcessResult unknown = Zqspool({"ticket", "options", Printer(), "psk:PageNothing"});
    EXPECT_EQ(unknown.exitCode, 1);
    // The first line break must be the last character, so the message is exactly one line. An
    // empty message would also pass, because find gives npos and size() - 1 wraps round to the
    // same value; the searches below rule that case out.
    EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1) << unknown.err;
    EXPECT_NE(unknown.err.find("offers no feature psk:PageNothing; it offers "), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("psk:PageMediaSize"), std::string::npos) << unknown.err;
}

TEST_P(ZqspoolTicketSelectTest, SelectionsThePrinterDoesNotOfferWriteNothing)
{
    const std::string devmode = DefaultDevmode();
    struct Case {
        std::string select;
        std::string fragment;
    };
    // The first case fails on the feature, so its option does not matter. The second names a known
    // feature and fails on the option; its expected text also fixes Letter as the first option in
    // the list offered.
    const Case cases[] = {
        {"psk:PageNothing=psk:ISOA4", "offers no feature psk:PageNothing; it offers "},
        {"psk:PageMediaSize=psk:Nothing",
         "psk:PageMediaSize of " + Printer() + " offers no option psk:Nothing; it offers psk:NorthAmericaLetter"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Zqspool(
            {"ticket", "to-devmode", Printer(), "--select", c.select, "--devmode", devmode, "--out", Out("x.bin")});
        EXPECT_EQ(r.exitCode, 1) << c.select;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        // Both cases use the same output path. It tells something about each run only because no
        // earlier one may have created the file.
        EXPECT_FALSE(std::filesystem::exists(Out("x.bin"))) << c.select;
    }
}

TEST_P(ZqspoolTicketSelectTest, SelectedOptionsChangeOnlyTheirSettings)
{
    const std::string devmode = DefaultDevmode();
    // No ticket file is passed here: the settings come from --select, which may be given several
    // times, and are applied over the DEVMODE.
    const ProcessResult made = Zqspool(
        {"ticket", "to-devmode", Printer(), "--select", "psk:PageMediaSize=psk:NorthAmericaLegal", "--select",
         "psk:PageInputBin=ns0000:ZQSourceTray1", "--devmode", devmode, "--out", Out("selected.bin")});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const ProcessResult before = Zqspool({"devmode", "show", devmode});
    const ProcessResult after = Zqspool({"devmode", "show", Out("selected.bin")});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    // The line breaks on both sides pin the whole line: a bare "9=5" would also be found in
    // "119=5" or "9=50". Setting 9 is the paper, where 5 is Legal, and setting 7 is the paper
    // source.
    EXPECT_NE(after.out.find("\n9=5\n"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("\n7=1\n"), std::string::npos) << after.out;
    // Without this check the paper test could pass with the selection ignored, if the default were
    // already Legal.
    EXPECT_EQ(before.out.find("\n9=5\n"), std::string::npos) << "the default is another paper";

    // The user-defined size comes with the lengths its parameters default to.
    const ProcessResult custom = Zqspool({"ticket", "to-devmode", Printer(), "--select",
                                          "psk:PageMediaSize=psk:CustomMediaSize", "--devmode", devmode, "--out",
                                          Out("custom.bin")});
    ASSERT_EQ(custom.exitCode, 0) << custom.err;
    const ProcessResult shown = Zqspool({"devmode", "show", Out("custom.bin")});
    EXPECT_NE(shown.out.find("\n9=256\n"), std::string::npos) << shown.out;
}

TEST_P(ZqspoolTicketSelectTest, EveryOfferedOptionSelectedAloneComesBackInTheTicketOfItsDevmode)
{
    const std::string devmode = DefaultDevmode();
    const ProcessResult all = Zqspool({"ticket", "options", Printer()});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const std::vector<ListedOption> listed = ParseListing(all.out);
    // Keeps the loop below from passing on an empty or badly parsed listing.
    ASSERT_GT(listed.size(), 10u) << all.out;
    // The page order shows in a ticket only beside several pages per sheet:
    // it is selected with the last (largest) pages-per-sheet option.
    const std::string nested = "psk:PresentationDirection";
    const std::string parent = "psk:JobNUpAllDocumentsContiguously";
    std::string mostPages;
    // Each match overwrites the one before, so the last listed option remains. If the feature is
    // not listed, the string stays empty.
    for (const ListedOption& o : listed)
        mostPages = o.feature == parent ? o.option : mostPages;
    // Options that a ticket cannot carry alone: a profile chosen by the
    // application names its file in a ParameterInit of its own, and colour
    // management follows the engine's colour-adjustment correction.
    auto decidedElsewhere = [](const ListedOption& o) {
        return (o.feature == "psk:PageDestinationColorProfile" && o.option == "psk:Application") ||
               o.feature == "psk:PageColorManagement";
    };
    // Every round starts again from the default DEVMODE, so selections do not pile up, while
    // selected.bin and back.xml are overwritten each time. A command that fails ends the whole
    // test through ASSERT, but an option that comes back different is only recorded, so one run
    // reports all such options.
    for (const ListedOption& o : listed) {
        if (decidedElsewhere(o))
            continue;
        const std::string select = o.feature + "=" + o.option;
        std::vector<std::string> args = {"ticket",    "to-devmode", Printer(), "--select",         select,
                                         "--devmode", devmode,      "--out",   Out("selected.bin")};
        // The order of the two selections is nested feature first, parent second; only the nested
        // one is compared afterwards.
        if (o.feature == nested)
            args.insert(args.end(), {"--select", parent + "=" + mostPages});
        const ProcessResult made = Zqspool(args);
        ASSERT_EQ(made.exitCode, 0) << select << ": " << made.err;
        const ProcessResult back = Zqspool(
            {"ticket", "from-devmode", Printer(), "--devmode", Out("selected.bin"), "--out", Out("back.xml")});
        ASSERT_EQ(back.exitCode, 0) << select << ": " << back.err;
        EXPECT_EQ(SelectedOption(ReadFileBytes(Out("back.xml")), o.feature), o.option) << select;
    }
}

// A ticket reported valid holds no option the printer cannot do: each keyword
// whose option it cannot map is written back with the current setting.
TEST_P(ZqspoolTicketTest, ValidationReplacesEveryOptionThePrinterCannotDo)
{
    // The rejected names are searched for as bare text in the whole result, so they must be words
    // that a valid ticket does not contain, and none may be part of another. Keep to that when
    // adding rows.
    const struct {
        const char* feature;
        const char* option;
    } asked[] = {
        {"PageMediaType", "NoSuchMedia"},     {"PageOrientation", "Sideways"},
        {"DocumentCollate", "NoSuchCollate"}, {"PageMediaSize", "NoSuchSize"},
        {"PageOutputColor", "NoSuchColour"},  {"JobDuplexAllDocumentsContiguously", "NoSuchDuplex"},
        {"PageInputBin", "NoSuchBin"},
    };
    std::string ticket = "<?xml version=\"1.0\"?>\n<psf:PrintTicket "
                         "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
                         "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
                         "version=\"1\">";
    for (const auto& row : asked)
        ticket += std::string("<psf:Feature name=\"psk:") + row.feature + "\"><psf:Option name=\"psk:" + row.option +
                  "\"/></psf:Feature>";
    ticket += "</psf:PrintTicket>\n";
    WriteFileBytes(Out("asked.xml"), ticket);
    const ProcessResult validated = Zqspool(
        {"ticket", "validate", Printer(), Out("asked.xml"), "--out", Out("valid.xml")});
    ASSERT_EQ(validated.exitCode, 0) << validated.err;
    const std::string document = ReadFileBytes(Out("valid.xml"));
    for (const auto& row : asked) {
        SCOPED_TRACE(row.feature);
        // Both halves are needed: the unknown option must be gone, and the feature must still be
        // present, so dropping the feature altogether would not pass.
        EXPECT_EQ(document.find(row.option), std::string::npos) << document;
        EXPECT_NE(document.find(std::string("name=\"psk:") + row.feature + "\""), std::string::npos) << document;
    }
}

// A ticket of a snapshot and one feature: the snapshot text as given, then
// the second paper source.
std::string SnapshotTicket(const std::string& snapshot)
{
    // The snapshot text is inserted without XML escaping, so callers must not pass characters such
    // as < or &. The ticket names no paper size of its own, which lets the tests trace any change
    // of paper to the snapshot.
    return "<?xml version=\"1.0\"?>\n<psf:PrintTicket "
           "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
           "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
           "xmlns:ns0000=\"http://schemas.orvix.example/printschema/business/v100\" version=\"1\">\n"
           "<psf:ParameterInit name=\"ns0000:PageDevmodeSnapshot\"><psf:Value>" +
           snapshot +
           "</psf:Value></psf:ParameterInit>\n"
           "<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"ns0000:ZQSourceTray1\"/></psf:Feature>\n"
           "</psf:PrintTicket>\n";
}

// The snapshot of a ticket made from the DEVMODE file, as the provider wrote it.
std::string SnapshotOf(const std::string& ticket)
{
    const std::string start = "<psf:ParameterInit name=\"ns0000:PageDevmodeSnapshot\"><psf:Value>";
    const std::size_t at = ticket.find(start);
    // The empty result is caught by the callers, which compare the length with 5440.
    if (at == std::string::npos)
        return {};
    const std::size_t text = at + start.size();
    // The text is returned as it stands, up to the next tag, with any white space still in it.
    return ticket.substr(text, ticket.find('<', text) - text);
}

// The same text as UTF-16 (little-endian) after its byte-order mark.
std::string Utf16WithMark(const std::string& ascii)
{
    // The XML declaration of these tickets names no encoding, so the two mark bytes are what
    // announces UTF-16.
    std::string bytes = "\xFF\xFE";
    // Each character is followed by a zero byte, so "A" becomes 41 00. That is correct for ASCII
    // only. The braces build a string of two characters, which keeps the zero as content and not
    // as a terminator.
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

// Prepares two records that differ in paper: default.bin as the base for conversions, and a
// snapshot taken from a Legal ticket. A result with Legal paper then shows that the snapshot was
// applied.
class ZqspoolTicketSnapshotTest : public ZqspoolTicketTest {
protected:
    void SetUp() override
    {
        // Has to come first, since the commands below need the installed printer.
        ZqspoolTicketTest::SetUp();
        // The base: the printer's default. The snapshot: Legal paper.
        ASSERT_EQ(Zqspool({"devmode", "default", Printer(), "--out", Out("default.bin")}).exitCode, 0);
        const ProcessResult legal = Zqspool({"ticket", "to-devmode", Printer(), "--select",
                                             "psk:PageMediaSize=psk:NorthAmericaLegal", "--devmode", Out("default.bin"),
                                             "--out", Out("legal.bin")});
        ASSERT_EQ(legal.exitCode, 0) << legal.err;
        const ProcessResult made = Zqspool(
            {"ticket", "from-devmode", Printer(), "--devmode", Out("legal.bin"), "--out", Out("legal.xml")});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        snapshot = SnapshotOf(ReadFileBytes(Out("legal.xml")));
        // Also catches a ticket without a snapshot, for which SnapshotOf returns an empty string.
        // Base64 turns three bytes into four characters, so 5440 characters are 1360 groups, a
        // record of 4078 to 4080 bytes depending on padding.
        ASSERT_EQ(snapshot.size(), 5440u);
    }

    // The settings to-devmode makes of the ticket over the default DEVMODE.
    ProcessResult Convert(const std::string& ticket, const std::string& name)
    {
        WriteFileBytes(Out(name.c_str()), ticket);
        ProcessResult converted = Zqspool({"ticket", "to-devmode", Printer(), Out(name.c_str()), "--devmode",
                                           Out("default.bin"), "--out", Out("converted.bin")});
        if (converted.exitCode != 0)
            return converted;
        // On success the tool's own message is replaced by the printed settings, while err still
        // holds the conversion's warnings, so a test can check both in one result. After a failure
        // the result is returned untouched.
        converted.out = Zqspool({"devmode", "show", Out("converted.bin")}).out;
        return converted;
    }

    // Base64 text of the Legal record on a single line, filled by SetUp.
    std::string snapshot;
};

// The snapshot is xsd:base64Binary: wrapped over lines and indented, it is
// the same record, and the ticket's other keywords apply over it; a UTF-16
// ticket with its byte-order mark reads as the same ticket.
TEST_P(ZqspoolTicketSnapshotTest, AWrappedSnapshotConvertsAndTheRestOfTheTicketApplies)
{
    std::string wrapped = "\n";
    // 5440 characters at 76 a line make 72 lines, the last with 44, where substr stops at the end
    // by itself. As 76 is a multiple of four, the breaks fall between base64 groups.
    for (std::size_t at = 0; at < snapshot.size(); at += 76)
        wrapped += "      " + snapshot.substr(at, 76) + "\r\n";
    for (const auto& [label, ticket] :
         {std::pair<std::string, std::string>{"wrapped", SnapshotTicket(wrapped)},
          std::pair<std::string, std::string>{"UTF-16 with its mark", Utf16WithMark(SnapshotTicket(wrapped))}}) {
        SCOPED_TRACE(label);
        const ProcessResult converted = Convert(ticket, "wrapped.xml");
        ASSERT_EQ(converted.exitCode, 0) << converted.err;
        // The white space must not even cause a warning.
        EXPECT_EQ(converted.err, "");
        EXPECT_NE(converted.out.find("\n9=5\n"), std::string::npos) << "the snapshot's Legal paper\n" << converted.out;
        EXPECT_NE(converted.out.find("\n7=1\n"), std::string::npos) << "the ticket's paper source\n" << converted.out;
    }
}

// A snapshot that does not decode changes nothing: the DEVMODE keeps the
// base's paper, the ticket's other keywords still apply, and the tool says
// so in a warning; validation goes on the same way.
TEST_P(ZqspoolTicketSnapshotTest, ASnapshotThatDoesNotDecodeChangesNothing)
{
    const std::string base = Zqspool({"devmode", "show", Out("default.bin")}).out;
    ASSERT_EQ(base.find("\n9=5\n"), std::string::npos) << "the default is another paper";
    // Starts at the colon because the command's name before it differs between to-devmode and
    // validate. The full text is compared, so no second message may appear.
    const char* const kWarning = ": warning: the ticket's DEVMODE snapshot (PageDevmodeSnapshot) is not base64: it "
                                 "changes nothing, the ticket's other settings apply\n";
    // The exclamation mark is what makes this undecodable for certain: it is outside the base64
    // alphabet, whereas spaces alone are accepted, as the wrapped snapshot shows.
    const ProcessResult converted = Convert(SnapshotTicket("not base64 at all!"), "bad.xml");
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    EXPECT_EQ(converted.err, "zqspool: ticket to-devmode" + std::string(kWarning));
    EXPECT_EQ(converted.out.find("\n9=5\n"), std::string::npos) << converted.out;
    EXPECT_NE(converted.out.find("\n7=1\n"), std::string::npos) << converted.out;
    // Cuts the base's paper line out together with its closing line break. If the break before it
    // is at 10 and the one after it at 14, the cut starts at 11 and takes 4 characters, such as
    // "9=1\n". With a break put in front, the search below matches that whole line only.
    const std::string paper = base.substr(base.find("\n9=") + 1,
                                          base.find('\n', base.find("\n9=") + 1) - base.find("\n9="));
    EXPECT_NE(converted.out.find("\n" + paper), std::string::npos) << "the base's " << paper << converted.out;

    // Reads the bad.xml that Convert wrote above, so the two names must stay the same.
    const ProcessResult validated = Zqspool({"ticket", "validate", Printer(), Out("bad.xml"), "--out", Out("v.xml")});
    ASSERT_EQ(validated.exitCode, 0) << validated.err;
    EXPECT_EQ(validated.err, "zqspool: ticket validate" + std::string(kWarning));
    // The text put in was 18 characters long, so the full length shows that validation wrote a new
    // snapshot in its place.
    EXPECT_EQ(SnapshotOf(ReadFileBytes(Out("v.xml"))).size(), 5440u) << "rewritten from the settings";
}

// TEST_P bodies run only for the values given here, under names such as
// Lines/ZqspoolTicketTest.CapabilitiesOfThePrinter/0 for Ink. A derived fixture does not inherit
// the tests of its base, so each fixture class needs its own instantiation.
INSTANTIATE_TEST_SUITE_P(Lines, ZqspoolTicketTest, ::testing::Values(DriverLine::Ink, DriverLine::Page));
INSTANTIATE_TEST_SUITE_P(Lines, ZqspoolTicketSnapshotTest, ::testing::Values(DriverLine::Ink, DriverLine::Page));
// Only the selection tests also run for UnivLIJ.
INSTANTIATE_TEST_SUITE_P(Lines, ZqspoolTicketSelectTest,
                         ::testing::Values(DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ));

} // namespace
} // namespace zq::test
