#include "ui/dialogs/CopyrightText.h"

#include <string>

#include "services/FilePath.h"
#include "ui/framework/UIDataManager.h"
#include "uires/ResourceTextFormat.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr UINT kCopyrightFormat = 4640;
constexpr FileUtil::FilePathId kCopyrightYearPath = 402;
constexpr DWORD kYearChars = 128;
constexpr DWORD kTextChars = 260;

} // namespace

int CCopyrightText::OnInit()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    IFilePath* paths = data ? data->GetFilePathManager() : nullptr;
    if (!resources || !paths)
        return 0;
    std::u16string format;
    WCHAR year[kYearChars] = {};
    // Both reads must succeed before the text is set, so a failed one leaves the control's text as
    // it was and OnInit returns 0.
    if (!resources->LoadString(kCopyrightFormat, format) || !paths->GetIniString(kCopyrightYearPath, year, kYearChars))
        return 0;
    // The format comes from a resource module: only the year is substituted.
    const std::u16string text = UIRes::FormatResourceText(format, {UIRes::SFormatArgument(year)}, kTextChars);
    return SetText(text.c_str()) ? 1 : 0;
}

} // namespace UIProc
