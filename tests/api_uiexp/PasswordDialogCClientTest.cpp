// DispPasswordDialog as a program written in C reaches it: the module and the
// spooler library loaded with dlopen, on the sample page printer.
#include <gtest/gtest.h>

#include <string>

#include "platform/WideString.h"
#include "tests/api_uiexp/PasswordDialogFixture.h"
#include "tests/support/CommandRun.h"

namespace zq::test {
namespace {

constexpr char kSpoolerPath[] = ZQ_BUILD_LIB_DIR "/libzqplatform.so";

using PasswordDialogCClientTest = PasswordDialogFixture;

TEST_F(PasswordDialogCClientTest, WithoutAnyoneToAnswerTheDialogOnlyAGivenPasswordIsUsed)
{
    ScopedEnv login("ZQ_USER", "abcdefghijklmnopqrst");
    const CommandRun run = RunCommand(HelperPath(ZQ_TEST_HELPER_DIR, "password_c_client") + " " + kModulePath + " " +
                                      kSpoolerPath + " \"" + WideToUtf8(kPagePrinterName) + "\" abcdefghijklmno");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("user name: abcdefghijklmno\n"), std::string::npos) << run.output;
}

} // namespace
} // namespace zq::test
