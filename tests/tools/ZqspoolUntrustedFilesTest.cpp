// zqspool on files that are not what they seem: DEVMODE files that are a pipe,
// an endless device or shorter than their own size fields, and output names
// that are a pipe, a link or stand beside a planted temporary name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/Printers.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/FifoReleaser.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::DriverInstallation;
using zq::test::DriverLine;
using zq::test::FifoReleaser;
using zq::test::ProcessResult;
using zq::test::Zqspool;

std::string Name(DriverLine line)
{
    const std::u16string wide = DriverInstallation::PrinterName(line);
    return std::string(wide.begin(), wide.end());
}

// Reads a FIFO whole on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo)
        : path_(fifo), thread_([this, fifo] {
              const int fd = ::open(fifo.c_str(), O_RDONLY);
              if (fd < 0)
                  return;
              char buffer[4096];
              for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                  bytes_.append(buffer, static_cast<std::size_t>(n));
              ::close(fd);
          })
    {
    }
    // The bytes, once the writer closed the FIFO.
    const std::string& Bytes()
    {
        thread_.join();
        return bytes_;
    }
    ~FifoReader()
    {
        if (thread_.joinable()) {
            // Nobody wrote: a writer's open and close of our own ends the read.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            thread_.join();
        }
    }

private:
    fs::path path_;
    std::string bytes_;
    std::thread thread_;
};

void ExpectOneLineFailure(const ProcessResult& r, const std::string& fragment)
{
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

class ZqspoolUntrustedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver_.Ready()) << driver_.Error();
        ASSERT_TRUE(driver_.InstallDataManagerModules()) << driver_.Error();
        text_ = File("page.txt");
        zq::test::WriteFileBytes(text_, "a page\n");
    }
    std::string File(const char* name) const { return (files_.path() / name).string(); }
    // Every command that reads a DEVMODE file, reading `devMode`.
    std::vector<std::vector<std::string>> DevModeReaders(const std::string& devMode) const
    {
        const std::string printer = Name(DriverLine::Ink);
        return {
            {"devmode", "show", devMode},
            {"devmode", "convert", printer, "--in", devMode, "--out", File("converted.dev")},
            {"devmode", "document", printer, "--out", File("document.dev"), "--in", devMode},
            {"caps", printer, "DC_PAPERS", "--devmode", devMode},
            {"settings", printer, "--devmode", devMode},
            {"stamp-bitmap", printer, "--devmode", devMode, "--slot", "0", "--out", File("stamp.bmp")},
            {"print", printer, text_, "--devmode", devMode},
        };
    }

    zq::test::ScopedSystemRoot root_;
    zq::test::ScopedEnv locale_{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver_{fs::path(ZQ_SAMPLE_DRIVER_DIR)};
    zq::test::ScopedTempDir files_;
    std::string text_;
};

TEST_F(ZqspoolUntrustedFilesTest, DevModeFilesThatAreAPipeOrADeviceAreRefusedBeforeAnyRead)
{
    const std::string fifo = File("devmode.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FifoReleaser releaser(fifo);
    const struct {
        std::string file;
        std::string kind;
    } sources[] = {{fifo, "a pipe (FIFO)"}, {"/dev/zero", "a device"}};
    for (const auto& source : sources) {
        for (const auto& command : DevModeReaders(source.file)) {
            SCOPED_TRACE(command[0] + " " + command[1] + " " + source.file);
            ExpectOneLineFailure(Zqspool(command),
                                 source.file + ": it is " + source.kind + ", and only regular files are read");
        }
    }
}

TEST_F(ZqspoolUntrustedFilesTest, DevModeShorterThanItsSizeFieldsIsRefusedByEveryReader)
{
    // dmSize 220 and dmDriverExtra 1000 in a file of 400 bytes: no reader may
    // take the 820 bytes that are not there.
    std::string record(400, '\0');
    record[68] = static_cast<char>(220);
    record[70] = static_cast<char>(1000 & 0xFF);
    record[71] = static_cast<char>(1000 >> 8);
    const std::string file = File("claims-more.dev");
    zq::test::WriteFileBytes(file, record);
    for (const auto& command : DevModeReaders(file)) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        ExpectOneLineFailure(Zqspool(command),
                             file + " holds 400 bytes, fewer than the 1220 its dmSize and dmDriverExtra give");
    }
    // A file of 131072 bytes is read (a DEVMODE and what follows it); beyond
    // the largest record a DEVMODE can declare, a file is not read.
    const std::string whole = File("whole.dev");
    const ProcessResult made = Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", whole});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::string padded = zq::test::ReadFileBytes(whole);
    ASSERT_LT(padded.size(), 128u * 1024);
    padded.resize(128 * 1024, '\0');
    const std::string largest = File("largest.dev");
    zq::test::WriteFileBytes(largest, padded);
    const ProcessResult shown = Zqspool({"devmode", "show", largest});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    const std::string large = File("large.dev");
    zq::test::WriteFileBytes(large, padded + '\0');
    ExpectOneLineFailure(Zqspool({"devmode", "show", large}), large + " is larger than 131072 bytes");
}

TEST_F(ZqspoolUntrustedFilesTest, AnOutputThatIsAPipeIsWrittenInPlace)
{
    const std::string fifo = File("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoReader reader(fifo);
    const ProcessResult made = Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", fifo});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(reader.Bytes().size(), 4080u);
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is still a pipe";
    for (const auto& entry : fs::directory_iterator(files_.path()))
        EXPECT_TRUE(entry.path().filename() == "out.fifo" || entry.path().filename() == "page.txt")
            << "left behind: " << entry.path();
}

TEST_F(ZqspoolUntrustedFilesTest, PlantedTemporaryNamesAndLinksAreNeverWrittenThrough)
{
    const std::string victim = File("victim.txt");
    zq::test::WriteFileBytes(victim, "not yours");
    const std::string out = File("default.dev");
    // A link where a writer that puts its temporary beside the target by a
    // fixed name would open it.
    for (const char* suffix : {".partial", ".tmp", ".new"})
        fs::create_symlink(victim, out + suffix);
    const ProcessResult made = Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", out});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(zq::test::ReadFileBytes(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_EQ(fs::file_size(out), 4080u);

    // An output name that is a link is replaced by the file, not written through.
    const std::string link = File("link.dev");
    fs::create_symlink(victim, link);
    const ProcessResult again = Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", link});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(zq::test::ReadFileBytes(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fs::file_size(link), 4080u);
}

TEST_F(ZqspoolUntrustedFilesTest, AReplacedOutputKeepsItsModeAndAFailedOneLeavesTheOldFile)
{
    const std::string out = File("kept.dev");
    zq::test::WriteFileBytes(out, "old");
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const ProcessResult made = Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", out});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(fs::file_size(out), 4080u);
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A folder named as the output is refused in words, and stays a folder.
    const std::string folder = File("folder.dev");
    fs::create_directory(folder);
    ExpectOneLineFailure(Zqspool({"devmode", "default", Name(DriverLine::Ink), "--out", folder}),
                         "cannot write " + folder + ": it is a folder");
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
