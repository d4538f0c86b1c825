// The forwarded DEVMODE API: each call finds the outside module through the
// driver INI file of the printer the caller's context record names, calls
// its export of the same name with the caller's own arguments and frees the
// module again.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDDContext.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "platform/Bitness.h"
#include "platform/Ini.h"
#include "platform/WideString.h"
#include "standins/StandinFiles.h"
#include "tests/api_devmode/ZQDDFixture.h"
#include "tests/support/ByteCompare.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using DevmodeAPI::CZQDIWrapperByZQDI2;

// One forwarding operation: how the test calls it, what the stand-in's
// journal line carries after the context, and the answer when the call
// cannot be forwarded.
struct ForwardCase {
    // Serves three uses: the key into the expected results, the first word of the journal line,
    // and the label in failure messages.
    const char* exportName;
    // The operations take different arguments, so each is wrapped to be callable with the
    // forwarder alone.
    std::function<LONG(CZQDIWrapperByZQDI2&)> call;
    // Starts with a space unless it is empty, because it is appended directly to the context
    // address.
    std::string journalTail;
    LONG noModule;
};

// The tests use its address only, as a recognisable pointer argument and later as a marker. Static
// storage keeps that address the same from one ForwardCases call to the next.
int g_devmode = 0;
constexpr DWORD kValue = 4242;

// The order of the rows is the order of the calls, and so also the order of lines that the journal
// comparison expects. With the variable at address 1000, the row for ZQDD_GetData expects the tail
// " 4242 1000". The lambdas copy the pointer, so they stay valid after this function returns.
std::vector<ForwardCase> ForwardCases()
{
    void* p = &g_devmode;
    const std::string pointer = " " + Address(p);
    const std::string valueAndPointer = " " + std::to_string(kValue) + pointer;
    return {
        {"ZQDD_Open", [](CZQDIWrapperByZQDI2& f) { return f.Open(); }, "", -4},
        {"ZQDD_Close", [](CZQDIWrapperByZQDI2& f) { return f.Close(); }, "", 0},
        {"ZQDD_GetOrgDevMode", [=](CZQDIWrapperByZQDI2& f) { return f.GetOrgDevMode(p); }, pointer, 0},
        {"ZQDD_GetDrivInfo", [=](CZQDIWrapperByZQDI2& f) { return f.GetDrivInfo(p); }, pointer, 0},
        {"ZQDD_GetCmdLevel", [](CZQDIWrapperByZQDI2& f) { return f.GetCmdLevel(kValue); }, " " + std::to_string(kValue),
         -1},
        {"ZQDD_GetData", [=](CZQDIWrapperByZQDI2& f) { return f.GetData(kValue, p); }, valueAndPointer, -1},
        {"ZQDD_SetData", [=](CZQDIWrapperByZQDI2& f) { return f.SetData(kValue, p); }, valueAndPointer, -1},
        {"ZQDD_GetRange", [=](CZQDIWrapperByZQDI2& f) { return f.GetRange(kValue, p); }, valueAndPointer, -1},
    };
}

LONG ZQDDForwardingCall(const ForwardCase& c, void* context)
{
    // A new forwarder is made for each call, so no state in it can carry over from one case to the
    // next.
    const auto forwarder = DevmodeAPI::CreateZQDIWrapperByZQDI2(context);
    EXPECT_NE(forwarder, nullptr);
    // The fallback is the largest LONG and equals no expected answer, so a null forwarder fails
    // the caller's comparison too, without being dereferenced.
    return forwarder != nullptr ? c.call(*forwarder) : 0x7FFFFFFF;
}

using ZQDDForwardingTest = ZQDDFixture;

