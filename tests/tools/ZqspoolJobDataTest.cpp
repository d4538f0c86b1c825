// A job's data is its owner's, SYSTEM's and the administrators': whatever
// command another user hands it to (job-data, a file read from the spool by
// send-raw, print or a value's --binary-file), it is refused in the words
// cancel-job refuses the same user the job with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::Zqspool;

constexpr char kBobsText[] = "bob's confidential figures: 4711\n";
constexpr char kOwnerOnly[] = "only the job's owner or an administrator may read its data";

class ZqspoolJobDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter("Page", "page"));
        const fs::path document = dir.path() / "bobdoc.txt";
        zq::test::WriteFileBytes(document, kBobsText);
        ScopedEnv bob("ZQ_USER", "bob");
        const ProcessResult printed = Zqspool({"print", "Page", document.string()});
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        const ProcessResult jobs = Zqspool({"jobs", "Page"});
        ASSERT_EQ(jobs.out.rfind("1\t", 0), 0u) << jobs.out;
        spoolFile = zq::MachineStatePath("spool") / "Page" / "1.spl";
        ASSERT_TRUE(fs::is_regular_file(spoolFile));
    }

    ProcessResult As(const std::string& user, const std::vector<std::string>& args)
    {
        ScopedEnv who("ZQ_USER", user);
        return Zqspool(args);
    }

    zq::test::ScopedSystemRoot root;
    ScopedEnv admin{"ZQ_USER", "root"};
    zq::test::ScopedTempDir dir;
    fs::path spoolFile;
};

