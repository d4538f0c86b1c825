/*
 * Builds a single line of version text and puts it into a static control. OnInit checks the
 * managers, loads the label and calls ReadVersion, which chooses the base version and adds the
 * build number. If the label or the version cannot be had, the control's text is not touched.
 * ReadVersion uses the data manager unchecked and so depends on OnInit's test.
 */
#include "ui/dialogs/VersionText.h"

#include <string>

#include "datamgr/LogPrinterCommon.h"
#include "datamgr/UIInfoCommon.h"
#include "platform/Ini.h"
#include "services/FilePath.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr UINT kVersionLabel = 4634;
constexpr FileUtil::FilePathId kDriverVersionPath = 400;
constexpr FileUtil::FilePathId kBuildInfoPath = 1008;
constexpr DWORD kVersionChars = 128;
constexpr DWORD kPathChars = 260;
// A model's version string this long or longer is no version to show.
constexpr std::size_t kModelVersionLimit = 32;

// The build number of the build-information file, empty without one.
std::u16string BuildNumber(IFilePath& paths)
{
    WCHAR file[kPathChars] = {};
    if (!paths.GetPath(kBuildInfoPath, file, kPathChars, nullptr) || file[0] == 0)
        return {};
    WCHAR build[kPathChars] = {};
    // The default is empty, so a file without the entry gives the same result as no file.
    GetPrivateProfileStringW(u"version", u"Build", u"", build, kPathChars, file);
    return build;
}

} // namespace

bool CVersionText::ReadVersion(std::u16string& version)
{
    IUIDataManager* data = GetDataManager();
    IFilePath* paths = data->GetFilePathManager();
    const auto* printer = dynamic_cast<const DataMgr::CLogPrinterCommon*>(data->GetLogPrinter());
    // A model version of 32 characters or more is not cut; the driver's INI text replaces it.
    if (printer && printer->HasCustomDriverVersion() && printer->CustomDriverVersion().size() < kModelVersionLimit) {
        version = printer->CustomDriverVersion();
    } else {
        WCHAR text[kVersionChars] = {};
        if (!paths || !paths->GetIniString(kDriverVersionPath, text, kVersionChars))
            return false;
        version = text;
    }
    const std::u16string build = paths ? BuildNumber(*paths) : std::u16string{};
    // Version 2.10 with build 7 becomes 2.10.7, and an empty build adds no dot.
    if (!build.empty())
        version += u"." + build;
    // The version keeps within its buffer of the driver's version texts.
    if (version.size() >= kVersionChars)
        version.resize(kVersionChars - 1);
    return true;
}

int CVersionText::OnInit()
{
    IUIDataManager* data = GetDataManager();
    IUIResource* resources = data ? data->GetUIResource() : nullptr;
    DataMgr::CUIInfoCommon* uiInfo = data ? data->GetUIInfo() : nullptr;
    if (!resources || !GetUIProcManager() || !uiInfo || !data->GetLogPrinter())
        return 0;
    std::u16string text;
    std::u16string version;
    if (!resources->LoadString(kVersionLabel, text) || !ReadVersion(version))
        return 0;
    text += u" " + version;
    if (uiInfo->HasCfgXAPIVerString())
        text += u" [ " + uiInfo->CfgXAPIVerString() + u" ]";
    return SetText(text.c_str()) ? 1 : 0;
}

} // namespace UIProc
