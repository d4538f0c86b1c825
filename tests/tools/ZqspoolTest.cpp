/*
 * Runs the zqspool command line tool against throwaway system roots and checks its exit code, its
 * output and the state it leaves behind. The environment ties the two sides together:
 * ZQ_SYSTEM_ROOT names the machine to use and ZQ_USER the caller, so a test sets these before it
 * starts the tool. Where jobs are needed, the test queues them in its own process through the
 * spooler API, and the tool then finds them in the same root. Expected failures go through one
 * helper that holds their messages to a common form. Most of the printer tests first add a printer
 * named Demo, because the later commands look it up by name.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Identity.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;

using zq::test::Zqspool;

// A failure is one line on standard error in the tool's form, and nothing else.
void ExpectOneLineError(const ProcessResult& r, const std::string& fragment)
{
    // A failed expectation here is reported but doesn't stop the calling test, so one run of a
    // table can show several bad rows. The signal check separates a refusal the tool worded itself
    // from a run that was killed.
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.signal, 0);
    // Searching backwards from position 0 can match only at position 0, so this demands the prefix
    // at the very start, not somewhere in the text.
    EXPECT_EQ(r.err.rfind("zqspool: ", 0), 0u) << r.err;
    // The next check relies on this one: on an empty string find gives npos, and size() - 1 wraps
    // round to the same value, so the two would compare equal and silence would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline has to be the last character. That rules out a second line as well as a
    // last line without its newline: for "a\nb\n" find gives 1 while size() - 1 is 3.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
}

// Gives each test a system root of its own, since googletest builds a new fixture object for every
// test. Printers, registry values and jobs therefore never carry over, and tests may reuse the
// name Demo.
class ZqspoolTest : public ::testing::Test {
protected:
    // An ASSERT that fails in this helper returns only from the helper, not from the test that
    // called it. The test then goes on without its printer and fails again at its next command.
    void AddPrinter(const std::string& name)
    {
        auto r = Zqspool({"add-printer", name, "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ScopedSystemRoot root;
};

// Writes a value with set-data and reads it back with get-data, in separate runs of the tool, so
// what is compared must have been stored in the root and not just held in memory.
TEST_F(ZqspoolTest, PrinterDataRoundTrip)
{
    AddPrinter("Demo");
    // The shown text is not always the given text: a DWORD comes back in decimal, so 0x10 is shown
    // as 16. The string holds a character outside ASCII to check that it survives the way in and
    // out.
    struct Case {
        std::vector<std::string> set;
        std::string shown;
    } cases[] = {
        {{"--dword", "1"}, "1\n"},
        {{"--dword", "0x10"}, "16\n"},
        {{"--string", "Zürich office"}, "Zürich office\n"},
    };
    // All the rows write to the same value name, so each replaces the one before, and the last
    // also turns a DWORD into a string.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"set-data", "Demo", "Value"};
        args.insert(args.end(), c.set.begin(), c.set.end());
        auto set = Zqspool(args);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        auto get = Zqspool({"get-data", "Demo", "Value"});
        ASSERT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, c.shown);
    }
    zq::test::ScopedTempDir dir;
    std::filesystem::path blob = dir.path() / "blob.bin";
    // Binary data is shown as two-digit hexadecimal bytes with spaces between them, so these three
    // bytes come back as 01 ff 10. The byte ff can't occur in UTF-8 text, so the file also checks
    // that the content isn't handled as text.
    zq::test::WriteFileBytes(blob, std::string("\x01\xff\x10", 3));
    ASSERT_EQ(Zqspool({"set-data", "Demo", "Blob", "--binary-file", blob.string()}).exitCode, 0);
    EXPECT_EQ(Zqspool({"get-data", "Demo", "Blob"}).out, "01 ff 10\n");

    auto list = Zqspool({"list"});
    ASSERT_EQ(list.exitCode, 0);
    // The whole output is compared, so it also shows that storing data on the printer neither adds
    // a line nor counts as a job.
    EXPECT_EQ(list.out, "Demo\tdriver=ORVIX Universal Driver\tport=FILE:\tjobs=0\n");
}

// Feeds the tool one bad command line after another and expects a fragment of the message for
// each. Where a row has more than one thing wrong, its fragment also fixes which check comes
// first, so reordering checks in the tool can break rows here.
TEST_F(ZqspoolTest, BadInputGivesOneLineErrors)
{
    AddPrinter("Demo");
    zq::test::ScopedTempDir dir;
    const std::string shortDevmode = (dir.path() / "short.dev").string();
    // One byte short of the 220 bytes of a DEVMODEW, the largest file that must still be refused
    // for its length.
    zq::test::WriteFileBytes(shortDevmode, std::string(219, '\0'));
    // A public DEVMODE only: the version and size words of a DEVMODEW.
    std::string publicOnly(220, '\0');
    // The words are little endian: bytes 64 and 65 give the version 0x0401, and byte 68 gives the
    // size 0xdc, which is 220. The word at 70, the count of private driver bytes, stays zero, so
    // the file passes the length check and is refused only for lacking a private part.
    publicOnly[64] = '\x01';
    publicOnly[65] = '\x04';
    publicOnly[68] = '\xdc';
    const std::string foreignDevmode = (dir.path() / "foreign.dev").string();
    zq::test::WriteFileBytes(foreignDevmode, publicOnly);
    const std::string badTicket = (dir.path() / "bad.xml").string();
    // The tag is never closed, so the file can be read but not parsed. That keeps this error apart
    // from the "cannot read" one of a path that doesn't exist.
    zq::test::WriteFileBytes(badTicket, "<psf:PrintTicket");
    const std::string goodTicket = (dir.path() / "good.xml").string();
    // Well formed, so rows that use it get past the parser to the later checks. It is also far
    // shorter than 220 bytes, and one row passes it as a DEVMODE for that reason.
    zq::test::WriteFileBytes(goodTicket, "<psf:PrintTicket xmlns:psf=\"urn:x\" version=\"1\"/>");
    // Only a path: nothing creates this file here. All rows that name an output share it, which
    // lets one check after the loop cover them together.
    const std::string output = (dir.path() / "out").string();
    // Limits are tried on both sides. At 32 bits a pixel, 16384x4096 takes 16384 * 4096 * 4 bytes,
    // exactly 256 MiB, and goes on to the next check; one more row adds 65536 bytes and is
    // refused, with the size rounded up to 257 MiB. In the same way 4294967296 is one more than a
    // DWORD holds.
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    } cases[] = {
        {{"no-such-command"}, "unknown command"},
        {{"get-data", "Missing", "X"}, "no such printer"},
        {{"get-data", "Demo", "Missing"}, "not found"},
        {{"set-data", "Demo", "X"}, "exactly one of"},
        {{"set-data", "Demo", "X", "--dword", "12abc"}, "not a 32-bit"},
        {{"set-data", "Demo", "X", "--dword", "4294967296"}, "not a 32-bit"},
        {{"set-data", "Demo", "X", "--binary-file", "/no/such/file"}, "cannot read"},
        {{"add-printer", "Demo", "--driver", "D", "--port", "FILE:"}, "already exists"},
        {{"add-printer", "Other", "--driver", "D", "--port", "LPT9:"}, "unknown port"},
        {{"add-printer", "Other", "--driver"}, "needs a value"},
        {{"delete-printer", "Missing"}, "no such printer"},
        {{"delete-driver"}, "usage: zqspool delete-driver DRIVER"},
        {{"delete-driver", "D", "E"}, "usage: zqspool delete-driver DRIVER"},
        {{"delete-driver", "No Such Driver"}, "No Such Driver: unknown printer driver"},
        {{"delete-driver", "ORVIX Universal Driver"}, "ORVIX Universal Driver: the driver is in use by printer Demo"},
        {{"upgrade-driver"}, "usage: zqspool upgrade-driver DRIVER"},
        {{"upgrade-driver", "No Such Driver"},
         "upgrade-driver: No Such Driver: no driver of that name is installed (installed: ORVIX Universal Driver;"},
        {{"reg", "query", "HKXX\\Software"}, "unknown root"},
        {{"reg", "query", "HKLM\\SOFTWARE\\Nothing"}, "not found"},
        {{"reg", "frob", "HKLM\\SOFTWARE"}, "unknown action"},
        {{"jobs", "Missing"}, "no such printer"},
        {{"job-data", "Demo", "77"}, "not found"},
        {{"devmode", "show", "/no/such/file"}, "cannot read"},
        {{"devmode", "show", shortDevmode}, "fewer than the 220"},
        {{"devmode", "show", foreignDevmode}, "not a private DEVMODE"},
        {{"devmode", "frob", "x"}, "unknown action"},
        {{"ticket"}, "needs an action"},
        {{"ticket", "frob"}, "unknown action"},
        {{"ticket", "caps", "Demo"}, "usage: zqspool ticket caps"},
        {{"ticket", "validate", "Demo"}, "usage: zqspool ticket caps PRINTER [--ticket FILE] --out FILE | "},
        {{"ticket", "caps", "Demo", "--out", output, "--colour", "x"}, "unknown option --colour"},
        {{"ticket", "caps", "Missing", "--out", output}, "no such printer"},
        {{"ticket", "caps", "Demo", "--out", output}, "has no PrintTicket provider"},
        {{"ticket", "validate", "Demo", "/no/such/file"}, "cannot read"},
        {{"ticket", "validate", "Demo", badTicket}, "not an XML document that parses"},
        {{"ticket", "caps", "Demo", "--ticket", badTicket, "--out", output}, "not an XML document that parses"},
        {{"ticket", "to-devmode", "Demo", goodTicket, "--out", output}, "the printer has no DEVMODE"},
        {{"ticket", "to-devmode", "Demo", goodTicket, "--out", output, "--devmode", "/no/such/file"}, "cannot read"},
        {{"ticket", "from-devmode", "Demo", "--out", output, "--devmode", goodTicket}, "shorter than a DEVMODE"},
        {{"ticket", "to-devmode", "Demo", "--out", output}, "needs a TICKET file or --select FEATURE=OPTION"},
        {{"ticket", "to-devmode", "Demo", goodTicket, "--select", "psk:A=psk:B", "--out", output}, "not both"},
        {{"ticket", "to-devmode", "Demo", "--select", "psk:PageMediaSize", "--out", output},
         "--select needs FEATURE=OPTION, not 'psk:PageMediaSize'"},
        {{"ticket", "to-devmode", "Demo", "--select", "=psk:ISOA4", "--out", output}, "--select needs FEATURE=OPTION"},
        {{"ticket", "to-devmode", "Demo", "--select", "psk:A=psk:B", "--select", "psk:A=psk:C", "--out", output},
         "--select names psk:A twice"},
        {{"ticket", "to-devmode", "Demo", "--select", "psk:A=psk:B", "--out", output}, "the printer has no DEVMODE"},
        {{"ticket", "options"}, "| options PRINTER [FEATURE]"},
        {{"ticket", "options", "Demo", "psk:A", "psk:B"}, "| options PRINTER [FEATURE]"},
        {{"ticket", "options", "Missing"}, "no such printer"},
        {{"ticket", "options", "Demo"}, "has no PrintTicket provider"},
        {{"devmode", "default", "Demo"}, "usage: zqspool devmode show FILE | default PRINTER --out FILE"},
        {{"devmode", "default", "Missing", "--out", output}, "no such printer"},
        {{"devmode", "default", "Demo", "--out", output}, "does not load"},
        {{"devmode", "convert", "Demo", "--in", "/no/such/file", "--out", output}, "cannot read"},
        {{"devmode", "convert", "Demo", "--in", shortDevmode, "--out", output}, "fewer than the 220"},
        {{"devmode", "convert", "Demo", "--in", foreignDevmode},
         "usage: zqspool devmode show FILE | default PRINTER --out FILE | convert"},
        {{"devmode", "document", "Demo"}, "usage: zqspool devmode show FILE | default PRINTER --out FILE | convert"},
        {{"devmode", "document", "Demo", "--in", foreignDevmode},
         "usage: zqspool devmode show FILE | default PRINTER --out FILE | convert"},
        {{"devmode", "document", "Missing", "--out", output}, "no such printer"},
        {{"devmode", "document", "Demo", "--out", output, "--in", "/no/such/file"}, "cannot read"},
        {{"devmode", "document", "Demo", "--out", output, "--in", shortDevmode}, "fewer than the 220"},
        {{"devmode", "document", "Demo", "--out", output, "--colour", "x"}, "unknown option --colour"},
        {{"devmode", "document", "Demo", "--out", output}, "DocumentPropertiesW failed: "},
        {{"caps", "Demo"}, "usage: zqspool caps"},
        {{"caps", "Demo", "DC_NOTHING"}, "unknown capability 'DC_NOTHING'"},
        // An index is 16 bits: both ends go on to the driver, one past is refused.
        {{"caps", "Demo", "0"}, "does not load"},
        {{"caps", "Demo", "65535"}, "does not load"},
        {{"caps", "Demo", "65536"},
         "unknown capability '65536': a capability is an index from 0 to 65535 (16 bits) or a DC_ name, DC_FIELDS to "
         "DC_MEDIATYPES"},
        {{"caps", "Demo", "99999"}, "unknown capability '99999': a capability is an index from 0 to 65535"},
        {{"caps", "Missing", "DC_SIZE"}, "no such printer"},
        {{"caps", "Demo", "DC_SIZE", "--devmode", "/no/such/file"}, "cannot read"},
        {{"caps", "Demo", "DC_SIZE", "--devmode", shortDevmode}, "fewer than the 220"},
        {{"caps", "Demo", "DC_SIZE"}, "does not load"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "2", "--out", output}, "slot must be 0 or 1"},
        {{"stamp-bitmap", "Demo", "--devmode", "/no/such/file", "--slot", "0", "--out", output}, "cannot read"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output}, "fewer than the 4080"},
        {{"stamp-bitmap", "Demo", "--slot", "0", "--out", output}, "usage: zqspool stamp-bitmap"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "0x5"},
         "WIDTHxHEIGHT"},
        // A side of 65536 pixels and a bitmap of 256 MiB are taken (the
        // record's own check comes next), one pixel past either is not.
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "65536x1"},
         "fewer than the 4080"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "1x65536"},
         "fewer than the 4080"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "65537x1"},
         "a bitmap of 65537x1 pixels is larger than a bitmap may be: at most 65536 pixels a side"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "1x65537"},
         "a bitmap of 1x65537 pixels is larger than a bitmap may be: at most 65536 pixels a side"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "100000x1"},
         "at most 65536 pixels a side"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "16384x4096",
          "--bits", "32"},
         "fewer than the 4080"},
        {{"stamp-bitmap", "Demo", "--devmode", foreignDevmode, "--slot", "0", "--out", output, "--size", "16384x4097",
          "--bits", "32"},
         "a bitmap of 16384x4097 pixels at 32 bits a pixel takes 257 MiB, more than the 256 MiB a stamp bitmap may "
         "take"},
        {{"settings"}, "usage: zqspool settings PRINTER"},
        {{"settings", "Demo", "Extra"}, "usage: zqspool settings PRINTER"},
        {{"settings", "Demo", "--colour", "x"}, "unknown option --colour"},
        {{"settings", "Missing"}, "no such printer"},
        {{"settings", "Demo"}, "cannot be read"},
        {{"print", "Demo", "page.txt", "--devmode", "/no/such/file"}, "cannot read /no/such/file"},
        {{"print", "Demo", "page.txt", "--devmode", shortDevmode}, "fewer than the 220 of a DEVMODE"},
        {{"print", "Demo", "page.txt", "--devmode"}, "needs a value"},
        {{"print", "Demo", "page.txt", "--auth-user", "alice", "--auth-cancel"}, "exclude each other"},
        {{"print", "Demo", "page.txt", "--auth-user", ""}, "--auth-user needs a name"},
        {{"print", "Demo", "page.txt", "--auth-screenshot"}, "needs a value"},
        {{"properties"}, "usage: zqspool properties PRINTER"},
        {{"properties", "Missing"}, "no such printer"},
        {{"properties", "Demo"}, "does not load"},
        {{"properties", "Demo", "--page", "0"}, "malformed option --page 0"},
        {{"properties", "Demo", "--press", "later"}, "malformed option --press later"},
        {{"properties", "Demo", "--click-at", "5=1"}, "malformed option --click-at 5=1"},
        {{"properties", "Demo", "--drag", "5=1,1"}, "malformed option --drag 5=1,1"},
        {{"properties", "Demo", "--device", "--click"}, "--click needs a value"},
        {{"properties", "Demo", "--file-answer", ""}, "malformed option --file-answer "},
        {{"dialog", "Demo", "300", "--file-answer"}, "--file-answer needs a value"},
        {{"dialog", "Demo", "300", "--save-answer", ""}, "malformed option --save-answer "},
        {{"properties", "Demo", "--save-answer"}, "--save-answer needs a value"},
        {{"dialog", "Demo", "300", "--print-answer", ""}, "malformed option --print-answer "},
        {{"properties", "Demo", "--print-answer"}, "--print-answer needs a value"},
        {{"dialog", "Demo", "300", "--folder-answer", ""}, "malformed option --folder-answer "},
        {{"properties", "Demo", "--folder-answer"}, "--folder-answer needs a value"},
        {{"properties", "Demo", "--key", "ctrl+ctrl+3"}, "malformed option --key ctrl+ctrl+3"},
        {{"properties", "Demo", "--key", "hyper+3"}, "malformed option --key hyper+3"},
        {{"properties", "Demo", "--key", "ctrl+"}, "malformed option --key ctrl+"},
        {{"properties", "Demo", "--chord-click", "2208=ctrl+"}, "malformed option --chord-click 2208=ctrl+"},
        {{"properties", "Demo", "--chord-click", "ctrl+3"}, "malformed option --chord-click ctrl+3"},
        {{"properties", "Demo", "--menu", "3951"}, "malformed option --menu 3951"},
        {{"properties", "Demo", "--menu", "3951=-1"}, "malformed option --menu 3951=-1"},
        {{"properties", "Demo", "--popup-screenshot"}, "--popup-screenshot needs a value"},
        {{"dialog", "Demo", "307", "--wait", "soon"}, "malformed option --wait soon"},
        {{"dialog", "Demo", "307", "--wait", "600001"}, "malformed option --wait 600001"},
        {{"dialog", "Demo", "307", "--wait"}, "--wait needs a value"},
        {{"dialog", "Demo", "307", "--wait-idle", "soon"}, "malformed option --wait-idle soon"},
        {{"dialog", "Demo", "307", "--wait-idle", "600001"}, "malformed option --wait-idle 600001"},
        {{"screenshots", "Demo"}, "usage: zqspool screenshots PRINTER DIR"},
        {{"screenshots", "Missing", output}, "no such printer"},
        {{"password-dialog"}, "usage: zqspool password-dialog PRINTER"},
        {{"password-dialog", "Missing"}, "no such printer"},
        {{"password-dialog", "Demo", "--job-name"}, "--job-name needs a value"},
        {{"password-dialog", "Demo", "--user", "abcdefghijklmnop"}, "user name is longer than the 15 bytes"},
        {{"password-dialog", "Demo", "--job-name", "\xe4\xb8\xad"}, "system code page cannot hold"},
        {{"password-dialog", "Demo", "--password", "1234"}, "unknown option --password"},
        {{"password-dialog", "Demo"}, "does not load"},
    };
    // The rows run in order on one root and none of them is meant to change it. A row that
    // succeeded by mistake could affect those after it, for example by deleting the driver or
    // adding the printer Other.
    for (const auto& c : cases) {
        // Indexing the first word needs every row to have at least one argument. The trace names
        // only the command, so the rows of one command are told apart by the error text that the
        // helper prints.
        SCOPED_TRACE(c.args[0]);
        ExpectOneLineError(Zqspool(c.args), c.fragment);
    }
    // Covers the devmode and stamp-bitmap rows too, since they name the same path. A tool that
    // opened its output before checking its input would leave an empty file and fail here.
    EXPECT_FALSE(std::filesystem::exists(output)) << "a failed ticket command writes nothing";
}

// Unlike the row of the error table where Demo "has no PrintTicket provider", the module is put in
// place here, so the command gets further and fails when it binds the provider to the printer.
TEST_F(ZqspoolTest, TicketFailureOfTheProviderIsPrintedWithItsText)
{
    // The driver's own module makes the provider, but a printer of another
    // driver has no settings model to bind it to.
    AddPrinter("Demo");
    // The Windows path of the driver folder is mapped into the system root, so this has to run
    // while the fixture's root is in force. Otherwise the module would be copied to a place where
    // the tool doesn't look.
    const std::filesystem::path driverFolder = zq::MapWindowsPath(std::u16string_view(zq::kDriverPath));
    // The folder has to exist before the copy, because copy_file doesn't create parent folders. It
    // throws if the source is absent or the target already exists, which ends the test there.
    std::filesystem::create_directories(driverFolder);
    std::filesystem::copy_file(std::string(ZQ_BUILD_LIB_DIR) + "/libZQUnivDDI64.so",
                               driverFolder / "libZQUnivDDI64.so");
    zq::test::ScopedTempDir dir;
    const std::string output = (dir.path() / "caps.xml").string();
    const ProcessResult r = Zqspool({"ticket", "caps", "Demo", "--out", output});
    // 0x80004005 is E_FAIL. The message must carry both the words and the number, so a failure
    // reported by the provider can be traced by its code.
    ExpectOneLineError(r, "binding the PrintTicket provider failed: the provider could not do it (0x80004005)");
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Follows registry values through add, query and delete, with each step working on what the step
// before left in the root.
TEST_F(ZqspoolTest, RegistryCommands)
{
    ASSERT_EQ(Zqspool({"reg", "add", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode", "--dword", "3"}).exitCode, 0);
    ASSERT_EQ(Zqspool({"reg", "add", "HKCU\\Software\\ORVIX", "Name", "--string", "me"}).exitCode, 0);
    // Key and value names are matched without regard to case, but the answer shows the name as it
    // was stored: asked for tracemode, the tool prints TraceMode.
    auto value = Zqspool({"reg", "query", "hklm\\software\\orvix\\printer", "tracemode"});
    ASSERT_EQ(value.exitCode, 0) << value.err;
    EXPECT_EQ(value.out, "    TraceMode\tREG_DWORD\t3\n");
    auto key = Zqspool({"reg", "query", "HKLM\\SOFTWARE\\ORVIX"});
    ASSERT_EQ(key.exitCode, 0);
    // Only the deeper key was named when the value was added, yet its parent is listed too, so add
    // creates the keys on the way. A subkey is listed by its path alone: TraceMode, which lies in
    // PRINTER, isn't shown.
    EXPECT_EQ(key.out, "HKLM\\SOFTWARE\\ORVIX\nHKLM\\SOFTWARE\\ORVIX\\PRINTER\n");
    EXPECT_EQ(Zqspool({"reg", "query", "HKCU\\Software\\ORVIX", "Name"}).out, "    Name\tREG_SZ\tme\n");

    ASSERT_EQ(Zqspool({"reg", "delete", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode"}).exitCode, 0);
    ExpectOneLineError(Zqspool({"reg", "query", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode"}), "not found");
    // Without a value name the key itself is deleted, and that must work even though PRINTER was
    // created beneath it.
    ASSERT_EQ(Zqspool({"reg", "delete", "HKLM\\SOFTWARE\\ORVIX"}).exitCode, 0);
    ExpectOneLineError(Zqspool({"reg", "query", "HKLM\\SOFTWARE\\ORVIX"}), "not found");
}

// Changes to the machine are refused to an ordinary user, while the user's own part of the
// registry stays writable.
TEST_F(ZqspoolTest, MachineChangesNeedAnAdministrator)
{
    // Set after the fixture has made the root and in force until the end of the test, so each
    // command below runs as alice.
    ScopedEnv user("ZQ_USER", "alice");
    ExpectOneLineError(Zqspool({"add-printer", "P", "--driver", "D", "--port", "FILE:"}), "access denied");
    // No driver D exists, but the answer is about rights and not about the name, so rights are
    // checked first. Looking up the name first would change this message.
    ExpectOneLineError(Zqspool({"delete-driver", "D"}), "access denied");
    ExpectOneLineError(Zqspool({"reg", "add", "HKLM\\SOFTWARE\\X", "V", "--dword", "1"}), "access denied");
    EXPECT_EQ(Zqspool({"reg", "add", "HKCU\\Software\\X", "V", "--dword", "1"}).exitCode, 0);
}

// Queues a job through the spooler API in the test process and reads it back with the tool, so the
// two have to agree on how a job is kept in the root.
TEST_F(ZqspoolTest, JobsAndJobData)
{
    AddPrinter("Demo");
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Demo"), &h, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"letter.txt"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    // The length has to be given: without it the string would end at the NUL after "binary" and
    // hold 6 bytes instead of 12. The NUL then checks that the data isn't cut off on its way
    // through the spooler and the tool's output.
    std::string bytes("binary\0data\n", 12);
    DWORD written = 0;
    // The start and end of the page around the write account for the pages=1 expected below.
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(WritePrinter(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written));
    ASSERT_TRUE(EndPagePrinter(h));
    // Ending the document finishes the job, and this comes before the tool is asked, since the
    // list is expected to show it as queued with its full size.
    ASSERT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);

    auto jobs = Zqspool({"jobs", "Demo"});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find(std::to_string(id) + "\tstatus=queued\tsize=12\tpages=1"), std::string::npos) << jobs.out;
    EXPECT_NE(jobs.out.find("document=letter.txt"), std::string::npos);
    auto data = Zqspool({"job-data", "Demo", std::to_string(id)});
    ASSERT_EQ(data.exitCode, 0) << data.err;
    // Both sides are std::string, so the comparison goes by length and includes the NUL and all
    // that follows it.
    EXPECT_EQ(data.out, bytes);
}

// Uses no fixture, because a ready-made root would hide the case. Listing on a machine that
// doesn't exist must fail without creating it; only init creates the folder, and after that an
// empty list is a success with a line of its own.
TEST(ZqspoolRootTest, MissingRootAndInit)
{
    zq::test::ScopedTempDir dir;
    // The temporary folder exists but this folder inside it doesn't, so init has somewhere to
    // create it.
    std::filesystem::path root = dir.path() / "machine";
    ScopedEnv env("ZQ_SYSTEM_ROOT", root.string());
    ExpectOneLineError(Zqspool({"list"}), "does not exist");
    auto init = Zqspool({"init"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_TRUE(std::filesystem::is_directory(root));
    auto list = Zqspool({"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "no printers (add-printer adds one)\n");
}

// A database that can't be read must not be taken for an empty one and written anew, as that would
// lose what could still be recovered from it.
TEST(ZqspoolRootTest, CorruptRegistryIsReportedNotReplaced)
{
    ScopedSystemRoot root;
    std::filesystem::path db = zq::MachineStatePath("registry.db");
    std::string garbage(4096, 'x');
    zq::test::WriteFileBytes(db, garbage);
    ExpectOneLineError(Zqspool({"list"}), "corrupt");
    // Reading alone wouldn't show the danger, so a command that writes is tried as well before the
    // bytes are compared.
    ExpectOneLineError(Zqspool({"reg", "add", "HKLM\\SOFTWARE\\X"}), "corrupt");
    EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(db), garbage));
}

// zqspool says what went wrong in words, reads numbers the way people write
// them, refuses a machine it cannot use, and removes a job on request.

// Queues a job on the printer as the calling user; its id.
DWORD QueueJob(const std::u16string& printer, const std::string& bytes)
{
    // The checks in this function are EXPECTs because an ASSERT can only be used in a function
    // that returns void. After a failure the calls go on, and StartDocPrinterW reports its own
    // failure as id 0, which the caller gets back.
    HANDLE h = nullptr;
    // OpenPrinterW takes a pointer to writable characters, so it gets a copy and the caller's
    // constant string stays out of its reach.
    std::u16string name = printer;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"queued.txt"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written));
    EXPECT_TRUE(EndDocPrinter(h));
    ClosePrinter(h);
    return id;
}

// Has the printer ready before each test body, on a root that belongs to that test alone.
class ZqspoolWordsTest : public ::testing::Test {
protected:
    // An ASSERT that fails in SetUp makes googletest skip the test body, so no test here runs
    // without its printer.
    void SetUp() override
    {
        const auto added = Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    ScopedSystemRoot root;
};

// Checks how a DWORD is read: a leading zero doesn't mean octal, the prefix and the digits may be
// in either case, and signs, spaces, exponents and trailing letters are refused.
TEST_F(ZqspoolWordsTest, NumbersAreDecimalOrHexadecimalAfter0x)
{
    struct Case {
        const char* given;
        const char* shown; // null: refused
    };
    // "010" must give 10, where an octal reading would give 8, and "08" isn't an octal number at
    // all. 4294967295 is the largest value of 32 bits; 0x100000000 is one more and must be refused
    // rather than wrapped to 0.
    const Case cases[] = {{"010", "10\n"},         {"08", "8\n"},     {"0", "0\n"},
                          {"0x10", "16\n"},        {"0XfF", "255\n"}, {"4294967295", "4294967295\n"},
                          {"0x", nullptr},         {"0x1g", nullptr}, {"-1", nullptr},
                          {"+1", nullptr},         {"1e3", nullptr},  {" 1", nullptr},
                          {"0x100000000", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const auto set = Zqspool({"set-data", "Demo", "Value", "--dword", c.given});
        if (!c.shown) {
            ExpectOneLineError(set, "not a 32-bit");
            // A refused number has nothing to read back, and Value would still hold what an
            // earlier row stored.
            continue;
        }
        ASSERT_EQ(set.exitCode, 0) << set.err;
        EXPECT_EQ(Zqspool({"get-data", "Demo", "Value"}).out, c.shown);
    }
    const auto help = Zqspool({"help"});
    EXPECT_NE(help.out.find("N decimal, or hexadecimal after 0x"), std::string::npos) << help.out;
}

TEST_F(ZqspoolWordsTest, CancelJobRemovesTheJobAndItsSpoolFile)
{
    // Two jobs are queued so that the test can tell cancelling one job from emptying the whole
    // queue.
    const DWORD first = QueueJob(u"Demo", "first job");
    const DWORD second = QueueJob(u"Demo", "second job");
    ASSERT_NE(first, 0u);
    const auto spoolFile = zq::SpoolFilePath(u"Demo", first);
    // Checked before the cancel, since the later check that the file is gone would otherwise pass
    // even if the path had been wrong from the start.
    ASSERT_TRUE(std::filesystem::exists(spoolFile));

    const auto cancelled = Zqspool({"cancel-job", "Demo", std::to_string(first)});
    ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err;
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(u"Demo", jobs), static_cast<DWORD>(ERROR_SUCCESS));
    // An ASSERT, because the next line reads the first element and mustn't do so on an empty list.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, second);
    EXPECT_FALSE(std::filesystem::exists(spoolFile));

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The first row cancels the same job a second time, so an id that was valid a moment ago must
    // be reported as unknown. A job id that isn't a number gets the usage line instead.
    const Case cases[] = {
        {{"cancel-job", "Demo", std::to_string(first)}, "the printer has no such job"},
        {{"cancel-job", "Nobody", "1"}, "no such printer"},
        {{"cancel-job", "Demo"}, "usage: zqspool cancel-job PRINTER JOBID"},
        {{"cancel-job", "Demo", "first"}, "usage: zqspool cancel-job PRINTER JOBID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ExpectOneLineError(Zqspool(c.args), c.message);
    }
    // Another user's job is its owner's (or an administrator's) to cancel.
    ScopedEnv user("ZQ_USER", "mallory");
    // The job was queued before ZQ_USER was changed, so it belongs to someone else. The list is
    // read again afterwards to show that the refusal left the job in place.
    ExpectOneLineError(Zqspool({"cancel-job", "Demo", std::to_string(second)}), "only the job's owner");
    std::vector<zq::SpoolJob> left;
    ASSERT_EQ(zq::ListSpoolJobs(u"Demo", left), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(left.size(), 1u);
}

// An administrator (root, SYSTEM or a name in the root's admins file) cancels
// any user's job; another user still cannot.
TEST_F(ZqspoolWordsTest, AnAdministratorCancelsAnotherUsersJob)
{
    // The file holds one name to a line and lies directly in the root, so the right it grants to
    // ann applies to this machine alone.
    zq::test::WriteFileBytes(root.path() / "admins", "ann\n");
    // The ids are kept in the order of queueing, so ids[0] to ids[2] pair with the three
    // administrators below and ids[3] is the job that must remain.
    std::vector<DWORD> ids;
    {
        // Changes the user for calls made in this thread, which is how the jobs come to belong to
        // bob. The inner block ends that before the cancels, where the tool is given its user
        // through ZQ_USER.
        zq::ScopedThreadUser bob(u"bob");
        for (const char* bytes : {"for root", "for SYSTEM", "for ann", "kept"})
            ids.push_back(QueueJob(u"Demo", bytes));
    }
    const char* admins[] = {"root", "SYSTEM", "ann"};
    // Stops after the third id, as there are three names, and leaves ids[3] for carol to be
    // refused.
    for (std::size_t i = 0; i < std::size(admins); ++i) {
        SCOPED_TRACE(admins[i]);
        ScopedEnv user("ZQ_USER", admins[i]);
        const auto cancelled = Zqspool({"cancel-job", "Demo", std::to_string(ids[i])});
        EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
        EXPECT_EQ(cancelled.out, "cancelled job " + std::to_string(ids[i]) + " of Demo\n");
        EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(u"Demo", ids[i])));
    }
    ScopedEnv user("ZQ_USER", "carol");
    ExpectOneLineError(Zqspool({"cancel-job", "Demo", std::to_string(ids[3])}),
                       "only the job's owner or an administrator may cancel it");
    std::vector<zq::SpoolJob> left;
    ASSERT_EQ(zq::ListSpoolJobs(u"Demo", left), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, ids[3]);
    // The refused cancel must leave the owner as it was, too: the job still belongs to bob, not to
    // carol who tried last.
    EXPECT_EQ(left[0].user, u"bob");
}

// Running init on a root that is already damaged must fail with the reason, not repair it or
// report success. Each row damages a fresh folder in its own way.
TEST(ZqspoolInitTest, ABrokenRootIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; all
        // they need is the root passed to them.
        void (*breakRoot)(const std::filesystem::path& root);
        const char* message;
    };
    const Case cases[] = {
        {"state folder is a file",
         [](const std::filesystem::path& root) { zq::test::WriteFileBytes(root / ".machine", "x"); },
         "cannot be written"},
        {"registry database is garbage",
         [](const std::filesystem::path& root) {
             // The root is still an empty folder at this point, so the state folder has to be made
             // before a file can be written in it.
             std::filesystem::create_directories(root / ".machine");
             zq::test::WriteFileBytes(root / ".machine" / "registry.db", std::string(4096, 'x'));
         },
         "the registry database is corrupt"},
        {"registry database is a folder",
         [](const std::filesystem::path& root) {
             // Makes a folder where the database file belongs, so the path exists but can't be
             // opened as a file.
             std::filesystem::create_directories(root / ".machine" / "registry.db");
         },
         "cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zq::test::ScopedTempDir dir;
        const auto root = dir.path() / "machine";
        // Has to come before the damage is done, since the first row writes its file straight into
        // this folder.
        std::filesystem::create_directories(root);
        c.breakRoot(root);
        ScopedEnv env("ZQ_SYSTEM_ROOT", root.string());
        const auto init = Zqspool({"init"});
        ExpectOneLineError(init, c.message);
        // Nothing may appear on standard output, so a script that reads it can't mistake the
        // failed init for one that worked.
        EXPECT_EQ(init.out, "");
    }
}

// A read-only file is no matter of rights on the machine: the messages say
// which file it is, not that an administrator is needed.
TEST(ZqspoolInitTest, AReadOnlyRootOrDatabaseIsNamed)
{
    // The superuser writes read-only files, so as root the case runs as an
    // unprivileged user (nobody) on a folder that user owns.
    namespace fs = std::filesystem;
    // The same number is written out as text in the setpriv arguments below. The two have to
    // agree, or the user that runs the tool won't own the folder.
    constexpr uid_t kNobody = 65534;
    const bool asRoot = ::geteuid() == 0;
    // Runs the tool directly or, for root, through setpriv. All commands that depend on file
    // permissions must go through this, as a direct call by root would ignore them.
    auto run = [&](const std::vector<std::string>& args) {
        if (!asRoot)
            return Zqspool(args);
        // Supplementary groups are dropped as well, so that none of root's groups gives access.
        // The "--" ends setpriv's own options, and what follows is the program and its arguments.
        std::vector<std::string> wrapped{"--reuid=65534", "--regid=65534", "--clear-groups", "--", ZQSPOOL_PATH};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        return zq::test::RunProgram("/usr/bin/setpriv", wrapped);
    };
    zq::test::ScopedTempDir dir;
    if (asRoot) {
        // The unprivileged user has to own the temporary folder to be able to create the root
        // inside it.
        ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    }
    const auto root = dir.path() / "machine";
    ScopedEnv env("ZQ_SYSTEM_ROOT", root.string());
    ScopedEnv user("ZQ_USER", "alice");
    // Run by the same user as the later commands, so that user owns the database and the state
    // folder, and the owner bits set below are the ones that count.
    const auto init = run({"init"});
    // 126 and 127 are the usual exit codes for a program that can't be executed or isn't found.
    // They say something about the test machine and not about zqspool, so the test is skipped and
    // not failed.
    if (asRoot && (init.exitCode == 126 || init.exitCode == 127 || !fs::exists("/usr/bin/setpriv")))
        GTEST_SKIP() << "zqspool cannot be run as an unprivileged user here: " << init.err;
    ASSERT_EQ(init.exitCode, 0) << init.err;
    const auto database = root / ".machine" / "registry.db";
    // Replaces the whole mode, leaving 0400: the database can still be read, so the only thing
    // wrong with it is that it can't be written.
    fs::permissions(database, fs::perms::owner_read);
    ExpectOneLineError(run({"init"}), "the registry database " + database.string() + " is read-only");
    ExpectOneLineError(run({"reg", "add", "HKCU\\Software\\X", "V", "--dword", "1"}), "registry database");
    // The database is made writable again first, so that the next refusal can only come from the
    // folder.
    fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);
    // Mode 0500 still lets the user list and enter the folder but not create or remove files in
    // it.
    fs::permissions(root / ".machine", fs::perms::owner_read | fs::perms::owner_exec);
    ExpectOneLineError(run({"init"}), "cannot be written");
    // Gives the write bit back so that the temporary folder can be emptied when it goes out of
    // scope; an ordinary user can't remove files from a folder without it.
    fs::permissions(root / ".machine", fs::perms::owner_all);
}

} // namespace
