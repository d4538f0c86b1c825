// Records written by the converter of a line load into a fresh converter of
// that line unchanged: the default record of each line, and records after
// seeded random settings of the common and the line functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/PrivateStrings.h"
#include "tests/datamgr/LineRig.h"
#include "tests/datamgr/RandomSettings.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

constexpr long kLineRoundTripSame = -1;
constexpr DWORD kLineRoundTripColourRow = 812;

long LineRoundTripFirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return at.first == a.end() && at.second == b.end() ? kLineRoundTripSame : static_cast<long>(at.first - a.begin());
}

// The row that stores a function in a record of the line.
const SItemRow* RowOf(DriverLine line, DWORD id)
{
    if (id >= kFirstLineId && id <= kLastLineId) {
        if (line == DriverLine::Ink) {
            return FindInkLineRow(id);
        }
        const SItemRow* lij = line == DriverLine::UnivLIJ ? FindLIJLineRow(id) : nullptr;
        return lij != nullptr ? lij : FindPageLineRow(id);
    }
    return FindDevmodeItemRow(id);
}

bool LineRoundTripHolds(std::initializer_list<DWORD> ids, DWORD id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Functions whose record field decodes to what was set. Not on the ink line:
// 216 and 217, whose read is gated by a bit no writer sets, and 257, whose
// third value reads back as 1; not 222, which the status monitor decides;
// not on the page lines 15, whose bit the final pass sets for the print
// modes 306 to 309 of function 8 (collation is then on when the record is
// loaded again), nor 8.
bool StoresItsValue(DriverLine line, DWORD id)
{
    const SItemRow* row = RowOf(line, id);
    const bool lossy = line == DriverLine::Ink ? LineRoundTripHolds({216, 217, 257}, id)
                                               : LineRoundTripHolds({8, 15}, id);
    return row != nullptr && row->HasField() && id != 222 && !lossy;
}

std::string LineName(const testing::TestParamInfo<DriverLine>& info)
{
    switch (info.param) {
    case DriverLine::Ink: return "Ink";
    case DriverLine::Page: return "Page";
    default: return "UnivLIJ";
    }
}

class LineRoundTripTest : public testing::TestWithParam<DriverLine> {
protected:
    void SetUp() override { ASSERT_TRUE(driver_.Ready()) << driver_.Error(); }

    std::unique_ptr<LineRig> OpenRig()
    {
        auto rig = std::make_unique<LineRig>(driver_, GetParam());
        EXPECT_TRUE(rig->Open());
        return rig;
    }

    static std::vector<BYTE> CurrentRecord(LineRig& rig)
    {
        std::vector<BYTE> record(kDevModeSize, 0);
        EXPECT_EQ(1, rig.converter->GetDEVMODE(reinterpret_cast<DEVMODEW*>(record.data()), kDevModeSize));
        return record;
    }

    // Every function the record stores holds the value the record gives.
    void ExpectEngineHoldsRecord(LineRig& rig, std::vector<BYTE> record)
    {
        UnscramblePrivateStrings(record.data());
        std::vector<DWORD> functions;
        rig.Engine().GetFunctionIdList(&functions, 0, 0);
        for (DWORD id : functions) {
            const SItemRow* row = RowOf(GetParam(), id);
            if (!StoresItsValue(GetParam(), id) || id == kLineRoundTripColourRow || row->IsText()) {
                continue;
            }
            SCOPED_TRACE(id);
            EXPECT_EQ(DecodeRow(*row, record.data()), rig.Value(id));
        }
    }

    ScopedSystemRoot root_;
    DriverInstallation driver_{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};
};

} // namespace

TEST_P(LineRoundTripTest, TheDefaultRecordWritesAgainByteForByte)
{
    auto first = OpenRig();
    const BYTE* cached = first->converter->CachedDefaultDEVMODE();
    ASSERT_NE(cached, nullptr);
    const std::vector<BYTE> defaults(cached, cached + kDevModeSize);
    ASSERT_EQ(kCheckValid,
              first->converter->CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(defaults.data()), kDevModeSize));
    auto fresh = OpenRig();
    std::vector<BYTE> input = defaults;
    ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(reinterpret_cast<DEVMODEW*>(input.data()), kDevModeSize, nullptr,
                                                      0, 0));
    EXPECT_EQ(kLineRoundTripSame, LineRoundTripFirstDifference(defaults, CurrentRecord(*fresh)));
    ExpectEngineHoldsRecord(*fresh, defaults);
}

TEST_P(LineRoundTripTest, RandomSettingsOfEveryKindLoadBackIntoAFreshEngine)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        auto first = OpenRig();
        const DriverLine line = GetParam();
        RandomSettings(first->Engine(), seed, [line](DWORD id) { return StoresItsValue(line, id); }).Apply(kRandomSets);
        const std::vector<BYTE> written = CurrentRecord(*first);
        ASSERT_EQ(kCheckValid,
                  first->converter->CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(written.data()), kDevModeSize));
        auto fresh = OpenRig();
        std::vector<BYTE> input = written;
        ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(reinterpret_cast<DEVMODEW*>(input.data()), kDevModeSize,
                                                          nullptr, 0, 0));
        ExpectEngineHoldsRecord(*fresh, written);
        EXPECT_EQ(kLineRoundTripSame, LineRoundTripFirstDifference(written, CurrentRecord(*fresh)));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineRoundTripTest,
                         testing::Values(DriverLine::Ink, DriverLine::Page, DriverLine::UnivLIJ), LineName);