TEST_F(ZqspoolJobDataTest, JobDataIsTheOwnersAndTheAdministrators)
{
    const std::string stream = zq::test::ReadFileBytes(spoolFile);
    ASSERT_GT(stream.size(), 16u);
    for (const char* reader : {"bob", "root", "SYSTEM"}) {
        SCOPED_TRACE(reader);
        const ProcessResult r = As(reader, {"job-data", "Page", "1"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(zq::test::SameBytes(r.out, stream)) << "what job-data wrote";
    }
    const ProcessResult cancel = As("carol", {"cancel-job", "Page", "1"});
    EXPECT_EQ(cancel.err, "zqspool: cancel-job: Page job 1: only the job's owner or an administrator may cancel it\n");
    const ProcessResult r = As("carol", {"job-data", "Page", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("zqspool: job-data: Page job 1: ") + kOwnerOnly + "\n");
    // The listing stays everyone's, its page count included.
    const ProcessResult jobs = As("carol", {"jobs", "Page"});
    EXPECT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find("\tpages=1\tuser=bob\t"), std::string::npos) << jobs.out;
}

// The spool file itself, by its own name or another that leads to it, is the
// job's data as well.
TEST_F(ZqspoolJobDataTest, SpoolFileIsReadOnlyByThoseWhoMayReadTheJob)
{
    const fs::path link = dir.path() / "job.bin";
    fs::create_symlink(spoolFile, link);
    for (const fs::path& file : {spoolFile, link}) {
        SCOPED_TRACE(file.string());
        const std::string refusal = "cannot read " + file.string() + ": it is the spool file of a print job, and " +
                                    kOwnerOnly + "\n";
        struct Command {
            std::string said; // how the command names itself in its error line
            std::vector<std::string> args;
        };
        const Command commands[] = {
            {"send-raw", {"send-raw", "FILE:", file.string()}},
            {"print", {"print", "Page", file.string()}},
            {"reg add", {"reg", "add", "HKCU\\Software\\Copied", "Job", "--binary-file", file.string()}},
        };
        for (const Command& command : commands) {
            SCOPED_TRACE(command.said);
            const ProcessResult carol = As("carol", command.args);
            EXPECT_EQ(carol.exitCode, 1);
            EXPECT_EQ(carol.err, "zqspool: " + command.said + ": " + refusal);
        }
        // Bob's own job is his to read: send-raw goes on to the port.
        const ProcessResult bob = As("bob", {"send-raw", "FILE:", file.string()});
        EXPECT_EQ(bob.err.find("cannot read"), std::string::npos) << bob.err;
        EXPECT_NE(bob.err.find("FILE:"), std::string::npos) << bob.err;
    }
    const ProcessResult query = As("carol", {"reg", "query", "HKCU\\Software\\Copied"});
    EXPECT_NE(query.exitCode, 0) << "carol's hive holds a copy of the job (" << query.out.size() << " bytes listed)";
}

// A file of the spool's folder that no job holds (one left by a job that
// went, or any other) is refused as what it is, not as a job's data.
TEST_F(ZqspoolJobDataTest, AFileOfTheSpoolThatIsNoJobsIsRefusedAsWhatItIs)
{
    const fs::path stray = spoolFile.parent_path() / "notes.txt";
    const fs::path leftover = spoolFile.parent_path() / "7.spl";
    zq::test::WriteFileBytes(stray, "stray\n");
    zq::test::WriteFileBytes(leftover, "left over\n");
    for (const fs::path& file : {stray, leftover}) {
        SCOPED_TRACE(file.string());
        const ProcessResult carol = As("carol", {"send-raw", "FILE:", file.string()});
        EXPECT_EQ(carol.exitCode, 1);
        EXPECT_EQ(carol.err, "zqspool: send-raw: cannot read " + file.string() +
                                 ": it is a file of the spool's folder that belongs to no print job, which only the "
                                 "spooler and administrators read\n");
    }
}

} // namespace

namespace {

// Every command that reads a file a user names, with the file put where it
// reads it (FILE) and, where it writes one, the output named OUT.
struct Reader {
    std::string said;
    std::vector<std::string> args;
};

std::vector<Reader> EveryReader()
{
    return {
        {"send-raw", {"send-raw", "FILE:", "FILE"}},
        {"print", {"print", "Page", "FILE"}},
        {"print --devmode", {"print", "Page", "DOC", "--devmode", "FILE"}},
        {"reg add --binary-file", {"reg", "add", "HKCU\\Software\\Copied", "Job", "--binary-file", "FILE"}},
        {"devmode show", {"devmode", "show", "FILE"}},
        {"devmode convert --in", {"devmode", "convert", "Page", "--in", "FILE", "--out", "OUT"}},
        {"devmode document --in", {"devmode", "document", "Page", "--out", "OUT", "--in", "FILE"}},
        {"settings --devmode", {"settings", "Page", "--devmode", "FILE"}},
        {"caps --devmode", {"caps", "Page", "DC_COPIES", "--devmode", "FILE"}},
        {"stamp-bitmap --devmode", {"stamp-bitmap", "Page", "--devmode", "FILE", "--slot", "0", "--out", "OUT"}},
        {"ticket from-devmode --devmode", {"ticket", "from-devmode", "Page", "--out", "OUT", "--devmode", "FILE"}},
        {"ticket from-devmode --ticket", {"ticket", "from-devmode", "Page", "--out", "OUT", "--ticket", "FILE"}},
        {"ticket to-devmode", {"ticket", "to-devmode", "Page", "FILE", "--out", "OUT"}},
        {"ticket validate", {"ticket", "validate", "Page", "FILE"}},
        {"ticket caps --ticket", {"ticket", "caps", "Page", "--ticket", "FILE", "--out", "OUT"}},
    };
}

std::vector<std::string> Filled(std::vector<std::string> args, const fs::path& file, const fs::path& document,
                                const fs::path& out)
{
    for (std::string& arg : args) {
        if (arg == "FILE")
            arg = file.string();
        else if (arg == "DOC")
            arg = document.string();
        else if (arg == "OUT")
            arg = out.string();
    }
    return args;
}

} // namespace

// A hard link to the spool file is the same file: every command that reads a
// file refuses it to a user who may not read the job, and reads it for its
// owner; whatever the owner's command then makes of it, it is not refused.
TEST_F(ZqspoolJobDataTest, EveryReaderRefusesAHardLinkToAnotherUsersSpoolFile)
{
    const fs::path hard = dir.path() / "hard.spl";
    fs::create_hard_link(spoolFile, hard);
    const fs::path document = dir.path() / "carols.txt";
    zq::test::WriteFileBytes(document, "carol's own words\n");
    const std::string refusal = ": cannot read " + hard.string() + ": it is the spool file of a print job, and " +
                                kOwnerOnly + "\n";
    for (const Reader& reader : EveryReader()) {
        SCOPED_TRACE(reader.said);
        const fs::path out = dir.path() / "out.bin";
        const ProcessResult carol = As("carol", Filled(reader.args, hard, document, out));
        EXPECT_EQ(carol.exitCode, 1);
        EXPECT_TRUE(carol.err.size() > refusal.size() &&
                    carol.err.compare(carol.err.size() - refusal.size(), refusal.size(), refusal) == 0)
            << carol.err;
        EXPECT_EQ(carol.out.find("4711"), std::string::npos) << carol.out;
        EXPECT_FALSE(fs::exists(out)) << "carol's command wrote " << out;
        fs::remove(out);
        const ProcessResult bob = As("bob", Filled(reader.args, hard, document, out));
        EXPECT_EQ(bob.err.find("cannot read " + hard.string()), std::string::npos) << bob.err;
        fs::remove(out);
    }
    const ProcessResult query = As("carol", {"reg", "query", "HKCU\\Software\\Copied"});
    EXPECT_NE(query.exitCode, 0) << "carol's hive holds a copy of the job";
    const ProcessResult jobs = As("carol", {"jobs", "Page"});
    EXPECT_EQ(jobs.out.find("user=carol"), std::string::npos) << jobs.out;
}

// A job that goes takes its data with it, from every name of its file.
TEST_F(ZqspoolJobDataTest, AJobThatGoesLeavesNoDataUnderAHardLink)
{
    const fs::path hard = dir.path() / "hard.spl";
    fs::create_hard_link(spoolFile, hard);
    const ProcessResult cancel = As("bob", {"cancel-job", "Page", "1"});
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_TRUE(zq::test::FileHoldsBytes(hard, "")) << "the data of the job that went, under the hard link";
    const ProcessResult carol = As("carol", {"send-raw", "FILE:", hard.string()});
    EXPECT_EQ(carol.exitCode, 1);
    EXPECT_EQ(carol.err, "zqspool: send-raw: " + hard.string() + " is empty: there is nothing to send\n");
}

// The spool's files are the spooler's: an output a user names there (the
// job's own spool file, by its path or through a link to its folder, or a
// file beside it) is refused, so that no user puts other bytes in the place
// of a job's data, the job's owner neither; the job prints as it was spooled.
TEST_F(ZqspoolJobDataTest, NoCommandWritesItsOutputIntoTheSpool)
{
    const std::string stream = zq::test::ReadFileBytes(spoolFile);
    const fs::path folderLink = dir.path() / "spool-folder";
    fs::create_directory_symlink(spoolFile.parent_path(), folderLink);
    const fs::path document = dir.path() / "carols.txt";
    zq::test::WriteFileBytes(document, "carol's own words\n");
    const fs::path targets[] = {spoolFile, folderLink / "1.spl", spoolFile.parent_path() / "2.spl"};
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        struct Writer {
            std::string said;
            std::vector<std::string> args;
        };
        const Writer writers[] = {
            {"devmode", {"devmode", "document", "Page", "--out", target.string()}},
            {"print", {"print", "Page", document.string(), "--keep-spool", target.string()}},
            {"ticket caps", {"ticket", "caps", "Page", "--out", target.string()}},
        };
        for (const Writer& writer : writers) {
            for (const char* user : {"carol", "bob"}) {
                SCOPED_TRACE(writer.said + " as " + user);
                const ProcessResult r = As(user, writer.args);
                EXPECT_EQ(r.exitCode, 1) << r.out;
                EXPECT_NE(r.err.find("cannot write " + target.string() +
                                     ": it is in the spool's folder, whose files only the spooler and "
                                     "administrators write"),
                          std::string::npos)
                    << r.err;
            }
        }
        EXPECT_TRUE(zq::test::FileHoldsBytes(spoolFile, stream)) << "the job's data changed";
        EXPECT_FALSE(fs::exists(spoolFile.parent_path() / "2.spl"));
    }
    const ProcessResult data = As("bob", {"job-data", "Page", "1"});
    EXPECT_EQ(data.exitCode, 0) << data.err;
    EXPECT_TRUE(zq::test::SameBytes(data.out, stream)) << "what job-data wrote";
}

