// The twins side by side, as the platform mixes them: a 32-bit application's
// job and settings reach the 64-bit spooler and port monitor, and the model
// cache one build writes is read by the other. The x86 twin tree's programs
// and libraries start through the machine's emulator where the kernel needs one
// (RunProgram does that for every i386 program).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/spooler/Printers.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// One build's programs and libraries.
struct Build {
    const char* name;
    std::string spool;
    std::string libDir;
    std::string helperDir;
    std::string pngModule;
    std::string ddiModule;

    std::string Helper(const char* helper) const { return helperDir + "/" + helper; }
};

const Build kX64{"x64", ZQ_X64_SPOOL, ZQ_X64_LIB_DIR, ZQ_X64_HELPER_DIR, "libZQUmrPng64.so", "libZQUnivDDI64.so"};
const Build kX86{"x86", ZQ_X86_SPOOL, ZQ_X86_LIB_DIR, ZQ_X86_HELPER_DIR, "libZQUmrPng32.so", "libZQUnivDDI32.so"};

constexpr char kPrinter[] = "ORVIX Twin Printer";
constexpr char kDocumentName[] = "sample document";
const std::string kSampleText = ZQ_SAMPLES_DIR "/sample-document.txt";
const std::string kSampleImage = ZQ_SAMPLES_DIR "/sample-image.png";
const std::string kSampleTables = ZQ_SAMPLES_DIR "/driver/ZQDemo.tables";
const std::string kResourceGenerator = ZQ_SAMPLES_DIR "/driver/make-resource-file.sh";

void Link(const fs::path& target, const fs::path& link)
{
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    ASSERT_FALSE(ec) << "cannot link " << target << ": " << ec.message();
}

// Prints the sample document, as the README's demo does, with one build's
// zqspool on a machine of its own whose driver folder holds that build's PNG
// job output module and rasterising engine. The printer's port is no
// monitor's, so the job stays queued; the job record stream as spooled.
std::string PrintSampleWith(const Build& build)
{
    ScopedSystemRoot root;
    ScopedTempDir files;
    const fs::path driver = root.path() / "c" / "Driver";
    fs::create_directories(driver);
    Link(fs::path(build.libDir) / build.pngModule, driver / build.pngModule);
    Link(fs::path(build.libDir) / "libzqrasterengine.so", driver / "libzqrasterengine.so");
    const auto made = RunProgram("/bin/bash", {kResourceGenerator, kSampleTables, (driver / "ZQDemo.res").string()});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    WriteFileBytes(driver / "zqdrv.ini", "[CommonDrvInfo]\nPNGUMRModule=" + build.pngModule +
                                             "\nIMMDModule=libzqrasterengine.so\n"
                                             "[DependDrvInfo]\nBinaryResFileID000=ZQDemo.res\n");
    const auto added = RunProgram(build.spool, {"add-printer", kPrinter, "--driver", "ORVIX Test", "--port",
                                                "FILE:", "--data-file", "C:\\Driver\\zqdrv.ini"});
    EXPECT_EQ(added.exitCode, 0) << build.name << ": " << added.err;
    const fs::path spool = files.path() / "job.bin";
    const auto printed = RunProgram(build.spool,
                                    {"print", kPrinter, kSampleText, kSampleImage, "--keep-spool", spool.string()});
    EXPECT_EQ(printed.exitCode, 0) << build.name << ": " << printed.err;
    EXPECT_NE(printed.out.find("spooled 4 page(s)"), std::string::npos) << build.name << ": " << printed.out;
    return ReadFileBytes(spool);
}

std::vector<std::string> PngPages(const std::string& stream)
{
    std::vector<std::string> pages;
    bool complete = false;
    for (const auto& record : JobRecordsOf(stream, &complete))
        if (record.type == kPngDataRecord)
            pages.emplace_back(record.payload);
    EXPECT_TRUE(complete) << "the stream ends inside a record";
    return pages;
}

// What a server received of one job.
struct ServerView {
    std::vector<LoggedRequest> requests;
    std::vector<std::string> pages;
    std::string settings;
};

