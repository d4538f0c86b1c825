// The set-value tests' engine fixture: the rules model, short forms of the
// set operations, value readers and a stand-in for the stamp binding.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/CoreStamp.h"
#include "settings/UICore.h"
#include "stamp/StampDataValue.h"
#include "tests/settings/EngineFixture.h"

namespace zq::test {

inline constexpr DWORD kNoFlag = 0xFFFFFFFF;
inline constexpr SHORT kDataRscIdAttribute = 35;

// Stands in for the data manager's stamp binding: records every notice and
// takes or refuses them as told.
class RecordingStamp : public ConvDev::ICoreStamp {
public:
    struct Notice {
        DWORD functionId;
        DWORD type;
        LONG number;
        std::u16string text;
        DWORD restore;
    };

    int Attach(UICore::CUICore*, Stamp::CStampManager*, Stamp::CStampManager*) override { return 1; }
    int OnFunctionChanged(const Stamp::CStampDataValue& value, DWORD functionId, DWORD restore) override
    {
        notices.push_back({functionId, value.type(), value.GetInt(), value.GetText(), restore});
        return refuse ? 0 : 1;
    }

    std::vector<Notice> For(DWORD functionId) const
    {
        std::vector<Notice> found;
        for (const Notice& notice : notices) {
            if (notice.functionId == functionId)
                found.push_back(notice);
        }
        return found;
    }

    std::vector<Notice> notices;
    bool refuse = false;
};

class SetValuesTest : public EngineFixture {
protected:
    void LoadRules() { ASSERT_EQ(OpenSampleModel("setvalues_model.xml"), S_OK); }

    // A plain user change: resolve against the rules, no dependency pass.
    HRESULT Choose(DWORD functionId, DWORD eid, UICore::MessageList* messages = nullptr)
    {
        return engine->SetCurrentElement(functionId, eid, messages, 0, 0, 0, 1, nullptr, 0, 0);
    }
    // A change that follows the element's recommendations.
    HRESULT ChooseWithDependencies(DWORD functionId, DWORD eid, UICore::MessageList* messages = nullptr,
                                   DWORD* allApplied = nullptr, DWORD lockBypass = 0)
    {
        return engine->SetCurrentElement(functionId, eid, messages, 0, 1, 0, 1, allApplied, 0, lockBypass);
    }

    LONG IntValue(DWORD functionId)
    {
        LONG value = std::numeric_limits<LONG>::min();
        EXPECT_EQ(engine->GetIntValue(functionId, &value, nullptr, nullptr, 0), S_OK);
        return value;
    }
    double DoubleValue(DWORD functionId)
    {
        double value = std::nan("");
        EXPECT_EQ(engine->GetDoubleValue(functionId, &value, nullptr, nullptr, 0), S_OK);
        return value;
    }
    std::u16string StringValue(DWORD functionId)
    {
        WCHAR buffer[64] = {};
        EXPECT_EQ(engine->GetStringValue(functionId, buffer, 64, nullptr, 0), S_OK);
        return buffer;
    }
    // The current node's `data_rscid`, or kNoFlag when it has none.
    DWORD ResourceIdOf(DWORD functionId)
    {
        LONG id = 0;
        const UICore::CCoreBaseInfo* node = engine->GetCurrentElementNode(functionId);
        const bool present = node && node->GetAttribute(UICore::kSelfKind, kDataRscIdAttribute, &id);
        return present ? static_cast<DWORD>(id) : kNoFlag;
    }

    RecordingStamp stamp;
};

} // namespace zq::test
