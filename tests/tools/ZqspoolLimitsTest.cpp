// zqspool at the limits of names and values: values too large for the
// registry (sparse files of 2 GiB and more), input that is no regular file, a
// damaged registry, names too long and names that are not UTF-8.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::ScopedSystemRoot;

using zq::test::Zqspool;

// Runs zqspool against a scoped system root and checks that what it cannot do ends in exit code 1,
// no signal and a message that names the cause. Tests on the fixture begin with a printer named
// Demo. The damage tests build a registry with ordinary commands, overwrite or delete its files
// between runs, and look at what later commands report. The document test pads one file of an
// installed sample printer instead. ExpectError searches stderr for a fragment, so a test that
// needs the exact line count or prefix checks that itself.
void ExpectError(const ProcessResult& r, const std::string& fragment)
{
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
}

// A file of `size` bytes that holds "ABCDEFGH" and then a hole; false when the
// file system cannot hold a file that large.
bool MakeSparseFile(const fs::path& file, std::uint64_t size)
{
    // O_TRUNC empties a file left under the same name, so the eight bytes written next are all its
    // data and the rest can only be the hole.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    // ftruncate grows the file without writing to it, which is why gigabytes cost almost no disk
    // space here. It runs only after the full write succeeded, and it fails where the file system
    // caps file sizes lower.
    const bool made = ::write(fd, "ABCDEFGH", 8) == 8 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    // Comparing the real size also catches a narrowed cast: with a 32-bit off_t, 4 GiB + 16 would
    // become 16, ftruncate would succeed, and only this test would return false.
    return made && fs::file_size(file) == size;
}

// The members are constructed before SetUp runs, so the printer is added inside the scoped root. A
// fatal failure in SetUp keeps the test body from running, so the tests can rely on Demo being
// there.
class ZqspoolLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto r = Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ScopedSystemRoot root;
    zq::test::ScopedTempDir files;
};

TEST_F(ZqspoolLimitsTest, BinaryFileLargerThanAValueIsRefusedNotCut)
{
    // One byte past the limit tests the boundary itself. 2 GiB is 2^31, one more than a signed
    // 32-bit size holds, and 4 GiB + 16 cut to 32 bits is 16, which would pass for a small, valid
    // value.
    const std::uint64_t sizes[] = {std::uint64_t(zq::kMaxRegistryValueBytes) + 1, 2ull << 30, (4ull << 30) + 16};
    for (std::uint64_t size : sizes) {
        const fs::path big = files.path() / ("big-" + std::to_string(size));
        // The skip leaves the whole test, so the larger sizes are not tried either; sizes already
        // handled have had their checks.
        if (!MakeSparseFile(big, size))
            GTEST_SKIP() << "the file system of " << files.path() << " cannot hold a file of " << size << " bytes";
        const std::vector<std::vector<std::string>> commands = {
            {"reg", "add", "HKLM\\SOFTWARE\\Big", "Blob", "--binary-file", big.string()},
            {"set-data", "Demo", "Blob", "--binary-file", big.string()},
        };
        for (const auto& command : commands) {
            ExpectError(Zqspool(command), "larger than a registry value may be");
        }
        // A refusal must leave nothing behind. Reading both places back catches a value that was
        // stored in part before the command failed.
        ExpectError(Zqspool({"reg", "query", "HKLM\\SOFTWARE\\Big", "Blob"}), "not found");
        ExpectError(Zqspool({"get-data", "Demo", "Blob"}), "not found");
        // Each file goes before the next size is made, so the big files never stand side by side.
        fs::remove(big);
    }
}

TEST_F(ZqspoolLimitsTest, BinaryFileMustBeARegularFile)
{
    // /dev/null opens and reads as empty, so without a check of the file type it would be stored
    // as an empty value. The directory is the other kind of path that exists but is no regular
    // file.
    for (const std::string& source : {std::string("/dev/null"), files.path().string()}) {
        ExpectError(Zqspool({"set-data", "Demo", "Blob", "--binary-file", source}), "not a regular file");
    }
    // A path that names nothing gets a different message from one that names the wrong kind of
    // thing.
    ExpectError(Zqspool({"set-data", "Demo", "Blob", "--binary-file", (files.path() / "missing").string()}),
                "cannot read");
}

