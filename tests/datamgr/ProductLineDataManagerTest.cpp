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
#include "ui/resources/UIResource.h"
#include "ui/resources/UIStyleTemplateManager.h"

using namespace zq::test;
using DataMgr::CDataManagerCommon;

namespace {

using UICore::ModelLoadFlags::NoCacheWrite;

constexpr DWORD kNoBit = 0;
constexpr DWORD kPaperFunction = 7;
constexpr DWORD kSilentModeFunction = 210;

// The run-time line with its protected state open to tests.
class OpenUniv : public DataMgr::CDataManagerUniv {
public:
    using DataMgr::CDataManagerUniv::CDataManagerUniv;
    using DataMgr::CDataManagerUniv::Held;
    using DataMgr::CDataManagerUniv::LoadFlags;
};

using Maker = std::function<std::unique_ptr<CDataManagerCommon>()>;

Maker LineMaker(int line)
{
    return [line] { return DataMgr::MakeDataManager(line); };
}
Maker UnivMaker(int line)
{
    return [line] { return std::unique_ptr<CDataManagerCommon>(DataMgr::MakeDataManagerUniv(line)); };
}

template <typename T>
std::type_index TypeOf(T* object)
{
    return object != nullptr ? std::type_index(typeid(*object)) : std::type_index(typeid(void));
}

class ProductLineDataManagerTest : public HubFixture {
protected:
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
        auto manager = Open(LineMaker(DataMgr::kProductLinePage), printer);
        IAUDFCtrl* store = manager->GetAUDFController();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->SetDWORDValue(kAUDFPrinterRoot, kDriverName, nullptr, u"SilentMode", value));
    }
    std::vector<BYTE> DefaultRecord(CDataManagerCommon& manager)
    {
        std::vector<BYTE> record(ConvDev::kDevModeSize, 0);
        ConvDev::IConvDev* converter = manager.GetConvDev();
        EXPECT_NE(converter, nullptr);
        if (converter != nullptr) {
            EXPECT_EQ(1, converter->GetDefaultDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()),
                                                      ConvDev::kDevModeSize, 0));
        }
        return record;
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
        EXPECT_EQ(row.type, TypeOf(manager.get()));
        EXPECT_EQ(row.line, manager->GetProductLine());
    }
    for (int unknown : {0, 4, -1}) {
        EXPECT_EQ(DataMgr::MakeDataManager(unknown), nullptr) << unknown;
    }
    EXPECT_EQ(5, DataMgr::MakeDataManagerUniv(5)->GetProductLine());
}

// --- companions ----------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, EachLineMakesTheCompanionsOfItsLine)
{
    struct Kinds {
        std::type_index paths, launcher, stamp, summary, uiInfo, converter;
    };
    const Kinds ink{typeid(FileUtil::CFilePathManagerInk), typeid(CommuUtil::CExtModuleCtrlInk),
                    typeid(ConvDev::CCoreStampInk),        typeid(DataMgr::CLogPrinterInk),
                    typeid(DataMgr::CUIInfoInk),           typeid(ConvDev::CConvDevInk)};
    const Kinds lij{typeid(FileUtil::CFilePathManagerUnivLIJ), typeid(CommuUtil::CExtModuleCtrlInk),
                    typeid(ConvDev::CCoreStampLIJ),            typeid(DataMgr::CLogPrinterLIJ),
                    typeid(DataMgr::CUIInfoInk),               typeid(ConvDev::CConvDevLIJ)};
    const Kinds page{typeid(FileUtil::CFilePathManagerPage), typeid(CommuUtil::CExtModuleCtrlPage),
                     typeid(ConvDev::CCoreStampPage),        typeid(DataMgr::CLogPrinterPage),
                     typeid(DataMgr::CUIInfoPage),           typeid(ConvDev::CConvDevPage)};
    const struct {
        const char* name;
        Maker make;
        DriverLine printer;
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
        EXPECT_EQ(row.kinds.paths, TypeOf(manager->GetFilePathManager()));
        auto launcher = manager->CreateExtModuleCtrl();
        EXPECT_EQ(row.kinds.launcher, TypeOf(launcher.get()));
        ASSERT_NE(manager->GetUICore(), nullptr);
        EXPECT_EQ(row.kinds.stamp, TypeOf(manager->GetUICore()->GetCoreStamp()));
        EXPECT_EQ(row.kinds.summary, TypeOf(manager->GetLogPrinter()));
        EXPECT_EQ(row.kinds.uiInfo, TypeOf(manager->GetUIInfo()));
        EXPECT_EQ(row.kinds.converter, TypeOf(manager->GetConvDev()));
        EXPECT_NE(manager->GetLightUIResource(), nullptr);
    }
}

