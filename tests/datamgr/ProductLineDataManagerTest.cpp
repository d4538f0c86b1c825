// The data managers of the product lines over the installed driver: which
// companions each line makes, the model-load bit of the run-time line, the
// silent mode, the ink line's INI gates and paper flag, the line switch of
// the run-time line and the default record of each line written again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "datamgr/ConvDevInk.h"
#include "datamgr/ConvDevLIJ.h"
#include "datamgr/ConvDevPage.h"
#include "datamgr/CoreStampInk.h"
#include "datamgr/CoreStampLIJ.h"
#include "datamgr/CoreStampPage.h"
#include "datamgr/DataManagerFactories.h"
#include "datamgr/DataManagerInk.h"
#include "datamgr/DataManagerPage.h"
#include "datamgr/DataManagerUniv.h"
#include "datamgr/DataManagerUnivLIJ.h"
#include "datamgr/LogPrinterInk.h"
#include "datamgr/LogPrinterLIJ.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"
#include "platform/FileApi.h"
#include "services/AUDFCtrl.h"
#include "services/ExtModuleCtrlInk.h"
#include "services/ExtModuleCtrlPage.h"
#include "services/FilePathManagerInk.h"
#include "services/FilePathManagerPage.h"
#include "services/FilePathManagerUnivLIJ.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQFileCtrl.h"
#include "settings/ModelInfo.h"
#include "tests/datamgr/HubFixture.h"
#include "tests/datamgr/InstalledModel.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;
using DataMgr::CDataManagerCommon;

namespace {

using UICore::ModelLoadFlags::NoCacheWrite;

// Stands in the table of load flags for the lines that add nothing, so NoCacheWrite | kNoBit
// demands the caller's flags back unchanged.
constexpr DWORD kNoBit = 0;
constexpr DWORD kPaperFunction = 7;
// The function whose default element answers for the silent mode as long as no switch is stored.
constexpr DWORD kSilentModeFunction = 210;

// The run-time line with its protected state open to tests.
class OpenUniv : public DataMgr::CDataManagerUniv {
public:
    using DataMgr::CDataManagerUniv::CDataManagerUniv;
    using DataMgr::CDataManagerUniv::Held;
    using DataMgr::CDataManagerUniv::LoadFlags;
    using DataMgr::CDataManagerUniv::SHeld;
};

using Maker = std::function<std::unique_ptr<CDataManagerCommon>()>;

// The line is captured by value, so a maker can sit in a table row and be called more than once;
// the byte-for-byte test calls it twice and gets a new manager each time.
Maker LineMaker(int line)
{
    return [line] { return DataMgr::MakeDataManager(line); };
}
Maker UnivMaker(int line)
{
    return [line] { return std::unique_ptr<CDataManagerCommon>(DataMgr::MakeDataManagerUniv(line)); };
}

// Dereferencing inside typeid gives the dynamic class of a polymorphic object, which is what the
// tables compare. A null pointer gives typeid(void), which matches no expected class, so a missing
// companion fails the comparison, whereas typeid of a dereferenced null pointer would throw.
template <typename T>
std::type_index ProductLineDataManagerTypeOf(T* object)
{
    return object != nullptr ? std::type_index(typeid(*object)) : std::type_index(typeid(void));
}

// Returns kDevModeSize bytes in every case. Without a converter, or when the call fails, the
// failure is recorded and the test goes on with what the buffer holds, at first all zeros. EXPECT
// is used because the ASSERT macros return without a value and so need a void function.
std::vector<BYTE> DefaultRecordOf(CDataManagerCommon& manager)
{
    std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
    ConvDev::IConvDev* converter = manager.GetConvDev();
    EXPECT_NE(converter, nullptr);
    if (converter != nullptr) {
        EXPECT_EQ(1,
                  converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), ConvDev::kDevModeSize, 0));
    }
    return record;
}