// A job whose spool file was moved away behind the spooler's back can never
// print: the queue and the job's data say alike that its data is gone, to
// the owner and an administrator, and the job stays listed until cancel-job
// removes it. With its file back in place it is whole again.
TEST_F(ZqspoolJobDataTest, AJobWhoseSpoolFileWasMovedAwaySaysItsDataIsGoneWhereverItIsAskedFor)
{
    const std::string stream = zq::test::ReadFileBytes(spoolFile);
    const std::string queued = "1\tstatus=queued\tsize=" + std::to_string(stream.size()) +
                               "\tpages=1\tuser=bob\tdocument=bobdoc.txt\n";
    ASSERT_EQ(As("bob", {"jobs", "Page"}).out, queued);
    const std::string gone = "its data is gone: its spool file was moved away or deleted (cancel-job removes the job)";
    const fs::path away = dir.path() / "away.spl";
    fs::copy_file(spoolFile, away);
    fs::remove(spoolFile);
    for (const char* user : {"bob", "root"}) {
        SCOPED_TRACE(user);
        const ProcessResult jobs = As(user, {"jobs", "Page"});
        EXPECT_EQ(jobs.exitCode, 0) << jobs.err;
        EXPECT_EQ(jobs.out, "1\tstatus=error\tsize=0\tpages=0\tuser=bob\tdocument=bobdoc.txt\t" + gone + "\n");
        const ProcessResult data = As(user, {"job-data", "Page", "1"});
        EXPECT_EQ(data.exitCode, 1);
        EXPECT_EQ(data.out, "");
        EXPECT_EQ(data.err, "zqspool: job-data: Page job 1: " + gone + "\n");
    }
    // Another user learns no more of the job than before.
    EXPECT_EQ(As("carol", {"job-data", "Page", "1"}).err,
              std::string("zqspool: job-data: Page job 1: ") + kOwnerOnly + "\n");

    fs::copy_file(away, spoolFile);
    EXPECT_EQ(As("bob", {"jobs", "Page"}).out, queued);
    EXPECT_TRUE(As("bob", {"job-data", "Page", "1"}).out == stream);

    fs::remove(spoolFile);
    const ProcessResult cancel = As("bob", {"cancel-job", "Page", "1"});
    EXPECT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_EQ(As("bob", {"jobs", "Page"}).out, "no jobs on Page\n");
    EXPECT_EQ(As("bob", {"job-data", "Page", "1"}).err,
              "zqspool: job-data: Page job 1: not found: the printer has no such job\n");
}