TEST_F(ProductLineDataManagerTest, ThePathManagerFactoriesNeedADataFile)
{
    const std::u16string ini = DriverInstallation::IniPath();
    EXPECT_EQ(DataMgr::NewFilePathManagerInk(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataMgr::NewFilePathManagerPage(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataMgr::NewFilePathManagerUnivLIJ(kDriverName, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataMgr::NewFilePathManagerInk(kDriverName, u"C:\\missing\\ZQDRV.INI", nullptr, nullptr, 0), nullptr);
    auto paths = DataMgr::NewFilePathManagerUnivLIJ(kDriverName, ini.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(paths, nullptr);
    WCHAR model[260] = {};
    ASSERT_EQ(1, paths->GetPath(1, model, 260, nullptr));
    EXPECT_NE(std::u16string(model).find(u"ZQCFGXL.XML"), std::u16string::npos);
    // The summaries need an engine.
    EXPECT_EQ(DataMgr::NewLogPrinterInk(nullptr), nullptr);
    EXPECT_EQ(DataMgr::NewUIInfoPage(nullptr), nullptr);
}

TEST_F(ProductLineDataManagerTest, ADataManagerWithoutSpoolerInformationUsesTheGivenDataFile)
{
    auto manager = DataMgr::MakeDataManager(DataMgr::kProductLinePage);
    const std::u16string ini = DriverInstallation::IniPath();
    ASSERT_EQ(1, manager->Initialize(nullptr, DataMgr::kCallerOther, ini.c_str(), nullptr, 0, 0, nullptr,
                                     NoCacheWrite, 0));
    IFilePath* paths = manager->GetFilePathManager();
    ASSERT_NE(paths, nullptr);
    WCHAR model[260] = {};
    ASSERT_EQ(1, paths->GetPath(1, model, 260, nullptr));
    EXPECT_NE(std::u16string(model).find(u"ZQCFGXP.XML"), std::u16string::npos);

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

TEST_F(ProductLineDataManagerTest, TheSilentModeIsTheModelDefaultWhenTheStoreHoldsTheSwitch)
{
    // The third line's model gets a silent-mode function of its own default.
    ChangeInstalledModel(DriverLine::UnivLIJ, "<F f=\"212\" t=\"0\" F=\"0\">",
                         "<F f=\"210\" t=\"0\" F=\"0\"><E e=\"0\"/><E e=\"1\"/><E e=\"3\" D=\"t\"/></F>\n"
                         "    <F f=\"212\" t=\"0\" F=\"0\">");
    auto inkBefore = Open(LineMaker(1), DriverLine::Ink);
    EXPECT_EQ(0, dynamic_cast<DataMgr::CDataManagerInk&>(*inkBefore).GetSilentMode()) << "no switch stored";

    // The stored number itself does not count.
    StoreSilentModeSwitch(DriverLine::Ink, 9);
    StoreSilentModeSwitch(DriverLine::UnivLIJ, 9);
    const struct {
        const char* name;
        Maker make;
        DriverLine printer;
        int silentMode;
    } rows[] = {
        {"ink", LineMaker(1), DriverLine::Ink, 2},
        {"third line", LineMaker(3), DriverLine::UnivLIJ, 3},
        {"run-time 1", UnivMaker(1), DriverLine::Ink, 2},
        {"run-time 3", UnivMaker(3), DriverLine::UnivLIJ, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto manager = Open(row.make, row.printer);
        ASSERT_NE(manager, nullptr);
        auto* ink = dynamic_cast<DataMgr::CDataManagerInk*>(manager.get());
        auto* univ = dynamic_cast<DataMgr::CDataManagerUniv*>(manager.get());
        EXPECT_EQ(row.silentMode, ink != nullptr ? ink->GetSilentMode() : univ->GetSilentMode());
        DWORD element = 0;
        ASSERT_EQ(S_OK, manager->GetUICore()->GetCurrentElementId(kSilentModeFunction, &element, 1));
    }
}

// --- item gates and the paper flag ---------------------------------------------------

struct GateCase {
    const char* name;
    std::function<void()> change;
    DWORD item;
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
    GetParam().change();
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    EXPECT_EQ(GetParam().ink, ink->IsItemEnabledByIni(GetParam().item));
    // The common gate of 443 closes every line; the ink gates close none of
    // the others.
    const int others = GetParam().item == 443 ? 0 : 1;
    auto page = Open(LineMaker(2), DriverLine::Page);
    EXPECT_EQ(others, page->IsItemEnabledByIni(GetParam().item));
    auto runTime = Open(UnivMaker(1), DriverLine::Ink);
    EXPECT_EQ(others, runTime->IsItemEnabledByIni(GetParam().item));
}

INSTANTIATE_TEST_SUITE_P(Items, InkGateTest, testing::ValuesIn(kGateCases),
                         [](const testing::TestParamInfo<GateCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST_F(ProductLineDataManagerTest, TheThirdLineClosesItem164ByItsInkCapsWord)
{
    ChangeInstalledModel(DriverLine::UnivLIJ, "<C1 v=\"0x10000000\"/>", "<C1 v=\"0x10000050\"/>");
    auto lij = Open(LineMaker(3), DriverLine::UnivLIJ);
    EXPECT_EQ(0, lij->IsItemEnabledByIni(164));
    auto runTime = Open(UnivMaker(3), DriverLine::UnivLIJ);
    EXPECT_EQ(1, runTime->IsItemEnabledByIni(164));
}

TEST_F(ProductLineDataManagerTest, TheInkLineAnswersTheLineFlagOfTheCurrentPaper)
{
    // Paper element 7 (the default) has the flag 0x40, element 1 none.
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    EXPECT_EQ(1, ink->IsLineFeatureFlagSet());
    ASSERT_EQ(1, ink->SetItemValue(kPaperFunction, 1));
    EXPECT_EQ(0, ink->IsLineFeatureFlagSet());
    ASSERT_EQ(1, ink->SetItemValue(kPaperFunction, 7));
    EXPECT_EQ(1, ink->IsLineFeatureFlagSet());

    auto runTime = Open(UnivMaker(1), DriverLine::Ink);
    EXPECT_EQ(7u, runTime->GetItemValue(kPaperFunction));
    EXPECT_EQ(0, runTime->IsLineFeatureFlagSet());
    auto page = Open(LineMaker(2), DriverLine::Page);
    EXPECT_EQ(0, page->IsLineFeatureFlagSet());
}

// --- records -------------------------------------------------------------------------

TEST_F(ProductLineDataManagerTest, TheInkConverterFindsAPageRecordDamaged)
{
    auto page = Open(LineMaker(2), DriverLine::Page);
    std::vector<BYTE> pageRecord = DefaultRecord(*page);
    auto ink = Open(LineMaker(1), DriverLine::Ink);
    std::vector<BYTE> inkRecord = DefaultRecord(*ink);
    ConvDev::IConvDev* converter = ink->GetConvDev();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(ConvDev::kCheckDamaged,
              converter->CheckDEVMODE(reinterpret_cast<DEVMODEW*>(pageRecord.data()), ConvDev::kDevModeSize));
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
        {"ink", LineMaker(1), DriverLine::Ink},          {"page", LineMaker(2), DriverLine::Page},
        {"third line", LineMaker(3), DriverLine::UnivLIJ}, {"run-time 1", UnivMaker(1), DriverLine::Ink},
        {"run-time 2", UnivMaker(2), DriverLine::Page},  {"run-time 3", UnivMaker(3), DriverLine::UnivLIJ},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<BYTE> defaults = DefaultRecord(*Open(row.make, row.printer));
        auto fresh = Open(row.make, row.printer);
        ConvDev::IConvDev* converter = fresh->GetConvDev();
        ASSERT_NE(converter, nullptr);
        std::vector<BYTE> input = defaults;
        ASSERT_EQ(1, converter->SetDEVMODEtoUICore(reinterpret_cast<DEVMODEW*>(input.data()), ConvDev::kDevModeSize,
                                                   nullptr, 0, 0));
        std::vector<BYTE> written(ConvDev::kDevModeSize, 0);
        ASSERT_EQ(1, converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(written.data()), ConvDev::kDevModeSize));
        const auto at = std::mismatch(defaults.begin(), defaults.end(), written.begin());
        EXPECT_TRUE(at.first == defaults.end()) << "first difference at byte " << (at.first - defaults.begin());
    }
}

} // namespace
