// The model's value element of each function (its default value and its
// longest text), read from the model information once per model: looking it
// up is a search of the model document, and a conversion pass would otherwise
// do it for every value function it reads or sets.
#pragma once

#include <map>
#include <string>

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
class CModelInfo;
} // namespace UICore

namespace ConvDev {

class CModelDefaults {
public:
    // The model's default value of an integer or double function.
    bool Integer(UICore::CUICore& engine, DWORD functionId, LONG* value);
    bool Double(UICore::CUICore& engine, DWORD functionId, double* value);
    // The model's default text copied as the engine copies a text into a
    // buffer of `chars` characters: S_OK, 1 when the model holds no text,
    // E_FAIL when the text does not fit.
    HRESULT Text(UICore::CUICore& engine, DWORD functionId, WCHAR* buffer, DWORD chars);
    // The longest text the model allows; false when it sets none.
    bool MaxLength(UICore::CUICore& engine, DWORD functionId, DWORD* length);

private:
    struct SEntry {
        bool hasInteger = false;
        bool hasDouble = false;
        bool hasText = false;
        bool hasMaxLength = false;
        LONG integer = 0;
        double real = 0.0;
        std::u16string text;
        LONG maxLength = 0;
    };
    const SEntry& Entry(UICore::CUICore& engine, DWORD functionId);

    const UICore::CUICore* engine_ = nullptr;
    const UICore::CModelInfo* model_ = nullptr;
    std::map<DWORD, SEntry> entries_;
};

} // namespace ConvDev
