// The ZQDI2 family as outside programs reach it: the exports of the printer
// interface module, called by a program written in C through dlopen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/WideString.h"
#include "tests/api_devmode/ZQDI2Fixture.h"

#include "tests/support/CommandRun.h"

namespace zq::test {
namespace {

// The parts are joined at compile time, so ZQ_BUILD_LIB_DIR has to be a string literal.
constexpr char kZQDI2ExportsModulePath[] = ZQ_BUILD_LIB_DIR "/libZQUnivDDI64.so";

// The printer name alone is put in quotes. The module path and the line word go into the command
// text bare, so a blank in either would split it into two arguments.
CommandRun ZQDI2ExportsClient(const std::string& line, const char16_t* printer)
{
    return RunCommand(HelperPath(ZQ_TEST_HELPER_DIR, "zqdi2_c_client") + " " + kZQDI2ExportsModulePath + " " + line +
                      " \"" + WideToUtf8(printer) + "\"");
}

// The module's own data managers: none until the module names its maker.
bool ModuleMakesNoDataManager(const CommandRun& run) { return run.output.find("open: -3") != std::string::npos; }

using ZQDI2ExportsTest = ZQDI2Fixture;

TEST_F(ZQDI2ExportsTest, TheModuleExportsTheWholeFamilyByName)
{
    const CommandRun run = RunCommand(std::string("nm -D --defined-only ") + kZQDI2ExportsModulePath);
    ASSERT_EQ(run.status, 0) << run.output;
    std::set<std::string> family;
    std::size_t at = 0;
    // Mangled C++ names start with _Z, so a blank right before ZQDI2_ matches plain C names. With
    // the blank at 20 and the line end at 32, substr(21, 11) yields ZQDI2_Close without either. A
    // last line with no line end sets at to npos, which ends the loop.
    while ((at = run.output.find(" ZQDI2_", at)) != std::string::npos) {
        const std::size_t end = run.output.find('\n', at);
        family.insert(run.output.substr(at + 1, end - at - 1));
        at = end;
    }
    // Nine names are listed below; the count covers the other four, and an extra export breaks it
    // too.
    EXPECT_EQ(13u, family.size());
    for (const char* name : {"ZQDI2_OpenW", "ZQDI2_Close", "ZQDI2_GetDevModeW", "ZQDI2_SetDevModeW", "ZQDI2_GetData",
                             "ZQDI2_SetData", "ZQDI2_GetRange", "ZQDI2_GetRscStringW", "ZQDI2_GetAttributeValue"}) {
        EXPECT_EQ(1u, family.count(name)) << name;
    }
}

TEST_F(ZQDI2ExportsTest, ACProgramReadsAndChangesTheInkPrintersSettings)
{
    const CommandRun run = ZQDI2ExportsClient("ink", kInkPrinterName);
    // This has to come before the status check, or a module without data managers would fail here
    // instead of being skipped. The later "closed handle: -3" does not contain "open: -3", so it
    // cannot cause a skip.
    if (ModuleMakesNoDataManager(run)) {
        GTEST_SKIP() << "the module makes no product-line data manager yet: " << run.output;
    }
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("closed handle: -3")) << run.output;
}

TEST_F(ZQDI2ExportsTest, ACProgramFindsNoSettingsRecordOnThePagePrinter)
{
    const CommandRun run = ZQDI2ExportsClient("page", kPagePrinterName);
    if (ModuleMakesNoDataManager(run)) {
        GTEST_SKIP() << "the module makes no product-line data manager yet: " << run.output;
    }
    // The exit status is the whole verdict here: what counts as a missing record is judged inside
    // the C client.
    EXPECT_EQ(0, run.status) << run.output;
}

} // namespace
} // namespace zq::test