TEST_F(ZQDDForwardingTest, EachOperationHandsTheCallersOwnContextAndArgumentsToTheModule)
{
    InstallModule("libzqdd.so");
    // Each export gets a different answer, so a call that landed in the wrong export would show.
    // The negative values and 65536, which does not fit in 16 bits, show that the full signed LONG
    // comes back.
    WriteResults("ZQDD_Open 7\nZQDD_Close -12\nZQDD_GetOrgDevMode 4080\nZQDD_GetDrivInfo 3\n"
                 "ZQDD_GetCmdLevel 2\nZQDD_GetData -77\nZQDD_SetData 1\nZQDD_GetRange 65536\n");
    // Repeats the numbers of the results text above; the two have to be changed together.
    const std::map<std::string, LONG> results = {
        {"ZQDD_Open", 7},        {"ZQDD_Close", -12},   {"ZQDD_GetOrgDevMode", 4080}, {"ZQDD_GetDrivInfo", 3},
        {"ZQDD_GetCmdLevel", 2}, {"ZQDD_GetData", -77}, {"ZQDD_SetData", 1},          {"ZQDD_GetRange", 65536}};
    ContextRecord context = NewerContext(kInkPrinterName);
    // A copy of the bytes, taken before the first call, for the comparison at the end.
    const std::vector<BYTE> before = context.Bytes();
    std::vector<std::string> expected;
    for (const ForwardCase& c : ForwardCases()) {
        EXPECT_EQ(ZQDDForwardingCall(c, context.Get()), results.at(c.exportName)) << c.exportName;
        expected.push_back(std::string(c.exportName) + " " + Address(context.Get()) + c.journalTail);
    }
    EXPECT_EQ(Journal(), expected) << "the caller's own record and arguments, in call order";
    EXPECT_TRUE(zq::test::SameBytes(context.Bytes(), before)) << "the record is handed on, not written";
}

TEST_F(ZQDDForwardingTest, TheLayoutWordChoosesWhichPrinterNameIsRead)
{
    InstallModule("libzqdd.so");
    WriteResults("ZQDD_Open 5\n");
    const std::string ansiInk = WideToUtf8(kInkPrinterName);
    const WORD newer = DevmodeAPI::kZQDDNewerLayoutWord;
    struct Case {
        // Each row fills exactly one of the two name fields. The other stays zeroed and reads as
        // an empty name, so a row expects -4 when the word selects the field that was not filled.
        WORD word;
        bool ansiName;
        bool wideName;
        LONG answer;
    };
    // 3031 / 3032 with 8-byte pointers, 3011 / 3012 with 4-byte ones.
    const Case cases[] = {
        {static_cast<WORD>(newer - 1), true, false, 5},
        {static_cast<WORD>(newer - 1), false, true, -4},
        {newer, false, true, 5},
        {newer, true, false, -4},
        {0xFFFF, false, true, 5},
        {0, true, false, 5},
    };
    // The row with 0xFFFF needs an unsigned comparison: as a signed 16-bit number it would be -1
    // and would select the older layout.
    for (const Case& c : cases) {
        ContextRecord context;
        context.SetLayoutWord(c.word);
        if (c.ansiName)
            context.SetAnsiName(ansiInk);
        if (c.wideName)
            context.SetWideName(kInkPrinterName);
        EXPECT_EQ(DevmodeAPI::CreateZQDIWrapperByZQDI2(context.Get())->Open(), c.answer)
            << "word " << c.word << (c.ansiName ? " ANSI name" : " wide name");
    }
    // Four of the six rows expect 5; the two that expect -4 must not reach the module.
    EXPECT_EQ(Journal().size(), 4u);
}

TEST_F(ZQDDForwardingTest, TheBoundaryWordsOfThisBuild)
{
    // The numbers are spelled out here rather than derived from the constant, so a change of the
    // constant fails this test.
    EXPECT_EQ(DevmodeAPI::kZQDDNewerLayoutWord, zq::kIsX64Build ? 3032 : 3012);
    ContextRecord context;
    context.SetLayoutWord(zq::kIsX64Build ? 3031 : 3011);
    EXPECT_FALSE(DevmodeAPI::IsNewerZQDDLayout(context.Get()));
    context.SetLayoutWord(zq::kIsX64Build ? 3032 : 3012);
    EXPECT_TRUE(DevmodeAPI::IsNewerZQDDLayout(context.Get()));
    // A null record counts as the older layout and is not read.
    EXPECT_FALSE(DevmodeAPI::IsNewerZQDDLayout(nullptr));
}

