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

using namespace zq::test;
using namespace ConvDev;
using UICore::FunctionValueType::Double;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

namespace {

constexpr int kRandomSets = 300;
constexpr DWORD kColourRow = 812;
constexpr long kSame = -1;

// The offset of the first byte in which two records differ; kSame for none.
long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    if (a.size() != b.size()) {
        return static_cast<long>(std::min(a.size(), b.size()));
    }
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    return at.first == a.end() ? kSame : static_cast<long>(at.first - a.begin());
}

// Sets a random value of a random function through the validating engine,
// as a user of the property sheets would.
class RandomSettings {
public:
    RandomSettings(UICore::CUICore& engine, unsigned seed) : engine_(engine), random_(seed)
    {
        std::vector<DWORD> all;
        engine_.GetFunctionIdList(&all, 0, 0);
        for (DWORD id : all) {
            const SItemRow* row = FindDevmodeItemRow(id);
            if (row != nullptr && row->HasField()) {
                functions_.push_back(id);
            }
        }
    }

    void Apply(int count)
    {
        for (int i = 0; i < count; ++i) {
            SetOne(functions_[Pick(functions_.size())]);
        }
        engine_.ResolveProhibitions();
    }

private:
    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

    void SetOne(DWORD id)
    {
        switch (engine_.GetFunctionType(id)) {
        case List: {
            UICore::AccessorList elements;
            if (engine_.GetElementList(id, &elements, 0) == S_OK && !elements.empty()) {
                engine_.SetCurrentElement(id, elements[Pick(elements.size())].id2, nullptr, 0, 1, 0, 1, nullptr, 0, 0);
            }
            break;
        }
        case Integer: {
            LONG low = 0;
            LONG high = 0;
            if (engine_.GetIntValue(id, nullptr, &low, &high, 0) == S_OK) {
                engine_.SetIntValue(id, std::uniform_int_distribution<LONG>(low, high)(random_), nullptr, 0);
            }
            break;
        }
        case Double: {
            double low = 0;
            double high = 0;
            if (engine_.GetDoubleValue(id, nullptr, &low, &high, 0) == S_OK) {
                engine_.SetDoubleValue(id, std::uniform_real_distribution<double>(low, high)(random_), nullptr, 0);
            }
            break;
        }
        case String: {
            DWORD most = 0;
            engine_.GetStringValue(id, nullptr, 0, &most, 0);
            const std::size_t length = Pick(std::min<std::size_t>(most, 12));
            std::u16string text;
            for (std::size_t i = 0; i < length; ++i) {
                text.push_back(static_cast<char16_t>(u'a' + Pick(26)));
            }
            engine_.SetStringValue(id, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0);
            break;
        }
        default:
            break;
        }
    }

    UICore::CUICore& engine_;
    std::mt19937 random_;
    std::vector<DWORD> functions_;
};

class RoundTripTest : public ConvDevFixture, public testing::WithParamInterface<DriverLine> {
protected:
    // Every function of the model with a field holds the value the record gives.
    void ExpectEngineHoldsRecord(ConverterRig& rig, std::vector<BYTE> record)
    {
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
            } else if (id == kColourRow) {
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

    static void ExpectText(ConverterRig& rig, const SItemRow& row, const BYTE* record)
    {
        std::u16string stored;
        if (row.coding == Coding::Text) {
            stored = ReadWideField(record, row.offset, row.limit);
        } else {
            ASSERT_TRUE(LoadTextBytes(record + row.offset, row.limit, row.coding == Coding::Utf8Text, &stored));
        }
        WCHAR text[300] = {};
        ASSERT_EQ(S_OK, rig.engine->UICore::CUICore::GetStringValue(row.id, text, 300, nullptr, 0));
        EXPECT_EQ(stored, std::u16string(text));
    }

    static void ExpectColour(ConverterRig& rig, LONG colour)
    {
        const LONG element = Value(rig, kColourRow);
        CModelAttributes model(*rig.engine);
        const LONG rgb = (model.ElementOr(kColourRow, element, ModelAttr::Red, 0) << 16) |
                         (model.ElementOr(kColourRow, element, ModelAttr::Green, 0) << 8) |
                         model.ElementOr(kColourRow, element, ModelAttr::Blue, 0);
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
    std::vector<BYTE> input = defaults;
    ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(AsDevmode(input), kDevModeSize, nullptr, 0, 0));
    EXPECT_EQ(kSame, FirstDifference(defaults, CurrentRecord(*fresh)));
    ExpectEngineHoldsRecord(*fresh, defaults);
}

TEST_P(RoundTripTest, RandomSettingsLoadBackIntoAFreshEngine)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto first = OpenRig(GetParam());
        RandomSettings(*first->engine, seed).Apply(kRandomSets);
        const std::vector<BYTE> written = CurrentRecord(*first);
        ASSERT_EQ(kCheckValid, first->converter->CheckDEVMODE(reinterpret_cast<const DEVMODEW*>(written.data()),
                                                               kDevModeSize));
        auto fresh = OpenRig(GetParam());
        std::vector<BYTE> input = written;
        ASSERT_EQ(1, fresh->converter->SetDEVMODEtoUICore(AsDevmode(input), kDevModeSize, nullptr, 0, 0));
        ExpectEngineHoldsRecord(*fresh, written);
        EXPECT_EQ(kSame, FirstDifference(written, CurrentRecord(*fresh)));
    }
}

INSTANTIATE_TEST_SUITE_P(DriverModels, RoundTripTest, testing::Values(DriverLine::Ink, DriverLine::Page),
                         [](const testing::TestParamInfo<DriverLine>& info) {
                             return info.param == DriverLine::Ink ? std::string("Ink") : std::string("Page");
                         });
