/*
 * Finds the library's own module handle, loads strings with it and shows message boxes built from
 * them. DllMain normally stores the handle through SetModuleHandle; if none is stored,
 * ModuleHandle asks the loader on first use and keeps the answer in the shared atomic. Both box
 * functions depend on LoadModuleString and stay silent when a string they need is missing.
 */
#include "portui/PortUiModule.h"

#include "platform/ErrorText.h"
#include "platform/LastError.h"
#include "platform/Memory.h"
#include "platform/WideFormat.h"
#include "portui/PortUiStrings.h"

#include <dlfcn.h>

#include <atomic>
#include <vector>

namespace zq::portui {
namespace {

constexpr int kMaxTitleLength = 259;
constexpr int kMaxResourceTextLength = 255;
constexpr int kMaxResourceTitleLength = 39;
constexpr std::size_t kMaxFormattedUnits = 520;

std::atomic<HMODULE> gModule{nullptr};

// The handle under which the loader knows this library: asking for it again
// without loading it returns the same handle.
HMODULE FindOwnModule()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&FindOwnModule), &info) || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD finds the library only if it is already loaded, but still adds a reference; the
    // dlclose takes that one back, and the handle stays usable while the library remains loaded.
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return static_cast<HMODULE>(handle);
}

} // namespace

HMODULE ModuleHandle()
{
    HMODULE module = gModule.load();
    if (!module) {
        module = FindOwnModule();
        gModule.store(module);
    }
    return module;
}

void SetModuleHandle(HMODULE module) { gModule.store(module); }

std::optional<std::u16string> LoadModuleString(UINT id, int maxLength)
{
    // One unit more than maxLength leaves room for the terminating zero.
    std::vector<WCHAR> buffer(static_cast<std::size_t>(maxLength) + 1, 0);
    int n = LoadStringW(ModuleHandle(), id, buffer.data(), maxLength + 1);
    if (n <= 0)
        return std::nullopt;
    return std::u16string(buffer.data(), static_cast<std::size_t>(n));
}

void ShowSystemMessage(HWND window, DWORD code)
{
    // Formatting, loading and showing may each change the last error, so the caller's value is put
    // back at the end.
    DWORD saved = GetLastError();
    LPWSTR text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::optional<std::u16string> title = LoadModuleString(kStrProductTitle, kMaxTitleLength);
    if (length && text && title)
        MessageBoxW(window, text, title->c_str(), MB_ICONERROR);
    // FormatMessageW allocated the text, so it is released even when no box was shown.
    if (text)
        LocalFree(text);
    SetLastError(saved);
}

void ShowResourceMessage(HWND window, UINT type, UINT titleId, UINT textId, const std::u16string& argument)
{
    std::optional<std::u16string> format = LoadModuleString(textId, kMaxResourceTextLength);
    std::optional<std::u16string> title = LoadModuleString(titleId, kMaxResourceTitleLength);
    if (!format || !title)
        return;
    // A result longer than 520 units is cut to fit.
    std::vector<WCHAR> text(kMaxFormattedUnits + 1, 0);
    StringCchPrintfW(text.data(), text.size(), format->c_str(), argument.c_str());
    MessageBoxW(window, text.data(), title->c_str(), type);
}

} // namespace zq::portui
