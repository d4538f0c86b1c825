// The settings list the output-settings dialog prints on its own printer, as
// a user runs it: zqspool dialog PRINTER 298 with "Print on this printer".
// What the dialog draws on the printer context is rendered through the
// printer's PNG job output module and despooled through the server port
// monitor to a zqserver on loopback, one non-blank page for each page drawn;
// a list that cannot reach the server is said so by the dialog and leaves
// no job behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "tests/fixtures/PngTestImage.h"
#include "tests/fixtures/PortmonTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

constexpr char kOutputDialog[] = "298";
constexpr char kThisPrinterRadio[] = "39000";
constexpr char kOkButton[] = "2404";
// Printers of the sample ink line: on the server, and where a test needs
// them, on a server that refuses every job and on FILE:, where the job stays
// queued to be looked at.
constexpr char kServerPrinter[] = "Quillon";
constexpr char kRefusedPrinter[] = "Refused";
constexpr char kLocalPrinter[] = "Local";

// The pages of a job record stream, each given by its PNG.
std::vector<std::string> StreamPages(const std::vector<BYTE>& bytes)
{
    const std::string_view stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string> pages;
    for (const auto& record : JobRecordsOf(stream))
        if (record.type == kPngDataRecord)
            pages.emplace_back(record.payload);
    return pages;
}

// The dots of a page darker than mid grey, read a row at a time: a page of
// 600 dpi is large.
std::size_t InkOf(const std::string& png)
{
    std::uint32_t width = 0, height = 0;
    std::size_t ink = 0;
    const bool read = DecodePngRows(png, width, height, [&](std::uint32_t, const std::uint8_t* row) {
        for (std::uint32_t x = 0; x < width; ++x, row += 4)
            if (row[0] + row[1] + row[2] < 3 * 128)
                ++ink;
    });
    EXPECT_TRUE(read) << "a page is no PNG";
    return ink;
}

class SettingsSheetPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto registered = RegisterMonitorWithZqspool(ZQ_SPOOL_PATH, root.path());
        ASSERT_EQ(registered.exitCode, 0) << registered.err;
        for (const auto& [port, url] : {std::pair{"QP1", server.serverUrl()}, std::pair{"QP2", refusing.serverUrl()}}) {
            const auto added = Spool({"add-port", port, "--monitor", "Orvix_Quillon", "--url", url});
            ASSERT_EQ(added.exitCode, 0) << added.err;
        }
        AddPrinter(kServerPrinter, "QP1");
    }

    static void AddPrinter(const std::string& name, const std::string& port)
    {
        const auto added = RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                                       ZQ_ROOT "/scripts/add-sample-printer.sh", name, "--port", port});
        ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    }

    static ProcessResult Spool(const std::vector<std::string>& args) { return RunProgram(ZQ_SPOOL_PATH, args); }

    // "Print on this printer", agreed to, then OK.
    static ProcessResult PrintList(const std::string& printer)
    {
        return Spool(
            {"dialog", printer, kOutputDialog, "--click", kThisPrinterRadio, "--click", kOkButton, "--answer", "ok"});
    }

    static std::vector<SpoolJob> Jobs(const std::string& printer)
    {
        std::vector<SpoolJob> jobs;
        EXPECT_EQ(ListSpoolJobs(Utf8ToWide(printer), jobs), static_cast<DWORD>(ERROR_SUCCESS));
        return jobs;
    }

    std::vector<fs::path> ServerJobs() const
    {
        std::vector<fs::path> jobs;
        for (const auto& entry : fs::directory_iterator(server.store()))
            if (entry.is_directory())
                jobs.push_back(entry.path());
        return jobs;
    }

    static std::vector<std::string> ServerPages(const fs::path& job)
    {
        std::vector<std::string> pages;
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "page-%03d.png", n);
            if (!fs::exists(job / name))
                return pages;
            pages.push_back(ReadFileBytes(job / name));
        }
    }

    ScopedEnv noProxy{"no_proxy", "127.0.0.1"};
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedSystemRoot root;
    ServerProcess server;
    ServerProcess refusing{{"--fail", "StartPrint=500"}};
};

TEST_F(SettingsSheetPrintTest, TheListReachesTheServerAsThePagesTheDialogDrew)
{
    // On FILE: the job stays queued: the pages the dialog drew, and the
    // pages the printer's driver made of them.
    AddPrinter(kLocalPrinter, "FILE:");
    ASSERT_FALSE(HasFatalFailure());
    const auto local = PrintList(kLocalPrinter);
    ASSERT_EQ(local.exitCode, 0) << local.out << local.err;
    const auto queued = Jobs(kLocalPrinter);
    ASSERT_EQ(queued.size(), 1u) << local.out << local.err;
    EXPECT_EQ(queued[0].document, u"SETTING_INFO");
    const DWORD drawn = queued[0].pages;
    ASSERT_GT(drawn, 1u) << "the sample printer's settings fill more than one page";
    std::vector<BYTE> stream;
    ASSERT_EQ(ReadSpoolJobBytes(Utf8ToWide(kLocalPrinter), queued[0].id, stream), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(StreamPages(stream).size(), drawn);

    const auto sent = PrintList(kServerPrinter);
    ASSERT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    EXPECT_EQ(sent.out.find("could not be printed"), std::string::npos) << sent.out;
    EXPECT_EQ(sent.err.find("could not be printed"), std::string::npos) << sent.err;
    EXPECT_TRUE(Jobs(kServerPrinter).empty()) << "the job left the queue for the server";
    const auto jobs = ServerJobs();
    ASSERT_EQ(jobs.size(), 1u) << sent.out << sent.err;
    EXPECT_TRUE(fs::exists(jobs[0] / "ended"));
    EXPECT_EQ(JsonAt(ReadFileBytes(jobs[0] / "settings.json"), "JobName"), "SETTING_INFO");
    const auto pages = ServerPages(jobs[0]);
    ASSERT_EQ(pages.size(), drawn);
    for (std::size_t p = 0; p < pages.size(); ++p)
        EXPECT_GT(InkOf(pages[p]), 0u) << "page " << p + 1 << " is blank";
}

// A list that cannot be printed whole (its server refuses it, or the
// driver's rendering module is gone) is told by the dialog, with its cause on
// standard error, and leaves no job, here or on the server.
TEST_F(SettingsSheetPrintTest, AListThatCannotBePrintedIsSaidSoAndLeavesNoJob)
{
    const fs::path module = MapWindowsPath(std::u16string_view(kDriverPath)) /
                            ("lib" + std::string(ZQ_PNG_MODULE_NAME) + ".so");
    const fs::path aside = fs::path(module.string() + ".aside");
    struct Case {
        const char* what;
        const char* printer;
        bool moduleGone;
        const char* cause;
    };
    const Case cases[] = {
        {"the server refuses the job", kRefusedPrinter, false, "the print monitor Orvix_Quillon of port QP2 did not"},
        {"the rendering module is gone", kServerPrinter, true, "names cannot be loaded"},
    };
    AddPrinter(kRefusedPrinter, "QP2");
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.moduleGone)
            fs::rename(module, aside);
        const auto r = PrintList(c.printer);
        if (c.moduleGone)
            fs::rename(aside, module);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("message: Diagnostics: The settings could not be printed on " + std::string(c.printer) +
                             ". -> ok"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("result: 1\n"), std::string::npos) << "the dialog does not answer success: " << r.out;
        EXPECT_NE(r.err.find("the document SETTING_INFO"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_TRUE(Jobs(c.printer).empty());
        EXPECT_TRUE(ServerJobs().empty());
    }
}

} // namespace
} // namespace zq::test
