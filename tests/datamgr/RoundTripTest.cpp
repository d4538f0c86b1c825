// Records written by one converter load into a fresh engine unchanged: the
// default record of each driver model, and records after seeded random
// settings.
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/ModelAttributes.h"
#include "datamgr/PrivateStrings.h"
#include "tests/datamgr/ConvDevFixture.h"
#include "tests/datamgr/RandomSettings.h"

using namespace zq::test;
using namespace ConvDev;
using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

namespace {

// Takes a record from one rig, loads it into a second, fresh rig of the same driver model and
// compares what that rig writes with the input, byte by byte. Because the second engine has not
// seen the settings, whatever it holds must have come from the record. ExpectEngineHoldsRecord
// adds a check per function, which names the id that went wrong where the byte comparison gives
// just an offset. It compares texts, the colour row and plain numbers in different ways. Both
// tests run once for each driver model listed at the end.
constexpr DWORD kRoundTripColourRow = 812;
// Negative, so that it cannot be mistaken for a difference at byte 0.
constexpr long kRoundTripSame = -1;

// The offset of the first byte in which two records differ; kSame for none.
long RoundTripFirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    // Records of unequal size are reported by the shorter length: 100 and 120 bytes give 100. This
    // also keeps std::mismatch, which is given no end for b, from reading past it.
    if (a.size() != b.size()) {
        return static_cast<long>(std::min(a.size(), b.size()));
    }
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? kRoundTripSame : static_cast<long>(at.first - a.begin());
}

class RoundTripTest : public ConvDevFixture, public testing::WithParamInterface<DriverLine> {
protected:
    // Every function of the model with a field holds the value the record gives.
    void ExpectEngineHoldsRecord(ConverterRig& rig, std::vector<BYTE> record)
    {
        // The unscrambling works in the buffer itself. The record is therefore a parameter by
        // value, and the caller's bytes stay as written for its own comparison.
        UnscramblePrivateStrings(record.data());
        std::vector<DWORD> functions;
        rig.engine->GetFunctionIdList(&functions, 0, 0);
        for (DWORD id : functions) {
            const SItemRow* row = FindDevmodeItemRow(id);
            if (row == nullptr || !row->HasField()) {
                continue;
            }
            SCOPED_TRACE(id);
            if (row->IsText()) {
                ExpectText(rig, *row, record.data());
            } else if (id == kRoundTripColourRow) {
                // The record holds a colour value here while the engine holds an element id, so
                // the two cannot be compared directly.
                ExpectColour(rig, DecodeRow(*row, record.data()));
            } else {
                EXPECT_EQ(DecodeRow(*row, record.data()), Value(rig, id));
            }
        }
    }

    static LONG Value(ConverterRig& rig, DWORD id)
    {
        LONG value = 0;
        double ignored = 0;
        EXPECT_EQ(1, rig.converter->GetSettingValue(id, rig.engine->GetFunctionType(id), &value, &ignored, 0, 0));
        return value;
    }

    // The ASSERT macros return from this helper only; the loop over the functions goes on with the
    // next id.
    static void ExpectText(ConverterRig& rig, const SItemRow& row, const BYTE* record)
    {
        std::u16string stored;
        if (row.coding == Coding::Text) {
            stored = ReadWideField(record, row.offset, row.limit);
        } else {
            ASSERT_TRUE(LoadTextBytes(record + row.offset, row.limit, row.coding == Coding::Utf8Text, &stored));
        }
        WCHAR text[300] = {};
        // The qualified name calls CUICore's own GetStringValue, without virtual dispatch to a
        // derived engine class.
        ASSERT_EQ(S_OK, rig.engine->UICore::CUICore::GetStringValue(row.id, text, 300, nullptr, 0));
        EXPECT_EQ(stored, std::u16string(text));
    }

    static void ExpectColour(ConverterRig& rig, LONG colour)
    {
        const LONG element = Value(rig, kRoundTripColourRow);
        CModelAttributes model(*rig.engine);
        // Packs the element's components with red highest: 10, 20 and 30 give 0x0A141E, which is
        // 660510.
        const LONG rgb = (model.ElementOr(kRoundTripColourRow, element, ModelAttr::Red, 0) << 16) |
                         (model.ElementOr(kRoundTripColourRow, element, ModelAttr::Green, 0) << 8) |
                         model.ElementOr(kRoundTripColourRow, element, ModelAttr::Blue, 0);
        EXPECT_EQ(colour, rgb);
    }
};

} // namespace

TEST_P(RoundTripTest, TheDefaultRecordWritesAgainByteForByte)
{
    auto first = OpenRig(GetParam());
    const std::vector<BYTE> defaults(first->converter->CachedDefaultDEVMODE(),
                                     first->converter->CachedDefaultDEVMODE() + kDevModeSize);
    auto fresh = OpenRig(GetParam());
    // The load gets a copy, so defaults remains a reliable reference for the two checks below.
    std::vector<BYTE> input = defaults;
    ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(AsDevmode(input), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(kRoundTripSame, RoundTripFirstDifference(defaults, CurrentRecord(*fresh)));
    ExpectEngineHoldsRecord(*fresh, defaults);
}

TEST_P(RoundTripTest, RandomSettingsLoadBackIntoAFreshEngine)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto first = OpenRig(GetParam());
        // Only functions with a field in the record are changed; a change to another one could not
        // be expected to come back from the record.
        RandomSettings(*first->engine, seed, [](DWORD id) {
            const SItemRow* row = FindDevmodeItemRow(id);
            return row != nullptr && row->HasField();
        }).Apply(kRandomSets);
        const std::vector<BYTE> written = CurrentRecord(*first);
        // Establishes that the written record is valid before it is loaded, so that a later
        // failure points at the load or at the second write.
        ASSERT_EQ(kCheckValid,
                  first->converter->CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(written.data()), kDevModeSize));
        auto fresh = OpenRig(GetParam());
        std::vector<BYTE> input = written;
        ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(AsDevmode(input), kDevModeSize, nullptr, 0, 0));
        ExpectEngineHoldsRecord(*fresh, written);
        EXPECT_EQ(kRoundTripSame, RoundTripFirstDifference(written, CurrentRecord(*fresh)));
    }
}

INSTANTIATE_TEST_SUITE_P(DriverModels, RoundTripTest, testing::Values(DriverLine::Ink, DriverLine::Page),
                         [](const testing::TestParamInfo<DriverLine>& info) {
                             // The names end up in the test names, as in
                             // DriverModels/RoundTripTest.RandomSettingsLoadBackIntoAFreshEngine/Ink,
                             // where gtest would otherwise put an index.
                             return info.param == DriverLine::Ink ? std::string("Ink") : std::string("Page");
                         });
