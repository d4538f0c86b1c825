// zqspool and the sample-printer script on the bad input their users give:
// each command line fails with exit status 1, nothing on standard output and
// one line on standard error that says why in words, and leaves nothing
// half-made behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;
using zq::test::ScopedTempDir;
using zq::test::Zqspool;

constexpr char kMonitor[] = "Orvix_Quillon";

struct BadInput {
    std::vector<std::string> args;
    // What the error line must hold, and what it must not.
    std::vector<std::string> words;
    std::vector<std::string> absent = {};
};

void ExpectRefused(const BadInput& row)
{
    const ProcessResult r = Zqspool(row.args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("zqspool: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const auto& word : row.words)
        EXPECT_NE(r.err.find(word), std::string::npos) << "no '" << word << "' in " << r.err;
    for (const auto& word : row.absent)
        EXPECT_EQ(r.err.find(word), std::string::npos) << "'" << word << "' in " << r.err;
}

class ZqspoolBadInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Ink", "ink"));
        const std::string library = std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so";
        ASSERT_EQ(Zqspool({"add-monitor", kMonitor, "--library", library}).exitCode, 0);
        ASSERT_EQ(
            Zqspool({"add-port", "QP1", "--monitor", kMonitor, "--url", "http://127.0.0.1:9/QuillonWeb"}).exitCode, 0);
        ASSERT_EQ(Zqspool({"add-printer", "Office", "--driver", "ORVIX Universal Driver", "--port", "QP1"}).exitCode,
                  0);
        const ProcessResult stored = Zqspool({"store", "set", "HKLM\\SOFTWARE\\ZqTest", "Mode", "--dword", "1"});
        ASSERT_EQ(stored.exitCode, 0) << stored.err;
        const ProcessResult devmode = Zqspool({"devmode", "default", "Ink", "--out", File("ink.devmode")});
        ASSERT_EQ(devmode.exitCode, 0) << devmode.err;
        zq::test::WriteFileBytes(dir.path() / "cut.devmode",
                                 zq::test::ReadFileBytes(dir.path() / "ink.devmode").substr(0, 230));
        zq::test::WriteFileBytes(dir.path() / "empty.bin", "");
        zq::test::WriteFileBytes(dir.path() / "other.xml", "<?xml version=\"1.0\"?><Report><Page/></Report>");
        zq::test::WriteFileBytes(dir.path() / "note.txt", "a note\n");
        // 200 MB named as a PNG that holds none (sparse: no disk is spent).
        zq::test::WriteFileBytes(dir.path() / "big.png", "not a picture");
        std::filesystem::resize_file(dir.path() / "big.png", 200ull * 1000 * 1000);
        zq::test::WriteFileBytes(dir.path() / "huge.png", PngHeaderOnly(10000, 10000));
        std::string deep;
        for (int i = 0; i < 300; ++i)
            deep += "<psf:PrintTicket "
                    "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">";
        for (int i = 0; i < 300; ++i)
            deep += "</psf:PrintTicket>";
        zq::test::WriteFileBytes(dir.path() / "deep.xml", deep);
        zq::test::WriteFileBytes(dir.path() / "six.bin", "abcdef");
        // One record header (version 1, type 0, no data): the start of a stream.
        zq::test::WriteFileBytes(dir.path() / "header.bin", std::string("\x01\0\0\0", 4) + std::string(12, '\0'));
    }

    // A PNG of that size as far as its header tells: signature, IHDR and IEND,
    // with an IDAT of no pixels between, each chunk with its CRC.
    static std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height)
    {
        auto crc32 = [](const std::string& bytes) {
            std::uint32_t crc = 0xFFFFFFFFu;
            for (const char c : bytes) {
                crc ^= static_cast<unsigned char>(c);
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            return crc ^ 0xFFFFFFFFu;
        };
        auto bigEndian = [](std::uint32_t value) {
            return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
        };
        auto chunk = [&](const std::string& type, const std::string& data) {
            return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
        };
        const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
        // An empty zlib stream.
        const std::string idat("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
    }

    std::string File(const std::string& name) const { return (dir.path() / name).string(); }

    ScopedSystemRoot root;
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedTempDir dir;
};

TEST_F(ZqspoolBadInputTest, EachFailsInOneLineThatSaysWhy)
{
    const std::string devmode = File("ink.devmode");
    const std::string spoolerPort = "FILE:: the port is the spooler's own (of Local Port), which has no print monitor";
    // In order: the add-printer rows come before the one that shows they
    // installed no driver.
    const BadInput rows[] = {
        {{"job-data", "Ink", "abc"},
         {"job-data: JOBID must be a job number as 'zqspool jobs PRINTER' lists it, not 'abc'"}},
        {{"cancel-job", "Ink", "-1"}, {"cancel-job: JOBID must be a job number", "not '-1'"}},
        {{"job-data", "Ink", "77"}, {"job-data: Ink job 77: not found: the printer has no such job"}, {"error 2"}},
        {{"add-printer", "Lobby", "--driver", "Never Installed", "--port", "NOPORT"}, {"Lobby: unknown port"}},
        {{"add-printer", "Ink", "--driver", "Never Installed", "--port", "FILE:"}, {"Ink: the printer already exists"}},
        {{"delete-driver", "Never Installed"}, {"Never Installed: unknown printer driver"}},
        {{"reg", "frob", "KEY"}, {"reg: unknown action frob (use query, add or delete)"}},
        {{"store", "frob", "KEY"}, {"store: unknown action frob (use get, set or delete)"}},
        {{"reg", "add", "HKLM\\SOFTWARE\\\\ZqTest"},
         {"reg: the key HKLM\\SOFTWARE\\\\ZqTest holds a key of no name (two backslashes together)"}},
        {{"store", "set", "HKLM\\SOFTWARE\\\\ZqTest", "Mode", "--dword", "2"},
         {"store: the key HKLM\\SOFTWARE\\\\ZqTest holds a key of no name"}},
        {{"store", "set", "HKLM\\SOFTWARE\\ZqTest", "Mode"},
         {"store set: give exactly one of --dword N, --string S"},
         {"--binary-file"}},
        {{"store", "delete", "HKLM\\SOFTWARE\\ZqNoKey", "Mode"},
         {"store delete: HKLM\\SOFTWARE\\ZqNoKey: the settings store has no such key"}},
        {{"store", "delete", "HKLM\\SOFTWARE\\ZqTest", "Missing"},
         {"store delete: HKLM\\SOFTWARE\\ZqTest: the key holds no value Missing"}},
        {{"add-port", "QP2", "--monitor", kMonitor, "--url", "http://127.0.0.1:9/x"},
         {"add-port: --url http://127.0.0.1:9/x: a port's server URL is http://SERVER/QuillonWeb (the path is always "
          "/QuillonWeb), so it cannot end in /x"}},
        {{"add-port", "QP2", "--monitor", kMonitor, "--url", "https://"}, {"add-port: --url https:// names no server"}},
        {{"add-port", "Q\\2", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot hold '\\': \\, / and , are not allowed in port names"}},
        // Port names follow the rules of printer names.
        {{"add-port", "../../../tmp/evil", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot hold '/'"}},
        {{"add-port", "..", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port cannot be named .."}},
        {{"add-port", "Q,2", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot hold ','"}},
        {{"add-port", "Q\t2", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot hold control characters (here 9)"}},
        // C1 controls (U+0080 to U+009F) are refused as C0 ones are, by every
        // kind of name, and never written raw.
        {{"add-printer",
          "c1\xC2\x85"
          "x",
          "--driver", "ORVIX Universal Driver", "--port", "FILE:"},
         {"add-printer: a printer name cannot hold control characters (here 133)"},
         {"\xC2\x85"}},
        {{"add-port", "Q\xC2\x80", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot hold control characters (here 128)"},
         {"\xC2\x80"}},
        {{"add-monitor", "M\xC2\x9F", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor name cannot hold control characters (here 159)"},
         {"\xC2\x9F"}},
        // Kept as given, such a name would make a port beside QP1.
        {{"add-port", " QP1", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot begin or end with a blank (' QP1' begins with one); give it without the "
          "blanks around it"}},
        {{"add-port", "QP1 ", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port name cannot begin or end with a blank ('QP1 ' ends with one); give it without the "
          "blanks around it"}},
        // A URL no job could connect to, named by what is wrong with it.
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:99999"},
         {"add-port: --url: the port number 99999 is not between 1 and 65535"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:65536"},
         {"add-port: --url: the port number 65536 is not between 1 and 65535"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:0"},
         {"add-port: --url: the port number 0 is not between 1 and 65535"}},
        // One unit more than the 259 a port's URL may have.
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://" + std::string(242, 'h') + "/QuillonWeb"},
         {"add-port: --url must be an http:// or https:// address of at most 259 characters"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:0/QuillonWeb"},
         {"the port number 0 is not between 1 and 65535"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:/QuillonWeb"},
         {"the port number after ':' is missing"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://127.0.0.1:8o80"},
         {"the port number 8o80 is not a number"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://[::1"},
         {"add-port: --url: the IPv6 address [::1 is not closed with ']'"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://[1:2:3]:8080/QuillonWeb"},
         {"add-port: --url: [1:2:3] is no IPv6 address"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://[::1::2]/QuillonWeb"},
         {"add-port: --url: [::1::2] is no IPv6 address"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://[::1:1.2.3.4.5]/QuillonWeb"},
         {"add-port: --url: [::1:1.2.3.4.5] is no IPv6 address"}},
        // '::' stands for one group at least: eight groups beside it are one too many.
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://[1:2:3:4::5:6:7:8]/QuillonWeb"},
         {"add-port: --url: [1:2:3:4::5:6:7:8] is no IPv6 address"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://::1:8080"},
         {"holds more than one ':' (an IPv6 address is written in brackets)"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://a b/QuillonWeb"},
         {"add-port: --url: the server name cannot hold spaces"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url",
          "http://a\x01"
          "b/QuillonWeb"},
         {"add-port: --url: the server name cannot hold control characters (here 1)"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url",
          "http://a\xff"
          "b/QuillonWeb"},
         {"add-port: --url: the URL is not valid text (invalid UTF-8"}},
        {{"add-port", "", "--monitor", kMonitor, "--url", "http://127.0.0.1:9"},
         {"add-port: a port needs a name; the name is empty"}},
        // The monitor stores what it is sent: the tools refuse what no job
        // could reach, and what the port's dialog would refuse later.
        {{"add-port", "X", "--monitor", kMonitor, "--url", ""},
         {"add-port: --url must be an http:// or https:// address"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://h..x"},
         {"add-port: --url: the server name h..x has an empty part (a dot at its start or end, or two dots together)"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://-h-"},
         {"add-port: --url: the server name -h- has a part that begins or ends with '-' (-h-)"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://user:pw@h"},
         {"add-port: --url: the URL cannot hold a user or password (user:password@server): it would be stored in "
          "clear"},
         {"pw@"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://h", "--domain", "a b/c"},
         {"add-port: --domain a b/c: the domain cannot hold spaces"}},
        {{"add-port", "X", "--monitor", kMonitor, "--url", "http://h", "--domain", "-corp.example"},
         {"add-port: --domain -corp.example: the domain -corp.example has a part that does not begin and end with a "
          "letter or digit (-corp)"}},
        {{"configure-port", "QP1", "--url", "http://h\tx/QuillonWeb"},
         {"configure-port: --url: the server name cannot hold control characters (here 9)"}},
        {{"configure-port", "QP1", "--url", "http://h x/QuillonWeb"},
         {"configure-port: QP1: not stored: Enter the URL in Server URL. (--url http://h x/QuillonWeb: the server "
          "name cannot hold spaces)"}},
        {{"configure-port", "QP1", "--domain", "a b/c"},
         {"configure-port: QP1: not stored: The domain is invalid. Enter again. (--domain a b/c: the domain cannot "
          "hold spaces)"}},
        {{"properties", "Ink", "--select", "1001=4", "--ok"},
         {"properties: entry 4 is outside the list of control 1001: it has 4 entries, 0 to 3 (--select 1001=4)"},
         {"hidden, disabled"}},
        // A path longer than the system takes is named as such.
        {{"add-monitor", "Long", "--library", "/" + std::string(10000, 'm') + ".so"},
         {"add-monitor: the path /mmm", "is too long (10004 bytes; a file name holds at most 255 bytes"},
         {"filesystem error"}},
        {{"add-monitor", "Long", "--library", "/tmp/" + std::string(300, 'm') + ".so"},
         {"add-monitor: the path /tmp/mmm", "is too long (308 bytes"}},
        {{"add-monitor", "Other\\Monitor", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor name cannot hold '\\'"}},
        // A monitor's name is a key and a folder, as a printer's and a port's are.
        {{"add-monitor", "a/b", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor name cannot hold '/': \\, / and , are not allowed in print monitor names"}},
        {{"add-monitor", "x,y", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor name cannot hold ','"}},
        {{"add-monitor", "..", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor cannot be named .."}},
        {{"add-monitor", "Tab\tName", "--library", std::string(ZQ_BUILD_LIB_DIR) + "/libzqcpmon.so"},
         {"add-monitor: a print monitor name cannot hold control characters (here 9)"}},
        // A port name one past the monitor's limit is named with the limit;
        // one at the limit is taken (below).
        {{"add-port", std::string(248, 'P'), "--monitor", kMonitor, "--url", "http://h"},
         {"add-port: a port name is at most 247 characters (UTF-16 units); this one has 248"}},
        {{"add-port", std::string(255, 'P'), "--monitor", kMonitor, "--url", "http://h"}, {"this one has 255"}},
        // The limit counts UTF-16 units: a character beyond the Basic
        // Multilingual Plane counts two.
        {{"add-port", std::string(246, 'P') + "\xF0\x9F\x98\x80", "--monitor", kMonitor, "--url", "http://h"},
         {"add-port: a port name is at most 247 characters (UTF-16 units); this one has 248"}},
        // Pages count from 1 and a list's entries from 0, and the refusal says
        // so, one past either end, through both commands that take them (the
        // ends themselves reach the sheet, which names what it has).
        {{"properties", "Ink", "--page", "0"},
         {"properties: malformed option --page 0: the sheet's pages are numbered from 1 (at most 65535)"}},
        {{"properties", "Ink", "--page", "65536"},
         {"properties: malformed option --page 65536: the sheet's pages are numbered from 1 (at most 65535)"}},
        {{"properties", "Ink", "--page", "65535"}, {"properties: page 65535 is beyond the sheet's 5 pages"}},
        {{"properties", "Ink", "--select", "1001=-1"},
         {"properties: malformed option --select 1001=-1: a list's entries are numbered from 0 (at most "
          "2147483647)"}},
        {{"properties", "Ink", "--select", "1001=2147483648"},
         {"properties: malformed option --select 1001=2147483648: a list's entries are numbered from 0 (at most "
          "2147483647)"}},
        {{"properties", "Ink", "--select", "1001=2147483647"},
         {"properties: entry 2147483647 is outside the list of control 1001: it has 4 entries, 0 to 3"}},
        {{"dialog", "Ink", "3860", "--select", "1001=-1"},
         {"dialog: malformed option --select 1001=-1: a list's entries are numbered from 0 (at most 2147483647)"}},
        {{"dialog", "Ink", "3860", "--select", "1001=2147483648"},
         {"dialog: malformed option --select 1001=2147483648: a list's entries are numbered from 0"}},
        {{"add-printer", "Lobby", "--driver", "Other\\Driver", "--port", "FILE:"},
         {"add-printer: a driver name cannot hold '\\'"}},
        {{"delete-port", "QP2"}, {"delete-port: QP2: unknown port"}},
        {{"delete-port", "Q"}, {"delete-port: Q: unknown port"}},
        {{"delete-port", "FILE:"}, {"delete-port: " + spoolerPort + " to delete it"}},
        {{"send-raw", "FILE:", File("header.bin")}, {"send-raw: " + spoolerPort + " to despool a job through"}},
        {{"configure-port", "FILE:", "--url", "http://127.0.0.1:9/QuillonWeb"},
         {"configure-port: " + spoolerPort + " to configure it"}},
        {{"send-raw", "QP1", File("empty.bin")},
         {"send-raw: " + File("empty.bin") + " is empty: there is nothing to send"}},
        // A write's count is 32 bits: 1 and 4294967295 go on to the file's
        // own check, one past either end is refused with the range.
        {{"send-raw", "QP1", File("six.bin"), "--chunk", "0"},
         {"send-raw: --chunk must be a number of bytes from 1 to 4294967295 (a write's 32-bit count), not 0"}},
        {{"send-raw", "QP1", File("six.bin"), "--chunk", "1"}, {"send-raw: " + File("six.bin") + " is not a job"}},
        {{"send-raw", "QP1", File("six.bin"), "--chunk", "4294967295"},
         {"send-raw: " + File("six.bin") + " is not a job"}},
        {{"send-raw", "QP1", File("six.bin"), "--chunk", "4294967296"},
         {"send-raw: --chunk must be a number of bytes from 1 to 4294967295", "not 4294967296"}},
        {{"send-raw", "QP1", File("six.bin"), "--chunk", "99999999999"},
         {"send-raw: --chunk must be a number of bytes from 1 to 4294967295", "not 99999999999"}},
        // The job's owner is refused here, not by the server after the job
        // was spooled.
        {{"send-raw", "QP1", File("six.bin"), "--user", ""}, {"send-raw: --user needs a name: the name is empty"}},
        {{"ticket", "from-devmode", "Ink", "--out", File("t.xml"), "--devmode", File("cut.devmode")},
         {"ticket from-devmode: " + File("cut.devmode") + " holds 230 bytes, fewer than the",
          "its dmSize and dmDriverExtra give"}},
        {{"ticket", "to-devmode", "Ink", "--select", "psk:PageMediaSize=psk:NorthAmericaLetter", "--out",
          File("t.devmode"), "--devmode", File("cut.devmode")},
         {"ticket to-devmode: " + File("cut.devmode") + " holds 230 bytes, fewer than the"}},
        {{"ticket", "validate", "Ink", File("other.xml"), "--out", File("t.xml")},
         {"ticket validate: " + File("other.xml") + ": not a PrintTicket (its root element is Report)"}},
        {{"ticket", "to-devmode", "Ink", File("other.xml"), "--out", File("t.devmode")},
         {"ticket to-devmode: " + File("other.xml") + ": not a PrintTicket (its root element is Report)"}},
        {{"password-dialog", "Ink", "--user", "u"},
         {"Ink: no password was confirmed: none was given, and the dialog confirms no empty one (--password-stdin "
          "reads it from standard input)"}},
        {{"stamp-bitmap", "Ink", "--devmode", devmode, "--slot", "0", "--out", File("s.bmp"), "--bits", "7"},
         {"the bit count must be 0, 1, 4, 8, 16, 24 or 32, not '7'"}},
        {{"stamp-bitmap", "Ink", "--devmode", devmode, "--slot", "0", "--out", File("s.bmp"), "--size", "60000x60000"},
         {"a bitmap of 60000x60000 pixels at 24 bits a pixel takes 10300 MiB, more than the 256 MiB a stamp bitmap "
          "may take"}},
        // Wider or taller than any bitmap: named so before its size.
        {{"stamp-bitmap", "Ink", "--devmode", devmode, "--slot", "0", "--out", File("s.bmp"), "--size", "99999x99999"},
         {"a bitmap of 99999x99999 pixels is larger than a bitmap may be: at most 65536 pixels a side"}},
        // Within the 2 GiB a bitmap holds, but beyond what a stamp may take.
        {{"stamp-bitmap", "Ink", "--devmode", devmode, "--slot", "0", "--out", File("s.bmp"), "--size", "20000x20000",
          "--bits", "32"},
         {"a bitmap of 20000x20000 pixels at 32 bits a pixel takes 1526 MiB, more than the 256 MiB a stamp bitmap "
          "may take"}},
        // One row past the limit at the stamp's own depth (32 bits at most).
        {{"stamp-bitmap", "Ink", "--devmode", devmode, "--slot", "0", "--out", File("s.bmp"), "--size", "8192x8193",
          "--bits", "0"},
         {"a bitmap of 8192x8193 pixels at 32 bits a pixel takes 257 MiB, more than the 256 MiB a stamp bitmap may "
          "take"}},
        // Numbers as they were read; "--" is no file (an option given twice:
        // ZqspoolUsageTest).
        {{"cancel-job", "Ink", "010"}, {"cancel-job: Ink job 10: the printer has no such job"}},
        {{"print", "Ink", "--", File("missing.txt")}, {"print: cannot read " + File("missing.txt") + ": no such file"}},
        // The cause and the limit, in words.
        {{"print", "Ink", File("big.png")},
         {"print: " + File("big.png") + " is named as a PNG image but does not hold one"},
         {"larger than"}},
        {{"print", "Ink", File("huge.png")},
         {"image of 10000 x 10000 pixels is too large: it has 100000000 pixels, and an image may have at most "
          "67108864"}},
        {{"ticket", "validate", "Ink", File("deep.xml"), "--out", File("t.xml")},
         {"ticket validate: " + File("deep.xml") +
          ": not an XML document that parses: its elements are nested deeper than the 256 levels a document may "
          "have"}},
        {{"store", "get", "HKLM\\SOFTWARE\\ZqTest", "Mode", "--library",
          std::string(ZQ_BUILD_LIB_DIR) + "/libzqplatform.so"},
         {"store: the library " + std::string(ZQ_BUILD_LIB_DIR) +
          "/libzqplatform.so is not a settings-store library: it does not export the store's key and value functions"},
         {"error 13"}},
        {{"store", "get", "HKLM\\SOFTWARE\\ZqTest", "Mode", "--ini", File("nofile.ini")},
         {"store: the driver INI file " + File("nofile.ini") + " does not exist"},
         {"names no settings-store library"}},
        {{"send-raw", "QP1", File("six.bin")},
         {"send-raw: " + File("six.bin") +
          " is not a job record stream (it holds 6 bytes, fewer than the 16 of a record header)"},
         {"dropped"}},
        // An input far too long is echoed cut, with its length.
        {{"get-data", "Ink", std::string(16384, 'v')},
         {"get-data: " + std::string(80, 'v') + "... (16384 characters)"}},
        {{"job-data", "Ink", std::string(100000, '7') + "x"},
         {"JOBID must be a job number as 'zqspool jobs PRINTER' lists it, not '" + std::string(80, '7') +
          "... (100001 characters)'"}},
    };
    for (const auto& row : rows) {
        std::string line;
        for (const auto& word : row.args)
            line += word + " ";
        SCOPED_TRACE(line.substr(0, 300));
        ExpectRefused(row);
    }
    // None of them made a printer, a job or a file.
    EXPECT_EQ(Zqspool({"list"}).out, "Ink\tdriver=ORVIX Universal Driver\tport=FILE:\tjobs=0\n"
                                     "Office\tdriver=ORVIX Universal Driver\tport=QP1\tjobs=0\n");
    for (const char* made : {"s.bmp", "t.xml", "t.devmode"})
        EXPECT_FALSE(std::filesystem::exists(dir.path() / made)) << made;
}

// A DEVMODE whose private part is not the printer's line's, or fails its
// check: the settings listing and the layout listing refuse it in one line
// that says why; print goes on as the driver does, with the file's public
// fields and the rest from the user's printing preferences, and says so, as
// it does for a DEVMODE that holds no private part at all.
TEST_F(ZqspoolBadInputTest, AForeignOrDamagedDevmodeIsRefusedOrNamed)
{
    const ProcessResult page = zq::test::AddSamplePrinter("Page", "page");
    ASSERT_EQ(page.exitCode, 0) << page.err;
    ASSERT_EQ(Zqspool({"devmode", "default", "Page", "--out", File("page.devmode")}).exitCode, 0);
    const std::string ink = zq::test::ReadFileBytes(dir.path() / "ink.devmode");
    std::string zeroed = ink;
    std::fill(zeroed.begin() + 220, zeroed.end(), '\0');
    zq::test::WriteFileBytes(dir.path() / "zeroed.devmode", zeroed);
    std::string damaged = ink;
    damaged[2444] = static_cast<char>(damaged[2444] ^ 0xFF); // a marker of the private part
    zq::test::WriteFileBytes(dir.path() / "damaged.devmode", damaged);
    std::string publicOnly = ink.substr(0, 220);
    publicOnly[70] = publicOnly[71] = '\0'; // no dmDriverExtra
    zq::test::WriteFileBytes(dir.path() / "public.devmode", publicOnly);

    const std::string ofPage = "its private part is the page line's, not the ink line's";
    const std::string cleared = "its private part is not this driver's";
    const std::string failing = "its private part fails its check";
    const BadInput rows[] = {
        {{"settings", "Ink", "--devmode", File("page.devmode")},
         {"settings: " + File("page.devmode") + " is not a DEVMODE of this printer's line: " + ofPage}},
        {{"settings", "Ink", "--devmode", File("zeroed.devmode")},
         {"settings: " + File("zeroed.devmode") + " is not a DEVMODE of this printer's line", cleared}},
        {{"settings", "Ink", "--devmode", File("damaged.devmode")},
         {"settings: " + File("damaged.devmode") + " is not a DEVMODE of this printer's line", failing}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[3]);
        ExpectRefused(row);
    }

    const ProcessResult shown = Zqspool({"devmode", "show", File("damaged.devmode")});
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.out, "check=2\n");
    EXPECT_EQ(shown.err, "zqspool: devmode: " + File("damaged.devmode") + " is a damaged private DEVMODE: " + failing +
                             " (a damaged signature, marker or section)\n");

    struct Printed {
        std::string file;
        std::string why; // empty: the file is taken whole, without a word
        int lines = 1;
    };
    // The page printer's default paper, A4, is none of the ink printer's: a
    // second line says what the job prints on.
    const Printed printed[] = {
        {File("page.devmode"), ofPage, 2},
        {File("zeroed.devmode"), cleared},
        {File("damaged.devmode"), failing},
        {File("public.devmode"), "it holds only a DEVMODE's public part (dmDriverExtra is 0)"},
        {File("ink.devmode"), ""},
    };
    for (const Printed& p : printed) {
        SCOPED_TRACE(p.file);
        const ProcessResult r = Zqspool({"print", "Ink", File("note.txt"), "--devmode", p.file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        if (p.why.empty()) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.err.rfind("zqspool: print: Ink: warning: " + p.file + ": " + p.why, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("keeps only its public fields and takes the rest from the printing preferences of Ink\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), p.lines) << r.err;
        if (p.lines == 2) {
            EXPECT_NE(r.err.find("warning: " + p.file + ": it names paper code 9, which the printer does not offer"),
                      std::string::npos)
                << r.err;
        }
    }
}

// An error line stays one readable line whatever the input's size.
TEST_F(ZqspoolBadInputTest, OversizedInputsAreEchoedCutWithTheirLength)
{
    const std::vector<std::vector<std::string>> lines = {
        {"get-data", "Ink", std::string(16384, 'v')},
        {"set-data", "Ink", std::string(16384, 'v'), "--dword", "1"},
        {"properties", "Ink", "--text", "1234=" + std::string(100000, 't')},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        const ProcessResult r = Zqspool(line);
        EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 300);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err.substr(0, 300);
        EXPECT_LT(r.err.size(), 600u) << r.err.substr(0, 300);
        EXPECT_NE(r.err.find(" characters)"), std::string::npos) << r.err.substr(0, 300);
    }
}

// What an error line names (a file, a printer, an echoed value) cannot split
// the line or drive the terminal: its control characters, at its first or
// last place as anywhere, and the C1 controls are written as escapes. An
// echoed value is cut before it is escaped, so an escape is kept whole or
// cut away whole at the cut (the 80th byte is kept, the 81st is not).
TEST_F(ZqspoolBadInputTest, AnErrorLineWritesTheControlCharactersOfWhatItNamesAsEscapes)
{
    const std::string cut79 = std::string(79, 'a');
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"print", "Ink", "/nonexist/\x1b[2Jx\ny"},
         "zqspool: print: cannot read /nonexist/\\x1b[2Jx\\ny: no such file\n"},
        {{"print", "\x1bInk", File("note.txt")}, "zqspool: print: \\x1bInk: no such printer (error 1801)\n"},
        {{"print", "Ink", "/nonexist/end\x7f"}, "zqspool: print: cannot read /nonexist/end\\x7f: no such file\n"},
        {{"print", "Ink", "\r\t/nonexist"}, "zqspool: print: cannot read \\r\\t/nonexist: no such file\n"},
        {{"print", "Ink",
          "/nonexist/\xc2\x9b"
          "2J"},
         "zqspool: print: cannot read /nonexist/\\xc2\\x9b2J: no such file\n"},
        {{"caps", "Ink", cut79 + "\x1b" + std::string(20, 'b')},
         "zqspool: caps: unknown capability '" + cut79 +
             "\\x1b... (100 characters)': a capability is an index "
             "from 0 to 65535 (16 bits) or a DC_ name, DC_FIELDS to DC_MEDIATYPES\n"},
        {{"caps", "Ink", cut79 + "a\x1b" + std::string(20, 'b')},
         "zqspool: caps: unknown capability '" + cut79 +
             "a... (101 characters)': a capability is an index from 0 "
             "to 65535 (16 bits) or a DC_ name, DC_FIELDS to DC_MEDIATYPES\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult r = Zqspool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// A DEVMODE that names a paper the printer does not offer prints on what the
// driver makes of it (a custom size of the record's width and length), and
// the user is told so: the server would otherwise get a job of no known size
// without a word.
TEST_F(ZqspoolBadInputTest, ADevmodeNamingAPaperThePrinterLacksIsNamed)
{
    const std::string ink = zq::test::ReadFileBytes(dir.path() / "ink.devmode");
    struct Case {
        const char* file;
        std::int16_t paper;
        std::int16_t width;  // 0.1 mm
        std::int16_t length; // 0.1 mm
        std::string printsOn;
    };
    const Case cases[] = {
        {"unknown.devmode", 9999, 2159, 2794, "Custom Paper Size of 215.9 x 279.4 mm"},
        {"a4.devmode", 9, 2100, 2970, "Custom Paper Size of 210 x 297 mm"},
    };
    const std::string offered = "(its papers: Letter, Legal, A5, Custom Paper Size, Banner, Narrow Strip)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string record = ink;
        const auto put = [&record](std::size_t offset, std::int16_t value) {
            record[offset] = static_cast<char>(value & 0xFF);
            record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
        };
        put(78, c.paper);                                  // dmPaperSize
        put(80, c.length);                                 // dmPaperLength
        put(82, c.width);                                  // dmPaperWidth
        record[72] = static_cast<char>(record[72] | 0x0E); // DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH
        zq::test::WriteFileBytes(dir.path() / c.file, record);
        const ProcessResult r = Zqspool({"print", "Ink", File("note.txt"), "--devmode", File(c.file)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "zqspool: print: Ink: warning: " + File(c.file) + ": it names paper code " +
                             std::to_string(c.paper) + ", which the printer does not offer " + offered +
                             "; the job prints on " + c.printsOn + "\n");
    }
    // A paper the printer has goes without a word (A5 is paper code 11).
    std::string a5 = ink;
    a5[78] = 11;
    a5[79] = 0;
    zq::test::WriteFileBytes(dir.path() / "a5.devmode", a5);
    const ProcessResult taken = Zqspool({"print", "Ink", File("note.txt"), "--devmode", File("a5.devmode")});
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.err, "");
}

// Each other public field a DEVMODE names with a value the printer does not
// take is named as its paper is, in one line each: what the record gives,
// what the printer takes and what the job prints with instead. Each field is
// tried at the ends of what it takes and one past them, in the printer's own
// DEVMODE and in an application's public one. A resolution the printer takes
// that the record's normal quality rules out (anything but 600 dpi) is named
// as replaced too.
struct DevmodeField {
    const char* name;
    std::size_t offset;
    std::uint32_t bit;
    std::string takes;
    std::string prints;
};
const DevmodeField kCopies{"dmCopies", 86, 0x100, "it prints 1 to 999 copies", "1 copy"};
const DevmodeField kOrientation{"dmOrientation", 76, 0x1, "it takes 1 portrait or 2 landscape", "portrait"};
const DevmodeField kSource{"dmDefaultSource", 88, 0x200,
                           "its paper sources: Tray 1 (1), Tray 2 (2), Automatically Select (7), Manual Feed (257)",
                           "from Automatically Select (7)"};
const DevmodeField kQuality{"dmPrintQuality", 90, 0x400,
                            "it takes a quality of -1 to -4, draft to high, or 300, 600, 1200 dpi", "at 600 x 600 dpi"};
const DevmodeField kColour{"dmColor", 92, 0x800, "it takes 1 monochrome or 2 colour", "in colour"};
const DevmodeField kDuplex{"dmDuplex", 94, 0x1000, "it takes 1 one-sided, 2 long edge or 3 short edge", "one-sided"};
const DevmodeField kResolutionDown{"dmYResolution", 96, 0x2000,
                                   "it takes 300, 600, 1200 dpi, or the quality of -1 to -4 that dmPrintQuality names",
                                   "at 600 x 600 dpi"};
const DevmodeField kCollate{"dmCollate", 100, 0x8000, "it takes 0 uncollated or 1 collated", "uncollated"};

void PutShort(std::string& record, std::size_t offset, std::int16_t value)
{
    record[offset] = static_cast<char>(value & 0xFF);
    record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void DeclareField(std::string& record, std::uint32_t bit)
{
    for (int i = 0; i < 4; ++i)
        record[72 + i] = static_cast<char>(record[72 + i] | static_cast<char>((bit >> (8 * i)) & 0xFF));
}

// The record on the smallest paper the printer takes, a custom size of 50 x
// 50 mm (its paper code 256 is one the printer offers, which goes without a
// word): the jobs of the tables below are about their warnings, and a page
// that small costs next to nothing to print.
std::string OnSmallestPaper(std::string record)
{
    PutShort(record, 78, 256); // dmPaperSize
    PutShort(record, 80, 500); // dmPaperLength, 0.1 mm
    PutShort(record, 82, 500); // dmPaperWidth, 0.1 mm
    DeclareField(record, 0x2 | 0x4 | 0x8);
    return record;
}

// Prints with the record, each field set in turn to each value; the
// warnings are `first` (what the record is made of, the same in every row)
// and then the one line expected, or none for a value the printer takes.
void ExpectFieldWarnings(const std::filesystem::path& dir, const std::string& note, const std::string& base,
                         const std::string& first = "")
{
    struct Case {
        const DevmodeField* field;
        std::int16_t value;
        std::string given; // empty: taken without a word
        // The printer takes the resolution, but the record's quality rules
        // it out: the job prints at 600 dpi all the same.
        bool ruledOut = false;
    };
    const Case cases[] = {
        {&kCopies, -3, "-3 copies"},
        {&kCopies, 0, "0 copies"},
        {&kCopies, 1, ""},
        {&kCopies, 999, ""},
        {&kCopies, 1000, "1000 copies"},
        {&kCopies, 32767, "32767 copies"},
        {&kOrientation, 0, "orientation 0"},
        {&kOrientation, 1, ""},
        {&kOrientation, 2, ""},
        {&kOrientation, 3, "orientation 3"},
        {&kOrientation, 5, "orientation 5"},
        {&kSource, 257, ""},
        {&kSource, 999, "paper source code 999"},
        {&kQuality, -5, "print quality -5"},
        {&kQuality, -4, ""},
        {&kQuality, -1, ""},
        {&kQuality, 0, "print quality 0"},
        {&kQuality, 600, ""},
        {&kQuality, 1200, "1200 dpi", true},
        {&kQuality, 1201, "1201 dpi"},
        {&kQuality, 30000, "30000 dpi"},
        {&kColour, 0, "colour 0"},
        {&kColour, 1, ""},
        {&kColour, 2, ""},
        {&kColour, 3, "colour 3"},
        {&kColour, 9, "colour 9"},
        {&kDuplex, 0, "two-sided printing 0"},
        {&kDuplex, 1, ""},
        {&kDuplex, 3, ""},
        {&kDuplex, 4, "two-sided printing 4"},
        {&kDuplex, 7, "two-sided printing 7"},
        // A resolution down is a resolution of the printer's, or the quality
        // code a driver writes there beside one in dmPrintQuality (the
        // record's own -3); 5 is neither, as small as it is.
        {&kResolutionDown, -5, "resolution down -5"},
        {&kResolutionDown, -4, ""},
        {&kResolutionDown, -1, ""},
        {&kResolutionDown, 0, "resolution down 0"},
        {&kResolutionDown, 5, "a resolution down of 5 dpi"},
        {&kResolutionDown, 300, "a resolution down of 300 dpi", true},
        {&kResolutionDown, 600, ""},
        {&kResolutionDown, 1200, "a resolution down of 1200 dpi", true},
        {&kResolutionDown, 1201, "a resolution down of 1201 dpi"},
        {&kCollate, -1, "collation -1"},
        {&kCollate, 0, ""},
        {&kCollate, 1, ""},
        {&kCollate, 2, "collation 2"},
        {&kCollate, 3, "collation 3"},
    };
    const std::string file = (dir / "field.devmode").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field->name) + " " + std::to_string(c.value));
        std::string record = base;
        PutShort(record, c.field->offset, c.value);
        DeclareField(record, c.field->bit);
        zq::test::WriteFileBytes(file, record);
        const ProcessResult r = Zqspool({"print", "Ink", note, "--devmode", file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string why = c.ruledOut ? "which the printer takes but not with the job's other settings"
                                           : "which the printer does not take (" + c.field->takes + ")";
        const std::string line = "zqspool: print: Ink: warning: " + file + ": it names " + c.given + " (" +
                                 c.field->name + "), " + why + "; the job prints " + c.field->prints + "\n";
        EXPECT_EQ(r.err, first + (c.given.empty() ? std::string() : line));
    }
}

TEST_F(ZqspoolBadInputTest, AFieldOfTheDriversDevmodeOutOfTheRangeThePrinterTakesIsNamed)
{
    const std::string ink = OnSmallestPaper(zq::test::ReadFileBytes(dir.path() / "ink.devmode"));
    ExpectFieldWarnings(dir.path(), File("note.txt"), ink);
    // A paper and a field out of range: a line each.
    std::string both = ink;
    PutShort(both, 78, 9999);
    DeclareField(both, 0x2);
    PutShort(both, kCopies.offset, 1000);
    DeclareField(both, kCopies.bit);
    zq::test::WriteFileBytes(dir.path() / "both.devmode", both);
    const ProcessResult r = Zqspool({"print", "Ink", File("note.txt"), "--devmode", File("both.devmode")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find("it names paper code 9999"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it names 1000 copies (dmCopies)"), std::string::npos) << r.err;
}

// An application's DEVMODE holds the public part alone, without
// dmDriverExtra: the driver takes the rest from the user's printing
// preferences, which the first line of every job says.
TEST_F(ZqspoolBadInputTest, AFieldOfAnApplicationsDevmodeOutOfTheRangeThePrinterTakesIsNamed)
{
    std::string application = OnSmallestPaper(zq::test::ReadFileBytes(dir.path() / "ink.devmode").substr(0, 220));
    application[70] = application[71] = '\0';
    ExpectFieldWarnings(dir.path(), File("note.txt"), application,
                        "zqspool: print: Ink: warning: " + File("field.devmode") +
                            ": it holds only a DEVMODE's public part (dmDriverExtra is 0); the printer's driver keeps "
                            "only its public fields and takes the rest from the printing preferences of Ink\n");
}

// A port name at the monitor's limit is taken whole, one of 247 UTF-16 units
// with a character beyond the Basic Multilingual Plane too.
TEST_F(ZqspoolBadInputTest, APortNameAtTheMonitorsLimitIsTaken)
{
    for (const std::string& name : {std::string(247, 'P'), std::string(245, 'Q') + "\xF0\x9F\x98\x80"}) {
        const ProcessResult added = Zqspool({"add-port", name, "--monitor", kMonitor, "--url", "http://h"});
        EXPECT_EQ(added.exitCode, 0) << added.err;
        EXPECT_EQ(added.out,
                  "added port " + name + " of print monitor Orvix_Quillon: server URL http://h/QuillonWeb\n");
    }
}

// A default the edited model does not offer is named with what it offers.
TEST_F(ZqspoolBadInputTest, ADefaultThatIsNoElementOfItsListIsNamed)
{
    const auto config = root.path() / "c" / "Config";
    std::filesystem::create_directories(config);
    for (const char* name : {"ZQCFGXI.XML", "ZQUSTX.XML"})
        std::filesystem::copy_file(std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR) / name, config / name);
    const ProcessResult r = Zqspool({"cfgx", "Ink", "--config", "C:\\Config", "--default", "9=0", "--store"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "init: 0\ndefault 9=0: -2000\n");
    EXPECT_EQ(r.err, "zqspool: cfgx: default 9=0: -2000: function 9 offers no element 0: a list function's default is "
                     "one of its elements (1, 5, 11, 256, 300, 301)\n");
}

// A port added with the server alone gets the fixed path, as its dialog
// would store it, and the dialog then takes it as it is.
TEST_F(ZqspoolBadInputTest, APortsServerUrlIsStoredWithItsFixedPath)
{
    const ProcessResult added = Zqspool(
        {"add-port", "QP3", "--monitor", kMonitor, "--url", "https://print.example:8443"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out,
              "added port QP3 of print monitor Orvix_Quillon: server URL https://print.example:8443/QuillonWeb\n");
    const ProcessResult configured = Zqspool({"configure-port", "QP3"});
    EXPECT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(configured.out, "configured port QP3 with the values it had\n");

    // Scheme and server are case-insensitive: the scheme is stored as the
    // dialog shows it, and the dialog takes the port as it is.
    const ProcessResult upper = Zqspool(
        {"add-port", "QP4", "--monitor", kMonitor, "--url", "HTTPS://H", "--domain", "Corp.Example"});
    ASSERT_EQ(upper.exitCode, 0) << upper.err;
    EXPECT_EQ(upper.out, "added port QP4 of print monitor Orvix_Quillon: server URL https://H/QuillonWeb\n");
    const ProcessResult again = Zqspool({"configure-port", "QP4"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const ProcessResult changed = Zqspool({"configure-port", "QP4", "--url", "HTTP://Print.Example:8080"});
    EXPECT_EQ(changed.exitCode, 0) << changed.err;
    EXPECT_EQ(changed.out, "configured port QP4: server URL http://Print.Example:8080/QuillonWeb\n");
}

TEST(SampleScriptBadInputTest, ARootThatIsAFileIsNamedAsOneByTheScriptAndByInit)
{
    ScopedTempDir dir;
    const auto file = dir.path() / "root";
    zq::test::WriteFileBytes(file, "not a folder");
    const ProcessResult r = zq::test::RunProgram("/usr/bin/env",
                                                 {"ZQ_SYSTEM_ROOT=" + file.string(), "ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR,
                                                  "/bin/bash", ZQ_ROOT "/scripts/add-sample-printer.sh", "Ink"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "add-sample-printer: system root " + file.string() + " is not a folder\n");

    {
        ScopedEnv root("ZQ_SYSTEM_ROOT", file.string());
        ExpectRefused({{"init"}, {"init: cannot create the system root " + file.string() + ": it is not a folder"}});
    }
    // A folder of other files is left as it is.
    const auto folder = dir.path() / "project";
    zq::test::WriteFileBytes(folder / "notes.txt", "my notes");
    ScopedEnv root("ZQ_SYSTEM_ROOT", folder.string());
    ExpectRefused({{"init"},
                   {"init: the system root " + folder.string() +
                    " is neither empty nor a machine folder: it holds "
                    "notes.txt"}});
    EXPECT_FALSE(std::filesystem::exists(folder / ".machine"));
    EXPECT_FALSE(std::filesystem::exists(folder / "c"));
}

} // namespace