// Opens managers on the printers of the installed driver with NoCacheWrite as the load flags. The
// helpers record a failure and still return, so a test that must not go on checks the pointer
// itself.
class ProductLineDataManagerTest : public HubFixture {
protected:
    // Makes the manager first and initialises it after. It is returned even when Initialize fails;
    // a null result means that the maker gave nothing.
    std::unique_ptr<CDataManagerCommon> Open(const Maker& make, DriverLine printer)
    {
        std::unique_ptr<CDataManagerCommon> manager = make();
        EXPECT_NE(manager, nullptr);
        if (manager) {
            EXPECT_EQ(1, manager->Initialize(driver_.Printer(printer), DataMgr::kCallerOther, nullptr, nullptr, 0, 0,
                                             nullptr, NoCacheWrite, 0));
        }
        return manager;
    }
    // Same start as Open, but the concrete type is kept, so LoadFlags, Held and SwitchProductLine
    // can be called without a cast.
    std::unique_ptr<OpenUniv> OpenRunTime(int line, DriverLine printer)
    {
        auto manager = std::make_unique<OpenUniv>(line);
        EXPECT_EQ(1, manager->Initialize(driver_.Printer(printer), DataMgr::kCallerOther, nullptr, nullptr, 0, 0,
                                         nullptr, NoCacheWrite, 0));
        return manager;
    }
    // The switch the silent mode depends on, in the printer's settings store.
    void StoreSilentModeSwitch(DriverLine printer, DWORD value)
    {
        // The page line is opened whichever printer is given, since nothing but its settings store
        // is used. The manager is gone when the helper returns, before the tests open the managers
        // that have to find the value.
        auto manager = Open(LineMaker(DataMgr::kProductLinePage), printer);
        IAUDFCtrl* store = manager->GetAUDFController();
        // A failed ASSERT leaves this helper but not the calling test, which then runs on without
        // the stored switch.
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"SilentMode", value));
    }
};