TEST_F(ZQDDForwardingTest, WithoutTheIniKeyEachOperationAnswersItsNoModuleValue)
{
    // The module is there, but the driver no longer names it.
    InstallModule("libzqdd.so");
    // Has to come after InstallModule, which sets the key.
    SetModuleKey(nullptr);
    ContextRecord context = NewerContext(kInkPrinterName);
    for (const ForwardCase& c : ForwardCases())
        EXPECT_EQ(ZQDDForwardingCall(c, context.Get()), c.noModule) << c.exportName;
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ZQDDForwardingTest, AModuleThatCannotBeFoundOrLoadedAnswersTheSame)
{
    // No module is installed in this test, so the first loop meets a key whose file does not
    // exist.
    ContextRecord context = NewerContext(kPagePrinterName);
    SetModuleKey(u"NOSUCHMODULE.DLL");
    for (const ForwardCase& c : ForwardCases())
        EXPECT_EQ(ZQDDForwardingCall(c, context.Get()), c.noModule) << c.exportName << ": missing file";

    // A text file under the name that the key resolves to: the lookup now succeeds and the load
    // itself fails. ZQDDSTANDIN.DLL in the INI file stands for libZQDDSTANDIN.so on disk.
    std::ofstream(DriverInstallation::DriverFolder() / kInstalledModule) << "not a module";
    SetModuleKey(kModuleName);
    for (const ForwardCase& c : ForwardCases())
        EXPECT_EQ(ZQDDForwardingCall(c, context.Get()), c.noModule) << c.exportName << ": not loadable";
}

TEST_F(ZQDDForwardingTest, AModuleWithOnlyOpenForwardsOpenAndAnswersTheRestAsMissing)
{
    InstallModule("libzqddopenonly.so");
    WriteResults("ZQDD_Open 9\n");
    ContextRecord context = NewerContext(kInkPrinterName);
    // An export that the module lacks gives the same answer as having no module at all, and this
    // is decided for each operation separately: Open still returns 9.
    for (const ForwardCase& c : ForwardCases())
        EXPECT_EQ(ZQDDForwardingCall(c, context.Get()), std::string(c.exportName) == "ZQDD_Open" ? 9 : c.noModule)
            << c.exportName;
    EXPECT_EQ(Journal(), std::vector<std::string>{"ZQDD_Open " + Address(context.Get())});
}

