// The visual-styles library of the system folder, bound at run time so that
// the UI runs without themes where it is missing: every call then answers 0
// or null without looking an export up. Each export is looked up once, on
// its first use.
#pragma once

#include "platform/WinTypes.h"
#include "services/DllModule.h"

namespace UIProc {

using HTHEME = HANDLE;

class CThemeAPIWrapper : public FileUtil::CDllModule {
public:
    // Loads "UxTheme.dll" of the system folder; a failure leaves the wrapper
    // without a module.
    CThemeAPIWrapper();
    ~CThemeAPIWrapper() override;

    // 1 when the library answers that themes are active, else 0.
    BOOL IsThemeActive();
    // The theme of the window for the class list "Button", or null.
    HTHEME OpenThemeData(HWND window);
    HRESULT CloseThemeData(HTHEME theme);
    HRESULT EnableThemeDialogTexture(HWND window, DWORD flags);
    BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
    HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
    HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);

private:
    // An export and whether it was looked up.
    template <typename Fn>
    struct Entry {
        Fn fn = nullptr;
        bool resolved = false;
    };
    template <typename Fn>
    Fn Resolve(Entry<Fn>& entry, const char* name);

    using IsThemeActiveFn = BOOL (*)();
    using EnableThemeDialogTextureFn = HRESULT (*)(HWND, DWORD);
    using IsThemeBackgroundPartiallyTransparentFn = BOOL (*)(HTHEME, int, int);
    using OpenThemeDataFn = HTHEME (*)(HWND, LPCWSTR);
    using CloseThemeDataFn = HRESULT (*)(HTHEME);
    using DrawThemeParentBackgroundFn = HRESULT (*)(HWND, HDC, const RECT*);
    using DrawThemeBackgroundFn = HRESULT (*)(HTHEME, HDC, int, int, const RECT*, const RECT*);

    Entry<IsThemeActiveFn> isThemeActive_;
    Entry<EnableThemeDialogTextureFn> enableThemeDialogTexture_;
    Entry<IsThemeBackgroundPartiallyTransparentFn> isThemeBackgroundPartiallyTransparent_;
    Entry<OpenThemeDataFn> openThemeData_;
    Entry<CloseThemeDataFn> closeThemeData_;
    Entry<DrawThemeParentBackgroundFn> drawThemeParentBackground_;
    Entry<DrawThemeBackgroundFn> drawThemeBackground_;
};

} // namespace UIProc