// A folder or a link in the spool file's place holds none of the job's data:
// the queue and the job's data say it is gone, in the same words as for a
// file moved away, and what a link leads to is not handed out as the job's.
TEST_F(ZqspoolJobDataTest, AJobWithAFolderOrLinkInItsSpoolFilesPlaceSaysItsDataIsGone)
{
    const std::string stream = zq::test::ReadFileBytes(spoolFile);
    const std::string gone = "its data is gone: its spool file was moved away or deleted (cancel-job removes the job)";
    const fs::path away = dir.path() / "away.spl";
    const fs::path other = dir.path() / "other.txt";
    zq::test::WriteFileBytes(other, "carol's notes\n");
    fs::copy_file(spoolFile, away);
    const struct {
        const char* name;
        void (*put)(const fs::path& file, const fs::path& other);
    } rows[] = {
        {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
        {"a link to another file", [](const fs::path& file, const fs::path& to) { fs::create_symlink(to, file); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(spoolFile);
        row.put(spoolFile, other);
        const ProcessResult jobs = As("bob", {"jobs", "Page"});
        EXPECT_EQ(jobs.exitCode, 0) << jobs.err;
        EXPECT_EQ(jobs.out, "1\tstatus=error\tsize=0\tpages=0\tuser=bob\tdocument=bobdoc.txt\t" + gone + "\n");
        const ProcessResult data = As("bob", {"job-data", "Page", "1"});
        EXPECT_EQ(data.exitCode, 1);
        EXPECT_EQ(data.out, "");
        EXPECT_EQ(data.err, "zqspool: job-data: Page job 1: " + gone + "\n");

        fs::remove_all(spoolFile);
        fs::copy_file(away, spoolFile);
        EXPECT_TRUE(As("bob", {"job-data", "Page", "1"}).out == stream);
    }
}