// --- the makers ----------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, TheMakerChoosesTheClassOfTheLine)
{
    const struct {
        int line;
        std::type_index type;
    } rows[] = {
        {1, typeid(DataMgr::CDataManagerInk)},
        {2, typeid(DataMgr::CDataManagerPage)},
        {3, typeid(DataMgr::CDataManagerUnivLIJ)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        auto manager = DataMgr::MakeDataManager(row.line);
        ASSERT_NE(manager, nullptr);
        // Compares the exact dynamic class, so a class merely derived from the expected one would
        // fail.
        EXPECT_EQ(row.type, ProductLineDataManagerTypeOf(manager.get()));
        EXPECT_EQ(row.line, manager->GetProductLine());
    }
    // 0 and 4 are the numbers next to the known range 1 to 3, and -1 stands for the negative ones.
    // An unknown line gives null and no default class, so callers have to check the result.
    for (int unknown : {0, 4, -1}) {
        EXPECT_EQ(DataMgr::MakeDataManager(unknown), nullptr) << unknown;
    }
    // The run-time class takes a number outside 1 to 3 and reports it unchanged.
    EXPECT_EQ(5, DataMgr::MakeDataManagerUniv(5)->GetProductLine());
}

// --- companions ----------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, EachLineMakesTheCompanionsOfItsLine)
{
    // std::type_index has no default constructor, so a Kinds needs all six values, in the order of
    // this declaration. They share one type, so the compiler would not notice two swapped entries.
    struct Kinds {
        std::type_index paths, launcher, stamp, summary, uiInfo, converter;
    };
    const Kinds ink{typeid(FileUtil::CFilePathManagerInk), typeid(CommuUtil::CExtModuleCtrlInk),
                    typeid(ConvDev::CCoreStampInk),        typeid(DataMgr::CLogPrinterInk),
                    typeid(DataMgr::CUIInfoInk),           typeid(ConvDev::CConvDevInk)};
    // The third line shares the launcher and the UI information with the ink line; the other four
    // companions are its own.
    const Kinds lij{
        typeid(FileUtil::CFilePathManagerUnivLIJ), typeid(CommuUtil::CExtModuleCtrlInk), typeid(ConvDev::CCoreStampLIJ),
        typeid(DataMgr::CLogPrinterLIJ),           typeid(DataMgr::CUIInfoInk),          typeid(ConvDev::CConvDevLIJ)};
    const Kinds page{typeid(FileUtil::CFilePathManagerPage), typeid(CommuUtil::CExtModuleCtrlPage),
                     typeid(ConvDev::CCoreStampPage),        typeid(DataMgr::CLogPrinterPage),
                     typeid(DataMgr::CUIInfoPage),           typeid(ConvDev::CConvDevPage)};
    const struct {
        const char* name;
        Maker make;
        DriverLine printer;
        // A reference into the three sets above, which therefore have to stay alive as long as the
        // table.
        const Kinds& kinds;
    } rows[] = {
        {"ink", LineMaker(1), DriverLine::Ink, ink},
        {"third line", LineMaker(3), DriverLine::UnivLIJ, lij},
        {"page", LineMaker(2), DriverLine::Page, page},
        {"run-time 1", UnivMaker(1), DriverLine::Ink, ink},
        {"run-time 3", UnivMaker(3), DriverLine::UnivLIJ, lij},
        {"run-time 2", UnivMaker(2), DriverLine::Page, page},
        {"run-time 0", UnivMaker(0), DriverLine::Page, page},
        {"run-time 5", UnivMaker(5), DriverLine::Page, page},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = Open(row.make, row.printer);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(row.kinds.paths, ProductLineDataManagerTypeOf(manager->GetFilePathManager()));
        // The launcher is made for the caller, unlike the companions asked for with a getter, so
        // it is held in a local while its class is read.
        auto launcher = manager->CreateExtModuleCtrl();
        EXPECT_EQ(row.kinds.launcher, ProductLineDataManagerTypeOf(launcher.get()));
        // Asserted because the next line goes through the engine to reach its stamp.
        ASSERT_NE(manager->GetUICore(), nullptr);
        EXPECT_EQ(row.kinds.stamp, ProductLineDataManagerTypeOf(manager->GetUICore()->GetCoreStamp()));
        EXPECT_EQ(row.kinds.summary, ProductLineDataManagerTypeOf(manager->GetLogPrinter()));
        EXPECT_EQ(row.kinds.uiInfo, ProductLineDataManagerTypeOf(manager->GetUIInfo()));
        EXPECT_EQ(row.kinds.converter, ProductLineDataManagerTypeOf(manager->GetConvDev()));
        EXPECT_NE(manager->GetLightUIResource(), nullptr);
    }
}

TEST_F(ProductLineDataManagerTest, ThePathManagerFactoriesNeedADataFile)
{
    const std::u16string ini = DriverInstallation::IniPath();
    EXPECT_EQ(DataMgr::NewFilePathManagerInk(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataMgr::NewFilePathManagerPage(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataMgr::NewFilePathManagerUnivLIJ(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    // A path alone is not enough: with no file at that place the factory gives null, just as it
    // does without a path.
    EXPECT_EQ(DataMgr::NewFilePathManagerInk(kDriverName, u"C:\\missing\\ZQDRV.INI", nullptr, nullptr, 0), nullptr);
    auto paths = DataMgr::NewFilePathManagerUnivLIJ(kDriverName, ini.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(paths, nullptr);
    WCHAR model[260] = {};
    ASSERT_EQ(1, paths->GetPath(1, model, 260, nullptr));
    // Looks for the file name only, as the folder depends on where the test driver is installed.
    // The name tells the lines apart: this factory answers ZQCFGXL.XML, the page line further down
    // ZQCFGXP.XML.
    EXPECT_NE(std::u16string(model).find(u"ZQCFGXL.XML"), std::u16string::npos);
    // The summaries need an engine.
    EXPECT_EQ(DataMgr::NewLogPrinterInk(nullptr), nullptr);
    EXPECT_EQ(DataMgr::NewUIInfoPage(nullptr), nullptr);
}

TEST_F(ProductLineDataManagerTest, ADataManagerWithoutSpoolerInformationUsesTheGivenDataFile)
{
    auto manager = DataMgr::MakeDataManager(DataMgr::kProductLinePage);
    const std::u16string ini = DriverInstallation::IniPath();
    // With no printer handle the third argument is the one source for the data file, and the path
    // manager is built from it.
    ASSERT_EQ(
        1, manager->Initialize(nullptr, DataMgr::kCallerOther, ini.c_str(), nullptr, 0, 0, nullptr, NoCacheWrite, 0));
    IFilePath* paths = manager->GetFilePathManager();
    ASSERT_NE(paths, nullptr);
    WCHAR model[260] = {};
    ASSERT_EQ(1, paths->GetPath(1, model, 260, nullptr));
    EXPECT_NE(std::u16string(model).find(u"ZQCFGXP.XML"), std::u16string::npos);

    // With neither a printer nor a data file Initialize still answers 1, but there is no path
    // manager. Success of Initialize therefore does not spare a caller the null check on
    // GetFilePathManager.
    auto bare = DataMgr::MakeDataManager(DataMgr::kProductLineInk);
    ASSERT_EQ(1, bare->Initialize(nullptr, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, NoCacheWrite, 0));
    EXPECT_EQ(bare->GetFilePathManager(), nullptr);
}

// --- initialisation ------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, TheRunTimeLineAddsTheModelLoadBitOfItsLine)
{
    const struct {
        int line;
        DriverLine printer;
        DWORD bit;
    } rows[] = {
        {1, DriverLine::Ink, UICore::ModelLoadFlags::CacheCategory1},
        {2, DriverLine::Page, UICore::ModelLoadFlags::CacheCategory2},
        {3, DriverLine::UnivLIJ, UICore::ModelLoadFlags::CacheCategory3},
        {0, DriverLine::Page, kNoBit},
        {5, DriverLine::Page, kNoBit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        auto manager = OpenRunTime(row.line, row.printer);
        EXPECT_EQ(NoCacheWrite | row.bit, manager->LoadFlags());
        EXPECT_NE(manager->GetUICore(), nullptr);
    }
}

TEST_F(ProductLineDataManagerTest, TheSilentModeIsTheStoredSwitchElseTheModelDefault)
{
    // The third line's model gets a silent-mode function of its own default.
    ChangeInstalledModel(DriverLine::UnivLIJ, "<F f=\"212\" t=\"0\" F=\"0\">",
                         "<F f=\"210\" t=\"0\" F=\"0\"><E e=\"0\"/><E e=\"1\"/><E e=\"3\" D=\"t\"/></F>\n"
                         "    <F f=\"212\" t=\"0\" F=\"0\">");
    // Has to run before the switches are stored: with a stored value the model's default could no
    // longer be seen.
    auto inkBefore = Open(LineMaker(1), DriverLine::Ink);
    EXPECT_EQ(2, dynamic_cast<DataMgr::CDataManagerInk&>(*inkBefore).GetSilentMode())
        << "no switch stored: the model's default";
    // The same answer through the common base class, with no cast to the ink class.
    EXPECT_EQ(2, inkBefore->ReadSilentMode());

    // A stored switch is the user's last quiet mode and wins over the default.
    StoreSilentModeSwitch(DriverLine::Ink, 1);
    StoreSilentModeSwitch(DriverLine::UnivLIJ, 1);
    const struct {
        const char* name;
        Maker make;
        DriverLine printer;
        int silentMode;
    } rows[] = {
        {"ink", LineMaker(1), DriverLine::Ink, 1},
        {"third line", LineMaker(3), DriverLine::UnivLIJ, 1},
        {"run-time 1", UnivMaker(1), DriverLine::Ink, 1},
        {"run-time 3", UnivMaker(3), DriverLine::UnivLIJ, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = Open(row.make, row.printer);
        ASSERT_NE(manager, nullptr);
        auto* ink = dynamic_cast<DataMgr::CDataManagerInk*>(manager.get());
        auto* univ = dynamic_cast<DataMgr::CDataManagerUniv*>(manager.get());
        // GetSilentMode is called on the concrete class here. Each row has to cast to one of the
        // two, because univ is used unchecked when ink is null.
        EXPECT_EQ(row.silentMode, ink != nullptr ? ink->GetSilentMode() : univ->GetSilentMode());
        DWORD element = 0;
        // The element itself is not compared. The call shows that function 210 can be read in the
        // model of each row, so the 0 of run-time 3 does not come from a missing function.
        ASSERT_EQ(S_OK, manager->GetUICore()->GetCurrentElementId(kSilentModeFunction, &element, 1));
    }
}

// --- item gates and the paper flag ---------------------------------------------------

struct GateCase {
    // Becomes part of the test name, so two rows must still differ once their spaces are turned
    // into underscores.
    const char* name;
    // Run at the start of the test body and not when the table is built, because it changes the
    // installation that the fixture has set up for that test.
    std::function<void()> change;
    DWORD item;
    // The answer of the ink line alone; the test derives the answer of the other managers from the
    // item number.
    int ink;
};

class InkGateTest : public ProductLineDataManagerTest, public testing::WithParamInterface<GateCase> {};

// The sample INI opens 611 and 620 and leaves the first value of 614 at "-".
const GateCase kGateCases[] = {
    {"611 by default", [] {}, 611, 1},
    {"614 by default", [] {}, 614, 0},
    {"620 by default", [] {}, 620, 1},
    {"614 with a first value", [] { SetInstalledIniValue(u"SleepInfo", u"Sleep_Def", u"5"); }, 614, 1},
    {"611 with an empty second value", [] { SetInstalledIniValue(u"PowerOffInfo", u"TimeVal", u""); }, 611, 0},
    {"611 without a first value", [] { SetInstalledIniValue(u"PowerOffInfo", u"Def", nullptr); }, 611, 0},
    {"620 without a second value", [] { SetInstalledIniValue(u"PowerOnInfo", u"Val", nullptr); }, 620, 0},
    {"164 with both caps bits",
     [] { ChangeInstalledModel(DriverLine::Ink, "<C1 v=\"0x10000000\"/>", "<C1 v=\"0x10000050\"/>"); }, 164, 0},
    {"164 with one caps bit",
     [] { ChangeInstalledModel(DriverLine::Ink, "<C1 v=\"0x10000000\"/>", "<C1 v=\"0x10000010\"/>"); }, 164, 1},
    {"a common gate first", [] { SetInstalledIniValue(u"SecurityInfo", u"ConfidentialJob", u"0"); }, 443, 0},
    {"another item", [] { SetInstalledIniValue(u"SleepInfo", u"Sleep_Def", u"-"); }, 612, 1},
};

TEST_P(InkGateTest, OnlyTheInkLineClosesItsItems)
{
    // Comes before the first Open, so all three managers start from the changed files.
    GetParam().change();
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    // Item 164 shows that a gate can need two bits together. The word 0x10000050 adds 0x40 and
    // 0x10 and closes the item; 0x10000010 adds 0x10 alone and leaves it open. The INI gates of
    // 611 and 620 close as soon as one of their two values is missing or empty.
    EXPECT_EQ(GetParam().ink, ink->IsItemEnabledByIni(GetParam().item));
    // The common gate of 443 closes every line; the ink gates close none of
    // the others.
    const int others = GetParam().item == 443 ? 0 : 1;
    auto page = Open(LineMaker(2), DriverLine::Page);
    EXPECT_EQ(others, page->IsItemEnabledByIni(GetParam().item));
    // Same printer and same line number as the ink manager, but the run-time class. With an empty
    // second value for 611 the ink manager answers 0 and this one 1, so the gates belong to the
    // class and not to the line number.
    auto runTime = Open(UnivMaker(1), DriverLine::Ink);
    EXPECT_EQ(others, runTime->IsItemEnabledByIni(GetParam().item));
}

INSTANTIATE_TEST_SUITE_P(Items, InkGateTest, testing::ValuesIn(kGateCases),
                         [](const testing::TestParamInfo<GateCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in the name
                             // of a parameterised test, so "614 by default" becomes
                             // "614_by_default".
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST_F(ProductLineDataManagerTest, TheThirdLineClosesItem164ByItsInkCapsWord)
{
    // Adds the same two bits, 0x40 and 0x10, that close the item on the ink line, this time in the
    // model of the third line.
    ChangeInstalledModel(DriverLine::UnivLIJ, "<C1 v=\"0x10000000\"/>", "<C1 v=\"0x10000050\"/>");
    auto lij = Open(LineMaker(3), DriverLine::UnivLIJ);
    EXPECT_EQ(0, lij->IsItemEnabledByIni(164));
    // The run-time class on the same printer and line number does not apply this gate, so the item
    // stays open there.
    auto runTime = Open(UnivMaker(3), DriverLine::UnivLIJ);
    EXPECT_EQ(1, runTime->IsItemEnabledByIni(164));
}

TEST_F(ProductLineDataManagerTest, TheInkLineAnswersTheLineFlagOfTheCurrentPaper)
{
    // Paper element 7 (the default) has the flag 0x40, element 1 none.
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    // No paper has been chosen yet, so the answer comes from the model's default element.
    EXPECT_EQ(1, ink->IsLineFeatureFlagSet());
    ASSERT_EQ(1, ink->SetItemValue(kPaperFunction, 1));
    EXPECT_EQ(0, ink->IsLineFeatureFlagSet());
    // Going back to 7 shows that the flag follows the current element at each call and is not kept
    // from the first answer.
    ASSERT_EQ(1, ink->SetItemValue(kPaperFunction, 7));
    EXPECT_EQ(1, ink->IsLineFeatureFlagSet());

    auto runTime = Open(UnivMaker(1), DriverLine::Ink);
    // Secures the premise of the next check: the current paper is the one with the flag, so the 0
    // that follows comes from the run-time class and not from another paper.
    EXPECT_EQ(7u, runTime->GetItemValue(kPaperFunction));
    EXPECT_EQ(0, runTime->IsLineFeatureFlagSet());
    auto page = Open(LineMaker(2), DriverLine::Page);
    EXPECT_EQ(0, page->IsLineFeatureFlagSet());
}

// --- records -------------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, TheInkConverterFindsAPageRecordDamaged)
{
    auto page = Open(LineMaker(2), DriverLine::Page);
    std::vector<BYTE> pageRecord = DefaultRecordOf(*page);
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    std::vector<BYTE> inkRecord = DefaultRecordOf(*ink);
    ConvDev::IConvDev* converter = ink->GetConvDev();
    ASSERT_NE(converter, nullptr);
    // Both records have the same size and each comes from a converter's own defaults, so the size
    // cannot be the reason for the answer. What differs is the line that wrote them.
    EXPECT_EQ(ConvDev::kCheckDamaged,
              converter->CheckDEVMODE(reinterpret_cast<DEVMODEW*>(pageRecord.data()), ConvDev::kDevModeSize));
    // The counter-check: a converter that called every record damaged would pass the line above
    // but fail here.
    EXPECT_EQ(ConvDev::kCheckValid,
              converter->CheckDEVMODE(reinterpret_cast<DEVMODEW*>(inkRecord.data()), ConvDev::kDevModeSize));
}

TEST_F(ProductLineDataManagerTest, TheDefaultRecordOfEachLineWritesAgainByteForByte)
{
    const struct {
        const char* name;
        Maker make;
        DriverLine printer;
    } rows[] = {
        {"ink", LineMaker(1), DriverLine::Ink},
        {"page", LineMaker(2), DriverLine::Page},
        {"third line", LineMaker(3), DriverLine::UnivLIJ},
        {"run-time 1", UnivMaker(1), DriverLine::Ink},
        {"run-time 2", UnivMaker(2), DriverLine::Page},
        {"run-time 3", UnivMaker(3), DriverLine::UnivLIJ},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The manager is a temporary that lives until the record has been copied out and is then
        // gone. The writing below starts from a second manager, so it cannot profit from state
        // left by the first.
        const std::vector<BYTE> defaults = DefaultRecordOf(*Open(row.make, row.printer));
        auto fresh = Open(row.make, row.printer);
        ConvDev::IConvDev* converter = fresh->GetConvDev();
        ASSERT_NE(converter, nullptr);
        // A copy, because the converter takes a pointer it could write through, while the defaults
        // must stay as they are for the comparison.
        std::vector<BYTE> input = defaults;
        ASSERT_EQ(1, converter->SetDEVMODEtoUICore(reinterpret_cast<DEVMODEW*>(input.data()), ConvDev::kDevModeSize,
                                                   nullptr, 0, 0));
        // Filled with zeros like the buffer of DefaultRecordOf, so a byte that GetDEVMODE leaves
        // alone matches only if it is zero in the default record too.
        std::vector<BYTE> written(ConvDev::kDevModeSize, 0);
        ASSERT_EQ(1, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(written.data()), ConvDev::kDevModeSize));
        // This form of std::mismatch does not check the end of the second range, so the two
        // records need the same length; both have kDevModeSize bytes.
        const auto at = std::mismatch(defaults.begin(), defaults.end(), written.begin());
        EXPECT_TRUE(at.first == defaults.end()) << "first difference at byte " << (at.first - defaults.begin());
    }
}

// --- the line switch -----------------------------------------------------------------

constexpr DWORD kPathChars = 384;
constexpr DWORD kProductCodeOffset = 232;
constexpr DWORD kProductCodeBase = 10;
constexpr UINT kModelNameString = 10001;

// The path manager is fetched at each call and not kept, so calls before and after a switch each
// use the one the manager holds at that moment. An empty text means either that there is no path
// manager or that it did not answer for the id.
std::u16string PathOf(CDataManagerCommon& manager, DWORD id)
{
    WCHAR path[kPathChars] = {};
    IFilePath* paths = manager.GetFilePathManager();
    return paths != nullptr && paths->GetPath(id, path, kPathChars, nullptr) != 0 ? std::u16string(path) : u"";
}

// Cuts at the last backslash, so C:\a\b.bin gives C:\a. Without a backslash rfind gives npos, and
// the whole text comes back.
std::u16string FolderOf(const std::u16string& path) { return path.substr(0, path.rfind(u'\\')); }

// True for a folder as well as for a file. A failed query counts as not there, whatever the
// reason.
bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Replaces a file that is already there, so callers check first where the old content matters. The
// folder must exist already.
void WriteFile(const std::u16string& path)
{
    CZQFileCtrl file;
    ASSERT_TRUE(file.Open(path.c_str(), FileOpenFlags::Write | FileOpenFlags::CreateAlways));
    const char text[] = "cached";
    // sizeof counts the closing null, so 7 bytes are written for the six letters.
    ASSERT_EQ(sizeof(text), file.Write(text, sizeof(text)));
}

// The bytes come by value because SetPrinterDataW wants a pointer to non-const data; the constants
// of the callers stay untouched.
void SetData(HANDLE printer, const char16_t* name, std::vector<BYTE> bytes)
{
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, bytes.data(),
                                             static_cast<DWORD>(bytes.size())));
}

// The bytes of a printer-data value; empty when it is missing.
std::vector<BYTE> DataOf(HANDLE printer, const char16_t* name)
{
    // Reads in two steps. The call without a buffer has to answer ERROR_MORE_DATA and give the
    // size; anything else, such as a missing value, counts as empty. The second call fills a
    // buffer of that size.
    DWORD size = 0;
    if (GetPrinterDataFixed(printer, name, nullptr, 0, &size) != ERROR_MORE_DATA) {
        return {};
    }
    std::vector<BYTE> bytes(size, 0);
    GetPrinterDataFixed(printer, name, bytes.data(), size, &size);
    return bytes;
}

TEST_F(ProductLineDataManagerTest, ASwitchNeedsAPrinter)
{
    // Constructed but not initialised, so it holds no printer. The refused switch must also leave
    // the line number as it was.
    OpenUniv manager(DataMgr::kProductLineInk);
    EXPECT_EQ(0, manager.SwitchProductLine(DataMgr::kProductLinePage, 1));
    EXPECT_EQ(DataMgr::kProductLineInk, manager.GetProductLine());
}

TEST_F(ProductLineDataManagerTest, ASwitchDeletesTheCompiledCachesAndUnlessKeptTheConfiguration)
{
    const std::vector<BYTE> difference{1, 2, 3, 4, 5};
    const std::vector<BYTE> counter{7, 0, 0, 0};
    // The counters are not deleted by a switch that keeps nothing but set back to four zero bytes,
    // so DataOf finds a value of size 4 and not an empty one.
    const std::vector<BYTE> none{0, 0, 0, 0};
    const DWORD compiled[] = {18, 20};
    const DWORD configuration[] = {55, 56, 100, 3};
    // Keeping comes first for a reason: the pass with 0 writes zeros to ZQCFGXFileInfo, and the
    // check that nothing was written there holds only while no such pass has run on this printer.
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        // A new manager for each pass, since the last one has been switched to the page line.
        auto manager = OpenRunTime(DataMgr::kProductLineInk, DriverLine::Ink);
        HANDLE printer = driver_.Printer(DriverLine::Ink);
        // The compiled caches live in a folder of their own; the cached
        // configuration files beside them are the installed models, the
        // style template is not installed there.
        CreateDirectoryW(FolderOf(PathOf(*manager, compiled[0])).c_str(), nullptr);
        for (DWORD id : compiled) {
            WriteFile(PathOf(*manager, id));
        }
        for (DWORD id : configuration) {
            // A file that is there is left alone: overwriting an installed model with the cached
            // text would take the model away from the engine that loads during the switch.
            if (!Exists(PathOf(*manager, id))) {
                WriteFile(PathOf(*manager, id));
            }
        }
        // Stored data the engine never merges: the counter is written after
        // the engine of the new line has loaded.
        SetData(printer, u"ZQCFGXFileData", difference);
        SetData(printer, u"ZQUSTXFileData", difference);
        SetData(printer, u"ZQUSTXFileInfo", counter);

        ASSERT_EQ(1, manager->SwitchProductLine(DataMgr::kProductLinePage, keep));
        for (DWORD id : compiled) {
            EXPECT_FALSE(Exists(PathOf(*manager, id))) << id;
        }
        for (DWORD id : configuration) {
            // One comparison covers both passes: with keep 1 the file must still exist, with keep
            // 0 it must be gone.
            EXPECT_EQ(keep == 1, Exists(PathOf(*manager, id))) << id;
        }
        // DataOf gives an empty vector for a missing value, so for keep 0 this demands that the
        // difference data be deleted, not overwritten with zeros.
        EXPECT_EQ(keep == 1 ? difference : std::vector<BYTE>{}, DataOf(printer, u"ZQCFGXFileData"));
        EXPECT_EQ(keep == 1 ? difference : std::vector<BYTE>{}, DataOf(printer, u"ZQUSTXFileData"));
        EXPECT_EQ(keep == 1 ? counter : none, DataOf(printer, u"ZQUSTXFileInfo"));
        if (keep == 1) {
            EXPECT_TRUE(DataOf(printer, u"ZQCFGXFileInfo").empty()) << "nothing was written";
        } else {
            EXPECT_EQ(none, DataOf(printer, u"ZQCFGXFileInfo"));
        }
    }
}

// Every companion in use, then switched through every line: those made over
// the released objects go and come back of the new line, the others stay.
TEST_F(ProductLineDataManagerTest, EveryCompanionWorksAfterEachSwitch)
{
    auto manager = OpenRunTime(DataMgr::kProductLineInk, DriverLine::Ink);
    // A failed ASSERT in here leaves the lambda only, and the loop below then carries on with the
    // next switch.
    const auto useAll = [&manager](int line) {
        SCOPED_TRACE(line);
        ASSERT_NE(manager->GetFilePathManager(), nullptr);
        ASSERT_NE(manager->GetAUDFController(), nullptr);
        ASSERT_NE(manager->GetUCFileManager(), nullptr);
        ASSERT_NE(manager->GetMLManager(), nullptr);
        ASSERT_NE(manager->GetSTMWrapper(), nullptr);
        ASSERT_NE(manager->GetLogPrinter(), nullptr);
        ASSERT_NE(manager->GetUIInfo(), nullptr);
        UIRes::CUIStyleTemplateManager* templates = manager->GetStyleTemplateManager();
        ASSERT_NE(templates, nullptr);
        // The template manager holds pointers of its own to the engine and the path manager. It
        // stays through a switch, so it has to be given the new ones, or it would go on using
        // released objects.
        EXPECT_EQ(templates->GetUICore(), manager->GetUICore());
        EXPECT_EQ(templates->GetFilePathManager(), manager->GetFilePathManager());
        for (IUIResource* resources : {manager->GetUIResource(), manager->GetLightUIResource()}) {
            ASSERT_NE(resources, nullptr);
            std::u16string text;
            EXPECT_TRUE(resources->LoadString(kModelNameString, text));
            EXPECT_EQ(u"ORVIX Universal", text);
            // The names are looked up in the engine the resources hold (the
            // sample models carry none); under AddressSanitizer a released
            // engine shows here.
            resources->GetFunctionName(kPaperFunction, text);
            resources->GetElementName(kPaperFunction, 1, text);
        }
        std::vector<BYTE> record = DefaultRecordOf(*manager);
        EXPECT_EQ(kProductCodeBase + static_cast<DWORD>(line), record[kProductCodeOffset]);
    };
    // Brings the companions into being before the first switch, so that there is something to
    // release or to carry over.
    useAll(DataMgr::kProductLineInk);
    // Ends on the ink line again, so going back to a line already used is covered too.
    for (int line : {DataMgr::kProductLinePage, DataMgr::kProductLineUnivLIJ, DataMgr::kProductLineInk}) {
        ASSERT_EQ(1, manager->SwitchProductLine(line, 1));
        EXPECT_EQ(line, manager->GetProductLine());
        // Has to be read before useAll, whose getters make the missing companions again and would
        // hide what the switch released.
        const OpenUniv::SHeld held = manager->Held();
        // These are gone after the switch and are not made again until asked for. The members
        // checked after them are in place as soon as the switch returns.
        EXPECT_FALSE(held.lightUIResource);
        EXPECT_FALSE(held.stmWrapper);
        EXPECT_FALSE(held.extModule);
        EXPECT_TRUE(held.engine);
        EXPECT_TRUE(held.convDev);
        EXPECT_TRUE(held.uiResource);
        EXPECT_TRUE(held.styleTemplates);
        EXPECT_TRUE(held.store);
        EXPECT_TRUE(held.mlManager);
        useAll(line);
    }
}

} // namespace
