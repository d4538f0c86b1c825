/*
 * Checks data protection across process borders by running a helper program that seals or opens
 * text for the user named in ZQ_USER. Sealed blobs travel back through the helper's standard
 * output and go in again as an argument. All runs of a test share one scoped system root.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

zq::test::ProcessResult Tool(const std::vector<std::string>& args)
{
    return zq::test::RunProgram(zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "protect_tool"), args);
}

TEST(DataProtectionProcess, BlobsOpenInAnotherProcessOfTheSameUserOnly)
{
    zq::test::ScopedSystemRoot root;
    std::string blob;
    {
        // Scoped to this block, so alice's setting is gone before bob's is made below.
        zq::test::ScopedEnv user("ZQ_USER", "alice");
        auto made = Tool({"protect", "s3cret"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        blob = made.out;
        auto opened = Tool({"unprotect", blob});
        ASSERT_EQ(opened.exitCode, 0) << opened.err;
        EXPECT_EQ(opened.out, "s3cret");
    }
    zq::test::ScopedEnv user("ZQ_USER", "bob");
    auto refused = Tool({"unprotect", blob});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
}

TEST(DataProtectionProcess, ProcessesRacingOnTheFirstUseShareOneKey)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv user("ZQ_USER", "carol");
    constexpr int kProcesses = 6;
    // Declared after root and user, so an early return destroys the futures first; each waits for
    // its task, and no helper outlives the settings it runs under.
    std::vector<std::future<zq::test::ProcessResult>> runs;
    for (int i = 0; i < kProcesses; ++i)
        runs.push_back(std::async(std::launch::async, [i] { return Tool({"protect", "text-" + std::to_string(i)}); }));
    std::vector<std::string> blobs;
    // All six blobs are collected before the first is opened, so the key has settled by then and a
    // blob sealed under another key cannot open.
    for (auto& run : runs) {
        auto result = run.get();
        ASSERT_EQ(result.exitCode, 0) << result.err;
        blobs.push_back(result.out);
    }
    for (int i = 0; i < kProcesses; ++i) {
        auto opened = Tool({"unprotect", blobs[static_cast<std::size_t>(i)]});
        ASSERT_EQ(opened.exitCode, 0) << "blob " << i << " was sealed under a key that lost the race";
        EXPECT_EQ(opened.out, "text-" + std::to_string(i));
    }
}

} // namespace
