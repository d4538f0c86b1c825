// zqspool configure-port: the port's own configuration dialog, reached
// through its monitor's UI library and filled from the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Monitor.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/BackgroundRun.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;

// Stored spells this name out again in its registry path, so the two must change together.
constexpr char kMonitor[] = "Orvix_Quillon";
// The URL that QP1 starts with in each test, and the one ExpectUnchanged looks for afterwards.
const std::string kStoredUrl = "http://print.example:8080/QuillonWeb";

using zq::test::Zqspool;

// Each test gets a system root of its own with one monitor and one port, QP1, whose three values
// are known. The tests change QP1 through the program and read the result straight from the
// registry, so a wrong report by the program cannot hide a wrong value.
class ConfigurePortTest : public ::testing::Test {
protected:
    // The order matters: the root is initialised first, then the monitor is added, then a port
    // that names it. A failed ASSERT here keeps the test body from running on a half-made
    // installation.
    void SetUp() override
    {
        ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
        // The installation puts the monitor's UI library into the system folder.
        auto added = Zqspool({"add-monitor", kMonitor, "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        added = Zqspool({"add-port", "QP1", "--monitor", kMonitor, "--url", kStoredUrl, "--domain", "corp.example",
                         "--device-address", "10.0.0.1"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }

    // Reads one value of a port's key in this process, which finds the same registry as the
    // program through ZQ_SYSTEM_ROOT. A value that is absent, not a string or too long for the
    // buffer reads as "<missing>", which no test expects, so the comparison fails with a telling
    // text.
    std::string Stored(const char* name, const std::string& port = "QP1") const
    {
        const std::u16string key = std::u16string(zq::kMonitorsKey) + u"\\Orvix_Quillon\\Ports\\" +
                                   zq::Utf8ToWide(port);
        // 261 units hold the longest URL a port may have, 259, with its terminator. RegGetValueW
        // counts in bytes, so the size passed is 522.
        std::vector<char16_t> buffer(261, 0);
        DWORD bytes = static_cast<DWORD>(buffer.size() * 2);
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), zq::Utf8ToWide(name).c_str(), RRF_RT_REG_SZ, nullptr,
                         buffer.data(), &bytes) != 0)
            return "<missing>";
        return zq::WideToUtf8(buffer.data());
    }

    // Compares QP1 with the values SetUp gave it. A test that changes QP1 on the way must put them
    // back before it calls this.
    void ExpectUnchanged() const
    {
        EXPECT_EQ(Stored("URL1"), kStoredUrl);
        EXPECT_EQ(Stored("DomainName"), "corp.example");
        EXPECT_EQ(Stored("DeviceAddress"), "10.0.0.1");
    }

    // Members are made in this order and before SetUp runs, so the programs started there already
    // see the new root and the administrator's name.
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv admin{"ZQ_USER", "root"};
};

// All three fields are given in one run, with a scheme, port number and host unlike the stored
// ones, so that a field left at its old value shows.
TEST_F(ConfigurePortTest, ValidValuesAreStored)
{
    const auto r = Zqspool({"configure-port", "QP1", "--url", "https://srv-2.example.com:8443/QuillonWeb", "--domain",
                            "sales.example", "--device-address", "192.168.1.20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "configured port QP1: server URL https://srv-2.example.com:8443/QuillonWeb, domain sales.example, "
                     "device address 192.168.1.20\n");
    EXPECT_EQ(Stored("URL1"), "https://srv-2.example.com:8443/QuillonWeb");
    EXPECT_EQ(Stored("DomainName"), "sales.example");
    EXPECT_EQ(Stored("DeviceAddress"), "192.168.1.20");
}

// Only the domain is given. An empty one is a value of its own, stored as "$Local", and differs
// from leaving the option out, which keeps what is stored.
TEST_F(ConfigurePortTest, UnchangedFieldsKeepTheirValuesAndAnEmptyDomainMeansNone)
{
    const auto r = Zqspool({"configure-port", "QP1", "--domain", ""});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Stored("URL1"), kStoredUrl);
    EXPECT_EQ(Stored("DomainName"), "$Local");
    EXPECT_EQ(Stored("DeviceAddress"), "10.0.0.1");
}