TEST_F(ZQDDForwardingTest, ARecordThatNamesNoReachablePrinterIsNotForwarded)
{
    InstallModule("libzqdd.so");
    WriteResults("ZQDD_Open 5\n");
    // The records are kept by value, and each owns its bytes, so the pointers passed on below stay
    // valid during the calls.
    std::vector<ContextRecord> records;
    records.push_back(NewerContext(u"No Such Printer"));
    records.push_back(NewerContext(u""));
    records.push_back(OlderContext("No Such Printer"));
    records.push_back(OlderContext(""));
    // A name that fills its field with no terminator inside is no name: the
    // bytes behind it belong to other fields.
    ContextRecord unterminatedAnsi = OlderContext("");
    // Overwrites the field up to its last place, including the terminator that OlderContext put
    // there.
    unterminatedAnsi.FillAnsiName('A');
    records.push_back(unterminatedAnsi);
    ContextRecord unterminatedWide = NewerContext(u"");
    unterminatedWide.FillWideName(u'W');
    records.push_back(unterminatedWide);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(DevmodeAPI::CreateZQDIWrapperByZQDI2(records[i].Get())->Open(), -4) << "record " << i;
    // A null record still yields a forwarder that can be called, and each operation keeps its own
    // answer: -4 for Open, -1 for GetRange.
    EXPECT_EQ(DevmodeAPI::CreateZQDIWrapperByZQDI2(nullptr)->Open(), -4);
    EXPECT_EQ(DevmodeAPI::CreateZQDIWrapperByZQDI2(nullptr)->GetRange(1, nullptr), -1);
    // The module is installed and named in the INI file, so the empty journal shows that the calls
    // stopped at the printer name.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ZQDDForwardingTest, ANameThatEndsAtTheLastPlaceOfItsFieldIsRead)
{
    InstallModule("libzqdd.so");
    WriteResults("ZQDD_Open 5\n");
    // The longest names the fields hold: the terminator in their last place.
    const std::string longAnsi(DevmodeAPI::kZQDDNameChars - 1, 'L');
    // One character less than the field holds, so that the name and its terminator fill it
    // exactly.
    const std::u16string longWide(DevmodeAPI::kZQDDNameChars - 1, u'L');
    // The ANSI name comes back as UTF-16, so both layouts are compared with the same wide string.
    EXPECT_EQ(DevmodeAPI::ZQDDPrinterName(OlderContext(longAnsi).Get()), longWide);
    EXPECT_EQ(DevmodeAPI::ZQDDPrinterName(NewerContext(longWide).Get()), longWide);
    // One character more than the longest name: the terminator's place is taken as well, and the
    // result is an empty name, not a shortened one.
    ContextRecord ansi = OlderContext("");
    ansi.FillAnsiName('L');
    EXPECT_EQ(DevmodeAPI::ZQDDPrinterName(ansi.Get()), u"");
}

TEST_F(ZQDDForwardingTest, TheModuleIsFreedAfterEachCall)
{
    InstallModule("libzqdd.so");
    WriteResults("ZQDD_Open 5\nZQDD_Close 6\n");
    const std::string installed = (DriverInstallation::DriverFolder() / kInstalledModule).string();
    ContextRecord context = NewerContext(kInkPrinterName);
    // This one forwarder is kept for the whole test, so the later calls show that it looks the
    // module up again and holds no handle.
    auto forwarder = DevmodeAPI::CreateZQDIWrapperByZQDI2(context.Get());
    ASSERT_EQ(forwarder->Open(), 5);
    EXPECT_EQ(dlopen(installed.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded after the call";
    // Freed, it can be replaced between two calls of one caller.
    InstallModule("libzqddopenonly.so");
    // The results file still lists 6 for ZQDD_Close, so 6 here would mean that the first module
    // was still in use. The replacement lacks that export and the answer is 0, while Open finds
    // its 5 as before.
    EXPECT_EQ(forwarder->Close(), 0);
    EXPECT_EQ(forwarder->Open(), 5);
}

TEST_F(ZQDDForwardingTest, TheStoredDataManagerLivesInThePointerSlotOfTheNewerLayoutOnly)
{
    // Not a real data manager: the pointer is stored and compared but must never be dereferenced.
    auto* marker = reinterpret_cast<DataMgr::CDataManagerCommon*>(&g_devmode);
    ContextRecord newer = NewerContext(kInkPrinterName);
    auto forwarder = DevmodeAPI::CreateZQDIWrapperByZQDI2(newer.Get());
    EXPECT_EQ(forwarder->GetStoredDataManager(), nullptr);
    forwarder->SetStoredDataManager(marker);
    // Reads the slot straight from the record's bytes, which shows that the pointer is kept in the
    // caller's record and not just in the forwarder.
    EXPECT_EQ(newer.StoredPointer(), static_cast<void*>(marker));
    EXPECT_EQ(forwarder->GetStoredDataManager(), marker);
    EXPECT_EQ(forwarder->SkipsUserPaperSizes(), 1);
    EXPECT_EQ(forwarder->CreateDataManager(), nullptr) << "the forwarders bind no data manager";

    ContextRecord older = OlderContext(WideToUtf8(kInkPrinterName));
    // Puts a pointer at the slot's offset although this layout has none, so that the null answer
    // below shows the bytes are not taken for a pointer.
    older.SetStoredPointer(marker);
    const std::vector<BYTE> before = older.Bytes();
    auto olderForwarder = DevmodeAPI::CreateZQDIWrapperByZQDI2(older.Get());
    EXPECT_EQ(olderForwarder->GetStoredDataManager(), nullptr);
    // Null differs from the marker already at that offset, so a write that went through would
    // change the bytes; storing the marker again would go unnoticed.
    olderForwarder->SetStoredDataManager(nullptr);
    EXPECT_TRUE(zq::test::SameBytes(older.Bytes(), before)) << "the older layout has no slot: the write is dropped";
}

} // namespace
} // namespace zq::test
