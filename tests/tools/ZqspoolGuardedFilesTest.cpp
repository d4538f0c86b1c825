// What a plain user's commands and dialogs may not write: the driver's
// dialogs that save a file (the settings list of the output-settings dialog,
// the copy of the trace log) go through the platform's file calls, which
// refuse another user's spool file, the list of administrators and the
// registry database; the dialog says so in words and the files stay as they
// were. A save over an existing file asks first. The screenshots command
// leaves no folder where it may not write, and add-monitor refuses a plain
// user before it loads the library named.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::Utf16;
using zq::test::Zqspool;

constexpr char kPrinter[] = "Ink";
constexpr char kPlainUser[] = "dave";
constexpr char kAdministrators[] = "carol\n";

// A dialog that saves a file the user chooses, and the start of the message
// it shows when the file cannot be written.
struct SavingDialog {
    const char* dialog;
    const char* button;
    const char* failure;
};
constexpr SavingDialog kSavingDialogs[] = {
    {"298", "2403", "The settings could not be written to "},
    {"400", "2410", "The trace log could not be copied to "},
};

ProcessResult As(const std::string& user, const std::vector<std::string>& args)
{
    ScopedEnv who("ZQ_USER", user);
    return Zqspool(args);
}

// "ok" when SQLite finds the database whole.
std::string DatabaseCheck(const fs::path& database)
{
    sqlite3* db = nullptr;
    std::string verdict = "cannot be opened";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        else
            verdict = sqlite3_errmsg(db);
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return verdict;
}

class ZqspoolGuardedFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(zq::test::InstallSamplePrinter(kPrinter, "ink"));
        zq::test::WriteFileBytes(root.path() / "admins", kAdministrators);
        const fs::path document = dir.path() / "bobdoc.txt";
        zq::test::WriteFileBytes(document, "bob's figures: 4711\n");
        const ProcessResult printed = As("bob", {"print", kPrinter, document.string()});
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        spoolFile = zq::MachineStatePath("spool") / kPrinter / "1.spl";
        ASSERT_TRUE(fs::is_regular_file(spoolFile));
        bobsJob = zq::test::ReadFileBytes(spoolFile);
        // Tracing on, and an entry traced, so that there is a log to copy.
        ASSERT_EQ(Zqspool({"store", "set", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode", "--dword", "1"}).exitCode, 0);
        ASSERT_EQ(Zqspool({"caps", kPrinter, "DC_SIZE"}).exitCode, 0);
        ASSERT_TRUE(fs::is_regular_file(zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\trace.log")));
    }

    static ProcessResult Save(const std::string& user, const SavingDialog& d, const fs::path& target,
                              const char* answer)
    {
        return As(user, {"dialog", kPrinter, d.dialog, "--click", d.button, "--save-answer", target.string(),
                         "--answer", answer});
    }
    static std::string Question(const fs::path& target, const char* answer)
    {
        return "message: Confirm Save As: " + target.string() + " already exists. Do you want to replace it? -> " +
               answer + "\n";
    }

    zq::test::ScopedSystemRoot root;
    ScopedEnv admin{"ZQ_USER", "root"};
    ScopedEnv build{"ZQ_BUILD_DIR", fs::path(ZQ_BUILD_LIB_DIR).parent_path().string()};
    zq::test::ScopedTempDir dir;
    fs::path spoolFile;
    std::string bobsJob;
};

// Saved by a plain user over bob's spool file, the list of administrators
// or the registry database, the file is refused where it is written: the
// dialog asks first, as it promised, then says it could not write there and
// why; it does not count as saved. The files are as they were: bob's job
// prints what he printed, the administrators are those listed, and the
// registry database is whole for every later command.
TEST_F(ZqspoolGuardedFilesTest, APlainUsersSavesLeaveTheMachinesFilesAsTheyWere)
{
    const fs::path database = root.path() / ".machine" / "registry.db";
    const fs::path targets[] = {spoolFile, root.path() / "admins", database};
    for (const SavingDialog& d : kSavingDialogs) {
        for (const fs::path& target : targets) {
            SCOPED_TRACE(std::string("dialog ") + d.dialog + " onto " + target.string());
            const ProcessResult r = Save(kPlainUser, d, target, "yes");
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find(Question(target, "yes")), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("message: Diagnostics: " + std::string(d.failure) + target.string() +
                                 ": Access is denied. -> ok\n"),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(r.out.find("result: 1\n"), std::string::npos) << r.out;
            EXPECT_TRUE(zq::test::ReadFileBytes(spoolFile) == bobsJob) << "bob's spool file changed";
            EXPECT_EQ(zq::test::ReadFileBytes(root.path() / "admins"), kAdministrators);
            // Every command writes the live database; what the save would put
            // there is not in it, and it is whole.
            const std::string stored = zq::test::ReadFileBytes(database);
            EXPECT_EQ(stored.rfind("SQLite format 3", 0), 0u);
            EXPECT_EQ(stored.find(Utf16("ORVIX Universal Driver Settings")), std::string::npos);
            EXPECT_EQ(DatabaseCheck(database), "ok");
        }
    }
    const ProcessResult jobs = Zqspool({"jobs", kPrinter});
    ASSERT_EQ(jobs.exitCode, 0) << jobs.err;
    EXPECT_NE(jobs.out.find("user=bob"), std::string::npos) << jobs.out;
    const ProcessResult data = As("bob", {"job-data", kPrinter, "1"});
    EXPECT_EQ(data.exitCode, 0) << data.err;
    EXPECT_TRUE(data.out == bobsJob) << "job-data gave " << data.out.size() << " bytes of " << bobsJob.size();
    const ProcessResult carol = As("carol",
                                   {"store", "set", "HKLM\\SOFTWARE\\ORVIX\\PRINTER", "TraceMode", "--dword", "0"});
    EXPECT_EQ(carol.exitCode, 0) << "carol is no administrator any more: " << carol.err;
}

// The user's own file is replaced only when the user says yes to the
// question; no keeps it, and the dialog saves nothing.
TEST_F(ZqspoolGuardedFilesTest, AnOwnFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const fs::path own = dir.path() / "mine.txt";
    for (const SavingDialog& d : kSavingDialogs) {
        SCOPED_TRACE(std::string("dialog ") + d.dialog);
        zq::test::WriteFileBytes(own, "mine\r\n");
        const ProcessResult no = Save(kPlainUser, d, own, "no");
        ASSERT_EQ(no.exitCode, 0) << no.err;
        EXPECT_NE(no.out.find(Question(own, "no")), std::string::npos) << no.out;
        EXPECT_EQ(no.out.find(d.failure), std::string::npos) << no.out;
        EXPECT_EQ(zq::test::ReadFileBytes(own), "mine\r\n");

        const ProcessResult yes = Save(kPlainUser, d, own, "yes");
        ASSERT_EQ(yes.exitCode, 0) << yes.err;
        EXPECT_NE(yes.out.find(Question(own, "yes")), std::string::npos) << yes.out;
        EXPECT_EQ(yes.out.find(d.failure), std::string::npos) << yes.out;
        EXPECT_NE(zq::test::ReadFileBytes(own), "mine\r\n");
        EXPECT_GT(fs::file_size(own), 16u);
    }
}

// A folder for the pictures where a plain user may not write is refused
// before anything is made there, the folder included.
TEST_F(ZqspoolGuardedFilesTest, ScreenshotsOfAPlainUserLeaveNoFolderWhereTheyMayNotGo)
{
    struct Case {
        fs::path folder;
        std::string place;
    };
    const Case cases[] = {
        {spoolFile.parent_path() / "shots",
         "in the spool's folder, whose files only the spooler and administrators write"},
        {root.path() / ".machine" / "shots",
         "among the machine's own records (registry database, security records, locks), which only administrators "
         "write"},
        {zq::MapWindowsPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3") / "shots",
         "in the printer drivers' folder, whose files only administrators write"},
        {zq::MapWindowsPath(u"C:\\Users") / "bob" / "shots",
         "in another user's profile, which only that user and administrators write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.string());
        const ProcessResult r = As(kPlainUser, {"screenshots", kPrinter, c.folder.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "zqspool: screenshots: cannot write " + c.folder.string() + ": it is " + c.place + "\n");
        EXPECT_FALSE(fs::exists(c.folder));
    }
}

// add-monitor looks at the library by loading it, which runs its code: a
// plain user is refused before that. An administrator's run shows that the
// library does leave its mark when it is loaded.
TEST(ZqspoolAddMonitorRights, APlainUserIsRefusedBeforeTheLibraryIsLoaded)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
    const fs::path mark = dir.path() / "loaded";
    ScopedEnv marking("ZQ_TEST_LOAD_MARK", mark.string());
    const std::string library = std::string(ZQ_BUILD_LIB_DIR) + "/libzqtestloadmark.so";
    const ProcessResult dave = As(kPlainUser, {"add-monitor", "Marked", "--library", library});
    EXPECT_EQ(dave.exitCode, 1);
    EXPECT_EQ(dave.err, "zqspool: add-monitor: Marked: access denied (an administrator of the machine is needed) "
                        "(error 5)\n");
    EXPECT_FALSE(fs::exists(mark)) << "the library was loaded for a plain user";

    const ProcessResult admin = As("root", {"add-monitor", "Marked", "--library", library});
    EXPECT_EQ(admin.exitCode, 1);
    EXPECT_NE(admin.err.find("has no InitializePrintMonitor2"), std::string::npos) << admin.err;
    EXPECT_TRUE(fs::exists(mark));
}

} // namespace
