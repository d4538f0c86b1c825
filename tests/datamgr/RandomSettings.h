// Seeded random settings, set through the validating engine as a user of the
// property sheets would: a random value of a random function among those a
// test picks, then the engine's prohibitions resolved.
#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "settings/UICore.h"

namespace zq::test {

// Drives an engine through a repeatable run of random changes. The constructor keeps the function
// ids that pass the caller's predicate; Apply then draws an id per round and SetOne sets it
// according to its type. One generator feeds both the choice of function and the choice of value,
// so a run depends on the seed and on what the engine answers in between. The engine is held by
// reference and must outlive the object.
inline constexpr int kRandomSets = 300;

class RandomSettings {
public:
    RandomSettings(UICore::CUICore& engine, unsigned seed, const std::function<bool(DWORD)>& wanted)
        : engine_(engine), random_(seed)
    {
        std::vector<DWORD> all;
        engine_.GetFunctionIdList(&all, 0, 0);
        std::copy_if(all.begin(), all.end(), std::back_inserter(functions_), wanted);
    }

    void Apply(int count)
    {
        // count is the number of tries, not of distinct changes: an id can be drawn again, and the
        // results of the setters are not looked at.
        for (int i = 0; i < count && !functions_.empty(); ++i) {
            SetOne(functions_[Pick(functions_.size())]);
        }
        engine_.ResolveProhibitions();
    }

private:
    // count must be at least 1: the bounds are inclusive, and 0 - 1 would wrap to the largest
    // size_t. Callers rule out an empty range first.
    std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }

    void SetOne(DWORD id)
    {
        using namespace UICore::FunctionValueType;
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
            // Leaves room for the terminator that SetStringValue is given below: most = 5 yields 0
            // to 4 characters, and a limit of 12 or more yields at most 11.
            const std::size_t length = most == 0 ? 0 : Pick(std::min<std::size_t>(most, 12));
            std::u16string text;
            for (std::size_t i = 0; i < length; ++i) {
                text.push_back(static_cast<char16_t>(u'a' + Pick(26)));
            }
            engine_.SetStringValue(id, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0);
            break;
        }
        default: break;
        }
    }

    UICore::CUICore& engine_;
    std::mt19937 random_;
    std::vector<DWORD> functions_;
};

} // namespace zq::test
