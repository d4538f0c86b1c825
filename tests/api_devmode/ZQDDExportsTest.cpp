// The forwarded DEVMODE API as outside programs reach it: the ZQDD exports of
// the printer interface module, called through dlopen with the caller's own
// context record.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "platform/WideString.h"
#include "tests/api_devmode/ZQDDFixture.h"
#include "tests/support/CommandRun.h"

namespace zq::test {
namespace {

constexpr char kZQDDExportsModulePath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;

// What the C program's forwarding run expects the outside module to answer.
constexpr char kForwardedResults[] = "ZQDD_Open 7\nZQDD_Close -12\nZQDD_GetOrgDevMode 4080\nZQDD_GetDrivInfo 3\n"
                                     "ZQDD_GetCmdLevel 2\nZQDD_GetData -77\nZQDD_SetData 1\nZQDD_GetRange 65536\n";

CommandRun ZQDDExportsClient(const std::string& mode, const char16_t* printer)
{
    // Only the printer name is quoted and may hold spaces; the paths and the mode go in bare, so a
    // space in them would split an argument.
    return RunCommand(HelperPath(ZQ_TEST_HELPER_DIR, "zqdd_c_client") + " " + kZQDDExportsModulePath + " " + mode +
                      " \"" + WideToUtf8(printer) + "\"");
}

// The address of the record the program printed.
std::string ContextOf(const CommandRun& run)
{
    const std::size_t at = run.output.find("context: ");
    // Journal addresses are decimal numbers, so this text matches none of them and the comparison
    // fails with a readable value.
    if (at == std::string::npos)
        return "<none>";
    // The label is 9 characters long: in "context: 1234" at position 0 the line break stands at
    // 13, so 13 - 0 - 9 = 4 characters are taken. With no line break the count is huge and substr
    // stops at the end of the text.
    return run.output.substr(at + 9, run.output.find('\n', at) - at - 9);
}

// The first word of each journal line and the address after it.
std::vector<std::string> CallsAndContexts(const std::vector<std::string>& journal)
{
    std::vector<std::string> calls;
    // Cuts at the second space: "ZQDD_GetData 1000 4242 2000" has spaces at 12 and 17, so the
    // first 17 characters stay. A line with a single space is kept whole, because the search then
    // yields npos.
    for (const std::string& line : journal)
        calls.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    return calls;
}

using ZQDDExportsTest = ZQDDFixture;

TEST_F(ZQDDExportsTest, ACProgramReachesTheOutsideModuleWithItsOwnRecord)
{
    InstallModule("libzqdd.so");
    WriteResults(kForwardedResults);
    const CommandRun run = ZQDDExportsClient("forward", kInkPrinterName);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string context = ContextOf(run);
    std::vector<std::string> expected;
    for (const char* name : {"ZQDD_Open", "ZQDD_Close", "ZQDD_GetOrgDevMode", "ZQDD_GetDrivInfo", "ZQDD_GetCmdLevel",
                             "ZQDD_GetData", "ZQDD_SetData", "ZQDD_GetRange"})
        expected.push_back(std::string(name) + " " + context);
    EXPECT_EQ(CallsAndContexts(Journal()), expected) << "the program's own record reaches the module";
    // The comparison above drops the arguments after the address; this one checks a plain number
    // that the test can know. Index 4 is the fifth call in the order listed above.
    EXPECT_EQ(Journal().at(4), "ZQDD_GetCmdLevel " + context + " 4242");
}

TEST_F(ZQDDExportsTest, ACProgramOfTheOlderLayoutNamesItsPrinterInAnsi)
{
    InstallModule("libzqdd.so");
    WriteResults(kForwardedResults);
    const CommandRun run = ZQDDExportsClient("older", kPagePrinterName);
    EXPECT_EQ(run.status, 0) << run.output;
    // Comparing with a one-line list also fails if the module is reached a second time.
    EXPECT_EQ(Journal(), std::vector<std::string>{"ZQDD_Open " + ContextOf(run)});
}

TEST_F(ZQDDExportsTest, WithoutTheIniKeyACProgramGetsTheNoModuleAnswers)
{
    InstallModule("libzqdd.so");
    // Must follow InstallModule, which writes the key; a null value removes it again while the
    // module file stays in place.
    SetModuleKey(nullptr);
    const CommandRun run = ZQDDExportsClient("nomodule", kInkPrinterName);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("open: -4"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("org devmode: 0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("range: -1"), std::string::npos) << run.output;
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ZQDDExportsTest, AgainstAnOpenOnlyModuleCloseAnswersZero)
{
    InstallModule("libzqddopenonly.so");
    WriteResults("ZQDD_Open 9\n");
    const CommandRun run = ZQDDExportsClient("openonly", kInkPrinterName);
    EXPECT_EQ(run.status, 0) << run.output;
    // The module has no close export, so 0 is the answer for a call that cannot be forwarded, and
    // the journal below holds the open call alone.
    EXPECT_NE(run.output.find("close: 0"), std::string::npos) << run.output;
    EXPECT_EQ(Journal(), std::vector<std::string>{"ZQDD_Open " + ContextOf(run)});
}

// An outside module that throws: the export answers its value for a call it
// could not complete, and the module is freed all the same.
TEST_F(ZQDDExportsTest, AModuleThatThrowsIsFreedAndTheExportAnswersItsOwnValue)
{
    InstallModule("libzqdd.so");
    WriteResults(kForwardedResults);
    // Opening the stream creates the file although nothing is written to it. WriteResults has to
    // run first, because it makes the folder and a stream does not.
    std::ofstream(zq::standin::DataFile(files::kFolder, files::kThrow)) << "";
    const std::string installed = (DriverInstallation::DriverFolder() / kInstalledModule).string();
    ContextRecord context = NewerContext(kInkPrinterName);

    const auto forwarder = DevmodeAPI::CreateZQDIWrapperByZQDI2(context.Get());
    // Called directly, the forwarder lets the exception through; the exports further down turn the
    // same failure into a return value.
    EXPECT_THROW(forwarder->Open(), std::runtime_error);
    // RTLD_NOLOAD never loads anything and gives a handle only for a library already in the
    // process, so null proves that the module was released.
    EXPECT_EQ(dlopen(installed.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the call";

    void* module = dlopen(kZQDDExportsModulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // decltype takes just the signature from the header, so the pointer type follows the
    // declaration while the address comes from the loaded module.
    auto* open = reinterpret_cast<decltype(&ZQDD_Open)>(dlsym(module, "ZQDD_Open"));
    auto* range = reinterpret_cast<decltype(&ZQDD_GetRange)>(dlsym(module, "ZQDD_GetRange"));
    ASSERT_TRUE(open != nullptr && range != nullptr);
    // Both exports answer the same constant here, unlike the case without a module, where open
    // gives -4 and range gives -1.
    EXPECT_EQ(open(context.Get()), ZQDD_NO_FORWARDER);
    EXPECT_EQ(range(context.Get(), 1, nullptr), ZQDD_NO_FORWARDER);
    EXPECT_EQ(dlopen(installed.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the export";
    EXPECT_EQ(Journal().size(), 3u);
    dlclose(module);
}

} // namespace
} // namespace zq::test
