// The validator tests' fixture: the engine fixture making validators, short
// forms of the set operations and value readers.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/UICoreDataValidater.h"
#include "tests/settings/EngineFixture.h"

namespace zq::test {

inline constexpr DWORD kUnreadableEid = 0xFFFFFFFF;

class ValidatorFixture : public EngineFixture {
protected:
    std::unique_ptr<UICore::CUICore> MakeEngine() override { return std::make_unique<UICore::CUICoreDataValidater>(); }
    UICore::CUICoreDataValidater& Validator() { return static_cast<UICore::CUICoreDataValidater&>(*engine); }

    // A user change through the validator: resolve, no dependency pass.
    HRESULT Choose(DWORD functionId, DWORD eid, UICore::MessageList* messages = nullptr, DWORD ignoreLock = 0)
    {
        return engine->SetCurrentElement(functionId, eid, messages, 0, 0, 0, 1, nullptr, ignoreLock, 0);
    }
    // Arranges a state with the plain engine's setter, without corrections.
    void Arrange(DWORD functionId, DWORD eid)
    {
        ASSERT_EQ(engine->UICore::CUICore::SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 0, nullptr, 0, 0), S_OK)
            << "function " << functionId << " element " << eid;
    }
    void ArrangeInt(DWORD functionId, LONG value)
    {
        ASSERT_EQ(engine->UICore::CUICore::SetIntValue(functionId, value, nullptr, 0), S_OK)
            << "function " << functionId << " value " << value;
    }
    LONG IntValue(DWORD functionId)
    {
        LONG value = std::numeric_limits<LONG>::min();
        EXPECT_EQ(engine->UICore::CUICore::GetIntValue(functionId, &value, nullptr, nullptr, 0), S_OK)
            << "function " << functionId;
        return value;
    }
    // The (minimum, maximum) the validator answers for an integer function.
    std::pair<LONG, LONG> RangeOf(DWORD functionId)
    {
        LONG minimum = std::numeric_limits<LONG>::min();
        LONG maximum = std::numeric_limits<LONG>::min();
        EXPECT_EQ(engine->GetIntValue(functionId, nullptr, &minimum, &maximum, 0), S_OK) << "function " << functionId;
        return {minimum, maximum};
    }
};

// A list function element by element: <F f="id" t="0"><E e=".."/>...</F>,
// the first element the default unless one is named.
inline std::string ListFunction(DWORD functionId, std::initializer_list<DWORD> eids, DWORD defaultEid,
                                const std::string& functionAttributes = "")
{
    std::string text = "<F f=\"" + std::to_string(functionId) + "\" t=\"0\"" + functionAttributes + ">";
    for (DWORD eid : eids) {
        text += "<E e=\"" + std::to_string(eid) + "\"";
        if (eid == defaultEid)
            text += " D=\"t\"";
        text += "/>";
    }
    return text + "</F>";
}

// An integer function with its range and default value.
inline std::string IntFunction(DWORD functionId, LONG minimum, LONG maximum, LONG value,
                               const std::string& functionAttributes = "")
{
    return "<F f=\"" + std::to_string(functionId) + "\" t=\"2\"" + functionAttributes + "><E e=\"0\" D=\"t\"><V n=\"" +
           std::to_string(minimum) + "\" x=\"" + std::to_string(maximum) + "\">" + std::to_string(value) +
           "</V></E></F>";
}

// The log items with the capability words.
inline std::string CapabilityItems(const std::string& caps, const std::string& caps2 = "0x0")
{
    return "<i><l><PC v=\"" + caps + "\"/><PC2 v=\"" + caps2 + "\"/></l></i>";
}

} // namespace zq::test