// Each case enters one bad value. The whole of standard error is compared, so a message given
// twice, or any further line, fails the test as much as a wrong text.
TEST_F(ConfigurePortTest, RefusedEntriesGiveTheDialogsMessageOnceAndStoreNothing)
{
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--device-address", "10.0.0.256"},
         "IP Address is invalid. Enter again. (--device-address 10.0.0.256: an address is four numbers from 0 to "
         "255, without leading zeros, joined by dots)"},
        {{"--device-address", "010.0.0.1"},
         "IP Address is invalid. Enter again. (--device-address 010.0.0.1: an address is four numbers from 0 to "
         "255, without leading zeros, joined by dots)"},
        {{"--domain", "-corp.example"},
         "The domain is invalid. Enter again. (--domain -corp.example: the domain -corp.example has a part that does "
         "not begin and end with a letter or digit (-corp))"},
        {{"--domain", "a b/c"}, "The domain is invalid. Enter again. (--domain a b/c: the domain cannot hold spaces)"},
        {{"--url", "http://bad host/QuillonWeb"},
         "Enter the URL in Server URL. (--url http://bad host/QuillonWeb: the server name cannot hold spaces)"},
        {{"--url", "https://host:"},
         "Enter the URL in Server URL. (--url https://host:: the port number after ':' is missing)"},
        {{"--url", "http://h..x/QuillonWeb"},
         "Enter the URL in Server URL. (--url http://h..x/QuillonWeb: the server name h..x has an empty part (a dot "
         "at its start or end, or two dots together))"},
        {{"--url", "http://[1:2:3:4::5:6:7:8]/QuillonWeb"},
         "Enter the URL in Server URL. (--url http://[1:2:3:4::5:6:7:8]/QuillonWeb: [1:2:3:4::5:6:7:8] is no IPv6 "
         "address (eight groups of up to four hex digits parted by ':', or fewer around one '::'))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> args{"configure-port", "QP1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = Zqspool(args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zqspool: configure-port: QP1: not stored: " + c.message + "\n");
        // Checked after each case, so that a value stored in spite of the refusal is laid to the
        // entry that caused it.
        ExpectUnchanged();
    }
}

// Each limit of a port's values is tried at its value and one past it through
// every entry that checks it: add-port, and configure-port, which enters the
// values in the port's dialog. The domain: 255 characters in all, 63 a part;
// the server: 128 characters in the dialog's box, a URL of 259 units for
// add-port (the dialog's box holds no server that long); the server's port
// number: 1 to 65535 for both; an IPv6 address: eight groups, of which '::'
// stands for one at least (RFC 4291), an IPv4 address at its end counting
// two.
TEST_F(ConfigurePortTest, EachLimitOfAPortsValuesHoldsAtItsValueAndRefusesOnePastItThroughEveryEntry)
{
    // Four parts of 63 and three dots make 252 + 3 = 255.
    const std::string part63(63, 'd');
    const std::string domain255 = part63 + "." + part63 + "." + part63 + "." + part63;
    ASSERT_EQ(domain255.size(), 255u);
    // One character more in all, while each part stays within 63: 3 × 63 + 3 dots + 62 + ".e" is
    // 256. Only the limit on the whole name can refuse it.
    const std::string domain256 = part63 + "." + part63 + "." + part63 + "." + std::string(62, 'd') + ".e";
    ASSERT_EQ(domain256.size(), 256u);
    const std::string host128(128, 'h');
    const std::string url259 = "http://" + std::string(241, 'h') + "/QuillonWeb";
    ASSERT_EQ(url259.size(), 259u);
    // `accepted` is what configure-port must do with the value and `added` what add-port must do;
    // they differ only for the server of 129 characters.
    struct Case {
        const char* what;
        const char* option;
        std::string value;
        bool accepted;
        // By add-port, whose URL may hold a longer server than the dialog's box.
        bool added;
    };
    const Case cases[] = {
        {"domain of 255 characters", "--domain", domain255, true, true},
        {"domain of 256 characters", "--domain", domain256, false, false},
        {"domain part of 63 characters", "--domain", part63 + ".example", true, true},
        {"domain part of 64 characters", "--domain", part63 + "d.example", false, false},
        {"server of 128 characters", "--url", "http://" + host128 + "/QuillonWeb", true, true},
        {"server of 129 characters", "--url", "http://" + host128 + "h/QuillonWeb", false, true},
        {"port number 0", "--url", "http://print.example:0/QuillonWeb", false, false},
        {"port number 1", "--url", "http://print.example:1/QuillonWeb", true, true},
        {"port number 65535", "--url", "https://print.example:65535/QuillonWeb", true, true},
        {"port number 65536", "--url", "https://print.example:65536/QuillonWeb", false, false},
        {"IPv6 address of seven groups beside '::'", "--url", "http://[1:2:3:4:5:6:7::]/QuillonWeb", true, true},
        {"IPv6 address of eight groups beside '::'", "--url", "http://[1:2:3:4::5:6:7:8]/QuillonWeb", false, false},
        {"IPv6 address of five groups and IPv4 beside '::'", "--url", "https://[1:2:3:4:5::6.7.8.9]:8443/QuillonWeb",
         true, true},
        {"IPv6 address of six groups and IPv4 beside '::'", "--url", "https://[1:2:3:4:5:6::7.8.9.10]/QuillonWeb",
         false, false},
    };
    // Counts on through both loops, so that each add-port gets a name not used before: QL1 to QL14
    // here, QU15 to QU20 below. A name already taken would be refused for that reason and not for
    // its value.
    int port = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "QL" + std::to_string(++port);
        std::vector<std::string> add{"add-port", name, "--monitor", kMonitor, "--url", kStoredUrl};
        // Element 5 is the URL after "--url". A URL case replaces it, so the option is not given
        // twice; a domain case keeps the good URL and adds its own option at the end.
        if (std::string(c.option) == "--url")
            add[5] = c.value;
        else
            add.insert(add.end(), {c.option, c.value});
        const auto added = Zqspool(add);
        EXPECT_EQ(added.exitCode == 0, c.added) << added.err;
        // The same value goes to QP1 whatever add-port did with it, since the two entries are
        // tested separately.
        const auto configured = Zqspool({"configure-port", "QP1", c.option, c.value});
        EXPECT_EQ(configured.exitCode == 0, c.accepted) << configured.err;
        if (!c.accepted) {
            ExpectUnchanged();
            continue;
        }
        EXPECT_EQ(Stored(std::string(c.option) == "--url" ? "URL1" : "DomainName"), c.value);
        // Puts back the two values that a case may have changed; without this the next refused
        // case would fail in ExpectUnchanged through no fault of its own.
        ASSERT_EQ(Zqspool({"configure-port", "QP1", "--url", kStoredUrl, "--domain", "corp.example"}).exitCode, 0);
    }
    // add-port takes a URL up to the 259 units of the port's configuration,
    // in either scheme, the fixed path it adds to a URL without one counted.
    const std::string tooLong = "--url must be an http:// or https:// address of at most 259 characters";
    const std::string noRoom = "--url: with the fixed path /QuillonWeb added, the server URL is 260 characters "
                               "(UTF-16 units), more than the 259 a port's URL may have";
    // The rows try 259 and 260 units in three forms: http with the path, https with the path,
    // where the longer scheme leaves the server 240 characters and not 241, and http without the
    // path. The last form must be stored with the path added, as `url259`.
    const struct {
        std::string url;
        std::string stored; // empty: refused with `why`
        std::string why;
    } urls[] = {
        {url259, url259, ""},
        {"https://" + std::string(240, 'h') + "/QuillonWeb", "https://" + std::string(240, 'h') + "/QuillonWeb", ""},
        {"http://" + std::string(241, 'h'), url259, ""},
        {"http://" + std::string(242, 'h') + "/QuillonWeb", "", tooLong},
        {"https://" + std::string(241, 'h') + "/QuillonWeb", "", tooLong},
        {"http://" + std::string(242, 'h'), "", noRoom},
    };
    for (const auto& row : urls) {
        // The URLs are long runs of one letter, so a failure is marked by the length as typed.
        SCOPED_TRACE(row.url.size());
        const std::string name = "QU" + std::to_string(++port);
        const auto added = Zqspool({"add-port", name, "--monitor", kMonitor, "--url", row.url});
        if (row.stored.empty()) {
            EXPECT_EQ(added.exitCode, 1);
            EXPECT_EQ(added.err, "zqspool: add-port: " + row.why + "\n");
            continue;
        }
        EXPECT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(Stored("URL1", name), row.stored);
    }
}

