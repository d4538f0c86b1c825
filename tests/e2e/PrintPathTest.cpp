// The whole print path as a user runs it: zqspool print renders files through
// the PNG job output module into the printer's spool job and despools it
// through a port of the server port monitor to zqserver on loopback.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/DevMode.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/OwnMounts.h"

namespace zq::test {
namespace {

// The name also stands written out in the expected error text of
// ASheetTooWideAtItsResolutionIsNamedAsTheCause, so the two have to change together. Its spaces
// make every command line here pass it as one argument.
constexpr char kPrinter[] = "Print Path Printer";
// RefusingServerTest spells this port name out in the messages it expects, while the full disk
// test builds its prefix from the constant.
constexpr char kPort[] = "QP1";
// A4 at 300 dpi with the core's 10 mm border.
constexpr std::uint32_t kA4Width = 2480;
constexpr std::uint32_t kA4Height = 3508;
// 10 mm at 300 dpi is 10 / 25.4 * 300 = 118.1 dots, cut to 118. That leaves 2480 - 2 * 118 = 2244
// dots of printable width, the number the image checks below are built on.
constexpr std::uint32_t kBorder = 118;
// The demo driver's resource tables and their generator.
const std::string kSampleTables = ZQ_SAMPLES_DIR "/driver/ZQDemo.tables";
const std::string kResourceGenerator = ZQ_SAMPLES_DIR "/driver/make-resource-file.sh";

// Walks the spool stream record by record and keeps the payloads of the PNG data records in stream
// order, which is the page order the tests compare with the server's. Records of other types are
// skipped, though their version is checked too. The checks are EXPECTs because a function that
// returns a value cannot use ASSERT.
std::vector<std::string> PngRecords(const std::string& stream)
{
    bool complete = false;
    std::vector<std::string> pngs;
    for (const auto& record : JobRecordsOf(stream, &complete)) {
        EXPECT_EQ(record.version, 1u);
        if (record.type == kPngDataRecord)
            pngs.emplace_back(record.payload);
    }
    EXPECT_TRUE(complete) << "the stream ends inside a record";
    return pngs;
}

// Printing and setup run zqspool as a child process, as a user would, while the queue and the
// spool bytes are read in the test process through the spooler functions. What arrived is judged
// from the server's store folder and its list of requests. Subclasses change the server's
// behaviour through ServerArguments.
class PrintPathTest : public ::testing::Test {
protected:
    // A machine with the monitor registered, a port on the server and a
    // printer on that port whose driver data file names the PNG job output
    // module, the rasterising engine and the sample resource tables, all in
    // the driver folder.
    void SetUp() override
    {
        // The server comes first because add-port below needs its URL. It is created here and not
        // in a constructor, since a virtual call made while the base class is being constructed
        // would not reach a subclass's ServerArguments.
        server_ = std::make_unique<ServerProcess>(ServerArguments());
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root.path());
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        // Both libraries have to be in the driver folder itself: the Outside Module Driver case
        // below shows that a module named by a path elsewhere is not accepted.
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libZQUmrPng64.so");
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        const auto made = MakeResourceFile(kSampleTables, root.path() / "c" / "Driver" / "ZQDemo.res");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a later command reads the file. The path is the C:\Driver folder as it lies under
        // the test's root, the same one AddPrinter names in its Windows spelling.
        std::ofstream(root.path() / "c" / "Driver" / "zqdrv.ini") << "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\n"
                                                                  << "IMMDModule=libzqrasterengine.so\n"
                                                                  << "[DependDrvInfo]\nBinaryResFileID000=ZQDemo.res\n";
        const auto port = Spool({"add-port", kPort, "--monitor", "Orvix_Quillon", "--url", server_->serverUrl()});
        ASSERT_EQ(port.exitCode, 0) << port.err;
        // The printer comes last because it refers to the port made just above. A fatal failure
        // anywhere in SetUp keeps the test body from running.
        AddPrinter(kPrinter, kPort);
    }

    void AddPrinter(const std::string& name, const std::string& port)
    {
        const auto added = Spool(
            {"add-printer", name, "--driver", "ORVIX Test", "--port", port, "--data-file", "C:\\Driver\\zqdrv.ini"});
        // A failed ASSERT returns from this helper alone. From SetUp that still stops the test,
        // but a test body that calls AddPrinter goes on to its next line with the failure
        // recorded.
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }

    // Extra command line arguments for the server, read once in SetUp. An override can make
    // requests fail or stall for a whole test class.
    virtual std::vector<std::string> ServerArguments() const { return {}; }

    ProcessResult Spool(std::vector<std::string> args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    static ProcessResult MakeResourceFile(const std::string& tables, const std::filesystem::path& output)
    {
        return RunProgram("/bin/bash", {kResourceGenerator, tables, output.string()});
    }

    // Returns the full path, ready to be an argument or part of an expected message. Loops call it
    // again with the same name, for instance for banner.dev, and count on the new bytes replacing
    // the old ones.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const auto path = files_.path() / name;
        WriteFileBytes(path, bytes);
        return path.string();
    }

    // The folder of the server's only job.
    std::filesystem::path JobFolder() const
    {
        // More or fewer than one job folder is recorded as a failure but does not stop the test.
        // With several, the one returned depends on the unspecified order of the directory
        // listing, so a test that prints repeatedly clears the store between prints or looks at
        // the pages before printing again.
        std::vector<std::filesystem::path> jobs;
        for (const auto& entry : std::filesystem::directory_iterator(server_->store()))
            if (entry.is_directory())
                jobs.push_back(entry.path());
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? std::filesystem::path() : jobs[0];
    }

