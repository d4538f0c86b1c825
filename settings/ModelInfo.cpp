#include "settings/ModelInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/Handles.h"
#include "platform/KnownFolders.h"
#include "platform/Synch.h"
#include "platform/Warning.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"
#include "services/PrinterDataHelpers.h"
#include "services/QueueGuid.h"
#include "services/ZQFileCtrl.h"
#include "settings/CfgXDiffDataManager.h"
#include "settings/CoreBaseInfo.h"
#include "settings/CoreFunction.h"
#include "settings/CustomVersion.h"
#include "settings/ModelFileProbe.h"
#include "settings/ModelImageFormat.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "settings/ThreadComInit.h"
#include "settings/UserImageLock.h"

namespace UICore {

// Opens an existing file for reading; an empty file counts as absent.
bool OpenNonEmpty(CZQFileCtrl& file, LPCWSTR path, bool requireContent)
{
    if (!file.Open(path, FileOpenFlags::Read | FileOpenFlags::ShareRead | FileOpenFlags::OpenExisting))
        return false;
    if (requireContent && (file.GetSize() == 0 || file.GetSize() == INVALID_FILE_SIZE)) {
        file.Close();
        return false;
    }
    return true;
}

bool ReadVersion(CZQFileCtrl& file, DWORD format, DWORD* version)
{
    file.SeekToBegin();
    return ReadCustomVersion(&file, format, version) == 1;
}

namespace {

constexpr DWORD kPathCapacity = 384;
constexpr DWORD kQueueNameCapacity = kQueueGuidCapacity;
constexpr FileUtil::FilePathId kPathModelXml = 1, kPathModelCache = 18, kPathUserImage = 19, kPathDriverModelXml = 21,
                               kPathDeltaFile = 57;
constexpr DWORD kDeltaMinBytes = 2;
constexpr DWORD kCategoryOffset = 48;
constexpr DWORD kHeaderProbe = 64;
constexpr DWORD kCacheLockTimeoutMs = 30000;

struct CategoryFlag {
    DWORD flag;
    DWORD category;
};
constexpr std::array<CategoryFlag, 3> kCategoryFlags{
    {{ModelLoadFlags::CacheCategory1, 1}, {ModelLoadFlags::CacheCategory2, 2}, {ModelLoadFlags::CacheCategory3, 3}}};

// A cache of another product line than the caller asks for counts as absent.
bool CacheFitsProductLine(CZQFileCtrl& cache, DWORD flags)
{
    BYTE header[kHeaderProbe] = {};
    bool anyFlag = false;
    for (const auto& row : kCategoryFlags)
        anyFlag |= (flags & row.flag) != 0;
    if (!anyFlag)
        return true;
    cache.SeekToBegin();
    const DWORD read = cache.Read(header, kHeaderProbe);
    cache.SeekToBegin();
    if (read != kHeaderProbe)
        return true;
    const DWORD category = header[kCategoryOffset] | (header[kCategoryOffset + 1] << 8) |
                           (header[kCategoryOffset + 2] << 16) |
                           (static_cast<DWORD>(header[kCategoryOffset + 3]) << 24);
    for (const auto& row : kCategoryFlags) {
        if ((flags & row.flag) && category != row.category)
            return false;
    }
    return true;
}

constexpr FileUtil::FilePathId kPathDifferenceTemp = 42, kPathMergedModel = 23;
constexpr WCHAR kDifferenceCounterValue[] = u"ZQCFGXFileInfo";
constexpr WCHAR kDifferenceDataValue[] = u"ZQCFGXFileData";

// The custom version of the stored configuration difference; 0 when there is
// none to merge.
DWORD StoredDifferenceCounter(HANDLE printer, IFilePath* paths)
{
    if (printer == nullptr || paths->IsLocationModeSet())
        return 0;
    DWORD size = 0;
    if (GetPrinterDataFixed(printer, kDifferenceCounterValue, nullptr, 0, &size) != ERROR_MORE_DATA || size == 0)
        return 0;
    DWORD counter = 0;
    if (GetPrinterDataFixed(printer, kDifferenceCounterValue, &counter, sizeof counter, &size) != ERROR_SUCCESS)
        return 0;
    DWORD dataSize = 0;
    if (GetPrinterDataFixed(printer, kDifferenceDataValue, nullptr, 0, &dataSize) != ERROR_MORE_DATA || dataSize == 0)
        return 0;
    return counter;
}

// The delta file only ever refines the driver's own model XML; a shorter
// file than two bytes holds nothing to apply.
void ApplyDriverDelta(CModelInfoXmlHandler& document, IFilePath* paths)
{
    WCHAR deltaPath[kPathCapacity] = {};
    if (!paths->GetPath(kPathDeltaFile, deltaPath, kPathCapacity, nullptr))
        return;
    CZQFileCtrl delta;
    if (!OpenNonEmpty(delta, deltaPath))
        return;
    const DWORD size = delta.GetSize();
    const bool sizable = size != INVALID_FILE_SIZE && size >= kDeltaMinBytes;
    delta.Close();
    if (sizable)
        document.ApplyDeltaFile(deltaPath);
}

// Merges the stored difference into the driver's model XML; on success the
// merged file's path replaces modelPath.
bool MergeStoredDifference(HANDLE printer, IFilePath* paths, LPCWSTR queueName, WCHAR* modelPath)
{
    DWORD size = 0;
    GetPrinterDataFixed(printer, kDifferenceDataValue, nullptr, 0, &size);
    std::vector<BYTE> data(size);
    if (size == 0 || GetPrinterDataFixed(printer, kDifferenceDataValue, data.data(), size, &size) != ERROR_SUCCESS)
        return false;
    WCHAR tempPath[kPathCapacity] = {};
    if (!paths->GetPath(kPathDifferenceTemp, tempPath, kPathCapacity - 1, nullptr))
        return false;
    const std::u16string temp = std::u16string(tempPath) + u"T";
    bool merged = false;
    CZQFileCtrl tempFile;
    const bool written = tempFile.Open(temp.c_str(), FileOpenFlags::Write | FileOpenFlags::CreateNew) &&
                         tempFile.Write(data.data(), size) == size;
    tempFile.Close();
    WCHAR basePath[kPathCapacity] = {};
    WCHAR outFolder[kPathCapacity] = {};
    WCHAR outPath[kPathCapacity] = {};
    CCfgXDiffDataManager merger;
    if (written && paths->GetPath(kPathDriverModelXml, basePath, kPathCapacity, nullptr) && merger.Open(basePath) &&
        paths->GetFolder(kPathMergedModel, outFolder, kPathCapacity, queueName) &&
        paths->GetPath(kPathMergedModel, outPath, kPathCapacity, queueName)) {
        CreateDirectoryW(outFolder, nullptr);
        DeleteFileW(outPath);
        if (merger.MergeDifference(temp.c_str(), outPath) == 1 &&
            zq::WideCopyBounded(modelPath, kPathCapacity, outPath))
            merged = true;
    }
    DeleteFileW(temp.c_str());
    return merged;
}

// One name per cache file, so two processes building the same printer's cache
// take turns while others do not wait.
std::u16string CacheMutexName(const std::u16string& cachePath)
{
    std::u16string name = u"ZQModelCache,";
    for (WCHAR c : cachePath)
        name.push_back(c == u'\\' || c == u'/' || c == u':' ? u',' : c);
    return name;
}

// Compiles the document into the cache file and answers the compiled image
// (null when it cannot be compiled). A freshly compiled image carries no load
// options: the skip options reach only a model read from the cache.
std::unique_ptr<CModelInfoBinHandler> WriteCache(CModelInfoXmlHandler& xml, IFilePath* paths, LPCWSTR queueName,
                                                 const std::u16string& cachePath)
{
    WCHAR folder[kPathCapacity] = {};
    if (!paths->GetFolder(kPathModelCache, folder, kPathCapacity, queueName))
        return nullptr;
    CreateDirectoryW(folder, nullptr);
    auto compiled = std::make_unique<CModelInfoBinHandler>();
    if (compiled->BuildFromXml(&xml) != S_OK)
        return nullptr;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, CacheMutexName(cachePath).c_str());
    if (mutex != nullptr) {
        const DWORD waited = WaitForSingleObject(mutex, kCacheLockTimeoutMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            // SaveFile writes a temporary file and renames it into place, so a
            // reader never sees half a cache.
            compiled->SaveFile(cachePath.c_str());
            ReleaseMutex(mutex);
        }
        CloseHandle(mutex);
    }
    return compiled;
}

std::atomic<bool> gLeaveUnreadableUserImage{false};

// Whether the file is a regular file holding bytes (not empty, not missing).
bool HoldsBytes(const std::filesystem::path& file)
{
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// Renames a user image that holds bytes but cannot be read to a free name
// beside it ("<name>.unreadable", then "<name>.unreadable-2", ...); the name
// it now has, or nothing when it was empty, missing or could not be moved.
std::string KeepUnreadableImageAside(LPCWSTR path)
{
    const std::filesystem::path file = zq::HostPathOf(path);
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return {};
    for (int n = 1; n < 1000; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
        // link() never replaces: an earlier kept file stays as it is.
        if (::link(file.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        ::unlink(file.c_str());
        return aside.string();
    }
    return {};
}

} // namespace

void CModelInfo::LeaveUnreadableUserImage(bool leave) { gLeaveUnreadableUserImage = leave; }

int CModelInfo::Load(HANDLE printer, IFilePath* paths, FileUtil::CUCFileManager* userFiles, DWORD flags)
{
    if (paths == nullptr)
        return 0;
    paths_ = paths;
    printer_ = printer;
    WCHAR queueBuffer[kQueueNameCapacity] = {};
    LPCWSTR queueName = nullptr;
    if (printer && paths->IsLocationModeNot1() && ReadQueueGuid(printer, queueBuffer, kQueueNameCapacity))
        queueName = queueBuffer;

    WCHAR cachePath[kPathCapacity] = {};
    WCHAR modelPath[kPathCapacity] = {};
    CZQFileCtrl cache;
    CZQFileCtrl xml;
    bool cacheOpen = paths->GetPath(kPathModelCache, cachePath, kPathCapacity, queueName) &&
                     OpenNonEmpty(cache, cachePath) && CacheFitsProductLine(cache, flags);
    if (!cacheOpen)
        cache.Close();
    bool xmlOpen = paths->GetPath(kPathModelXml, modelPath, kPathCapacity, queueName) && OpenNonEmpty(xml, modelPath);
    bool commonXml = xmlOpen && queueName == nullptr;
    if (!xmlOpen && queueName != nullptr) {
        xmlOpen = paths->GetPath(kPathModelXml, modelPath, kPathCapacity, nullptr) && OpenNonEmpty(xml, modelPath);
        commonXml = xmlOpen;
    }
    bool driverXml = false;
    if (!cacheOpen && !xmlOpen) {
        if (!paths->GetPath(kPathDriverModelXml, modelPath, kPathCapacity, nullptr) ||
            !OpenNonEmpty(xml, modelPath, false))
            return 0;
        xmlOpen = true;
        driverXml = true;
    }

    const DWORD storedCounter = StoredDifferenceCounter(printer, paths);
    DWORD counter = storedCounter;
    DWORD xmlVersion = 0;
    DWORD cacheVersion = 0;
    bool xmlVersionRead = commonXml && ReadVersion(xml, kCustomVersionFormatXml, &xmlVersion);
    bool cacheVersionRead = false;
    if (counter != 0) {
        if (cacheOpen && (cacheVersionRead = ReadVersion(cache, kCustomVersionFormatImage, &cacheVersion))) {
            if (counter <= cacheVersion)
                counter = 0;
        } else if (xmlOpen) {
            if (!xmlVersionRead)
                xmlVersionRead = ReadVersion(xml, kCustomVersionFormatXml, &xmlVersion);
            if (xmlVersionRead && counter <= xmlVersion)
                counter = 0;
        }
    } else if (cacheOpen && commonXml) {
        cacheVersionRead = ReadVersion(cache, kCustomVersionFormatImage, &cacheVersion);
    }
    if (flags & ModelLoadFlags::IgnoreDifference)
        counter = 0;
    bool merged = counter != 0 && MergeStoredDifference(printer, paths, queueName, modelPath);
    bool fromXml = merged || !cacheOpen || (xmlVersionRead && cacheVersionRead && cacheVersion < xmlVersion);
    // The cache is read through the handle its size was checked with, not
    // looked up and opened a second time.
    // Its tables are read straight from the file.
    std::unique_ptr<CModelInfoBinHandler> compiled;
    if (!fromXml) {
        compiled = std::make_unique<CModelInfoBinHandler>();
        if (compiled->LoadFromFile(cache, flags | ModelLoadFlags::CacheImage) != S_OK) {
            // A cache that cannot be read (cut, damaged so that its checksum
            // fails, or without one) is only a copy of the model XML: it is
            // dropped and compiled again by this load, so that the command
            // that found the damage still works.
            compiled.reset();
            cache.Close();
            DeleteFileW(cachePath);
            fromXml = true;
            if (!xmlOpen) {
                if (!paths->GetPath(kPathDriverModelXml, modelPath, kPathCapacity, nullptr) ||
                    !OpenNonEmpty(xml, modelPath, false))
                    return 0;
                driverXml = true;
            }
            // The damaged cache's version said nothing: the difference is
            // weighed against the model XML alone.
            if (storedCounter != 0 && !(flags & ModelLoadFlags::IgnoreDifference)) {
                if (!xmlVersionRead)
                    xmlVersionRead = ReadVersion(xml, kCustomVersionFormatXml, &xmlVersion);
                if (!xmlVersionRead || storedCounter > xmlVersion)
                    merged = MergeStoredDifference(printer, paths, queueName, modelPath);
            }
        }
    }
    cache.Close();
    xml.Close();
    model_.reset();
    user_.reset();
    admin_.reset();

    if (!fromXml) {
        model_ = std::move(compiled);
    } else {
        useXml_ = 1;
        auto document = std::make_unique<CModelInfoXmlHandler>();
        if (document->LoadFile(modelPath) != S_OK)
            return 0;
        if (driverXml)
            ApplyDriverDelta(*document, paths);
        // The image just compiled for the cache holds the same model and
        // answers the engine's questions without walking the document.
        std::unique_ptr<CModelInfoBinHandler> rebuilt;
        if (!(flags & ModelLoadFlags::NoCacheWrite) && cachePath[0] != 0)
            rebuilt = WriteCache(*document, paths, queueName, cachePath);
        if (rebuilt)
            model_ = std::move(rebuilt);
        else
            model_ = std::move(document);
    }
    TakeHeader();

    if (userFiles != nullptr && !(flags & ModelLoadFlags::NoUserSources)) {
        WCHAR userPath[kPathCapacity] = {};
        auto user = std::make_unique<CModelInfoBinHandler>();
        if (paths->GetPath(kPathUserImage, userPath, kPathCapacity, nullptr)) {
            HRESULT read = user->LoadFile(userPath, 0);
            // A file another program is writing this moment is read again in
            // its turn before it is taken for damaged.
            std::optional<CUserImageLock> turn;
            if (read != S_OK && read != E_OUTOFMEMORY && HoldsBytes(zq::HostPathOf(userPath))) {
                turn.emplace(userPath);
                read = user->LoadFile(userPath, 0);
            }
            // The next save would write the empty image over a file that
            // holds every user's papers and presets of the driver.
            if (read != S_OK && read != E_OUTOFMEMORY && HoldsBytes(zq::HostPathOf(userPath))) {
                unreadableUserImage_ = zq::HostPathOf(userPath).string();
                if (!gLeaveUnreadableUserImage)
                    userImageKeptAs_ = KeepUnreadableImageAside(userPath);
                // The user's papers and presets are gone from every list: the
                // person who runs the program is told, once, and where the
                // file went.
                zq::WarnOnce("the driver's user data file " + unreadableUserImage_ +
                             " could not be read (it is damaged); " +
                             (userImageKeptAs_.empty()
                                  ? std::string("it was left as it is, and none of its user paper sizes or presets "
                                                "are shown")
                                  : "it was kept as " + userImageKeptAs_ +
                                        ", and the driver's user paper sizes and presets start again from none"));
            }
        }
        user_ = std::move(user);
        auto admin = std::make_unique<CModelInfoBinHandler>();
        if (printer)
            admin->LoadFromPrinterData(printer);
        admin_ = std::move(admin);
    }
    return 1;
}

void CModelInfo::TakeHeader()
{
    version_ = model_ ? model_->GetVersion() : 0;
    customVersion_ = model_ ? model_->GetCustomVersion() : 0;
    printerCategory_ = model_ ? model_->GetPrinterCategory() : 0;
}

CModelInfo::CModelInfo() = default;
CModelInfo::~CModelInfo() = default;

void CModelInfo::AdoptSources(std::unique_ptr<IModelInfoHandler> model, std::unique_ptr<IModelInfoHandler> user,
                              std::unique_ptr<IModelInfoHandler> admin)
{
    model_ = std::move(model);
    user_ = std::move(user);
    admin_ = std::move(admin);
    TakeHeader();
}

int CModelInfo::BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>* filter, DWORD unitA, DWORD unitB,
                                 WCHAR region, CCoreDevmode** snapshotHolder)
{
    if (!model_ || !model_->BuildFunctionMap(map, filter, unitA, unitB, region, snapshotHolder))
        return 0;
    // The user and administrator images hold only run-time elements under a
    // bare fid: a function the model lacks has no name, type or default
    // there. All printers of the driver share one user image, so it holds the
    // elements of every product line's model; a function of another line must
    // not appear nameless on this printer. The images therefore see only the
    // model's functions, whose element lists they extend.
    std::vector<DWORD> modelFunctions;
    modelFunctions.reserve(map->size());
    for (const auto& [fid, function] : *map)
        modelFunctions.push_back(fid);
    for (IModelInfoHandler* overlay : {user_.get(), admin_.get()}) {
        if (overlay)
            overlay->BuildFunctionMap(map, &modelFunctions, unitA, unitB, region, snapshotHolder);
    }
    for (auto& [fid, function] : *map) {
        if (function)
            function->SetElementLoader(this);
    }
    return 1;
}

int CModelInfo::LoadElements(DWORD fid, NodeList* list)
{
    if (!list || !model_)
        return 0;
    NodeList model;
    if (!model_->GetElementList(fid, &model))
        return 0;
    NodeList overlay;
    bool anyOverlay = false;
    for (IModelInfoHandler* source : {user_.get(), admin_.get()}) {
        if (source && OverlayElements(*source, fid, &overlay) == 1)
            anyOverlay = true;
    }
    if (anyOverlay) {
        for (auto& element : model) {
            const DWORD eid = GetNodeEid(element.get());
            for (auto it = overlay.begin(); it != overlay.end(); ++it) {
                if (GetNodeEid(it->get()) == eid) {
                    element = std::move(*it);
                    overlay.erase(it);
                    break;
                }
            }
        }
        model.splice(model.end(), overlay);
    }
    list->splice(list->end(), model);
    return 1;
}

int CModelInfo::OverlayElements(IModelInfoHandler& source, DWORD fid, NodeList* list)
{
    NodeList loaded;
    const int result = source.GetElementList(fid, &loaded);
    if (converter_) {
        const DWORD version = source.GetVersion();
        for (auto& element : loaded)
            converter_(fid, *element, version);
    }
    list->splice(list->end(), loaded);
    return result;
}

int CModelInfo::WriteElements(DWORD fid, const NodeList& list, DWORD adminSwitch)
{
    IModelInfoHandler* target = adminSwitch ? admin_.get() : user_.get();
    if (!target)
        return 0;
    return target->WriteElements(fid, list, version_, adminSwitch ? 1 : 0);
}

namespace {

constexpr WCHAR kVirtualizedFolder[] = u"\\virtualized\\";
constexpr WCHAR kMakerFolder[] = u"\\ORVIX\\";

// One INI value as one part of the path: a value that climbs out (a ".." part
// or a drive) would make the delete reach a file outside the copy's folder.
bool AppendIniPart(IFilePath* paths, FileUtil::FilePathId id, std::u16string& path)
{
    WCHAR value[kPathCapacity] = {};
    if (!paths->GetIniString(id, value, kPathCapacity) || value[0] == u'\0' || FileUtil::ClimbsOut(value))
        return false;
    path += value;
    return true;
}

} // namespace

void CModelInfo::RemoveVirtualizedUserData()
{
    if (paths_ == nullptr)
        return;
    WCHAR cache[kPathCapacity] = {};
    WCHAR common[kPathCapacity] = {};
    if (!SHGetSpecialFolderPathW(nullptr, cache, CSIDL_INTERNET_CACHE, FALSE) ||
        !SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE))
        return;
    const std::u16string commonData(common);
    const std::size_t colon = commonData.find(u':');
    if (colon == std::u16string::npos)
        return;
    // The virtualisation layer keeps the drive letter as a folder of its own.
    std::u16string path = std::u16string(cache) + kVirtualizedFolder + commonData.substr(0, colon) +
                          commonData.substr(colon + 1) + kMakerFolder;
    if (!AppendIniPart(paths_, FilePathIds::DriverNameForInstall, path))
        return;
    path += u"\\";
    if (!AppendIniPart(paths_, kPathUserImage, path) || path.size() >= kPathCapacity)
        return;
    DeleteFileW(path.c_str());
}

} // namespace UICore
