// The store group of zqspool drives the settings store; what it sets switches
// the trace log of every process.
#include "platform/SystemRoot.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kZqspool = std::string(ZQ_BUILD_LIB_DIR) + "/../tools/zqspool/zqspool";
const std::string kStoreCommandLibrary = std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so";
constexpr char kStoreCommandPrinterKey[] = "HKLM\\SOFTWARE\\ORVIX\\PRINTER";

class StoreCommandTest : public testing::Test {
protected:
    // Runs one store action in a process of its own and adds the library option that the tests
    // share. Nothing stays in memory between two calls, so what a later call sees has come through
    // the store's file.
    zq::test::ProcessResult Store(std::vector<std::string> args)
    {
        args.insert(args.begin(), "store");
        args.push_back("--library");
        args.push_back(kStoreCommandLibrary);
        return zq::test::RunProgram(kZqspool, args);
    }
    fs::path TraceFile() const { return zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\trace.log"); }
    // Runs the traced helper as another process. It makes two entries and reads the trace mode for
    // itself, so the tests change the mode only through the store.
    zq::test::ProcessResult TracedOperation()
    {
        return zq::test::RunProgram(zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "tracewriter"),
                                    {"2", "DDI::CZQUnivDDI::Op", "checked"});
    }

    zq::test::ScopedSystemRoot root_;
    // The store's values are the machine's: changed by its administrators.
    zq::test::ScopedEnv admin_{"ZQ_USER", "root"};
};

} // namespace

TEST_F(StoreCommandTest, TraceModeSetByCommandSwitchesTheTraceLog)
{
    auto set = Store({"set", kStoreCommandPrinterKey, "TraceMode", "--dword", "1"});
    ASSERT_EQ(0, set.exitCode) << set.err;
    auto get = Store({"get", kStoreCommandPrinterKey, "TraceMode"});
    ASSERT_EQ(0, get.exitCode) << get.err;
    // The output separates name, type and value by tabs.
    EXPECT_NE(std::string::npos, get.out.find("TraceMode\tREG_DWORD\t1"));
    // The file holds exactly the hand-built fixture: only TraceMode = 1.
    EXPECT_TRUE(zq::test::SameBytes(
        zq::test::ReadFileBytes(fs::path(ZQ_TEST_DATA_DIR) / "store" / "tracemode1.aud"),
        zq::test::ReadFileBytes(zq::MapWindowsPath(u"C:\\ProgramData\\ORVIX\\PRINTER\\ZQAUDL02.AUD"))));

    // The traced operation checks TraceMode itself, as every driver entry does.
    ASSERT_EQ(0, TracedOperation().exitCode);
    // Kept for the end of the test, where the log must still be the same.
    const std::string text = zq::test::ReadFileBytes(TraceFile());
    // The 19-character name is padded with 21 blanks to 40, and one more blank precedes the comma.
    // The time has doubled colons and three decimals, and two numbers of at least four digits
    // follow.
    const std::regex header("DDI::CZQUnivDDI::Op {21} ,\\d\\d::\\d\\d::\\d\\d\\.\\d{3},\\d{4,},\\d{4,}\r\nentry 0\r\n"
                            "DDI::CZQUnivDDI::Op {21} ,\\d\\d::\\d\\d::\\d\\d\\.\\d{3},\\d{4,},\\d{4,}\r\nentry 1\r\n");
    // The whole file has to match, so a third entry or any extra line would fail.
    EXPECT_TRUE(std::regex_match(text, header)) << text;

    ASSERT_EQ(0, Store({"set", kStoreCommandPrinterKey, "TraceMode", "--dword", "0"}).exitCode);
    ASSERT_EQ(0, TracedOperation().exitCode);
    // With the mode back at 0, the operation still succeeds but adds nothing to the log.
    EXPECT_EQ(text, zq::test::ReadFileBytes(TraceFile()));
}

TEST_F(StoreCommandTest, StringValuesAndDeletion)
{
    const std::string key = std::string(kStoreCommandPrinterKey) + "\\ORVIX Universal Driver";
    ASSERT_EQ(0, Store({"set", key, "TempFilePath", "--string", "C:\\Temp"}).exitCode);
    auto get = Store({"get", key, "TempFilePath"});
    EXPECT_NE(std::string::npos, get.out.find("REG_SZ\tC:\\Temp"));
    // With a value name, delete removes that value; without one, as below, it removes the key. The
    // key is still there to delete after its value has gone.
    ASSERT_EQ(0, Store({"delete", key, "TempFilePath"}).exitCode);
    EXPECT_NE(0, Store({"get", key, "TempFilePath"}).exitCode);
    ASSERT_EQ(0, Store({"delete", key}).exitCode);
    EXPECT_NE(0, Store({"get", key, "Anything"}).exitCode);
}