// Hands a job record stream to the x64 port monitor through its port, as the
// spooler despools a job, on a fresh machine and a fresh server.
ServerView DespoolThroughTheX64Monitor(const std::string& stream)
{
    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedSystemRoot root;
    ScopedTempDir files;
    ServerProcess server;
    const auto registered = RegisterMonitorWithZqspool(kX64.spool, root.path());
    EXPECT_EQ(registered.exitCode, 0) << registered.err;
    const auto port = RunProgram(kX64.spool,
                                 {"add-port", "QP1", "--monitor", "Orvix_Quillon", "--url", server.serverUrl()});
    EXPECT_EQ(port.exitCode, 0) << port.err;
    const auto added = RunProgram(kX64.spool, {"add-printer", kPrinter, "--driver", "ORVIX Test", "--port", "QP1"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    const fs::path job = files.path() / "job.bin";
    WriteFileBytes(job, stream);
    const auto sent = RunProgram(kX64.spool,
                                 {"send-raw", "QP1", job.string(), "--user", "alice", "--document", kDocumentName});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;

    ServerView view{server.Requests(), {}, {}};
    for (const auto& entry : fs::directory_iterator(server.store())) {
        if (!entry.is_directory())
            continue;
        view.settings = ReadFileBytes(entry.path() / "settings.json");
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "page-%03d.png", n);
            if (!fs::exists(entry.path() / name))
                break;
            view.pages.push_back(ReadFileBytes(entry.path() / name));
        }
    }
    return view;
}

TEST(CrossBitnessTest, TheTwinsWriteTheSameJobRecordStreamOfTheSampleDocument)
{
    const std::string x64 = PrintSampleWith(kX64);
    const std::string x86 = PrintSampleWith(kX86);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(PngPages(x64).size(), 4u) << "three pages of text and the image";
    EXPECT_EQ(x86.size(), x64.size());
    EXPECT_TRUE(x86 == x64) << "the job record streams of the twins differ";
}

// A request's query with its session token left out: each job's session has a
// random token of its own.
std::string WithoutToken(std::string query)
{
    const std::size_t at = query.find("token=");
    if (at == std::string::npos)
        return query;
    const std::size_t end = query.find('&', at);
    return query.erase(at + 6, (end == std::string::npos ? query.size() : end) - (at + 6));
}

// A body with the session's token left out.
std::string WithoutToken(std::string body, const std::string& token)
{
    for (std::size_t at = token.empty() ? std::string::npos : body.find(token); at != std::string::npos;
         at = body.find(token, at))
        body.erase(at, token.size());
    return body;
}

// The session token the monitor's requests to one server carried.
std::string TokenOf(const ServerView& view)
{
    for (const auto& request : view.requests) {
        const std::size_t at = request.query.find("token=");
        if (at != std::string::npos)
            return request.query.substr(at + 6, request.query.find('&', at) - (at + 6));
    }
    return {};
}

TEST(CrossBitnessTest, TheX64MonitorTakesTheX86JobToTheServerAsTheX64Job)
{
    const std::string x64Stream = PrintSampleWith(kX64);
    const std::string x86Stream = PrintSampleWith(kX86);
    ASSERT_FALSE(HasFailure());
    const ServerView x64 = DespoolThroughTheX64Monitor(x64Stream);
    const ServerView x86 = DespoolThroughTheX64Monitor(x86Stream);
    ASSERT_FALSE(HasFailure());

    ASSERT_EQ(x86.requests.size(), x64.requests.size());
    for (std::size_t i = 0; i < x64.requests.size(); ++i) {
        SCOPED_TRACE(x64.requests[i].request);
        EXPECT_EQ(x86.requests[i].request, x64.requests[i].request);
        EXPECT_EQ(x86.requests[i].method, x64.requests[i].method);
        EXPECT_EQ(x86.requests[i].path, x64.requests[i].path);
        EXPECT_EQ(WithoutToken(x86.requests[i].query), WithoutToken(x64.requests[i].query));
        EXPECT_EQ(x86.requests[i].contentType, x64.requests[i].contentType);
        EXPECT_EQ(x86.requests[i].bytes, x64.requests[i].bytes);
        EXPECT_TRUE(WithoutToken(x86.requests[i].body, TokenOf(x86)) ==
                    WithoutToken(x64.requests[i].body, TokenOf(x64)));
    }
    EXPECT_EQ(x86.settings, x64.settings);
    EXPECT_TRUE(x86.pages == PngPages(x86Stream)) << "the server holds the pages the x86 module wrote";
    EXPECT_TRUE(x86.pages == x64.pages);
    EXPECT_EQ(x86.pages.size(), 4u);
}

