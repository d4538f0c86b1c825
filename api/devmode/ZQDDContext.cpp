/*
 * Turns a caller's context record into an open printer. OpenPrinterOfContext gets the name from
 * ZQDDPrinterName, which lets the layout word choose between the wide and the ANSI field. An empty
 * name stands for every way the name can be missing, and no printer is opened for it.
 */
#include "api/devmode/ZQDDContext.h"

#include <cstring>
#include <memory>

#include "platform/spooler/Printers.h"
#include "services/CommonHelpers.h"

namespace DevmodeAPI {
namespace {

const BYTE* At(const void* context, std::size_t offset) { return static_cast<const BYTE*>(context) + offset; }

// The wide name is read one character at a time and never past its
// terminator: the caller's record may end right behind it.
std::u16string WideNameOf(const void* context)
{
    std::u16string name;
    for (std::size_t i = 0; i < kZQDDNameChars; ++i) {
        WCHAR c = 0;
        std::memcpy(&c, At(context, offsetof(ZQDDContext, wideName) + i * sizeof(WCHAR)), sizeof c);
        if (c == u'\0')
            return name;
        name.push_back(c);
    }
    // Reached when none of the 260 characters is a terminator: the name is dropped whole, not cut
    // short.
    return {};
}

std::u16string AnsiNameOf(const void* context)
{
    const auto* field = reinterpret_cast<const char*>(At(context, offsetof(ZQDDContext, ansiName)));
    // The terminator must be found first, as the conversion is given the start of the field but
    // not its bounds.
    if (std::memchr(field, '\0', kZQDDNameChars) == nullptr)
        return {};
    const std::unique_ptr<WCHAR[]> wide(AnsiToWideAlloc(field, nullptr));
    return wide != nullptr ? std::u16string(wide.get()) : std::u16string();
}

} // namespace

bool IsNewerZQDDLayout(const void* context)
{
    if (context == nullptr)
        return false;
    WORD word = 0;
    std::memcpy(&word, At(context, offsetof(ZQDDContext, layoutWord)), sizeof word);
    return word >= kZQDDNewerLayoutWord;
}

std::u16string ZQDDPrinterName(const void* context)
{
    if (context == nullptr)
        return {};
    return IsNewerZQDDLayout(context) ? WideNameOf(context) : AnsiNameOf(context);
}

// The caller owns the returned handle and must close it with ClosePrinter, as LoadForContext does.
HANDLE OpenPrinterOfContext(const void* context)
{
    std::u16string name = ZQDDPrinterName(context);
    if (name.empty())
        return nullptr;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return nullptr;
    return printer;
}

} // namespace DevmodeAPI
