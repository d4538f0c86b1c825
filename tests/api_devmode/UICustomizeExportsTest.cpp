// The customisation API as outside programs reach it: the exports of the
// printer interface module, called by a program written in C through dlopen.
#include <gtest/gtest.h>

#include <string>

#include "platform/WideString.h"
#include "tests/api_devmode/UICustomizeFixture.h"
#include "tests/support/CommandRun.h"

namespace zq::test {
namespace {

// The tests start a helper program in a process of its own and hand it the module's path, a word
// for the printer line and the printer's name. They judge it by its exit status and by the
// fragments they expect in its output, which is also printed when a check fails.
constexpr char kUICustomizeExportsModulePath[] = ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so";

CommandRun UICustomizeExportsClient(const std::string& line, const char16_t* printer)
{
    // The printer name goes in double quotes because it can contain a space: "Ink Printer" has to
    // reach the helper as one argument.
    return RunCommand(HelperPath(ZQ_TEST_HELPER_DIR, "uicustomize_c_client") + " " + kUICustomizeExportsModulePath +
                      " " + line + " \"" + WideToUtf8(printer) + "\"");
}

using UICustomizeExportsTest = UICustomizeFixture;

TEST_F(UICustomizeExportsTest, ACProgramCustomisesTheInkPrinterThroughTheModule)
{
    const CommandRun run = UICustomizeExportsClient("ink", kInkPrinterName);
    EXPECT_EQ(0, run.status) << run.output;
    for (const char* line : {"ShowUIfromCFGX: -1", "open with 4 bytes: 1", "unknown id: 3", "hold value 2: 1",
                             "name of copies: 3", "closed handle: 1"}) {
        EXPECT_NE(std::string::npos, run.output.find(line)) << line << "\n" << run.output;
    }
}

TEST_F(UICustomizeExportsTest, ACProgramFindsThePageLinesVersionAndNoPairs)
{
    const CommandRun run = UICustomizeExportsClient("page", kPagePrinterName);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("pairs: 3")) << run.output;
}

} // namespace
} // namespace zq::test
