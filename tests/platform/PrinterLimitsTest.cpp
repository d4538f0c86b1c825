// Printers under careless and hostile input: callers racing to add one name,
// names whose UTF-8 form is longer than a file name, names beyond the limit
// and names that are not Unicode.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

// POSIX leaves it to the program to declare this; it is handed to posix_spawn so that each helper
// inherits the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using zq::test::ScopedSystemRoot;

constexpr char16_t kPrinterLimitsDriver[] = u"ORVIX Test";

// Closes its handle at scope end, so an ASSERT that returns early leaks nothing. A copy would
// close the same handle twice, so keep it a named local.
struct Printer {
    HANDLE h = nullptr;
    ~Printer()
    {
        if (h)
            ClosePrinter(h);
    }
};

// Returns null on failure, with the reason in GetLastError. The caller owns the handle. The driver
// has to be installed first, which SetUp does.
HANDLE AddNamedPrinter(const std::u16string& name, const char16_t* port = u"FILE:")
{
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(name.c_str());
    info.pDriverName = const_cast<LPWSTR>(kPrinterLimitsDriver);
    info.pPortName = const_cast<LPWSTR>(port);
    return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

// Returns an empty string when the printer cannot be opened or read. The port name points into the
// local buffer, so it must be copied into the result before the buffer goes.
std::u16string PortOf(const std::u16string& name)
{
    Printer p;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &p.h, nullptr))
        return {};
    DWORD needed = 0;
    // With no buffer this call only reports the size; its result is ignored because the second
    // call is the one checked.
    GetPrinterW(p.h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(p.h, 2, buffer.data(), needed, &needed))
        return {};
    return reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPortName;
}

// Prints `bytes` as one job on the printer; the job id, 0 on failure.
DWORD PrintJob(const std::u16string& name, const std::string& bytes)
{
    Printer p;
    if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &p.h, nullptr))
        return 0;
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD id = StartDocPrinterW(p.h, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    // The short-circuit order matters: nothing is written without a job, and the id is only
    // returned once the document has ended.
    if (id == 0 || !WritePrinter(p.h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) ||
        !EndDocPrinter(p.h))
        return 0;
    return id;
}

class PrinterLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DRIVER_INFO_3W driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<LPWSTR>(kPrinterLimitsDriver);
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
    }
    // As a fixture member the root exists before SetUp and outlives the test body, so handles held
    // in a test's locals close before it goes.
    ScopedSystemRoot root;
};

