// Saving the CfgX document into a folder and deleting the documents' files.
#include "api/cfgx/ConfigCustomAPICommon.h"

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigPathText.h"
#include "platform/FileApi.h"
#include "services/FilePath.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

// One constant sizes each path buffer below and is also passed as its length, so the array and the
// length given to the lookups cannot drift apart.
constexpr DWORD kPathCapacity = 384;
constexpr FileUtil::FilePathId kCfgXNameId = 1;
constexpr FileUtil::FilePathId kCfgXAdminNameId = 54;
constexpr FileUtil::FilePathId kUstXNameId = 3;
constexpr DWORD kAdminLockedOnSave = 157;

// True for a file of the folder or of a sub-folder, with no step upwards.
bool LiesInside(const std::u16string& path, const std::u16string& folder)
{
    // The prefix alone is not enough, so the character after it must be a backslash with at least
    // one more behind it. With the folder C:\Data (7 characters), C:\Database\x shares the prefix
    // but has "b" at index 7 and is refused. The comparison is case-sensitive.
    if (folder.empty() || path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
        path[folder.size()] != u'\\')
        return false;
    const std::u16string rest = path.substr(folder.size() + 1);
    std::size_t start = 0;
    // The bound includes rest.size() so that a trailing separator still yields one last, empty
    // part, which is refused: for "a\" the second round starts at 2, the size. With "<" the loop
    // would end there and accept the path.
    while (start <= rest.size()) {
        const std::size_t end = rest.find_first_of(u"\\/", start);
        const std::u16string part = rest.substr(start,
                                                end == std::u16string::npos ? std::u16string::npos : end - start);
        if (part.empty() || part == u"." || part == u"..")
            return false;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// The driver's data folder, where the compiled images of its queues live.
std::u16string DriverDataFolder(IFilePath& paths)
{
    // An empty result stands for a failed lookup. LiesInside refuses an empty folder, so
    // DeleteBinFiles then deletes nothing.
    WCHAR driverFolder[kPathCapacity] = {};
    WCHAR dataFolder[kPathCapacity] = {};
    if (!paths.GetIniString(FilePathIds::DriverNameForInstall, driverFolder, kPathCapacity) ||
        !paths.GetDataFolder(driverFolder, dataFolder, kPathCapacity))
        return {};
    std::u16string folder(dataFolder);
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    return folder;
}

LONG DeleteIfPresent(const std::u16string& path)
{
    // A path whose attributes cannot be read counts as already gone, so clearing a folder that
    // holds no documents succeeds. A file that is there but cannot be deleted is an error.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return ZQ_CFGX_OK;
    return DeleteFileW(path.c_str()) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

} // namespace

// Handles the CfgX file first and the UstX file second, resolving, checking and deleting each
// before the next. An error at the second therefore leaves the first already deleted. A name
// counts only together with a folder; without a folder, or for a null name, the path is resolved
// from the data manager.
LONG CConfigCustomAPICommon::DeleteBinFiles(ICfgXDataManager& dataManager, LPCWSTR folder, bool image, LPCWSTR cfgxName,
                                            LPCWSTR ustxName)
{
    IFilePath* paths = dataManager.GetFilePathManager();
    if (paths == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    const std::u16string allowed = folder != nullptr ? std::u16string(folder) : DriverDataFolder(*paths);
    struct Target {
        ConfigDocument document;
        LPCWSTR name;
    };
    for (const Target& target : {Target{ConfigDocument::CfgX, cfgxName}, Target{ConfigDocument::UstX, ustxName}}) {
        std::u16string path;
        if (folder != nullptr && target.name != nullptr) {
            path = std::u16string(folder) + u"\\" + target.name;
        } else {
            PathRequest request;
            request.document = target.document;
            request.folder = folder;
            request.image = image;
            if (const LONG resolved = ResolveConfigurationPathWithFallback(dataManager, request, &path);
                resolved != ZQ_CFGX_OK)
                return resolved;
        }
        // Nothing outside the folder given, or the driver's data folder, is
        // ever deleted, whatever the INI file or the printer data say.
        if (!LiesInside(path, allowed) || (folder != nullptr && !IsPlainFileName(FileNamePart(path))))
            return ZQ_CFGX_ERR_FAILED;
        if (const LONG deleted = DeleteIfPresent(path); deleted != ZQ_CFGX_OK)
            return deleted;
    }
    return ZQ_CFGX_OK;
}

// Fails when the work folder does not exist, which makes Save stop before it has written anything.
LONG CConfigCustomAPICommon::ClearWorkFolder()
{
    if (!workFolder_.Exists())
        return ZQ_CFGX_ERR_FAILED;
    return DeleteBinFiles(*dataManager_, workFolder_.Path().c_str(), false);
}

// Brings the loaded document up to date, works out both file names and saves into the folder. Save
// calls this twice, so each step must bear being repeated. The two names are handed out before
// they are checked, so the caller may rely on them only after ZQ_CFGX_OK.
LONG CConfigCustomAPICommon::WriteConfiguration(LPCWSTR folder, std::u16string* cfgxName, std::u16string* ustxName)
{
    if (const LONG written = defaults_.WriteModelToDocument(); written != ZQ_CFGX_OK)
        return written;
    // The lock takes the element that is current at this moment, after the model was written and
    // before the document is saved. Without a model, or when the element cannot be read, the save
    // goes on without the lock.
    if (administrator_) {
        DWORD element = 0;
        UICore::CUICore* model = GetSettingsModel();
        if (model != nullptr && model->GetCurrentElementId(kAdminLockedOnSave, &element, 0) == S_OK)
            LockFunction(kAdminLockedOnSave, static_cast<LONG>(element));
    }
    IFilePath* paths = dataManager_->GetFilePathManager();
    WCHAR cfgx[kPathCapacity] = {};
    WCHAR ustx[kPathCapacity] = {};
    if (paths == nullptr ||
        !paths->GetIniString(administrator_ ? kCfgXAdminNameId : kCfgXNameId, cfgx, kPathCapacity) ||
        !paths->GetIniString(kUstXNameId, ustx, kPathCapacity))
        return ZQ_CFGX_ERR_FAILED;
    // Only the name: the document is written into the folder asked for.
    *cfgxName = FileNamePart(cfgx);
    *ustxName = FileNamePart(ustx);
    if (!IsPlainFileName(*cfgxName) || !IsPlainFileName(*ustxName))
        return ZQ_CFGX_ERR_FAILED;
    return documents_->SaveConfiguration(folder, cfgxName->c_str()) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

LONG CConfigCustomAPICommon::Save(LPCWSTR folder)
{
    if (const LONG ready = CheckReady(); ready != ZQ_CFGX_OK)
        return ready;
    if (folder == nullptr || folder[0] == u'\0')
        return ZQ_CFGX_ERR_ARGUMENT;
    if (const LONG exists = CheckPathExists(folder, true); exists != ZQ_CFGX_OK)
        return exists;
    if (const LONG cleared = ClearWorkFolder(); cleared != ZQ_CFGX_OK)
        return cleared;
    std::u16string cfgxName, ustxName;
    // A trial run into the work folder. The target folder is written only when this succeeded;
    // otherwise its error becomes the result.
    const LONG inWork = WriteConfiguration(workFolder_.Path().c_str(), &cfgxName, &ustxName);
    // The target file is replaced by a rename, never deleted first, so that
    // a failed write leaves the old file.
    const LONG inTarget = inWork == ZQ_CFGX_OK ? WriteConfiguration(folder, &cfgxName, &ustxName) : inWork;
    // Runs after a failed write too, so no trial files stay behind. An error here is answered in
    // place of the result of the write.
    if (const LONG cleared = ClearWorkFolder(); cleared != ZQ_CFGX_OK)
        return cleared;
    return inTarget;
}

} // namespace CFGXAPI
