// Visual-styles library stand-in with the seven exports the driver's theme
// wrapper binds. Files under <system root>/uxtheme/:
//   inactive  when it exists, IsThemeActive answers 0
//   calls     written, one line per call: the export's name and its text
//             or numeric arguments
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/WinTypes.h"
#include "standins/StandinFiles.h"

#include <exception>
#include <string>

namespace {

constexpr char kFolder[] = "uxtheme";

struct Theme {
    std::u16string classes;
};

void Record(const std::string& line)
{
    try {
        zq::standin::AppendLine(kFolder, "calls", line);
    } catch (const std::exception&) {
    }
}

} // namespace

#define ZQ_EXPORT_C extern "C" __attribute__((visibility("default")))

ZQ_EXPORT_C BOOL IsThemeActive()
{
    Record("IsThemeActive");
    return zq::standin::Exists(kFolder, "inactive") ? FALSE : TRUE;
}

ZQ_EXPORT_C HRESULT EnableThemeDialogTexture(HWND, DWORD flags)
{
    Record("EnableThemeDialogTexture " + std::to_string(flags));
    return S_OK;
}

ZQ_EXPORT_C BOOL IsThemeBackgroundPartiallyTransparent(HANDLE theme, int part, int state)
{
    Record("IsThemeBackgroundPartiallyTransparent " + std::to_string(part) + " " + std::to_string(state));
    return theme != nullptr;
}

ZQ_EXPORT_C HANDLE OpenThemeData(HWND, LPCWSTR classes)
{
    try {
        const std::u16string names = classes ? classes : u"";
        Record("OpenThemeData " + zq::WideToUtf8(names));
        return new Theme{names};
    } catch (const std::exception&) {
        return nullptr;
    }
}

ZQ_EXPORT_C HRESULT CloseThemeData(HANDLE theme)
{
    Record("CloseThemeData");
    delete static_cast<Theme*>(theme);
    return S_OK;
}

ZQ_EXPORT_C HRESULT DrawThemeParentBackground(HWND, HDC, const RECT*)
{
    Record("DrawThemeParentBackground");
    return S_OK;
}

ZQ_EXPORT_C HRESULT DrawThemeBackground(HANDLE theme, HDC, int part, int state, const RECT*, const RECT*)
{
    Record("DrawThemeBackground " + std::to_string(part) + " " + std::to_string(state));
    return theme ? S_OK : E_HANDLE;
}
