// The tests install the sample printers from the tree they were built in,
// whatever ZQ_BUILD_DIR the environment carries and wherever the tree is.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

TEST(SamplePrinterTreeTest, TheSamplePrinterComesFromThisTestsTreeWhateverTheEnvironmentSays)
{
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir elsewhere;
    // A folder that is no tree at all, as a caller's stale setting would be.
    zq::test::ScopedEnv stale{"ZQ_BUILD_DIR", elsewhere.path().string()};

    const zq::test::ProcessResult added = zq::test::AddSamplePrinter("Ink", "ink");
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;

    const zq::test::ProcessResult listed = zq::test::Zqspool({"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("Ink"), std::string::npos) << listed.out;
}

} // namespace
