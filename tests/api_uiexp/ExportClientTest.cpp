// DRVUIExFunc1 as outside programs reach it: the export of the printer
// interface module, called by a program written in C through dlopen.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CommandRun.h"
#include "tests/support/TestSupport.h"

namespace zq::test {
namespace {

constexpr char kExportClientModulePath[] = ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so";

TEST(ExportClientTest, ACProgramGetsTheCodesAnswersThroughTheExport)
{
    ScopedSystemRoot root;
    const CommandRun run = RunCommand(HelperPath(ZQ_TEST_HELPER_DIR, "uiex_c_client") + " " + kExportClientModulePath);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("delete foreign: 999")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("font face: 1")) << run.output;
}

} // namespace
} // namespace zq::test
