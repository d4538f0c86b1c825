/*
 * Checks what the printer summaries and UI information objects answer once they are bound to an
 * engine and loaded. The fixture tests go through a ConverterRig over the sample driver, so they
 * cover real model data for the ink and page lines. The plain tests write a tiny model as inline
 * XML, which lets an item be absent, doubled or given a value that no other item has. In both
 * kinds the model must load before an object is bound to its engine, and the getters are read
 * last.
 */
#include "datamgr/LogPrinterInk.h"
#include "datamgr/LogPrinterLIJ.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/UIInfoInk.h"
#include "datamgr/UIInfoPage.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/datamgr/ConverterRig.h"
#include "tests/datamgr/InlineModel.h"

namespace {

using namespace zq::test;
using DataMgr::CLogPrinterInk;

// The members are constructed in declaration order, so root_ is already in force when driver_ is
// built and is still there when driver_ is destroyed; keep that order. Readiness is asserted in
// the test bodies, because a fatal assertion inside the fixture's constructor would not stop the
// test.
class DriverSummaryTest : public testing::Test {
protected:
    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

TEST_F(DriverSummaryTest, InkModelFillsEveryMemberOfTheInkSummary)
{
    ASSERT_TRUE(driver_.Ready()) << driver_.Error();
    ConverterRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Load());
    // A reference cast throws std::bad_cast if the rig made another line's summary, so a wrong
    // factory fails the test here and not with odd values later.
    auto& ink = dynamic_cast<CLogPrinterInk&>(*rig.summary);
    EXPECT_EQ(1, ink.IsReady(&ink));
    EXPECT_EQ(30, ink.PrintRatePPM());
    EXPECT_EQ(1, ink.PrintRateUnit());
    EXPECT_EQ(25, ink.PrintRate());
    EXPECT_EQ(600u, ink.BaseResolution());
    EXPECT_EQ(2u, ink.PrinterType());
    // Item 64 lacks 0x20; PrinterCapsInk1 with 0x10000000 adds it.
    EXPECT_EQ(0x04000920u, ink.PrinterCapsCommon());
    // For the ink form the launch flags include the added 0x20, so both getters give 0x04000920.
    EXPECT_EQ(ink.PrinterCapsCommon(), ink.GetLaunchFlags());
    EXPECT_EQ(7u, ink.PrinterCapsCommon2());
    EXPECT_EQ(2021u, ink.PrinterYears());
    EXPECT_EQ(22u, ink.DefaultGamma());
    // The UI reads it through the summary's interface.
    EXPECT_EQ(22u, static_cast<const DataMgr::ILogPrinterSummary&>(ink).GetDefaultGamma());
    EXPECT_EQ(64u, ink.CollateMemory());
    EXPECT_EQ(u"2.1.0", ink.CustomDriverVersion());
    EXPECT_EQ(1, ink.HasCustomDriverVersion());
    // This is the 0x10000000 that turned 0x04000900 into 0x04000920 in the common word above.
    EXPECT_EQ(0x10000000u, ink.GetLineCaps1());
    EXPECT_EQ(0x80003u, ink.GetLineCaps2());
    EXPECT_EQ(0u, ink.GetLineCaps5());
    EXPECT_EQ(1u, ink.CartridgeType());
    EXPECT_EQ(4u, ink.CartridgeCount());
    EXPECT_EQ(2u, ink.HeadCalibrationType());
    EXPECT_EQ(1u, ink.HeadCalibrationCount());
    EXPECT_EQ(1u, ink.BorderlessType());
    EXPECT_EQ(3u, ink.BorderlessCount());
    EXPECT_EQ(10u, ink.BorderlessUnit());
    EXPECT_EQ(2, ink.StructVersionIndex());
    EXPECT_EQ(64, ink.BandHeight());
    // The three lists run in parallel and hold as many entries as CartridgeCount reports: position
    // 2 is id 13, colour 0xFF00FF, name Magenta in each.
    EXPECT_EQ((std::vector<DWORD>{11, 12, 13, 14}), ink.CartridgeIds());
    // Red is the high byte: cyan is 0x00FFFF and yellow 0xFFFF00, the reverse of a COLORREF.
    EXPECT_EQ((std::vector<DWORD>{0x000000, 0x00FFFF, 0xFF00FF, 0xFFFF00}), ink.CartridgeColours());
    EXPECT_EQ((std::vector<std::u16string>{u"Black", u"Cyan", u"Magenta", u"Yellow"}), ink.CartridgeNames());
}

TEST_F(DriverSummaryTest, InkEntriesAnswerByIndexWithinCountAndList)
{
    ASSERT_TRUE(driver_.Ready()) << driver_.Error();
    ConverterRig rig(driver_, DriverLine::Ink);
    ASSERT_TRUE(rig.Load());
    auto& ink = dynamic_cast<CLogPrinterInk&>(*rig.summary);
    DWORD id = 0;
    DWORD colour = 0;
    WCHAR name[32] = {};
    // Indexes count from zero, so 2 is the third cartridge. The last argument is the size of name
    // in characters, not bytes, and must follow the array if that is resized.
    ASSERT_TRUE(ink.GetInkEntry(2, &id, &colour, name, 32));
    EXPECT_EQ(13u, id);
    EXPECT_EQ(0xFF00FFu, colour);
    EXPECT_EQ(std::u16string(u"Magenta"), name);
    // With four cartridges, 4 is the first index past the end.
    EXPECT_FALSE(ink.GetInkEntry(4, &id, &colour, name, 32));

    DWORD eid = 0;
    DWORD level = 0;
    std::array<BYTE, 8> margins{};
    DWORD dataIndex = 0;
    ASSERT_TRUE(ink.GetInkGroupEntry(1, &eid, &level, margins.data(), &dataIndex));
    EXPECT_EQ(5u, eid);
    EXPECT_EQ(2u, level);
    // Read as little-endian 16-bit words, the eight bytes are 30, 31, 32 and 33. Four different
    // numbers make a swapped margin visible.
    EXPECT_EQ((std::array<BYTE, 8>{30, 0, 31, 0, 32, 0, 33, 0}), margins);
    EXPECT_EQ(4u, dataIndex);
    EXPECT_FALSE(ink.GetInkGroupEntry(3, &eid, &level, margins.data(), &dataIndex));
}

TEST_F(DriverSummaryTest, PageModelFillsThePageWords)
{
    ASSERT_TRUE(driver_.Ready()) << driver_.Error();
    ConverterRig rig(driver_, DriverLine::Page);
    ASSERT_TRUE(rig.Load());
    auto& page = dynamic_cast<DataMgr::CLogPrinterPage&>(*rig.summary);
    EXPECT_EQ(1, page.IsReady(&page));
    EXPECT_EQ(1200u, page.BaseResolution());
    // The page form gets no 0x20 here, while the ink sample's word differs by just that bit.
    EXPECT_EQ(0x04000900u, page.PrinterCapsCommon());
    // The six words from here to PrinterPanel are 1 to 6, so a getter that reads a neighbour's
    // item gives a wrong number.
    EXPECT_EQ(1u, page.GetLineCaps1());
    EXPECT_EQ(2u, page.GetLineCaps2());
    EXPECT_EQ(3u, page.PrinterCapsPage3());
    EXPECT_EQ(4u, page.PrinterCapsPage4());
    EXPECT_EQ(5u, page.GetLineCaps5());
    EXPECT_EQ(6u, page.PrinterPanel());
    DWORD id = 0;
    DWORD colour = 0;
    // The page model has no cartridge entries, so even index 0 is refused.
    EXPECT_FALSE(page.GetInkEntry(0, &id, &colour, nullptr, 0));
}

TEST_F(DriverSummaryTest, UIInformationOfBothModels)
{
    ASSERT_TRUE(driver_.Ready()) << driver_.Error();
    for (DriverLine line : {DriverLine::Ink, DriverLine::Page}) {
        ConverterRig rig(driver_, line);
        ASSERT_TRUE(rig.Load());
        const DataMgr::CUIInfoCommon& info = *rig.uiInfo;
        EXPECT_EQ(1, info.IsReady(&info));
        EXPECT_EQ(0x0380BF0Fu, info.InstallDMFields());
        EXPECT_EQ(u"1.50", info.CfgXAPIVerString());
        EXPECT_EQ(1, info.HasCfgXAPIVerString());
        // Custom driver information and model name are the two values that differ between the
        // lines; the other expectations hold for both.
        EXPECT_EQ(line == DriverLine::Ink ? 5u : 6u, info.CustomDriverInfo());
        EXPECT_EQ(line == DriverLine::Ink ? u"ORVIX Ink Model" : u"ORVIX Page Model", info.CustomModelName());
        DWORD state = 0;
        DWORD flag = 0;
        ASSERT_TRUE(info.GetSubFunctionState(1201, &state));
        EXPECT_EQ(DataMgr::SubFunctionState::ShownAndEnabled, state);
        ASSERT_TRUE(info.GetSubFunctionState(1202, &state));
        EXPECT_EQ(DataMgr::SubFunctionState::Hidden, state);
        // enable 0 wins over show 0.
        ASSERT_TRUE(info.GetSubFunctionState(1203, &state));
        EXPECT_EQ(DataMgr::SubFunctionState::Disabled, state);
        ASSERT_TRUE(info.GetSubFunctionFlag(1203, &flag));
        EXPECT_EQ(4u, flag);
        ASSERT_TRUE(info.GetSubFunctionFlag(1202, &flag));
        EXPECT_EQ(0u, flag);
        // An id without an entry gives false, which a caller can tell apart from a Hidden or
        // Disabled state.
        EXPECT_FALSE(info.GetSubFunctionState(9, &state));
        // A UI item with the id of a function would decide that function's
        // state on the sheets (print quality greyed by item 3).
        for (const auto& [id, itemState] : info.SubFunctionStates()) {
            // Leaves 501 to 800 and everything from 1200 up for UI items: 508 and 1201 pass, 3 and
            // 1199 fail.
            EXPECT_FALSE(id <= 500 || (id >= 801 && id <= 1199)) << "UI item " << id << " has a function's id";
        }
        // The pictures the administrator setup hides.
        EXPECT_TRUE(info.GetSubFunctionState(508, &state));
        EXPECT_TRUE(info.GetSubFunctionState(509, &state));
    }
}

// The model states four cartridges and one BE entry but lists no details. The load must still
// succeed, and lookups must be bounded by the lists as well as by the counts.
TEST(SummaryTest, CartridgeCountWithoutDetailsGivesEmptyLists)
{
    InlineModel model;
    ASSERT_TRUE(model.Load("<i><l><IC T=\"1\" N=\"4\"/><BE T=\"1\" N=\"1\"/></l></i><f/>"));
    CLogPrinterInk ink;
    ASSERT_EQ(1, ink.BindAndLoad(model.engine.get()));
    EXPECT_EQ(4u, ink.CartridgeCount());
    EXPECT_TRUE(ink.CartridgeIds().empty());
    EXPECT_TRUE(ink.CartridgeNames().empty());
    EXPECT_TRUE(ink.CartridgeColours().empty());
    DWORD id = 0;
    DWORD colour = 0;
    // Index 0 is below the count of 4 but there is no list entry behind it, so a check against the
    // count alone would read past an empty vector.
    EXPECT_FALSE(ink.GetInkEntry(0, &id, &colour, nullptr, 0));
    EXPECT_FALSE(ink.GetInkGroupEntry(0, nullptr, nullptr, nullptr, nullptr));
}

TEST(SummaryTest, MissingItemsKeepTheirInitialValues)
{
    InlineModel model;
    ASSERT_TRUE(model.Load("<i><l/><u/></i><f/>"));
    CLogPrinterInk ink;
    ASSERT_EQ(1, ink.BindAndLoad(model.engine.get()));
    // The signed rates start at -1, which keeps a missing item distinct from a rate of 0; the
    // unsigned words below start at 0.
    EXPECT_EQ(-1, ink.PrintRatePPM());
    EXPECT_EQ(-1, ink.PrintRateUnit());
    EXPECT_EQ(-1, ink.PrintRate());
    EXPECT_EQ(0u, ink.BaseResolution());
    EXPECT_EQ(0u, ink.PrinterCapsCommon());
    EXPECT_EQ(0, ink.HasCustomDriverVersion());
    // The index starts at 1, not 0; the ink sample's own data gives 2.
    EXPECT_EQ(1, ink.StructVersionIndex());
    DataMgr::CUIInfoInk info;
    ASSERT_EQ(1, info.BindAndLoad(model.engine.get()));
    EXPECT_EQ(0u, info.InstallDMFields());
    EXPECT_EQ(0, info.HasCfgXAPIVerString());
    EXPECT_EQ(0, info.HasCustomModelName());
    EXPECT_TRUE(info.SubFunctionStates().empty());
}

TEST(SummaryTest, FirstEntryOfASubFunctionIdWins)
{
    InlineModel model;
    // Both entries have id 4. The first carries the S="f" that hides it and flag 2, the second has
    // flag 9 and no S, so a last-wins lookup would show in the flag.
    ASSERT_TRUE(model.Load("<i><u><J i=\"4\" S=\"f\" F=\"2\"/><J i=\"4\" F=\"9\"/><X></X></u></i><f/>"));
    DataMgr::CUIInfoPage info;
    ASSERT_EQ(1, info.BindAndLoad(model.engine.get()));
    DWORD state = 0;
    DWORD flag = 0;
    ASSERT_TRUE(info.GetSubFunctionState(4, &state));
    ASSERT_TRUE(info.GetSubFunctionFlag(4, &flag));
    EXPECT_EQ(DataMgr::SubFunctionState::Hidden, state);
    EXPECT_EQ(2u, flag);
    // An empty text does not count as present.
    EXPECT_EQ(0, info.HasCfgXAPIVerString());
}

TEST(SummaryTest, ThirdLineReadsPageWordsBesideTheInkSummary)
{
    InlineModel model;
    // Item names differ by case: C1 and c1 are separate items. Every item has its own value, so a
    // getter that mixes them up is caught.
    ASSERT_TRUE(model.Load("<i><l><PC v=\"0x1\"/><C1 v=\"0x10000000\"/><c1 v=\"0x11\"/><c2 v=\"0x22\"/><c3 v=\"0x33\"/>"
                           "<c5 v=\"0x55\"/></l></i><f/>"));
    DataMgr::CLogPrinterLIJ lij;
    ASSERT_EQ(1, lij.BindAndLoad(model.engine.get()));
    EXPECT_EQ(0x11u, lij.GetLineCaps1());
    EXPECT_EQ(0x22u, lij.GetLineCaps2());
    EXPECT_EQ(0x55u, lij.GetLineCaps5());
    // The PC word 0x1 gains 0x20 because C1 holds 0x10000000, giving 0x21; the 0x11 in c1 plays no
    // part.
    EXPECT_EQ(0x21u, lij.PrinterCapsCommon());
}

TEST(SummaryTest, LaunchFlagsAreTheCommonWordAndUIFlagsItem100)
{
    // Item 64 and item 100 set apart, so that a getter reading the other one
    // shows: the launcher tests item 64 (with the ink mark taken from item
    // 100's 0x10000000), the sheets and dialogs test item 100 as it stands.
    const struct {
        const char* c1;
        DWORD inkLaunch;
        DWORD ui;
    } models[] = {
        {"0x20000020", 0x10000, 0x20000020},
        {"0x10000000", 0x10020, 0x10000000},
    };
    // In the first row item 100 has 0x20 itself but lacks 0x10000000, so the launch word stays
    // 0x10000: the bit is not copied over. In the second row 0x10000000 is set and the word
    // becomes 0x10020.
    for (const auto& m : models) {
        SCOPED_TRACE(m.c1);
        InlineModel model;
        // The 0x4 in c1 appears in no expected answer, so a flag getter reading that item would be
        // noticed.
        ASSERT_TRUE(
            model.Load(std::string("<i><l><PC v=\"0x10000\"/><C1 v=\"") + m.c1 + "\"/><c1 v=\"0x4\"/></l></i><f/>"));
        DataMgr::CLogPrinterInk ink;
        DataMgr::CLogPrinterLIJ lij;
        DataMgr::CLogPrinterPage page;
        DataMgr::CLogPrinterCommon common;
        ASSERT_EQ(1, ink.BindAndLoad(model.engine.get()));
        ASSERT_EQ(1, lij.BindAndLoad(model.engine.get()));
        ASSERT_EQ(1, page.BindAndLoad(model.engine.get()));
        // The common form needs Bind and then Load by hand, since its BindAndLoad answers 1 but
        // leaves the values unread.
        ASSERT_EQ(1, common.Bind(model.engine.get()));
        ASSERT_EQ(1, common.Load());
        const struct {
            const char* form;
            // The getters are called through the interface, the way a caller sees them, and the
            // reference needs the four objects above to outlive the table.
            DataMgr::ILogPrinterSummary& summary;
            DWORD launch;
            DWORD ui;
        } forms[] = {
            {"ink", ink, m.inkLaunch, m.ui},
            {"third line", lij, m.inkLaunch, m.ui},
            {"page", page, 0x10000, m.ui},
            {"common", common, 0x10000, 0},
        };
        // The page and common forms expect the bare 0x10000 in both rows, because the 0x20 mark
        // belongs to the ink and third-line forms. The common form also answers 0 for the UI flags
        // although the model has item 100.
        for (const auto& f : forms) {
            EXPECT_EQ(f.launch, f.summary.GetLaunchFlags()) << f.form;
            EXPECT_EQ(f.ui, f.summary.GetUIFlags()) << f.form;
        }
    }
}

TEST_F(DriverSummaryTest, SampleModelsGiveTheirUIFlagWord)
{
    ASSERT_TRUE(driver_.Ready()) << driver_.Error();
    // Ink expects the same 0x10000000 that its line word 1 holds, without the 0x20 that the launch
    // flags gain from it.
    for (const auto& [line, ui] :
         {std::pair{DriverLine::Ink, DWORD{0x10000000}}, std::pair{DriverLine::Page, DWORD{0}}}) {
        ConverterRig rig(driver_, line);
        ASSERT_TRUE(rig.Load());
        EXPECT_EQ(ui, rig.summary->GetUIFlags());
        EXPECT_EQ(0u, rig.summary->GetUIFlags() & DataMgr::kUIFlagNoPresetIcons)
            << "the sample presets have icons, whatever the launch flags hold";
    }
}

TEST(SummaryTest, CommonFormsMadeDirectlyAreNotReady)
{
    InlineModel model;
    ASSERT_TRUE(model.Load("<i><l><PC v=\"0x4\"/></l></i><f/>"));
    DataMgr::CLogPrinterCommon summary;
    // Without an engine the binding itself fails and gives 0.
    EXPECT_EQ(0, summary.BindAndLoad(nullptr));
    EXPECT_EQ(1, summary.BindAndLoad(model.engine.get()));
    EXPECT_EQ(0, summary.IsReady(&summary));
    // Still the initial 0 although the model says 0x4: the call above bound the engine without
    // loading anything.
    EXPECT_EQ(0u, summary.PrinterCapsCommon());
    DataMgr::CUIInfoCommon info;
    EXPECT_EQ(1, info.BindAndLoad(model.engine.get()));
    EXPECT_EQ(0, info.IsReady(&info));
    // Loaded by hand, the common summary holds the values but stays unready.
    EXPECT_EQ(1, summary.Load());
    EXPECT_EQ(4u, summary.PrinterCapsCommon());
    EXPECT_EQ(0, summary.IsReady(&summary));
}

} // namespace