TEST_F(StoreCommandTest, BadUseFailsWithOneLine)
{
    struct Row {
        std::vector<std::string> args;
        const char* reason;
    };
    // One row for each kind of misuse: a key outside the allowed root, a missing value name, data
    // given to a reading action, and an action that does not exist.
    const Row rows[] = {
        {{"set", "HKCU\\SOFTWARE", "V", "--dword", "1"}, "not below HKLM"},
        {{"get", kStoreCommandPrinterKey}, "a value name is needed"},
        {{"get", kStoreCommandPrinterKey, "V", "--dword", "1"}, "takes no data options"},
        {{"frob", kStoreCommandPrinterKey, "V"}, "unknown action"},
    };
    for (const Row& row : rows) {
        const auto result = Store(row.args);
        EXPECT_EQ(1, result.exitCode);
        EXPECT_NE(std::string::npos, result.err.find(row.reason)) << result.err;
        // Exactly one line end means that the reason is not followed by a usage text or a second
        // message.
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n'));
    }
    // This goes round Store, which would add the working library to the command.
    const auto noLibrary = zq::test::RunProgram(
        kZqspool, {"store", "get", kStoreCommandPrinterKey, "V", "--library", "/nowhere.so"});
    EXPECT_EQ(1, noLibrary.exitCode);
    EXPECT_NE(std::string::npos, noLibrary.err.find("cannot load"));
}

// A machine-wide value is changed by administrators only: another user's set
// and delete are refused as reg add refuses them, and leave the value as it is.
TEST_F(StoreCommandTest, OnlyAdministratorsChangeTheStore)
{
    // The value is set as an administrator first, so that the refused attempts below have
    // something to leave unchanged.
    ASSERT_EQ(0, Store({"set", kStoreCommandPrinterKey, "TraceMode", "--dword", "1"}).exitCode);
    const std::string refusal = "access denied (an administrator of the machine is needed) (error 5)";
    {
        // Takes the place of the fixture's user until the block ends, and the commands after it
        // run as root again.
        zq::test::ScopedEnv dave("ZQ_USER", "dave");
        // The reg group is run directly, because Store would put its own group name in front and
        // add the library option.
        const auto regAdd = zq::test::RunProgram(kZqspool,
                                                 {"reg", "add", kStoreCommandPrinterKey, "TraceMode", "--dword", "5"});
        EXPECT_EQ(1, regAdd.exitCode);
        EXPECT_NE(std::string::npos, regAdd.err.find(refusal)) << regAdd.err;
        const auto set = Store({"set", kStoreCommandPrinterKey, "TraceMode", "--dword", "5"});
        EXPECT_EQ(1, set.exitCode);
        // The whole message is compared here, including its single line end, while for reg add
        // only the shared reason is looked for.
        EXPECT_EQ("zqspool: store set: " + std::string(kStoreCommandPrinterKey) + ": " + refusal + "\n", set.err);
        const auto remove = Store({"delete", kStoreCommandPrinterKey, "TraceMode"});
        EXPECT_EQ(1, remove.exitCode);
        EXPECT_EQ("zqspool: store delete: " + std::string(kStoreCommandPrinterKey) + ": " + refusal + "\n", remove.err);
        // Deleting the whole key is refused too; otherwise it would be a way around the protection
        // of its values.
        const auto removeKey = Store({"delete", kStoreCommandPrinterKey});
        EXPECT_EQ(1, removeKey.exitCode);
        EXPECT_NE(std::string::npos, removeKey.err.find(refusal)) << removeKey.err;
        // Reading stays everyone's.
        const auto get = Store({"get", kStoreCommandPrinterKey, "TraceMode"});
        EXPECT_EQ(0, get.exitCode) << get.err;
        // The value is still 1 after two refused attempts to write 5 and two to delete.
        EXPECT_NE(std::string::npos, get.out.find("TraceMode\tREG_DWORD\t1")) << get.out;
    }
    // The same command that was refused above now succeeds, so the refusal depended on the user
    // and not on the arguments.
    const auto set = Store({"set", kStoreCommandPrinterKey, "TraceMode", "--dword", "5"});
    EXPECT_EQ(0, set.exitCode) << set.err;
    EXPECT_NE(std::string::npos, Store({"get", kStoreCommandPrinterKey, "TraceMode"}).out.find("REG_DWORD\t5"));
    const auto remove = Store({"delete", kStoreCommandPrinterKey, "TraceMode"});
    EXPECT_EQ(0, remove.exitCode) << remove.err;
    // Reading a deleted value fails, which confirms that the administrator's delete took effect.
    EXPECT_EQ(1, Store({"get", kStoreCommandPrinterKey, "TraceMode"}).exitCode);
}
