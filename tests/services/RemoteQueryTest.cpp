/*
 * Checks how CRemoteCmd reads a setting back from a printer. One test feeds reply texts straight
 * to the parser; the others run the whole query through a shared library loaded by path. The tests
 * steer that library with the files "channel" and "reply" in the stmcomm directory, and learn from
 * "last_export" and "last_query" which export was called and with which bytes. These files must
 * therefore be written before QueryValue is called and read after it.
 */
#include "services/RemoteCmd.h"

#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using CommuUtil::CRemoteCmd;

namespace {

constexpr char16_t kRemoteQueryPrinter[] = u"Ink One";

// The directory comes from a macro that the build has to define.
std::u16string RemoteQueryLibrary(const char* name)
{
    return zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/" + name);
}

// The directory is worked out from SystemRoot on each call, so it follows root_, which is in place
// before SetUp creates the directory.
class RemoteQueryTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(Dir()); }
    static std::filesystem::path Dir() { return zq::SystemRoot() / "stmcomm"; }
    static void Put(const char* name, const std::string& bytes) { zq::test::WriteFileBytes(Dir() / name, bytes); }
    // A missing file reads as an empty text, so a query that never reached the library shows up as
    // a failed comparison.
    static std::string Got(const char* name)
    {
        return std::filesystem::exists(Dir() / name) ? zq::test::ReadFileBytes(Dir() / name) : std::string();
    }

    zq::test::ScopedSystemRoot root_;
    // This library offers the remote and the D4 export, the other one just the D4 export.
    const std::u16string full_ = RemoteQueryLibrary("libzqstmcomm.so");
    const std::u16string d4Only_ = RemoteQueryLibrary("libzqstmcommd4.so");
};

const std::string kHead = "@BDC PS\r\n";

} // namespace

TEST(RemoteReplyTest, ParsesTheValueAfterThePrefix)
{
    // After the prefix the digits are hexadecimal with the low byte first: 2C01 is 0x012C, or 300.
    // For command 1 the reply is in seconds and the result in minutes, so 100E is 0x0E10, or 3600,
    // and gives 60. FFFF is a valid reply that means 0, whereas 751 or 43201 are refused. The
    // remote path answers with an upper case prefix and the other path with a lower case one, and
    // the two are not interchangeable.
    const struct {
        DWORD command;
        BOOL remote;
        std::string text;
        BOOL ok;
        DWORD value;
    } cases[] = {
        {0, TRUE, "OT:012C01", TRUE, 300}, // 0x012C written low byte first
        {0, FALSE, "ot:012C01;", TRUE, 300},
        {0, TRUE, "OT:01FFFF", TRUE, 0},
        {0, TRUE, "OT:01EF02", FALSE, 0}, // 751
        {0, TRUE, "OT:01EE02", TRUE, 750},
        {0, TRUE, "OT:012C0", FALSE, 0},  // too few characters
        {0, TRUE, "ot:012C01", FALSE, 0}, // prefix of the other path
        {0, TRUE, "OT:01zz01", FALSE, 0},
        {1, TRUE, "EX:00000034:100E", TRUE, 60}, // 0x0E10 seconds
        {1, FALSE, "ex:00000034:C0A8", TRUE, 720},
        {1, TRUE, "EX:00000034:C1A8", FALSE, 0}, // above 43200 seconds
        {1, TRUE, "EX:00000034:FFFF", TRUE, 0},
        {2, TRUE, "ON:01", TRUE, 1},
        {2, FALSE, "on:00", TRUE, 0},
        {2, TRUE, "ON:02", FALSE, 0},
        {2, TRUE, "ON:1", FALSE, 0},
        {3, TRUE, "DO:01", TRUE, 1},
        {3, FALSE, "do:05", FALSE, 0},
        {4, TRUE, "OT:012C01", FALSE, 0},
    };
    for (const auto& c : cases) {
        CRemoteCmd cmd(c.command);
        // Starts at a value that no row expects, so the rows with 0 prove that a failed parse
        // clears it.
        DWORD value = 12345;
        EXPECT_EQ(c.ok, cmd.ParseValueReply(reinterpret_cast<const BYTE*>(c.text.data()),
                                            static_cast<DWORD>(c.text.size()), &value, c.remote))
            << c.text;
        EXPECT_EQ(c.value, value) << c.text;
    }
}

