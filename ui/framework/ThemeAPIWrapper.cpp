/*
 * Forwards theme calls to functions looked up in UxTheme.dll. The constructor loads the library,
 * each method fetches its function through Resolve, and the destructor clears the stored pointers
 * before unloading. For the HRESULT methods the fallback 0 equals S_OK, so a caller cannot tell a
 * missing function from success.
 */
#include "ui/framework/ThemeAPIWrapper.h"

#include <string>

#include "platform/KnownFolders.h"

namespace UIProc {
namespace {

constexpr UINT kFolderChars = 260;
constexpr char16_t kLibraryName[] = u"UxTheme.dll";
constexpr char16_t kButtonClass[] = u"Button";

} // namespace

CThemeAPIWrapper::CThemeAPIWrapper()
{
    WCHAR folder[kFolderChars] = {};
    const UINT length = GetSystemDirectoryW(folder, kFolderChars);
    // When the buffer is too small the call returns the size it needs, so a length of 260 or more
    // means the folder was not written; 0 means failure.
    if (length == 0 || length >= kFolderChars)
        return;
    // A full path keeps the loader from searching other folders for a library of this name.
    const std::u16string path = std::u16string(folder) + u"\\" + kLibraryName;
    Load(path.c_str(), false);
}

// The entry points go before the module does.
CThemeAPIWrapper::~CThemeAPIWrapper()
{
    isThemeActive_ = {};
    enableThemeDialogTexture_ = {};
    isThemeBackgroundPartiallyTransparent_ = {};
    openThemeData_ = {};
    closeThemeData_ = {};
    drawThemeParentBackground_ = {};
    drawThemeBackground_ = {};
    Free();
}

template <typename Fn>
Fn CThemeAPIWrapper::Resolve(Entry<Fn>& entry, const char* name)
{
    if (!IsLoaded())
        return nullptr;
    // A failed lookup is remembered as well: resolved is set even when the export is null, so a
    // missing function is not searched for again.
    if (!entry.resolved) {
        entry.fn = Export<Fn>(name);
        entry.resolved = true;
    }
    return entry.fn;
}

BOOL CThemeAPIWrapper::IsThemeActive()
{
    auto fn = Resolve(isThemeActive_, "IsThemeActive");
    return fn && fn() ? 1 : 0;
}

HTHEME CThemeAPIWrapper::OpenThemeData(HWND window)
{
    auto fn = Resolve(openThemeData_, "OpenThemeData");
    // A non-null handle has to be given back through CloseThemeData.
    return fn ? fn(window, kButtonClass) : nullptr;
}

HRESULT CThemeAPIWrapper::CloseThemeData(HTHEME theme)
{
    auto fn = Resolve(closeThemeData_, "CloseThemeData");
    return fn ? fn(theme) : 0;
}

HRESULT CThemeAPIWrapper::EnableThemeDialogTexture(HWND window, DWORD flags)
{
    auto fn = Resolve(enableThemeDialogTexture_, "EnableThemeDialogTexture");
    return fn ? fn(window, flags) : 0;
}

BOOL CThemeAPIWrapper::IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state)
{
    auto fn = Resolve(isThemeBackgroundPartiallyTransparent_, "IsThemeBackgroundPartiallyTransparent");
    // Without the function the answer is 0, which reads as a fully opaque background.
    return fn ? fn(theme, part, state) : 0;
}

HRESULT CThemeAPIWrapper::DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect)
{
    auto fn = Resolve(drawThemeParentBackground_, "DrawThemeParentBackground");
    return fn ? fn(window, dc, rect) : 0;
}

HRESULT CThemeAPIWrapper::DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                              const RECT* clip)
{
    auto fn = Resolve(drawThemeBackground_, "DrawThemeBackground");
    // Without the function nothing is drawn, although the result is 0.
    return fn ? fn(theme, dc, part, state, rect, clip) : 0;
}

} // namespace UIProc