// These runs fail on their arguments or on the port's name. Each case gives only a fragment of the
// message, while the loop checks the form they share: a nonzero exit code and one line that begins
// with the program's name.
TEST_F(ConfigurePortTest, FailuresBeforeTheDialogAreOneLineErrors)
{
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    const Case cases[] = {
        {{"configure-port"}, "usage: zqspool configure-port PORT"},
        {{"configure-port", "QP1", "--url", "ftp://host/QuillonWeb"}, "--url must begin with http:// or https://"},
        {{"configure-port", "QP1", "--url", "http://print.example:8080/Other"},
         "a port's server URL is http://SERVER/QuillonWeb (the path is always /QuillonWeb), so it cannot end in "
         "/Other"},
        {{"configure-port", "QP1", "--colour", "red"}, "--colour"},
        {{"configure-port", "NOPORT"}, "configure-port: NOPORT"},
    };
    for (const Case& c : cases) {
        const auto r = Zqspool(c.args);
        EXPECT_NE(r.exitCode, 0) << c.fragment;
        // This must end the test: for an empty text find returns npos, which equals size() - 1
        // wrapped round, and the one-line check below would pass.
        ASSERT_FALSE(r.err.empty()) << c.fragment;
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(r.err.rfind("zqspool: ", 0), 0u) << r.err;
        // The first line break must also be the last character, which means exactly one line,
        // properly ended.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
    ExpectUnchanged();
}

TEST_F(ConfigurePortTest, AMissingUiLibraryIsSaidInWords)
{
    // Takes the library out of this test's own system folder, where the installation put it. The
    // file is libzqcpui.so, but the message must name it zqcpui.dll.
    std::filesystem::remove(root.path() / "c" / "Windows" / "System32" / "libzqcpui.so");
    const auto r = Zqspool({"configure-port", "QP1", "--domain", "other.example"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "zqspool: configure-port: QP1: cannot load zqcpui.dll: the library is not installed (error 126)\n");
    ExpectUnchanged();
}

TEST_F(ConfigurePortTest, NonAdministratorIsRefused)
{
    // Hides the fixture's "root" until the end of the test. It goes before the fixture's own
    // object does, so the two restore the variable in the right order. SetUp has already run as
    // the administrator.
    zq::test::ScopedEnv user("ZQ_USER", "alice");
    const auto r = Zqspool({"configure-port", "QP1", "--domain", "other.example"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("access denied"), std::string::npos) << r.err;
    ExpectUnchanged();
}

// Taking a picture does not replace storing: the same run must leave a valid image and the new
// domain.
TEST_F(ConfigurePortTest, ScreenshotIsAPngOfTheFilledDialog)
{
    const auto png = root.path() / "dialog.png";
    const auto r = Zqspool({"configure-port", "QP1", "--domain", "shot.example", "--screenshot", png.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The checks below read up to byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then width at 16 and height at 20. A shorter file must end the test before they index
    // past its end.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The header's width and height: the dialog is a few hundred pixels wide.
    auto be32 = [&](std::size_t at) {
        // PNG numbers have their highest byte first: 00 00 01 90 is 400. The casts keep a byte of
        // 128 or more from being extended as a negative number.
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_GT(be32(16), 200u);
    EXPECT_LT(be32(16), 1000u);
    EXPECT_GT(be32(20), 200u);
    EXPECT_LT(be32(20), 1000u);
    EXPECT_GT(bytes.size(), 2000u) << "a dialog with texts is more than a blank image";
    EXPECT_EQ(Stored("DomainName"), "shot.example");
}

TEST_F(ConfigurePortTest, ScreenshotThatCannotBeWrittenStoresNothing)
{
    // The folder does not exist, so the picture cannot be written. The domain given is a good one,
    // which leaves the picture as the only reason to store nothing.
    const auto png = root.path() / "no-such-folder" / "dialog.png";
    const auto r = Zqspool({"configure-port", "QP1", "--domain", "shot.example", "--screenshot", png.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    ExpectUnchanged();
}

// Ports added while others are configured: each new name is added, none is
// taken for one that exists because the port list grew while it was read.
TEST_F(ConfigurePortTest, PortsAddedWhileOthersAreConfiguredAreAllAdded)
{
    // Each round has 8 configuring and 8 adding runs at once, and 6 rounds add 48 ports, so the
    // port list is longer each time it is read.
    constexpr int kRounds = 6;
    constexpr int kEach = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The runs are held by pointer because a BackgroundRun can be neither copied nor moved.
        // Should the test leave the round early, their destructors kill what still runs.
        std::vector<std::unique_ptr<zq::test::BackgroundRun>> configures, adds;
        std::vector<std::string> names;
        for (int i = 0; i < kEach; ++i) {
            // Round 2, run 3 has the tag 2-3, which gives the port NP2-3, the domain d2-3.example
            // and error files of its own. No name comes twice in the whole test.
            const std::string tag = std::to_string(round) + "-" + std::to_string(i);
            configures.push_back(std::make_unique<zq::test::BackgroundRun>(
                std::vector<std::string>{"configure-port", "QP1", "--domain", "d" + tag + ".example"},
                root.path() / ("configure-" + tag + ".err")));
            names.push_back("NP" + tag);
            adds.push_back(std::make_unique<zq::test::BackgroundRun>(
                std::vector<std::string>{"add-port", names.back(), "--monitor", kMonitor, "--url", kStoredUrl},
                root.path() / ("add-" + tag + ".err")));
        }
        // Waiting begins only when all runs of the round are started; a wait inside the loop above
        // would run them one after another. Which domain QP1 ends with depends on the order of the
        // writes, so it is not checked.
        for (auto& run : configures)
            EXPECT_EQ(run->Wait(), 0) << run->ErrorText();
        int added = 0;
        for (auto& run : adds) {
            const int code = run->Wait();
            EXPECT_EQ(code, 0) << run->ErrorText();
            added += code == 0 ? 1 : 0;
        }
        EXPECT_EQ(added, kEach);
        // An exit code of 0 is not enough: each port must also be found with its monitor once all
        // writers have ended, which shows a port that another run's write has lost.
        for (const std::string& name : names)
            EXPECT_EQ(zq::PortMonitorName(zq::Utf8ToWide(name)), zq::Utf8ToWide(kMonitor)) << name;
    }
}

} // namespace