TEST_F(ZqspoolLimitsTest, PrinterNameBeyondTheLimitIsTooLong)
{
    const std::string tooLong(zq::kMaxPrinterNameChars + 1, 'x');
    ExpectError(Zqspool({"add-printer", tooLong, "--driver", "ORVIX Universal Driver", "--port", "FILE:"}), "too long");
    // The length rule holds for looking a printer up as well as for adding one: the answer is that
    // the name is too long, not that there is no such printer.
    ExpectError(Zqspool({"get-data", std::string(10000, 'x'), "Value"}), "too long");
    // A name of 200 accented letters (400 bytes of UTF-8) is a valid name.
    std::string accents;
    // Each pass appends U+00E9, two bytes in UTF-8 but one character, so a limit counted in bytes
    // would see 400 where the name has 200.
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    auto added = Zqspool({"add-printer", accents, "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
    EXPECT_EQ(added.exitCode, 0) << added.err;
}

TEST_F(ZqspoolLimitsTest, NamesThatAreNotUtf8AreRefused)
{
    // A valid name with the same beginning exists first, so the damaged names below have a near
    // neighbour they must not be taken for.
    ASSERT_EQ(Zqspool({"add-printer", "caf\xC3\xA9", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}).exitCode,
              0);
    // \xC3 and \xC4 each open a two-byte sequence and \xE9 a three-byte one, but the string ends
    // before the bytes that should follow. The rows cover printer names in adding, reading and
    // writing, then a registry key and a value name.
    const std::vector<std::vector<std::string>> commands = {
        {"add-printer", "caf\xC3", "--driver", "ORVIX Universal Driver", "--port", "FILE:"},
        {"add-printer", "caf\xC4", "--driver", "ORVIX Universal Driver", "--port", "FILE:"},
        {"get-data", "caf\xC4", "Value"},
        {"set-data", "caf\xC3", "Value", "--dword", "1"},
        {"reg", "add", "HKLM\\SOFTWARE\\caf\xC4"},
        {"reg", "add", "HKLM\\SOFTWARE\\Names", "caf\xE9", "--dword", "1"},
    };
    for (const auto& command : commands) {
        ExpectError(Zqspool(command), "not valid UTF-8");
    }
    auto list = Zqspool({"list"});
    // EF BF BD is U+FFFD, the replacement character. Finding it after "caf" would mean a broken
    // name had been converted with loss and stored as a printer.
    EXPECT_EQ(list.out.find("caf\xEF\xBF\xBD"), std::string::npos) << list.out;
}

TEST(ZqspoolDamageTest, DamagedRegistryIsReportedByReads)
{
    ScopedSystemRoot root;
    auto added = Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const fs::path db = zq::MachineStatePath("registry.db");
    // The first 4096 bytes stay as they are, SQLite's file header among them, so the file still
    // looks like a database and the damage shows only when later pages are read.
    constexpr std::size_t kPage = 4096;
    const auto size = fs::file_size(db);
    // Guards the subtraction below: with a smaller file the unsigned difference would wrap to a
    // huge length.
    ASSERT_GT(size, kPage);
    {
        // Opening for both reading and writing keeps the contents, where out alone would empty the
        // file. The block closes the stream, so the bytes are written out before the next command
        // runs.
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(kPage));
        const std::string garbage(static_cast<std::size_t>(size) - kPage, '\x5A');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    ExpectError(Zqspool({"list"}), "the registry database is corrupt");
    ExpectError(Zqspool({"get-data", "Demo", "Value"}), "the registry database is corrupt");
    ExpectError(Zqspool({"reg", "query", "HKLM\\SOFTWARE"}), "the registry database is corrupt");
}

TEST(ZqspoolDamageTest, AValueTheKeyListsButCannotGiveIsReportedNotLeftOut)
{
    ScopedSystemRoot root;
    for (int i = 0; i < 20; ++i) {
        auto added = Zqspool({"reg", "add", "HKLM\\SOFTWARE\\Listed", "v" + std::to_string(i), "--dword", "7"});
        ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    const fs::path db = zq::MachineStatePath("registry.db");
    // The index the values are looked up by name through: its first page zeroed.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // SQLite stores no SQL text for the indexes it creates itself for UNIQUE and PRIMARY KEY
    // constraints, so "sql IS NULL" picks that index of vals.
    ASSERT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'vals' AND "
                                 "sql IS NULL",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const sqlite3_int64 page = sqlite3_column_int64(statement, 0);
    // Statements are finalized before the connection closes, because sqlite3_close refuses with
    // SQLITE_BUSY while one is open.
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA page_size", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const sqlite3_int64 pageSize = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    // Page 1 holds the file header and the schema. Zeroing it would break the whole database
    // instead of the lookup by name alone.
    ASSERT_GT(page, 1);
    {
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers pages from 1, so page 5 with 4096-byte pages starts at 4 * 4096 = 16384.
        file.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
        const std::string zeros(static_cast<std::size_t>(pageSize), '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    // The names can still be listed, but fetching one goes through the zeroed index. The query has
    // to fail and name the value, not print a shorter list with exit code 0.
    const auto listed = Zqspool({"reg", "query", "HKLM\\SOFTWARE\\Listed"});
    EXPECT_EQ(listed.exitCode, 1) << listed.out;
    EXPECT_NE(listed.err.find("zqspool: reg query: HKLM\\SOFTWARE\\Listed: the value v0 is listed but cannot be read: "
                              "the registry database is corrupt"),
              std::string::npos)
        << listed.err;
}

TEST(ZqspoolDamageTest, ADeletedDatabaseIsReportedMissingNotStartedAgain)
{
    ScopedSystemRoot root;
    auto added = Zqspool({"add-printer", "Demo", "--driver", "ORVIX Universal Driver", "--port", "FILE:"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const fs::path db = zq::MachineStatePath("registry.db");
    // This marker stays while the database goes, leaving a root that shows it once had a registry.
    ASSERT_TRUE(fs::exists(zq::MachineStatePath("registry.created")));
    // The -wal and -shm files are SQLite's companions to the database. They may not exist, and
    // fs::remove then just returns false.
    for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"})
        fs::remove(zq::MachineStatePath(name));
    // add-printer is in the list because a command that writes has the most reason to create a
    // database.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"},
          {"reg", "query", "HKLM\\SOFTWARE"},
          {"add-printer", "Other", "--driver", "ORVIX Universal Driver", "--port", "FILE:"}}) {
        SCOPED_TRACE(command[0]);
        const auto r = Zqspool(command);
        ExpectError(r,
                    "the machine's registry is missing: " + db.string() + " is gone from a system root that had one");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(db)) << "no empty machine was started in its place";
}

// A model or style document larger than the driver reads is named with the
// limit by every command that needed it, not taken for a missing model, a
// missing dialog or a job the driver cancelled. The printer's own copy of the
// document (the one its queue reads) is padded with a comment, and the
// compiled copies are removed so that the document is read again.
TEST(ZqspoolDocumentLimitTest, AModelOrStyleDocumentPastTheLimitIsNamed)
{
    struct Case {
        const char* document;
        std::vector<std::vector<std::string>> commands;
    };
    zq::test::ScopedTempDir files;
    const std::string text = (files.path() / "hello.txt").string();
    zq::test::WriteFileBytes(text, "hello\n");
    const std::string out = (files.path() / "ink.devmode").string();
    const Case cases[] = {
        {"ZQCFGXI.XML",
         {{"settings", "Ink"},
          {"properties", "Ink", "--ok"},
          {"dialog", "Ink", "3860", "--ok"},
          {"print", "Ink", text},
          {"devmode", "document", "Ink", "--out", out}}},
        {"ZQUSTX.XML", {{"properties", "Ink", "--ok"}, {"dialog", "Ink", "3860", "--ok"}}},
    };
    // Each document gets a new root and a new printer, so the padding of one case cannot cause the
    // failures of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ScopedSystemRoot root;
        zq::test::InstallSamplePrinter("Ink", "ink");
        const fs::path data = root.path() / "c" / "ProgramData" / "ORVIX" / "ORVIX Universal Driver";
        fs::path padded;
        // The printer's copy lies in a folder whose name starts with '{'. If there is none, padded
        // stays empty and the assertion below stops the test.
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.is_directory() && entry.path().filename().string().front() == '{')
                padded = entry.path() / c.document;
        ASSERT_TRUE(fs::is_regular_file(padded)) << padded;
        std::string document = zq::test::ReadFileBytes(padded);
        const std::size_t declarationEnd = document.find("?>") + 2;
        // The comment goes after "?>" because XML allows nothing before its declaration. 9 << 20
        // is 9437184 blanks, past 8 MiB (8388608), and a comment leaves the content unchanged, so
        // size is the only thing wrong.
        document.insert(declarationEnd, "<!--" + std::string(9u << 20, ' ') + "-->");
        zq::test::WriteFileBytes(padded, document);
        fs::remove_all(data / "ConvBinData");
        for (const auto& command : c.commands) {
            SCOPED_TRACE(command[0]);
            const ProcessResult r = Zqspool(command);
            ExpectError(r, padded.string() + " holds " + std::to_string(document.size()) +
                               " bytes, more than the 8 MiB the driver reads of a model or style document\n");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("zqspool: " + command[0] + ": ", 0), 0u) << r.err;
        }
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