TEST_F(RemoteQueryTest, UsesTheRemoteExportWhenTheChannelSaysSo)
{
    Put("channel", "2");
    Put("reply", kHead + "OT:012C01");
    CRemoteCmd cmd(0);
    DWORD value = 0;
    ASSERT_TRUE(cmd.QueryValue(kRemoteQueryPrinter, full_.c_str(), &value));
    EXPECT_EQ(300u, value);
    EXPECT_EQ("remote", Got("last_export"));
    // The query contains a zero byte, so its length is given; without it the text would end after
    // three characters.
    EXPECT_EQ(std::string("OT\x02\x00\x01\x01", 6), Got("last_query"));
}

TEST_F(RemoteQueryTest, UsesTheD4ExportOnChannelZeroOrWithoutRemoteExports)
{
    const struct {
        bool d4Only;
        const char* channel;
    } cases[] = {{false, "0"}, {true, "-1"}};
    // Channel -1 is harmless with the library that has no remote export, although the same answer
    // makes the query fail with the full library in the next test.
    for (const auto& c : cases) {
        Put("channel", c.channel);
        Put("reply", kHead + "ex:00000034:100E");
        CRemoteCmd cmd(1);
        DWORD value = 0;
        ASSERT_TRUE(cmd.QueryValue(kRemoteQueryPrinter, (c.d4Only ? d4Only_ : full_).c_str(), &value)) << c.d4Only;
        EXPECT_EQ(60u, value);
        EXPECT_EQ("d4", Got("last_export"));
        EXPECT_EQ(std::string("ex\x05\x00\x01\x00\x00\x00\x34", 9), Got("last_query"));
    }
}

TEST_F(RemoteQueryTest, FailuresLeaveTheValueZero)
{
    const struct {
        const char* what;
        const char* channel;
        std::string reply;
        bool hasReply;
    } cases[] = {
        {"channel fails", "-1", kHead + "ON:01", true},
        {"no reply", "1", "", false},
        {"wrong header", "1", "@BDC ST\r\nON:01", true},
        {"reply shorter than header and prefix", "1", kHead + "ON", true},
        {"value out of range", "1", kHead + "ON:07", true},
    };
    for (const auto& c : cases) {
        Put("channel", c.channel);
        // Takes away the reply of the previous round; otherwise the "no reply" row would read it.
        std::filesystem::remove(Dir() / "reply");
        if (c.hasReply)
            Put("reply", c.reply);
        CRemoteCmd cmd(2);
        // A failed query must overwrite this, so a caller never goes on with an old value.
        DWORD value = 77;
        EXPECT_FALSE(cmd.QueryValue(kRemoteQueryPrinter, full_.c_str(), &value)) << c.what;
        EXPECT_EQ(0u, value) << c.what;
    }
}

TEST_F(RemoteQueryTest, MissingLibraryOrCommandFails)
{
    Put("channel", "1");
    Put("reply", kHead + "DO:01");
    DWORD value = 5;
    CRemoteCmd cmd(3);
    EXPECT_FALSE(cmd.QueryValue(kRemoteQueryPrinter, RemoteQueryLibrary("libmissing.so").c_str(), &value));
    EXPECT_EQ(0u, value);
    // The same object works once the library can be loaded, so a failed load leaves nothing behind
    // that blocks a later query.
    ASSERT_TRUE(cmd.QueryValue(kRemoteQueryPrinter, full_.c_str(), &value));
    EXPECT_EQ(1u, value);
    // The value is still 1 from the successful query, so the 0 below shows that a refused command
    // clears it too.
    CRemoteCmd maintenance(5);
    EXPECT_FALSE(maintenance.QueryValue(kRemoteQueryPrinter, full_.c_str(), &value));
    EXPECT_EQ(0u, value);
}
