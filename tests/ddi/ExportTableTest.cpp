// The module's dynamic symbol table: exactly the entry points of the printer
// driver UI interface, the COM server, the stamp bitmaps and the API
// families, as the EXPORTS list of the module's build names them.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <dlfcn.h>

#include "api/ZQDriverAPI.h"
#include "tests/support/CommandRun.h"

namespace {

using zq::test::CommandRun;
using zq::test::RunCommand;

constexpr char kModulePath[] = ZQ_BUILD_LIB_DIR "/" ZQ_DDI_MODULE_FILE;
constexpr char kModuleBuild[] = ZQ_TEST_DATA_DIR "/../../ddi/CMakeLists.txt";

// clang-format off
const std::set<std::string> kEntryPoints = {
    // The module entry point and the printer driver UI interface.
    "DllMain", "DrvConvertDevMode", "DrvDeviceCapabilities", "DrvDevicePropertySheets", "DrvDocumentPropertySheets",
    "DrvPrinterEvent", "DevQueryPrintEx", "DrvDocumentEvent", "DrvDriverEvent", "DrvQueryColorProfile",
    "DrvQueryJobAttributes", "DrvUpgradePrinter",
    // The COM server.
    "DllGetClassObject", "DllCanUnloadNow",
    // Stamp bitmaps.
    "CreateStampBitmap", "DeleteStampBitmap",
    // The configuration API.
    "ZQ_CFGXInit", "ZQ_CFGXInitEx", "ZQ_CFGXExit", "ZQ_CFGXSetDefault", "ZQ_CFGXSetDefaultByDevmode",
    "ZQ_CFGXGetDefaultDevmode", "ZQ_CFGXUpdateREGData", "ZQ_CFGXDeleteBinFiles", "ZQ_CFGXGetControlState",
    "ZQ_CFGXSetControlState", "ZQ_CFGXSetControlStateOnly", "ZQ_CFGXSetFunctionState", "ZQ_CFGXGetVersionString",
    "ZQ_CFGXSetVersionString", "ZQ_CFGXSave", "ZQ_CFGXGetCustomVersion", "ZQ_CFGXSetCustomVersion",
    "ZQ_CFGXSetCustomVersionAuto", "ZQ_CFGXMergeDeltaCfgXFile", "ZQ_CFGXGetFunctionStatus",
    "ZQ_CFGXGetFunctionElementStatus", "ZQ_CFGXSetFunctionStatus", "ZQ_CFGXSetFunctionElementStatus",
    "ZQ_CFGXGetFunctionAttribute", "ZQ_CFGXGetFunctionElementAttribute", "ZQ_CFGXGetFunctionValueAttribute",
    "ZQ_CFGXSetFunctionAttribute", "ZQ_CFGXSetFunctionElementAttribute", "ZQ_CFGXSetFunctionValueAttribute",
    "ZQ_CFGXAddCustomElement", "ZQ_CFGXSetFunctionNameString", "ZQ_CFGXSetFunctionElementNameString",
    "ZQ_CFGXGetLogPrinterData", "ZQ_CFGXSetLogPrinterData", "ZQ_CFGXAddProhibitData", "ZQ_CFGXDeleteProhibitData",
    "ZQ_CFGXAddRecommendData", "ZQ_CFGXDeleteRecommendData",
    // The DEVMODE APIs.
    "ZQDI2_OpenW", "ZQDI2_Close", "ZQDI2_GetDriverInfo", "ZQDI2_GetSupportFunction", "ZQDI2_SetSupportFunction",
    "ZQDI2_GetFunctionInfo", "ZQDI2_GetRange", "ZQDI2_GetData", "ZQDI2_SetData", "ZQDI2_GetAttributeValue",
    "ZQDI2_GetRscStringW", "ZQDI2_GetDevModeW", "ZQDI2_SetDevModeW",
    "ZQDD_Open", "ZQDD_Close", "ZQDD_GetOrgDevMode", "ZQDD_GetDrivInfo", "ZQDD_GetCmdLevel", "ZQDD_GetData",
    "ZQDD_SetData", "ZQDD_GetRange",
    // Customisation, extended UI and the job password dialog.
    "DRVUICustomizeFunc", "ShowUIfromCFGX", "DRVUIExFunc1", "DispPasswordDialog",
};
// clang-format on

// The defined dynamic symbols of the module; absolute symbols (types A) are
// the linker's, not the module's.
std::set<std::string> DynamicSymbols(std::string* listing)
{
    const CommandRun run = RunCommand(std::string("nm -D --defined-only ") + kModulePath);
    *listing = run.output;
    std::set<std::string> names;
    if (run.status != 0)
        return names;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && type != "A")
            names.insert(name.substr(0, name.find('@')));
    }
    return names;
}