    std::vector<std::string> ServerPages() const
    {
        std::vector<std::string> pages;
        const auto folder = JobFolder();
        // Counts up from page-001.png and stops at the first number without a file. A gap
        // therefore shortens the list: with pages 1 and 3 stored, one page is returned, and the
        // callers' count checks fail.
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "page-%03d.png", n);
            if (!std::filesystem::exists(folder / name))
                return pages;
            pages.push_back(ReadFileBytes(folder / name));
        }
    }

    std::string Setting(const std::string& key) const
    {
        // The settings file is read afresh at each call, so the value belongs to the job stored at
        // that moment. Keys outside the PrintSettings object, such as JobName, need JsonAt
        // directly.
        return JsonAt(ReadFileBytes(JobFolder() / "settings.json"), "PrintSettings." + key);
    }

    std::size_t QueuedJobs() const
    {
        std::vector<SpoolJob> jobs;
        // The status is checked as well as the count, because a listing that failed could
        // otherwise pass for an empty queue, which is what most callers hope to see.
        EXPECT_EQ(ListSpoolJobs(Utf8ToWide(kPrinter), jobs), static_cast<DWORD>(ERROR_SUCCESS));
        return jobs.size();
    }

    // Members are built in this order and destroyed in reverse. The environment is thus set before
    // the folders and the server exist, and the server is gone before the folders are cleaned up.
    // The no_proxy entry keeps requests to the loopback server away from a proxy set on the host.
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ScopedTempDir files_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_F(PrintPathTest, TextAndImagePagesReachTheServerAsTheSpooledPngRecords)
// clang-format off
{
    // The form feed splits the text into two pages, and the picture adds a third, which makes up
    // the three pages expected in the output, in the spool stream and on the server.
    const std::string text = WriteFile("letter.txt", "HELLO PRINT PATH\n\fsecond page\n");
    const std::array<Rgb, 4> fields{Rgb{200, 30, 30}, Rgb{30, 160, 60}, Rgb{40, 60, 210}, Rgb{240, 190, 20}};
    const std::string picture = WriteFile("picture.png", QuadrantPng(40, 20, fields));
    const std::string spool = (files_.path() / "job.bin").string();
    // --keep-spool writes a copy of the spool job to a file of the test's choice. The job itself
    // leaves the queue once sent, so this copy is what the server's pages can be compared with.
    const auto printed = Spool({"print", kPrinter, text, picture, "--keep-spool", spool});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("printed 3 page(s)"), std::string::npos) << printed.out;
    // Three pages are no long job: no progress lines.
    EXPECT_EQ(printed.err, "");

    const auto pngs = PngRecords(ReadFileBytes(spool));
    ASSERT_EQ(pngs.size(), 3u);
    EXPECT_EQ(ServerPages(), pngs);
    // The whole sequence is compared, so a repeated or additional request fails the test as well
    // as a missing one: one login and one StartPrint for the job, then one PostData for each of
    // the three pages.
    EXPECT_EQ(server_->RequestNames(),
              (std::vector<std::string>{"Login", "StartPrint", "GetPrintDataCapability", "PostData", "PostData",
                                        "PostData", "EndPrint", "Logout"}));
    std::vector<RgbaImage> pages(3);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(DecodePng(pngs[i], pages[i]));
        ASSERT_EQ(pages[i].width, kA4Width);
        ASSERT_EQ(pages[i].height, kA4Height);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // One line of text at the top of the printable area, nothing elsewhere.
        EXPECT_GT(pages[i].InkIn(kBorder, kBorder, kA4Width / 2, kBorder + 60), 500u);
        // The three empty regions are the rows above 108, the rows from 198 down, and the right
        // half from column 1240. The 10 dots above and the 80 below the border line leave room for
        // the glyphs, so the checks do not depend on the exact shape of the letters.
        EXPECT_EQ(pages[i].InkIn(0, 0, kA4Width, kBorder - 10), 0u);
        EXPECT_EQ(pages[i].InkIn(0, kBorder + 80, kA4Width, kA4Height), 0u);
        EXPECT_EQ(pages[i].InkIn(kA4Width / 2, 0, kA4Width, kA4Height), 0u);
    }
    // The first line is longer than the second: more ink on page 1.
    EXPECT_GT(pages[0].InkIn(0, 0, kA4Width, kA4Height), pages[1].InkIn(0, 0, kA4Width, kA4Height));

    // The 40 x 20 image fills the printable width (2244 dots) at the top of
    // the printable area: 2244 x 1122 dots, each quadrant 1122 x 561.
    const RgbaImage& image = pages[2];
    // A quarter of the image is 2244 / 4 = 561 dots wide and 1122 / 4 = 280.5 high, cut to 280.
    // One and three quarters from the border give the quadrant centres: columns 679 and 1801, rows
    // 398 and 958, far from the colour edges at column 1240 and row 679.
    constexpr std::uint32_t kQuarterW = 561, kQuarterH = 280;
    const std::pair<std::uint32_t, std::uint32_t> centres[4] = {
        {kBorder + kQuarterW, kBorder + kQuarterH},
        {kBorder + 3 * kQuarterW, kBorder + kQuarterH},
        {kBorder + kQuarterW, kBorder + 3 * kQuarterH},
        {kBorder + 3 * kQuarterW, kBorder + 3 * kQuarterH}};
    for (std::size_t q = 0; q < 4; ++q)
        EXPECT_EQ(image.At(centres[q].first, centres[q].second), fields[q]) << q;
    // These two are the outermost dots of the image, at (118, 118) and (2361, 1239). Together with
    // the four white dots just outside its sides they pin its position and size to the dot, so a
    // scaling error of one dot shows.
    EXPECT_EQ(image.At(kBorder, kBorder), fields[0]);
    EXPECT_EQ(image.At(kA4Width - kBorder - 1, kBorder + 1121), fields[3]);
    const Rgb white{255, 255, 255};
    EXPECT_EQ(image.At(kBorder - 1, kBorder), white);
    EXPECT_EQ(image.At(kA4Width - kBorder, kBorder), white);
    EXPECT_EQ(image.At(kBorder, kBorder - 1), white);
    EXPECT_EQ(image.At(kBorder, kBorder + 1122), white);

    const auto settings = ReadFileBytes(JobFolder() / "settings.json");
    EXPECT_EQ(Setting("Copies"), "1");
    EXPECT_EQ(Setting("ColorMode"), "Color");
    EXPECT_EQ(Setting("PrintDataWidth"), std::to_string(kA4Width));
    EXPECT_EQ(Setting("PrintDataHeight"), std::to_string(kA4Height));
    // The job is named after the printed files without their folders, joined by a comma in command
    // line order.
    EXPECT_EQ(JsonAt(settings, "JobName"), "letter.txt, picture.png");
    // The despooled job leaves the queue.
    EXPECT_EQ(QueuedJobs(), 0u);
}
// clang-format on

TEST_F(PrintPathTest, CommandLineSettingsReachTheServer)
{
    const std::string text = WriteFile("note.txt", "settings\n");
    struct Case {
        std::vector<std::string> options;
        std::vector<std::pair<std::string, std::string>> settings;
        // In the PNG format, type 6 is colour with alpha and type 4 is grey with alpha, so a mono
        // job has to arrive as grey pages and not merely be labelled Mono.
        int colourType; // of the PNG pages
    };
    // The sizes follow from paper and resolution. A5 at 300 dpi is 148 mm = 1748 by 210 mm = 2480
    // dots; high quality raises the resolution to 600, so Letter is 8.5 * 600 = 5100 by 11 * 600 =
    // 6600.
    const std::vector<Case> cases{
        {{"--copies", "3", "--duplex", "long"},
         {{"Copies", "3"}, {"TwoSidePrinting", "LongEdge"}, {"PrintQuality", "Normal"}, {"Resolution", "300"}},
         6},
        // The most and the fewest copies a print takes (one past either is
        // refused, below).
        {{"--copies", "999"}, {{"Copies", "999"}}, 6},
        {{"--copies", "1"}, {{"Copies", "1"}}, 6},
        {{"--color", "mono", "--duplex", "short", "--paper", "a5"},
         {{"ColorMode", "Mono"},
          {"PrintJobColorMode", "Mono"},
          {"TwoSidePrinting", "ShortEdge"},
          {"PrintDataWidth", "1748"},
          {"PrintDataHeight", "2480"}},
         4},
        {{"--quality", "high", "--paper", "Letter", "--duplex", "none"},
         {{"PrintQuality", "High"},
          {"Resolution", "600"},
          {"TwoSidePrinting", "None"},
          {"PrintDataWidth", "5100"},
          {"PrintDataHeight", "6600"}},
         6},
    };
    for (const auto& c : cases) {
        // The trace takes the first two options as the label of the case, so a case needs at least
        // two entries in its options.
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        // Removes the previous case's job folder, since JobFolder expects exactly one. Files lying
        // directly in the store are left alone.
        for (const auto& entry : std::filesystem::directory_iterator(server_->store()))
            if (entry.is_directory())
                std::filesystem::remove_all(entry.path());
        std::vector<std::string> args{"print", kPrinter, text};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto printed = Spool(args);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        for (const auto& [key, value] : c.settings)
            EXPECT_EQ(Setting(key), value) << key;
        const auto pages = ServerPages();
        // One page even for 999 copies: the number of copies travels as a setting, and the page is
        // not uploaded again for each copy.
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(PngColourType(pages[0]), c.colourType);
    }
}