// The model cache one build writes, loaded by the other: both read the same
// model out of it, the model the writing build itself reads.
TEST(CrossBitnessTest, AModelCacheWrittenByOneTwinLoadsInTheOther)
{
    ScopedSystemRoot root;
    ScopedTempDir folders;
    const std::string model = ZQ_TEST_DATA_DIR "/models/ink_model.xml";
    const Build* builds[] = {&kX64, &kX86};
    for (const Build* writer : builds) {
        const fs::path folder = folders.path() / writer->name;
        const auto written = RunProgram(writer->Helper("model_cache"), {"write", model, folder.string()});
        ASSERT_EQ(written.exitCode, 0) << writer->name << ": " << written.err;
    }
    EXPECT_TRUE(ReadFileBytes(folders.path() / "x64" / "model.cache") ==
                ReadFileBytes(folders.path() / "x86" / "model.cache"))
        << "the twins compile the same model into different caches";

    for (const Build* writer : builds)
        for (const Build* reader : builds) {
            SCOPED_TRACE(std::string(writer->name) + " cache read by " + reader->name);
            const std::string folder = (folders.path() / writer->name).string();
            const auto own = RunProgram(writer->Helper("model_cache"), {"read", folder});
            const auto other = RunProgram(reader->Helper("model_cache"), {"read", folder});
            ASSERT_EQ(own.exitCode, 0) << own.err;
            ASSERT_EQ(other.exitCode, 0) << other.err;
            EXPECT_NE(own.out.find("<F "), std::string::npos) << "the model holds functions: " << own.out;
            EXPECT_EQ(other.out, own.out);
        }
}

// The default private DEVMODE of the sample ink printer as each twin gives
// it, each on a machine of its own where the driver's folder holds that
// build's settings-store, language and UI resource modules: byte for byte.
TEST(CrossBitnessTest, TheTwinsGiveTheSameDefaultPrivateDevmode)
{
    ScopedTempDir files;
    std::string devmodes[2];
    const Build* builds[] = {&kX64, &kX86};
    for (int i = 0; i < 2; ++i) {
        ScopedSystemRoot root;
        ScopedEnv locale{"ZQ_LOCALE", "en-US"};
        DriverInstallation driver{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules(builds[i]->libDir)) << builds[i]->name << ": " << driver.Error();
        ASSERT_TRUE(driver.StoreProductLine(DriverLine::Ink, 1)) << driver.Error();
        const fs::path out = files.path() / builds[i]->name;
        const std::u16string printer = DriverInstallation::PrinterName(DriverLine::Ink);
        const auto given = RunProgram(builds[i]->Helper("default_devmode"),
                                      {builds[i]->libDir + "/" + builds[i]->ddiModule,
                                       std::string(printer.begin(), printer.end()), out.string()});
        ASSERT_EQ(given.exitCode, 0) << builds[i]->name << ": " << given.err;
        devmodes[i] = ReadFileBytes(out);
    }
    // dmSize and dmDriverExtra: the public part's size, then the private part's.
    constexpr std::size_t kSizesOffset = 68;
    ASSERT_GE(devmodes[0].size(), kSizesOffset + 4);
    const std::size_t publicSize = static_cast<unsigned char>(devmodes[0][kSizesOffset]) |
                                   static_cast<unsigned char>(devmodes[0][kSizesOffset + 1]) << 8;
    ASSERT_GT(devmodes[0].size(), publicSize) << "the DEVMODE has no private part";
    EXPECT_EQ(devmodes[1].substr(kSizesOffset, 4), devmodes[0].substr(kSizesOffset, 4));
    EXPECT_TRUE(devmodes[1].substr(publicSize) == devmodes[0].substr(publicSize))
        << "the private DEVMODEs of the twins differ";
}

} // namespace
} // namespace zq::test
