// A user's hive (HKU\<user>, that user's HKCU) holds the user's own settings,
// the restricted-function name and sealed password among them: `zqspool reg`
// gives it to that user, SYSTEM and the machine's administrators only, and
// tells anyone else in words why it does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::ScopedSystemRoot;
using zq::test::Zqspool;

constexpr char kDriverKey[] = "SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";

class ZqspoolUserHiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* owner : {"root", "bob"}) {
            ScopedEnv user("ZQ_USER", owner);
            const ProcessResult added = Zqspool(
                {"reg", "add", std::string("HKCU\\") + kDriverKey, "ZQRFUM", "--string", std::string(owner) + "-rf"});
            ASSERT_EQ(added.exitCode, 0) << added.err;
        }
        // Written once the root holds a machine (a root holding anything else is refused).
        zq::test::WriteFileBytes(root.path() / "admins", "ann\n");
    }

    ScopedSystemRoot root;
};

// The whole refusal: one line naming the hive and its owner's rule, nothing
// of the hive on standard output.
void ExpectRefused(const ProcessResult& r, const std::string& hive)
{
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("access denied: " + hive + " belongs to another user"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("-rf"), std::string::npos) << r.err;
}

TEST_F(ZqspoolUserHiveTest, OnlyTheOwnerAndAdministratorsReadAHive)
{
    struct Spelling {
        std::string key; // the owner's name stands where "%" is
        std::string hive;
    } spellings[] = {
        {std::string("HKU\\%\\") + kDriverKey, "HKU\\%"},
        {std::string("HKEY_USERS\\%\\") + kDriverKey, "HKEY_USERS\\%"},
        {"hku\\%\\software\\orvix\\printer\\orvix universal driver", "hku\\%"},
        {"HKU\\%", "HKU\\%"},
    };
    auto fill = [](std::string text, const std::string& owner) {
        for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%'))
            text.replace(at, 1, owner);
        return text;
    };
    struct Case {
        const char* caller;
        const char* owner;
        const char* ownerSpelt;
        bool reads;
    } cases[] = {
        {"bob", "root", "root", false}, {"bob", "root", "ROOT", false}, {"carol", "bob", "Bob", false},
        {"root", "bob", "bob", true},   {"ann", "root", "root", true},  {"SYSTEM", "bob", "BOB", true},
        {"bob", "bob", "bob", true},    {"BOB", "bob", "bob", true},
    };
    for (const auto& c : cases) {
        ScopedEnv user("ZQ_USER", c.caller);
        for (const auto& spelling : spellings) {
            const std::string key = fill(spelling.key, c.ownerSpelt);
            SCOPED_TRACE(std::string(c.caller) + ": reg query " + key);
            const bool wholeHive = spelling.key == spelling.hive;
            const ProcessResult query = wholeHive ? Zqspool({"reg", "query", key})
                                                  : Zqspool({"reg", "query", key, "ZQRFUM"});
            if (!c.reads) {
                ExpectRefused(query, fill(spelling.hive, c.ownerSpelt));
                continue;
            }
            EXPECT_EQ(query.exitCode, 0) << query.err;
            if (wholeHive)
                EXPECT_EQ(query.out, key + "\n" + key + "\\SOFTWARE\n");
            else
                EXPECT_EQ(query.out, "    ZQRFUM\tREG_SZ\t" + std::string(c.owner) + "-rf\n");
        }
    }
}

TEST_F(ZqspoolUserHiveTest, EveryUserListsTheHivesButChangesOnlyTheirOwn)
{
    ScopedEnv user("ZQ_USER", "bob");
    const ProcessResult listed = Zqspool({"reg", "query", "HKU"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "HKU\nHKU\\bob\nHKU\\root\n");

    const std::string theirs = std::string("HKU\\root\\") + kDriverKey;
    ExpectRefused(Zqspool({"reg", "add", theirs, "ZQRFUM", "--string", "mallory"}), "HKU\\root");
    ExpectRefused(Zqspool({"reg", "delete", theirs, "ZQRFUM"}), "HKU\\root");
    ExpectRefused(Zqspool({"reg", "delete", theirs}), "HKU\\root");

    ScopedEnv admin("ZQ_USER", "root");
    const ProcessResult kept = Zqspool({"reg", "query", theirs, "ZQRFUM"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(kept.out, "    ZQRFUM\tREG_SZ\troot-rf\n");
}

} // namespace