TEST_F(PrintPathTest, APaperChosenWithPaperArrivesWithItsTableIds)
{
    const std::string text = WriteFile("paper.txt", "paper\n");
    struct Case {
        const char* paper;
        const char* mediaSizeId;
    };
    // The ids of the sample tables; media type and source are the core's
    // defaults (standard paper, automatic selection).
    const Case cases[] = {{"A3", "3"}, {"A4", "4"}, {"a5", "5"}, {"B5", "25"}, {"Letter", "101"}, {"LEGAL", "102"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        for (const auto& entry : std::filesystem::directory_iterator(server_->store()))
            if (entry.is_directory())
                std::filesystem::remove_all(entry.path());
        const auto printed = Spool({"print", kPrinter, text, "--paper", c.paper});
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(Setting("MediaSizeId"), c.mediaSizeId);
        EXPECT_EQ(Setting("OutputMediaSizeId"), c.mediaSizeId);
        EXPECT_EQ(Setting("MediaTypeId"), "11");
        EXPECT_EQ(Setting("PaperSource"), "Auto");
    }
}

TEST_F(PrintPathTest, WithoutTheResourceFileTheTableIdsStayUnset)
{
    // The driver's data file still names the resource file, so this is a driver whose tables
    // cannot be found. Printing still succeeds, and the ids that would be 101 and 11 with the
    // tables arrive as 0.
    std::filesystem::remove(root.path() / "c" / "Driver" / "ZQDemo.res");
    const std::string text = WriteFile("bare.txt", "bare\n");
    const auto printed = Spool({"print", kPrinter, text, "--paper", "Letter"});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_EQ(Setting("MediaSizeId"), "0");
    EXPECT_EQ(Setting("MediaTypeId"), "0");
    EXPECT_EQ(ServerPages().size(), 1u);
}

TEST_F(PrintPathTest, TheResourceGeneratorRefusesBadTableLines)
{
    struct Case {
        const char* name;
        const char* tables;
        const char* message;
    };
    const Case cases[] = {
        {"unknown table", "paper 9 4\nbinder 1 2\n", ":2: unknown table 'binder'"},
        {"id out of range", "media 65536 1\n", ":1: id '65536'"},
        {"value not a number", "# comment\n\nsource 7 auto\n", ":3: value 'auto'"},
        {"missing value", "hairline 1\n", ":1: value ''"},
        {"id given twice", "paper 9 4\npaper 8 3\npaper 09 5\n", ":3: paper id 09 given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tables = WriteFile("bad.tables", c.tables);
        const auto output = files_.path() / "bad.res";
        const auto made = MakeResourceFile(tables, output);
        // The cases share one output path. A refusal leaves no file there, so the check for its
        // absence stays meaningful from one case to the next.
        EXPECT_NE(made.exitCode, 0);
        EXPECT_NE(made.err.find(c.message), std::string::npos) << made.err;
        EXPECT_FALSE(std::filesystem::exists(output)) << "a refused source leaves no file";
    }
}

TEST_F(PrintPathTest, LongJobsReportTheirProgress)
{
    // Four form feeds make five pages. The first test expects no progress lines for three pages,
    // so together the two tests place the start of the reporting above three pages and at five or
    // below.
    const std::string text = WriteFile("five.txt", "1\f2\f3\f4\f5\n");
    const auto printed = Spool({"print", kPrinter, text});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    for (int page = 1; page <= 5; ++page)
        EXPECT_NE(printed.err.find("page " + std::to_string(page) + " of 5"), std::string::npos) << printed.err;
    EXPECT_EQ(ServerPages().size(), 5u);
}

TEST_F(PrintPathTest, BadInputFailsBeforeAnythingIsPrinted)
{
    const std::string text = WriteFile("ok.txt", "fine\n");
    // The byte E9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte sequence, which
    // the line feed after it breaks off.
    const std::string latin1 = WriteFile("latin1.txt", "caf\xE9\n");
    // The explicit length of 8 takes exactly the PNG signature. The file passes for a PNG by its
    // first bytes and then fails in decoding, which calls for a different message from a file that
    // merely has a PNG name.
    const std::string brokenPng = WriteFile("broken.png", std::string("\x89PNG\r\n\x1A\n", 8) + "not really");
    const std::string empty = WriteFile("empty.txt", "");
    // The upper-case ending shows that the check of the name against the content ignores case.
    const std::string textAsPng = WriteFile("holiday.PNG", "just some words\n");
    const std::string pngAsJpeg = WriteFile("photo.jpeg", QuadrantPng(4, 4, {}));
    const std::string fifo = (files_.path() / "pipe.txt").string();
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero has no end.
    // Both must be refused by the kind of file, or the command would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several cases put the good text file before the bad input, to show that a job with one bad
    // file is refused whole. The last two concern the --devmode file: five bytes of text are short
    // of the 220 needed, while 400 zero bytes are long enough but declare a size of 0.
    const std::vector<Case> cases{
        {{"print", kPrinter, text, empty}, "empty.txt is empty: there is nothing to print"},
        {{"print", kPrinter, textAsPng}, "holiday.PNG is named as a PNG image but does not hold one"},
        {{"print", kPrinter, pngAsJpeg}, "photo.jpeg is named as a JPEG image but does not hold one"},
        {{"print", kPrinter, fifo}, "pipe.txt: it is a pipe (FIFO), and only regular files are read"},
        {{"print", kPrinter, "/dev/zero"}, "/dev/zero: it is a device, and only regular files are read"},
        {{"print", "No Such Printer", text}, "No Such Printer"},
        {{"print", kPrinter}, "usage"},
        {{"print", kPrinter, text, (files_.path() / "absent.txt").string()}, "cannot read"},
        {{"print", kPrinter, files_.path().string()}, "cannot read"},
        {{"print", kPrinter, text, latin1}, "not a PNG or JPEG image nor UTF-8 text"},
        {{"print", kPrinter, brokenPng}, "broken PNG"},
        {{"print", kPrinter, text, "--paper", "A7"}, "--paper"},
        {{"print", kPrinter, text, "--color", "grey"}, "--color"},
        {{"print", kPrinter, text, "--quality", "best"}, "--quality"},
        {{"print", kPrinter, text, "--copies", "0"}, "--copies must be a number from 1 to 999"},
        {{"print", kPrinter, text, "--copies", "1000"}, "--copies must be a number from 1 to 999"},
        {{"print", kPrinter, text, "--copies", "many"}, "--copies"},
        {{"print", kPrinter, text, "--duplex", "both"}, "--duplex"},
        {{"print", kPrinter, text, "--staple"}, "--staple"},
        {{"print", kPrinter, text, "--keep-spool", (files_.path() / "no" / "such" / "dir" / "x.bin").string()},
         "cannot write"},
        {{"print", kPrinter, text, "--devmode", (files_.path() / "absent.dev").string()}, "cannot read"},
        {{"print", kPrinter, text, "--devmode", text}, "fewer than the 220 of a DEVMODE"},
        {{"print", kPrinter, text, "--devmode", WriteFile("zero.dev", std::string(400, '\0'))},
         "is not a DEVMODE: its dmSize and dmDriverExtra give 0 bytes of the 400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = Spool(c.args);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // One line break in the error output means one message: no usage text, progress line or
        // second error may come along with it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    // The job whose spool copy could not be written was not sent on, nor left queued.
    EXPECT_TRUE(server_->RequestNames().empty());
    EXPECT_EQ(QueuedJobs(), 0u);
}

// A sheet 3,000 mm across, as an application's DEVMODE names it: at 600 dpi
// it is wider than the PNG job output module renders, and print says so in
// its one error line, sending and keeping nothing; at 300 dpi it prints.
TEST_F(PrintPathTest, ASheetTooWideAtItsResolutionIsNamedAsTheCause)
{
    const std::string text = WriteFile("banner.txt", "banner\n");
    struct Case {
        SHORT dpi;
        const char* said; // null: it prints
    };
    // 3000 mm at 600 dpi is 3000 / 25.4 * 600 = 70866 dots, over the limit of 65519. The advice of
    // 554 dpi is the highest that fits: 554 gives 65433 dots and 555 gives 65551. The refused case
    // has to come first, since the printing one leaves requests on the server that the emptiness
    // check would find.
    const Case cases[] = {
        {600,
         "zqspool: print: Print Path Printer: the PNG job output module failed to render the job: its sheet is 3000 mm "
         "across, 70866 dots at 600 dpi, more than the 65519 dots the PNG job output module renders across a "
         "sheet; a sheet this wide prints at 554 dpi or less\n"},
        {300, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        DEVMODEW header{};
        header.dmSpecVersion = 0x401;
        header.dmSize = sizeof(header);
        // The rest of the structure is zero, and dmFields marks just these three members as set,
        // so the zeros do not count as choices.
        header.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PRINTQUALITY;
        // DEVMODE measures paper in tenths of a millimetre, so this is 3000 mm by 210 mm. At 300
        // dpi that gives the 35433 by 2480 dots expected below. The member is a signed 16-bit
        // number, so 32767 is the most it can hold.
        header.dmPaperWidth = 30000;
        header.dmPaperLength = 2100;
        header.dmPrintQuality = c.dpi;
        const std::string devMode = WriteFile("banner.dev",
                                              std::string(reinterpret_cast<const char*>(&header), sizeof(header)));
        const auto printed = Spool({"print", kPrinter, text, "--devmode", devMode});
        if (c.said) {
            EXPECT_EQ(printed.exitCode, 1);
            EXPECT_EQ(printed.err, c.said);
            EXPECT_EQ(printed.out, "");
            EXPECT_TRUE(server_->RequestNames().empty());
            EXPECT_EQ(QueuedJobs(), 0u);
            continue;
        }
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        EXPECT_EQ(Setting("PrintDataWidth"), "35433");
        EXPECT_EQ(Setting("PrintDataHeight"), "2480");
        EXPECT_EQ(ServerPages().size(), 1u);
    }
}

TEST_F(PrintPathTest, ADriverWithoutUsableModulesPrintsNothing)
{
    struct Case {
        const char* driver;
        const char* ini;
        const char* message;
    };
    // The first three drivers are turned away because no module can be loaded from their folder:
    // none is named, the named file is missing, or it lies elsewhere. The fourth has a usable
    // module but no engine, so it gets as far as rendering, and the message differs.
    const Case cases[] = {
        {"No Module Driver", "[CommonDrvInfo]\n", "names no usable PNGUMRModule"},
        {"Missing Module Driver", "[CommonDrvInfo]\nPNGUMRModule=absent.so\n", "names no usable PNGUMRModule"},
        // The module exists, but not in the driver's folder.
        {"Outside Module Driver", "[CommonDrvInfo]\nPNGUMRModule=" ZQ_BUILD_LIB_DIR "/libZQUmrPng64.so\n",
         "names no usable PNGUMRModule"},
        {"No Engine Driver", "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\n", "failed to render"},
    };
    const std::string text = WriteFile("page.txt", "page\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string file = std::string(c.driver) + ".ini";
        std::ofstream(root.path() / "c" / "Driver" / file) << c.ini;
        const std::string printer = std::string(c.driver) + " Printer";
        const auto added = Spool(
            {"add-printer", printer, "--driver", c.driver, "--port", kPort, "--data-file", "C:\\Driver\\" + file});
        ASSERT_EQ(added.exitCode, 0) << added.err;
        const auto printed = Spool({"print", printer, text});
        EXPECT_NE(printed.exitCode, 0);
        EXPECT_NE(printed.err.find(c.message), std::string::npos) << printed.err;
        std::vector<SpoolJob> jobs;
        // QueuedJobs looks at the fixture's own printer. The jobs of this case would be on the
        // printer just added, so the queue is listed here by that name.
        ASSERT_EQ(ListSpoolJobs(Utf8ToWide(printer), jobs), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_TRUE(jobs.empty());
    }
    EXPECT_TRUE(server_->RequestNames().empty());
}

class RefusingServerTest : public PrintPathTest {
protected:
    // Makes the server answer StartPrint with status 500, the status and the injected fault that
    // the test's error message then has to quote.
    std::vector<std::string> ServerArguments() const override { return {"--fail", "StartPrint=500"}; }
};

TEST_F(RefusingServerTest, AJobTheServerRefusesIsNotReportedPrinted)
{
    const std::string text = WriteFile("refused.txt", "refused\n");
    const auto printed = Spool({"print", kPrinter, text});
    EXPECT_NE(printed.exitCode, 0);
    // What failed and why first, then where the job stopped and where the
    // monitor's own lines are.
    EXPECT_EQ(printed.err.find("zqspool: print: QP1: the job failed: the server at "), 0u) << printed.err;
    // The cause and the place of the failure are two separate lines, in this order. Byte 0 says
    // that the very first write to the port failed, before any of the job was taken.
    EXPECT_NE(printed.err.find(" refused StartPrint with status 500: injected fault\nzqspool: print: QP1: WritePort "
                               "failed at byte 0; the monitor's log "),
              std::string::npos)
        << printed.err;
    EXPECT_EQ(printed.out.find("printed"), std::string::npos) << printed.out;
    EXPECT_EQ(QueuedJobs(), 0u);
}

TEST_F(PrintPathTest, APrinterWithoutAMonitorPortKeepsTheJobQueued)
{
    // This port does not belong to the server port monitor, so there is nothing to despool
    // through. The command still exits with 0, but reports the page as spooled and not as printed.
    AddPrinter("Local Printer", "FILE:");
    const std::string text = WriteFile("queued.txt", "queued\n");
    const std::string spool = (files_.path() / "queued.bin").string();
    const auto printed = Spool({"print", "Local Printer", text, "--keep-spool", spool});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("spooled 1 page(s)"), std::string::npos) << printed.out;
    std::vector<SpoolJob> jobs;
    ASSERT_EQ(ListSpoolJobs(u"Local Printer", jobs), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(jobs.size(), 1u);
    std::vector<BYTE> bytes;
    // Reads the job back by the id the queue gave it. The copy written by --keep-spool has to
    // match it byte for byte, which is what lets the other tests take that copy for the spool job.
    ASSERT_EQ(ReadSpoolJobBytes(u"Local Printer", jobs[0].id, bytes), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(zq::test::SameBytes(std::string(bytes.begin(), bytes.end()), ReadFileBytes(spool)));
    EXPECT_EQ(PngRecords(ReadFileBytes(spool)).size(), 1u);
    EXPECT_TRUE(server_->RequestNames().empty());
}

// Files too large for their kind are refused from their size, before a byte
// is read; the files are sparse, so they cost no disk space.
TEST_F(PrintPathTest, FilesOverTheLimitsAreRefusedWithoutBeingRead)
{
    struct Case {
        const char* name;
        std::string start;
        std::uintmax_t size;
        const char* limit;
    };
    // Two of the sizes lie one byte over the limit, 4194305 for text and 134217729 for PNG, so the
    // exact limit is tested and not just its magnitude. The ull suffix matters, as 2 << 30 does
    // not fit a 32-bit int.
    const Case cases[] = {
        {"huge.txt", "text", 2ull << 30, "4 MiB"},
        {"long.txt", "text", (4ull << 20) + 1, "4 MiB"},
        {"huge.png", std::string("\x89PNG\r\n\x1A\n", 8), (128ull << 20) + 1, "128 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteFile(c.name, c.start);
        // Growing the file with truncate leaves a hole after the starting bytes. The skip returns
        // from the whole test, so the cases after it are not run either.
        if (::truncate(file.c_str(), static_cast<off_t>(c.size)) != 0)
            GTEST_SKIP() << "the file system cannot hold a sparse file of " << c.size << " bytes";
        const auto printed = Spool({"print", kPrinter, file});
        EXPECT_NE(printed.exitCode, 0);
        EXPECT_EQ(printed.err, "zqspool: print: " + file + " is larger than " + c.limit +
                                   ", the most zqspool reads for a file of its kind\n");
    }
    EXPECT_TRUE(server_->RequestNames().empty());
    EXPECT_EQ(QueuedJobs(), 0u);
}

TEST_F(PrintPathTest, AJpegCutShortPrintsWithAWarning)
{
    std::vector<std::uint8_t> pixels(120 * 80 * 3);
    // The cast keeps the low eight bits, so the values wrap, for example 20 * 13 = 260 becomes 4.
    // The result is a busy pattern instead of one flat colour.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 13);
    const std::string whole = EncodeJpeg(120, 80, pixels, 3);
    const std::string cut = WriteFile("cut.jpg", whole.substr(0, whole.size() / 2));
    const auto printed = Spool({"print", kPrinter, cut});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    // rfind with position 0 tests whether the text starts with the given string. The open bracket
    // ends the comparison just before the decoder's own wording, which the test leaves open.
    EXPECT_EQ(printed.err.rfind("zqspool: print: " + cut + ": warning: the JPEG data is damaged or incomplete (", 0),
              0u)
        << printed.err;
    EXPECT_EQ(std::count(printed.err.begin(), printed.err.end(), '\n'), 1) << printed.err;
    // This has to be checked before the second print, which adds another job folder and would
    // break the single job that JobFolder expects.
    EXPECT_EQ(ServerPages().size(), 1u);
    // A whole one prints without a word.
    const auto clean = Spool({"print", kPrinter, WriteFile("whole.jpg", whole)});
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
}

// The spool folder of the test printer holds no job file.
bool SpoolFolderEmpty(const std::filesystem::path& anyJobFile)
{
    // Just the parent of the given path is used, so the job file need not exist. With the error
    // code overload a missing folder gives an empty listing and not an exception, and so counts as
    // empty.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(anyJobFile.parent_path(), ec))
        if (entry.is_regular_file())
            return false;
    return true;
}

TEST_F(PrintPathTest, CtrlCWhileRenderingEndsTheJob)
{
    std::string pages;
    // Each page ends with a form feed, and the one after the last page does not open a further
    // page, as the progress lines say of 60. The length gives the signal time to arrive while
    // pages are still being rendered.
    for (int page = 0; page < 60; ++page)
        pages += "page " + std::to_string(page) + "\f";
    const std::string text = WriteFile("long.txt", pages);
    ChildProcess printing(ZQ_SPOOL_PATH, {"print", kPrinter, text});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits for the progress line of page 2, so that the signal meets a job that is under way. The
    // deadline keeps a print that makes no progress from blocking the test; the signal is then
    // sent all the same.
    while (printing.ErrorText().find("page 2 of 60") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    printing.Signal(SIGINT);
    const auto ended = printing.Wait();
    // By shell convention the code is 128 plus the signal number, 2 for SIGINT. The missing line
    // for page 60 shows that the job was broken off and did not simply run to its end.
    EXPECT_EQ(ended.exitCode, 130) << ended.err;
    EXPECT_NE(ended.err.find("interrupted"), std::string::npos) << ended.err;
    EXPECT_EQ(ended.err.find("page 60 of 60"), std::string::npos) << ended.err;
    EXPECT_EQ(QueuedJobs(), 0u);
    EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
    EXPECT_TRUE(server_->RequestNames().empty());
}

// The terminal that hangs up, a quit key and a reader of the output that went
// away end the job as Ctrl-C does: nothing stays queued or spooled.
TEST_F(PrintPathTest, HangupQuitAndABrokenPipeWhileRenderingEndTheJob)
{
    std::string pages;
    for (int page = 0; page < 60; ++page)
        pages += "page " + std::to_string(page) + "\f";
    const std::string text = WriteFile("long.txt", pages);
    for (const int signal : {SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess printing(ZQ_SPOOL_PATH, {"print", kPrinter, text});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (printing.ErrorText().find("page 2 of 60") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        printing.Signal(signal);
        const auto ended = printing.Wait();
        // A signal of 0 means that the process caught the signal and exited by itself, which is
        // what gives it the chance to clean up. The exit codes are then 129, 131 and 141 for
        // SIGHUP, SIGQUIT and SIGPIPE.
        EXPECT_EQ(ended.signal, 0) << ended.err;
        EXPECT_EQ(ended.exitCode, 128 + signal) << ended.err;
        EXPECT_NE(ended.err.find("interrupted"), std::string::npos) << ended.err;
        EXPECT_EQ(QueuedJobs(), 0u);
        EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
    }
}

// A print killed outright has no chance to end its job: the next command
// that opens the queue finds the job's writer gone and removes the job with
// its spool file, saying so. While the job is written, `jobs` shows the bytes
// its spool file holds.
TEST_F(PrintPathTest, AJobOfAKilledPrintIsRemovedByTheNextCommand)
{
    std::string pages;
    for (int page = 0; page < 60; ++page)
        pages += "page " + std::to_string(page) + "\f";
    const std::string text = WriteFile("long.txt", pages);
    ChildProcess printing(ZQ_SPOOL_PATH, {"print", kPrinter, text});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // True once the job is in the queue, marked as spooling, with bytes in its file. Killing the
    // program earlier could leave no job to remove, or one without data, and the size checks on
    // the output of jobs would not hold.
    auto spooled = [&] {
        std::vector<SpoolJob> jobs;
        return ListSpoolJobs(Utf8ToWide(kPrinter), jobs) == ERROR_SUCCESS && jobs.size() == 1 &&
               (jobs[0].status & JOB_STATUS_SPOOLING) != 0 && jobs[0].size > 0;
    };
    while (!spooled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asks again instead of looking at the clock, so the test goes on only if the job is still
    // being written right now.
    ASSERT_TRUE(spooled()) << printing.ErrorText();
    const auto listed = Spool({"jobs", kPrinter});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out.find("1\tstatus=spooling\tsize="), 0u) << listed.out;
    EXPECT_EQ(listed.out.find("\tsize=0\t"), std::string::npos) << listed.out;
    // No warning may appear here: the writer is still alive, so this command must leave its job
    // alone.
    EXPECT_EQ(listed.err, "");

    // SIGKILL cannot be caught, so the job and its spool file stay behind for the next command to
    // find.
    printing.Signal(SIGKILL);
    const auto ended = printing.Wait();
    EXPECT_EQ(ended.signal, SIGKILL);
    const auto after = Spool({"jobs", kPrinter});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, std::string("no jobs on ") + kPrinter + "\n");
    // The compared text stops before the process number, which changes from run to run.
    EXPECT_EQ(after.err.rfind(std::string("zqspool: warning: removed job 1 of ") + kPrinter +
                                  " with its spool file: the program writing it (process ",
                              0),
              0u)
        << after.err;
    EXPECT_EQ(std::count(after.err.begin(), after.err.end(), '\n'), 1) << after.err;
    EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
    // Said once: the next command finds nothing to remove.
    const auto again = Spool({"jobs", kPrinter});
    EXPECT_EQ(again.err, "");
    EXPECT_TRUE(server_->RequestNames().empty());
}

// A job of more pages than zqspool prints at once is refused whole, before
// anything is spooled: from a single small file of form feeds as from the
// sum of several files, the file that passes the limit named.
TEST_F(PrintPathTest, AJobOfMorePagesThanTheLimitIsRefusedBeforeAnythingIsSpooled)
{
    // 4 << 20 is exactly 4 MiB, the largest text file that is still read, so these two files pass
    // the size check and fail on their pages alone. The second shows that line feeds fill pages
    // just as form feeds end them.
    const std::string feeds = WriteFile("feeds.txt", std::string(4u << 20, '\f'));
    const std::string half = WriteFile("half.txt", std::string(600, '\f'));
    const std::string lines = WriteFile("lines.txt", std::string(4u << 20, '\n'));
    const std::string one = WriteFile("one.txt", "one page\n");
    struct Case {
        std::vector<std::string> files;
        std::string named;
    };
    const Case cases[] = {
        {{feeds}, feeds},
        {{lines}, lines},
        {{one, half, half}, half},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<std::string> args{"print", kPrinter};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto printed = Spool(args);
        EXPECT_EQ(printed.exitCode, 1);
        EXPECT_EQ(printed.err, "zqspool: print: " + c.named +
                                   ": the job would have more than 1000 pages, the most zqspool prints in one job\n");
        EXPECT_EQ(printed.out, "");
    }
    EXPECT_EQ(QueuedJobs(), 0u);
    EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
    EXPECT_TRUE(server_->RequestNames().empty());
}

// Run in a mount namespace of its own: $1 zqspool, $2 the monitor's data
// folder (where it keeps a page until the page is whole), $3 the printer, $4
// the file to print, $5 the folder of the results.
constexpr char kFullMonitorFolderScript[] = R"sh(
set -u
zqspool=$1 folder=$2 printer=$3 file=$4 out=$5
if ! mount -t tmpfs -o size=64k,mode=0700 tmpfs "$folder" 2>"$out/mount.err"; then exit 77; fi
"$zqspool" print "$printer" "$file" >"$out/print.out" 2>"$out/print.err"
echo $? >"$out/print.rc"
umount "$folder"
exit 0
)sh";

// The monitor keeps a page in its data folder until the page is whole: on a
// disk without room for it, the job fails saying that the disk is full, from
// the monitor's log, or without it from the failed call. The folder is a
// small disk of its own (64 KiB, less than the page).
TEST_F(PrintPathTest, AFullDiskUnderTheMonitorIsNamedAsTheCause)
{
    const std::string text = WriteFile("full.txt", "full\n");
    const std::string script = WriteFile("full-folder.sh", kFullMonitorFolderScript);
    const auto folder = root.path() / "c" / "ProgramData" / "ORVIX" / "zqcpmon";
    // The folder must already be there, as the script mounts the small disk on top of it.
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    const std::string prefix = std::string("zqspool: print: ") + kPort + ": ";
    const struct {
        const char* log;
        std::string said;
    } cases[] = {
        {"1", prefix + "the job failed: the disk is full: the monitor's data folder " + folder.string() +
                  " has no room left for page 1\n"},
        {"0", prefix + "WritePort failed at byte "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Log ") + c.log);
        ASSERT_EQ(Spool({"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Orvix_Quillon",
                         "Log", "--dword", c.log})
                      .exitCode,
                  0);
        // The script exits with 0 whatever the print does and leaves the print's own exit code in
        // print.rc. A failure of the setup can thus be told apart from the expected failure of the
        // print.
        const ProcessResult run = RunWithOwnMounts(
            {"/bin/bash", script, ZQ_SPOOL_PATH, folder.string(), kPrinter, text, files_.path().string()});
        // Mounting may be forbidden on the host, even in a namespace of its own. That says nothing
        // about zqspool, so the test is skipped with the reason instead of failing.
        if (CouldNotMount(run))
            GTEST_SKIP() << "a small disk cannot be mounted here: " << run.err
                         << ReadFileBytes(files_.path() / "mount.err");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string said = ReadFileBytes(files_.path() / "print.err");
        EXPECT_EQ(ReadFileBytes(files_.path() / "print.rc"), "1\n") << said;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        // The name of the failed system call must not reach the user, with or without the log.
        // What is shown is the plain cause.
        EXPECT_EQ(said.find("WriteFile"), std::string::npos) << said;
        // Without the log, zqspool has just the error code to go by: 112 is the Windows code for a
        // full disk. The message also has to say that the monitor gave no reason of its own.
        if (std::string(c.log) == "0") {
            EXPECT_NE(said.find(": the disk is full (error 112); the monitor logged no reason"), std::string::npos)
                << said;
        }
        EXPECT_EQ(QueuedJobs(), 0u);
    }
}

// The server holds every upload far longer than any of these tests waits:
// whatever the host's speed, the upload is still held when the test acts.
class SlowUploadTest : public PrintPathTest {
protected:
    // The delay names PostData alone. The tests first wait for that request to reach the server
    // and then act while its answer is outstanding, so the job is certain to be in the middle of
    // its sending.
    std::vector<std::string> ServerArguments() const override { return {"--delay", "PostData=600"}; }
};

// The server holds the upload: the command cannot look at the signal until
// the exchange ends, so the job is removed for it.
TEST_F(SlowUploadTest, SigtermWhileTheMonitorWaitsForTheServerEndsTheJob)
{
    const std::string text = WriteFile("slow.txt", "slow\n");
    ChildProcess printing(ZQ_SPOOL_PATH, {"print", kPrinter, text});
    // The signal must not be sent before the upload has arrived. An earlier one would meet the
    // rendering, which CtrlCWhileRenderingEndsTheJob covers already.
    ASSERT_TRUE(server_->WaitForRequest("PostData", std::chrono::seconds(60)));
    printing.Signal(SIGTERM);
    const auto ended = printing.Wait();
    // 143 is 128 plus 15, the number of SIGTERM. The message differs from the one for an
    // interrupted rendering in that it says what became of the job.
    EXPECT_EQ(ended.exitCode, 143) << ended.err;
    EXPECT_NE(ended.err.find("interrupted; the job was removed from the queue"), std::string::npos) << ended.err;
    EXPECT_EQ(QueuedJobs(), 0u);
    EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
}

// The line of `list` that names the test's printer.
std::string ListLineOf(const ProcessResult& listed)
{
    // The tab after the name keeps a longer name that merely begins the same from matching.
    // Without a match the result is empty, so the callers' search for the job count fails. A last
    // line without a line feed is returned up to its end.
    const std::size_t at = listed.out.find(std::string(kPrinter) + "\t");
    return at == std::string::npos ? std::string() : listed.out.substr(at, listed.out.find('\n', at) - at);
}

// A print killed outright while the monitor sends its job cannot end it: the
// job, shown as printing while it is sent, is removed with its spool file by
// the next command once its sending program is gone, which says so; `list`
// counts the jobs `jobs` shows, before and after.
TEST_F(SlowUploadTest, AJobWhoseSendingProgramWasKilledIsRemovedByTheNextCommand)
{
    const std::string text = WriteFile("sent.txt", "sent\n");
    ChildProcess printing(ZQ_SPOOL_PATH, {"print", kPrinter, text});
    ASSERT_TRUE(server_->WaitForRequest("PostData", std::chrono::seconds(60))) << printing.ErrorText();
    const auto sending = Spool({"jobs", kPrinter});
    ASSERT_EQ(sending.exitCode, 0) << sending.err;
    EXPECT_EQ(sending.out.rfind("1\tstatus=printing\t", 0), 0u) << sending.out;
    EXPECT_EQ(sending.err, "");
    const auto counted = Spool({"list"});
    // The count is taken while the sender lives, so that the 0 after the kill shows a removal and
    // not a job that list had failed to count before.
    EXPECT_NE(ListLineOf(counted).find("\tjobs=1"), std::string::npos) << counted.out;

    printing.Signal(SIGKILL);
    EXPECT_EQ(printing.Wait().signal, SIGKILL);
    // Here list is the command that finds the abandoned job. It has to remove the job before
    // counting, as the same output already shows 0, and the jobs command that follows has nothing
    // left to report.
    const auto listed = Spool({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(ListLineOf(listed).find("\tjobs=0"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.err.rfind(std::string("zqspool: warning: removed job 1 of ") + kPrinter +
                                   " with its spool file: the program sending it (process ",
                               0),
              0u)
        << listed.err;
    EXPECT_NE(listed.err.find(") ended before the job was sent\n"), std::string::npos) << listed.err;
    EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1) << listed.err;
    const auto after = Spool({"jobs", kPrinter});
    EXPECT_EQ(after.out, std::string("no jobs on ") + kPrinter + "\n");
    EXPECT_EQ(after.err, "");
    EXPECT_TRUE(SpoolFolderEmpty(SpoolFilePath(Utf8ToWide(kPrinter), 1)));
}

// The README's monitor commands, run as written on a fresh root from a folder
// that looks like the top of the tree; only the server's address is this
// test's own.
TEST(ReadmeTest, TheMonitorCommandsWorkAsWritten)
{
    const std::string readme = ReadFileBytes(std::filesystem::path(ZQ_SAMPLES_DIR).parent_path() / "README.md");
    const std::string marker = "Its monitor commands install the server port monitor";
    const std::size_t at = readme.find(marker);
    ASSERT_NE(at, std::string::npos);
    const std::size_t open = readme.find("```sh\n", at);
    // The opening fence with its line feed is 6 characters long, so the search goes on behind it.
    // If no fence was found, the sum wraps round to a small position, which is harmless because
    // the check below stops the test before either position is used.
    const std::size_t close = readme.find("```", open + 6);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    std::string commands;
    std::istringstream lines(readme.substr(open + 6, close - open - 6));
    for (std::string line; std::getline(lines, line);) {
        // Strips the indentation a code block has inside a list, and keeps blank lines as they
        // are. Other spaces in the commands stay untouched.
        const std::size_t text = line.find_first_not_of(' ');
        commands += (text == std::string::npos ? std::string() : line.substr(text)) + "\n";
    }
    // Guards against picking up a different code block after the README has been rearranged.
    ASSERT_NE(commands.find("zqspool print Office"), std::string::npos) << commands;

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ServerProcess server;
    const std::string written = "http://127.0.0.1:8080/QuillonWeb";
    // If the address in the README changed, the loop below would replace nothing and the commands
    // would go to whatever listens on port 8080, so its absence ends the test here.
    ASSERT_NE(commands.find(written), std::string::npos);
    for (std::size_t found = commands.find(written); found != std::string::npos; found = commands.find(written))
        commands.replace(found, written.size(), server.serverUrl());
    ScopedTempDir top;
    const std::filesystem::path build = std::filesystem::path(ZQ_BUILD_LIB_DIR).parent_path();
    // The README's commands use paths relative to the top of the tree. These links provide build
    // and samples in a folder of the test's own, so files such as port.png are written there and
    // not into the source tree.
    std::filesystem::create_directory_symlink(build, top.path() / "build");
    std::filesystem::create_directory_symlink(ZQ_SAMPLES_DIR, top.path() / "samples");
    // With -e the first failing command ends the run, and with -u an unset variable counts as an
    // error. The word readme becomes $0, the folder $1 and the commands $2, so none of the
    // commands' text needs quoting a second time.
    const auto ran = RunProgram("/bin/bash",
                                {"-euc", "cd \"$1\"; eval \"$2\"", "readme", top.path().string(), commands});
    ASSERT_EQ(ran.exitCode, 0) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("printed 3 page(s) on Office through port QP1"), std::string::npos) << ran.out;
    // print and send-raw each made a server job; configure-port stored its values.
    std::size_t jobs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(server.store()))
        jobs += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(jobs, 2u);
    EXPECT_EQ(ReadFileBytes(top.path() / "port.png").rfind("\x89PNG\r\n", 0), 0u);
    const auto url = RunProgram(ZQ_SPOOL_PATH, {"reg", "query",
                                                "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\"
                                                "Orvix_Quillon\\Ports\\QP1",
                                                "URL1"});
    EXPECT_NE(url.out.find("https://srv:8443/QuillonWeb"), std::string::npos) << url.out << url.err;
}

// The sample driver's printers, whose configuration module gets the
// document events of the print, with the PNG job output module and the
// rasterising engine added to the driver's data file.
class DocumentEventsPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        // The modules are linked before the data file names them below, and into the driver
        // folder, where the PNG module has to lie to be accepted.
        for (const char* library : {"libZQUmrPng64.so", "libzqrasterengine.so"})
            std::filesystem::create_symlink(std::filesystem::path(ZQ_BUILD_LIB_DIR) / library,
                                            DriverInstallation::DriverFolder() / library);
        ASSERT_TRUE(
            EditDriverFile("ZQDRV.INI", "[CommonDrvInfo]\n",
                           "[CommonDrvInfo]\nPNGUMRModule=libZQUmrPng64.so\nIMMDModule=libzqrasterengine.so\n"));
        text_ = (files_.path() / "letter.txt").string();
        WriteFileBytes(text_, "Dear reader\n");
    }

    // Replaces a text of the driver's file in the driver folder and, for the
    // models, in the data folder.
    static bool EditDriverFile(const char* name, const std::string& from, const std::string& to)
    {
        // Replaces the first occurrence in each of the two folders that has the file. A copy
        // without the text makes the result false at once, even if the other folder's copy was
        // already changed, so the caller has to assert on the result. It is false too if neither
        // folder has the file.
        bool edited = false;
        for (const auto& folder : {DriverInstallation::DriverFolder(), DriverInstallation::DataFolder()}) {
            const auto path = folder / name;
            if (!std::filesystem::exists(path))
                continue;
            std::string bytes = ReadFileBytes(path);
            const auto at = bytes.find(from);
            if (at == std::string::npos)
                return false;
            bytes.replace(at, from.size(), to);
            WriteFileBytes(path, bytes);
            edited = true;
        }
        return edited;
    }

    static std::string InkPrinter() { return WideToUtf8(DriverInstallation::PrinterName(DriverLine::Ink)); }
    static ProcessResult Spool(std::vector<std::string> args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    // The DEVMODE of the printer's only queued job.
    std::vector<BYTE> QueuedJobDevMode()
    {
        std::vector<SpoolJob> jobs;
        EXPECT_EQ(ListSpoolJobs(DriverInstallation::PrinterName(DriverLine::Ink), jobs),
                  static_cast<DWORD>(ERROR_SUCCESS));
        // Anything but one job is recorded as a failure, and the empty result makes the caller's
        // size check stop the test.
        if (jobs.size() != 1) {
            ADD_FAILURE() << jobs.size() << " jobs queued";
            return {};
        }
        HANDLE printer = driver_.Printer(DriverLine::Ink);
        DWORD needed = 0;
        // The usual pair of calls: the first, without a buffer, reports the size needed, and the
        // second fills a buffer of that size. A size still 0 means that the first call gave
        // nothing to go on.
        GetJobW(printer, jobs[0].id, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (needed == 0 || !GetJobW(printer, jobs[0].id, 2, buffer.data(), needed, &needed))
            return {};
        const DEVMODEW* devMode = reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->pDevMode;
        if (!devMode)
            return {};
        const auto* bytes = reinterpret_cast<const BYTE*>(devMode);
        // pDevMode points into the local buffer, so the bytes are copied out before it goes away.
        // The public part and the driver's private part lie one after the other, and their two
        // sizes add up to the length.
        return std::vector<BYTE>(bytes, bytes + devMode->dmSize + devMode->dmDriverExtra);
    }

    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root_;
    // The order of the members matters: driver_ is constructed after the root and the locale, so
    // its installation goes into the test's own root, and it is destroyed before them.
    ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
    ScopedTempDir files_;
    std::string text_;
};

TEST_F(DocumentEventsPrintTest, TheJobCarriesTheDevModeTheDriverMadeForTheDeviceContext)
{
    // An application's public DEVMODE asking for four copies.
    std::string publicDevMode(220, '\0');
    // The file holds the public structure alone, without a private driver part, and sets just the
    // number of copies. The assertion on its size keeps the copy below within the 220 bytes of the
    // string.
    DEVMODEW header{};
    header.dmSpecVersion = 0x401;
    header.dmSize = 220;
    header.dmFields = DM_COPIES;
    header.dmCopies = 4;
    static_assert(sizeof(header) == 220);
    std::memcpy(publicDevMode.data(), &header, sizeof(header));
    const std::string given = (files_.path() / "copies.dev").string();
    WriteFileBytes(given, publicDevMode);

    const auto printed = Spool({"print", InkPrinter(), text_, "--devmode", given});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_NE(printed.out.find("spooled 1 page(s)"), std::string::npos) << printed.out;
    const std::vector<BYTE> job = QueuedJobDevMode();
    ASSERT_EQ(job.size(), 4080u) << "the driver's private DEVMODE, not the application's";
    DWORD productCode = 0;
    // The offset 232 lies 12 bytes behind the 220 of the public structure, so the value comes from
    // the driver's private part. memcpy reads it without relying on the alignment of the byte
    // buffer.
    std::memcpy(&productCode, job.data() + 232, sizeof(productCode));
    EXPECT_EQ(productCode, 11u);
    // The four copies came from the application's DEVMODE, so the driver has merged that request
    // into its own structure and not replaced it with its defaults.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(job.data())->dmCopies, 4);
}

TEST_F(DocumentEventsPrintTest, APrinterThatAsksForAuthenticationWhenPrintingCancelsTheJob)
{
    // The model's defaults: job user on, authenticated at print time.
    ASSERT_TRUE(
        EditDriverFile("ZQCFGXI.XML",
                       "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
                       "<E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\"><N li=\"1033\">On</N></E>",
                       "<F f=\"192\" t=\"0\" F=\"0\">\n      <N li=\"1033\">Print-Time Authentication</N>\n      "
                       "<E e=\"0\"><N li=\"1033\">Off</N></E>\n      <E e=\"1\" D=\"t\"><N li=\"1033\">On</N></E>"));
    // Both edits move the default mark D="t" from one choice to another. The search text has to
    // match the file byte for byte, with its line breaks and indentation, or EditDriverFile
    // returns false and the test ends here.
    ASSERT_TRUE(EditDriverFile("ZQCFGXI.XML",
                               "<E e=\"1\" D=\"t\"><N li=\"1033\">Kept for the Printer</N></E>\n      "
                               "<E e=\"2\"><N li=\"1033\">Kept for Each User</N></E>\n      "
                               "<E e=\"3\"><N li=\"1033\">Asked at Every Job</N></E>",
                               "<E e=\"1\"><N li=\"1033\">Kept for the Printer</N></E>\n      "
                               "<E e=\"2\"><N li=\"1033\">Kept for Each User</N></E>\n      "
                               "<E e=\"3\" D=\"t\"><N li=\"1033\">Asked at Every Job</N></E>"));
    // No --devmode is given, so the job starts from the defaults edited above.
    const auto printed = Spool({"print", InkPrinter(), text_});
    EXPECT_EQ(printed.exitCode, 1);
    EXPECT_EQ(printed.err.rfind("zqspool: print: " + InkPrinter() + ": the printer's driver cancelled the job", 0), 0u)
        << printed.err;
    EXPECT_EQ(std::count(printed.err.begin(), printed.err.end(), '\n'), 1) << printed.err;
    EXPECT_EQ(printed.out, "");
    std::vector<SpoolJob> jobs;
    ASSERT_EQ(ListSpoolJobs(DriverInstallation::PrinterName(DriverLine::Ink), jobs), static_cast<DWORD>(ERROR_SUCCESS));
    // The cancelled job must leave the queue empty, just as it must print nothing to the normal
    // output and exactly one line to the error output.
    EXPECT_TRUE(jobs.empty());
}

} // namespace
} // namespace zq::test