// The names after EXPORTS in the module's build, up to the closing bracket.
std::set<std::string> ExportsList()
{
    std::ifstream in(kModuleBuild);
    std::stringstream text;
    text << in.rdbuf();
    const std::string build = text.str();
    std::set<std::string> names;
    const std::size_t from = build.find("EXPORTS");
    if (from == std::string::npos)
        return names;
    std::istringstream words(build.substr(from + 7, build.find(')', from) - from - 7));
    std::string word;
    while (words >> word)
        names.insert(word);
    return names;
}

TEST(ExportTableTest, TheModuleExportsExactlyItsEntryPoints)
{
    std::string listing;
    const std::set<std::string> exported = DynamicSymbols(&listing);
    ASSERT_FALSE(exported.empty()) << listing;
    for (const std::string& name : kEntryPoints)
        EXPECT_EQ(exported.count(name), 1u) << "missing: " << name;
    for (const std::string& name : exported)
        EXPECT_EQ(kEntryPoints.count(name), 1u) << "exported but no entry point: " << name;
}

TEST(ExportTableTest, TheBuildsExportsListNamesTheEntryPoints)
{
    const std::set<std::string> listed = ExportsList();
    ASSERT_FALSE(listed.empty()) << kModuleBuild;
    EXPECT_EQ(listed, kEntryPoints);
}

// The families whose back ends the module does not hold yet answer their
// values for a missing back end when a caller reaches them by name.
TEST(ExportTableTest, FamiliesWithoutABackEndAnswerTheirValuesThroughTheModule)
{
    void* module = dlopen(kModulePath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto symbol = [&](const char* name) {
        void* address = dlsym(module, name);
        EXPECT_NE(address, nullptr) << name;
        return address;
    };
    char context[2048] = {};
    auto* open = reinterpret_cast<decltype(&ZQDD_Open)>(symbol("ZQDD_Open"));
    auto* cmdLevel = reinterpret_cast<decltype(&ZQDD_GetCmdLevel)>(symbol("ZQDD_GetCmdLevel"));
    auto* close = reinterpret_cast<decltype(&ZQDD_Close)>(symbol("ZQDD_Close"));
    auto* getData = reinterpret_cast<decltype(&ZQDD_GetData)>(symbol("ZQDD_GetData"));
    auto* customize = reinterpret_cast<decltype(&DRVUICustomizeFunc)>(symbol("DRVUICustomizeFunc"));
    auto* showUi = reinterpret_cast<decltype(&ShowUIfromCFGX)>(symbol("ShowUIfromCFGX"));
    auto* exFunc = reinterpret_cast<decltype(&DRVUIExFunc1)>(symbol("DRVUIExFunc1"));
    auto* password = reinterpret_cast<decltype(&DispPasswordDialog)>(symbol("DispPasswordDialog"));
    if (open && cmdLevel && close && getData && customize && showUi && exFunc && password) {
        // The forwarder is the module's own: a record naming no printer
        // reaches no outside module.
        EXPECT_EQ(open(context), ZQDD_NO_MODULE_OPEN);
        EXPECT_EQ(cmdLevel(context, 1), ZQDD_NO_MODULE);
        EXPECT_EQ(close(context), ZQDD_NO_MODULE_OTHER);
        EXPECT_EQ(getData(context, 1, context), ZQDD_NO_MODULE);
        uint32_t size = 0;
        EXPECT_EQ(customize(nullptr, 0, 0, 0, 0, nullptr, &size, nullptr, nullptr), DRVUI_CUSTOMIZE_FAILED);
        EXPECT_EQ(showUi(nullptr, nullptr), -1);
        // The extended UI back end is part of the module: a request naming no printer fails.
        EXPECT_EQ(exFunc(8, 0, context, context), DRVUIEX_FAILED);
        SJobPasswordRecord record{};
        EXPECT_EQ(password(nullptr, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
        EXPECT_EQ(password(context, &record, nullptr), ZQ_PASSWORD_NO_DIALOG);
        EXPECT_EQ(record.jobPassword[0], '\0');
    }
    dlclose(module);
}

} // namespace