TEST_F(PrinterLimitsTest, OfCallersAddingOneNameAtOnceExactlyOneSucceeds)
{
    constexpr int kCallers = 8;
    constexpr int kRounds = 3;
    // Each caller gets its own port, P0: to P7:, so the port stored with the printer tells which
    // caller won. The ports must exist, because a printer on an unknown port is refused.
    for (int i = 0; i < kCallers; ++i)
        ASSERT_EQ(zq::AddPortEntry(u"P" + zq::Utf8ToWide(std::to_string(i)) + u":", u"Local Port"), ERROR_SUCCESS);
    const std::string adder = zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "printer_adder");
    for (int round = 0; round < kRounds; ++round) {
        // Each round needs a fresh name and start file: the last round's name is taken and its
        // start file already exists.
        const std::string name = "Shared " + std::to_string(round);
        const fs::path go = root.path() / ("go" + std::to_string(round));
        std::vector<pid_t> pids;
        for (int i = 0; i < kCallers; ++i) {
            std::vector<std::string> args = {adder, name, "P" + std::to_string(i) + ":", go.string()};
            // The pointers refer to the strings in args, which must stay unchanged until the
            // spawn. The list has to end with a null pointer.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = -1;
            ASSERT_EQ(posix_spawn(&pid, adder.c_str(), nullptr, nullptr, argv.data(), environ), 0);
            pids.push_back(pid);
        }
        // Every caller has opened the database before they all start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each caller announces itself with a file named after the start file and its port, such
        // as go0.P3: for caller 3 in round 0.
        auto ready = [&] {
            for (int i = 0; i < kCallers; ++i) {
                if (!fs::exists(go.string() + ".P" + std::to_string(i) + ":"))
                    return false;
            }
            return true;
        };
        // The deadline keeps a helper that never reports from hanging the test here; the start
        // file is then written anyway.
        while (!ready() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The appearance of this file is the start signal, so it must not be written before the
        // wait above.
        zq::test::WriteFileBytes(go, "");
        int added = 0, refused = 0;
        std::u16string winner;
        for (int i = 0; i < kCallers; ++i) {
            int status = 0;
            waitpid(pids[i], &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            // Exit status 0 means added and 10 means the name was taken. Any other status counts
            // as neither, so the totals below no longer add up to 8.
            if (WEXITSTATUS(status) == 0) {
                ++added;
                winner = u"P" + zq::Utf8ToWide(std::to_string(i)) + u":";
            } else if (WEXITSTATUS(status) == 10) {
                ++refused;
            }
        }
        EXPECT_EQ(added, 1) << name;
        EXPECT_EQ(refused, kCallers - 1) << name;
        EXPECT_EQ(PortOf(zq::Utf8ToWide(name)), winner) << "the caller told \"added\" is the one whose port is kept";
    }
}

TEST_F(PrinterLimitsTest, NameLongerThanAFileNameStillPrints)
{
    const std::u16string accents(200, u'\u00E9'); // 400 bytes of UTF-8
    std::u16string faces;
    for (int i = 0; i < 110; ++i)
        faces += u"\xD83D\xDE00"; // 220 units, 440 bytes of UTF-8
    for (const std::u16string& name : {accents, faces}) {
        Printer added;
        added.h = AddNamedPrinter(name);
        ASSERT_NE(added.h, nullptr) << GetLastError();
        const std::string bytes = "job bytes of a long-named printer";
        const DWORD id = PrintJob(name, bytes);
        ASSERT_NE(id, 0u) << GetLastError();
        std::vector<BYTE> read;
        ASSERT_EQ(zq::ReadSpoolJobBytes(name, id, read), ERROR_SUCCESS);
        EXPECT_TRUE(zq::test::SameBytes(std::string(read.begin(), read.end()), bytes));
        // The folder that holds the job is named for the printer, and common Linux file systems
        // allow 255 bytes for one name.
        EXPECT_LE(zq::SpoolFilePath(name, id).parent_path().filename().string().size(), 255u);
    }
}

TEST_F(PrinterLimitsTest, LongNamesThatShareTheirBeginningKeepTheirOwnSpool)
{
    // The common part alone takes 300 bytes of UTF-8, so cutting the names to 255 bytes would give
    // both printers the same folder.
    const std::u16string first = std::u16string(150, u'\u00E9') + u" first";
    const std::u16string second = std::u16string(150, u'\u00E9') + u" second";
    Printer a, b;
    a.h = AddNamedPrinter(first);
    b.h = AddNamedPrinter(second);
    ASSERT_NE(a.h, nullptr);
    ASSERT_NE(b.h, nullptr);
    const DWORD kept = PrintJob(second, "second's job");
    ASSERT_NE(kept, 0u);
    ASSERT_NE(PrintJob(first, "first's job"), 0u);
    // Only the folders are compared, so the same job id serves for both.
    EXPECT_NE(zq::SpoolFilePath(first, 1).parent_path(), zq::SpoolFilePath(second, 1).parent_path());
    // Deleting the first printer must leave the second one's job readable, which a shared folder
    // would not ensure.
    ASSERT_TRUE(DeletePrinter(a.h)) << GetLastError();
    std::vector<BYTE> read;
    ASSERT_EQ(zq::ReadSpoolJobBytes(second, kept, read), ERROR_SUCCESS);
    EXPECT_EQ(std::string(read.begin(), read.end()), "second's job");
}

TEST_F(PrinterLimitsTest, NameBeyondTheLimitIsTooLongNotUnknown)
{
    const std::u16string longest(zq::kMaxPrinterNameChars, u'x');
    Printer fits;
    fits.h = AddNamedPrinter(longest);
    EXPECT_NE(fits.h, nullptr) << GetLastError();
    // One character past the limit checks the exact boundary, and 10000 a name far beyond it.
    for (std::size_t length : {zq::kMaxPrinterNameChars + 1, std::size_t(10000)}) {
        const std::u16string name(length, u'x');
        EXPECT_EQ(AddNamedPrinter(name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)) << length;
        Printer opened;
        EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &opened.h, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)) << length;
        std::vector<zq::SpoolJob> jobs;
        // This call returns its error directly, whereas the two above leave theirs in
        // GetLastError.
        EXPECT_EQ(zq::ListSpoolJobs(name, jobs), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)) << length;
    }
}

TEST_F(PrinterLimitsTest, NameThatIsNotUnicodeIsRefusedAndMeetsNoOtherPrinter)
{
    // "caf" and U+FFFD is a valid name; "caf" and a lone surrogate (a byte
    // that was not UTF-8) is not, and must not reach that printer.
    Printer valid;
    // A lossy conversion turns a lone surrogate into U+FFFD, so both broken names below would
    // become exactly this name and open this printer.
    valid.h = AddNamedPrinter(u"caf\xFFFD");
    ASSERT_NE(valid.h, nullptr) << GetLastError();
    for (const char16_t* broken : {u"caf\xDCC4", u"caf\xDCC3"}) {
        EXPECT_EQ(AddNamedPrinter(broken), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        Printer opened;
        EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(broken), &opened.h, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

} // namespace
