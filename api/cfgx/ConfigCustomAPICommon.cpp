/*
 * Sets up and tears down one configuration session over a printer's CfgX and USTX documents.
 * Initialize creates a work folder, resets the settings model, resolves both document paths with
 * fallbacks and opens the files; in administrator mode it also records values to lock before the
 * reset and applies them to the model and the CfgX document afterwards. The documents, the work
 * folder and the recorded locks share one lifetime, which Release ends, and a second Initialize
 * fails while documents are still held. Path resolution works only from the data manager and
 * request it is given.
 */
#include "api/cfgx/ConfigCustomAPICommon.h"

#include <vector>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "api/cfgx/ConfigPathText.h"
#include "platform/FileApi.h"
#include "platform/Guid.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "services/FilePath.h"
#include "services/PrinterDataHelpers.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"

namespace CFGXAPI {

namespace {

using UICore::CUICore;

// Counts the terminator as well: CheckPathExists accepts at most 383 characters.
constexpr DWORD kPathCapacity = 384;
constexpr DWORD kQueueIdCapacity = 48;
constexpr std::size_t kGuidChars = 36;
// 36 characters of GUID text plus the two braces, 38 in all.
constexpr std::size_t kBracedGuidChars = kGuidChars + 2;
constexpr DWORD kModelNameCapacity = 256;
constexpr WCHAR kQueueIdValue[] = u"ZQPQGUID";
constexpr WCHAR kModelNameValue[] = u"ZQMDLNAME";
constexpr DWORD kFixedPaperSourceBit = 0x4000000;
constexpr LONG kAdministratorMode = 10;
constexpr LONG kCustomDriverInfoAdminBit = 0x100;
constexpr LONG kAdminHiddenItems[] = {508, 509};
// Locked first in administrator mode with element 1, then the current
// values of these functions.
constexpr DWORD kAdminLockedFirst[] = {154, 153};
constexpr DWORD kAdminLockedCurrent[] = {155, 156, 158, 160};

// The path ids of one document: its normal XML, its compiled image and the XML used when the
// normal one is not found.
struct PathIds {
    FileUtil::FilePathId xml, image, fallback;
};
constexpr PathIds kCfgXIds{1, 18, 21};
constexpr PathIds kUstXIds{3, 20, 22};

// A folder of the same name does not count as the file.
bool FileExists(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The queue identifier of the printer when it is a well-formed GUID; the
// identifier names a folder of the driver's data, so nothing else may pass.
enum class QueueId { Missing, Valid, Malformed };
// Missing covers a null printer and a failed read, Malformed any text that is not a GUID, an empty
// one included. *id is written only for Valid, and receives the text as stored, braces and all;
// the stripped copy serves the check alone.
QueueId ReadQueueId(HANDLE printer, std::u16string* id)
{
    WCHAR text[kQueueIdCapacity + 1] = {};
    if (printer == nullptr || GetPrinterDataString(printer, kQueueIdValue, text, kQueueIdCapacity + 1) != ERROR_SUCCESS)
        return QueueId::Missing;
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" or the same without braces.
    std::u16string bare(text);
    // Braces are removed only as a pair around text of the right length. With a single brace the
    // text stays at 37 characters and fails the length test below.
    if (bare.size() == kBracedGuidChars && bare.front() == u'{' && bare.back() == u'}')
        bare = bare.substr(1, bare.size() - 2);
    GUID guid{};
    if (bare.size() != kGuidChars || !zq::ParseGuidText(bare.c_str(), guid))
        return QueueId::Malformed;
    *id = text;
    return QueueId::Valid;
}

} // namespace

// A null data manager is accepted here; Initialize then fails and CheckReady reports not ready.
CConfigCustomAPICommon::CConfigCustomAPICommon(std::unique_ptr<ICfgXDataManager> dataManager)
    : dataManager_(std::move(dataManager)), operations_(*this), defaults_(*this)
{
}

// The documents and the work folder go first. The printer handle is closed here while the data
// manager, a member, still exists to supply it.
CConfigCustomAPICommon::~CConfigCustomAPICommon()
{
    Release();
    if (dataManager_ != nullptr && dataManager_->GetPrinterHandle() != nullptr)
        ClosePrinter(dataManager_->GetPrinterHandle());
}

LPCWSTR CConfigCustomAPICommon::GetConfigurationFolder() const
{
    return dataManager_ != nullptr ? dataManager_->GetConfigurationFolder() : nullptr;
}

int CConfigCustomAPICommon::IsFixedPaperSource(DWORD flagWord)
{
    return (flagWord & kFixedPaperSourceBit) != 0 ? 1 : 0;
}

UICore::CUICore* CConfigCustomAPICommon::GetSettingsModel()
{
    return dataManager_ != nullptr ? dataManager_->GetUICore() : nullptr;
}

// Looks only at whether the objects exist. That is enough after a failed load, because Initialize
// drops the documents again in that case.
LONG CConfigCustomAPICommon::CheckReady() const
{
    return documents_ != nullptr && dataManager_ != nullptr ? ZQ_CFGX_OK : ZQ_CFGX_ERR_NOT_READY;
}

// Order matters: the locks are taken from the model before ResetModel, and the administrator setup
// needs the loaded documents. An empty or null configuration folder is allowed and skips the
// folder check.
LONG CConfigCustomAPICommon::Initialize(LONG mode)
{
    administrator_ = mode == kAdministratorMode;
    if (documents_ != nullptr || dataManager_ == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    defaults_.ClearChanged();
    if (const LONG created = workFolder_.Create(); created != ZQ_CFGX_OK)
        return created;
    LPCWSTR folder = GetConfigurationFolder();
    if (folder != nullptr && folder[0] != u'\0') {
        // A folder without the model's XML starts from the driver's own model
        // (the documents fall back to it); files change only where Save writes.
        if (const LONG exists = CheckPathExists(folder, true); exists != ZQ_CFGX_OK)
            return exists;
    }
    // The result can be ignored, since the only failure is a missing model, which the next check
    // reports.
    if (administrator_)
        RecordAdministratorLocks();
    CUICore* model = GetSettingsModel();
    if (model == nullptr || defaults_.ResetModel() != ZQ_CFGX_OK)
        return ZQ_CFGX_ERR_FAILED;
    const LONG loaded = LoadDocuments();
    if (loaded != ZQ_CFGX_OK) {
        Release();
        return loaded;
    }
    return administrator_ ? ApplyAdministratorSetup() : ZQ_CFGX_OK;
}

// Creates the handler before the paths are known, so on failure documents_ is left set and the
// caller has to call Release. A resolved path may name a file that does not exist; Open then
// decides.
LONG CConfigCustomAPICommon::LoadDocuments()
{
    documents_ = std::make_unique<CCfgXUstXDataHandler>();
    std::u16string cfgx, ustx;
    PathRequest request;
    request.administrator = administrator_;
    if (ResolveConfigurationPathWithFallback(*dataManager_, request, &cfgx) != ZQ_CFGX_OK)
        return ZQ_CFGX_ERR_FAILED;
    request.document = ConfigDocument::UstX;
    if (ResolveConfigurationPathWithFallback(*dataManager_, request, &ustx) != ZQ_CFGX_OK)
        return ZQ_CFGX_ERR_FAILED;
    return documents_->Open(cfgx.c_str(), ustx.c_str()) ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

void CConfigCustomAPICommon::Release()
{
    documents_.reset();
    workFolder_.Remove();
    locks_.clear();
}

// A null or overlong path gives the general failure even when a folder is wanted; the folder code
// is kept for a path that is absent or is a file.
LONG CConfigCustomAPICommon::CheckPathExists(LPCWSTR path, bool wantFolder)
{
    const LONG missing = wantFolder ? ZQ_CFGX_ERR_NO_FOLDER : ZQ_CFGX_ERR_FAILED;
    if (path == nullptr || std::char_traits<char16_t>::length(path) >= kPathCapacity)
        return ZQ_CFGX_ERR_FAILED;
    const DWORD attributes = GetFileAttributesW(path);
    // Must precede the folder test: the invalid value has all bits set, the directory bit among
    // them, so an absent path would otherwise pass as a folder.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return missing;
    const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return isFolder == wantFolder ? ZQ_CFGX_OK : missing;
}

// Asks the path manager for the location belonging to the request, then lets the request replace
// the folder, the file name or both. The result is a path only; whether a file is there is not
// checked.
LONG CConfigCustomAPICommon::ResolveConfigurationPath(ICfgXDataManager& dataManager, const PathRequest& request,
                                                      std::u16string* path)
{
    IFilePath* paths = dataManager.GetFilePathManager();
    if (paths == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    const PathIds& ids = request.document == ConfigDocument::CfgX ? kCfgXIds : kUstXIds;
    // An image request outranks fallback. For CfgX that gives id 18 for an image, 21 for the
    // fallback and 1 otherwise.
    const FileUtil::FilePathId id = request.image ? ids.image : (request.fallback ? ids.fallback : ids.xml);
    std::u16string queueId;
    // Only these two kinds of request use the queue identifier. For an administrator's XML a
    // missing or malformed one is dropped and the path is resolved without it, while a malformed
    // one stops an image request.
    if (request.image || request.administrator) {
        const QueueId read = ReadQueueId(dataManager.GetPrinterHandle(), &queueId);
        // A compiled image's folder is named by the identifier: an identifier
        // that is no GUID could name any folder.
        if (read == QueueId::Malformed && request.image)
            return ZQ_CFGX_ERR_FAILED;
        if (read != QueueId::Valid)
            queueId.clear();
    }
    WCHAR resolved[kPathCapacity] = {};
    if (!paths->GetPath(id, resolved, kPathCapacity, queueId.empty() ? nullptr : queueId.c_str()))
        return ZQ_CFGX_ERR_FAILED;
    const std::u16string resolvedPath(resolved);
    const std::u16string name = FileNamePart(request.fileName != nullptr ? std::u16string(request.fileName)
                                                                         : resolvedPath);
    // With folder C:\out and the resolved path D:\data\m.xml the result is C:\out\m.xml. With only
    // a file name n.xml it is D:\data\n.xml.
    if (request.folder != nullptr)
        *path = std::u16string(request.folder) + u"\\" + name;
    else if (request.fileName != nullptr)
        *path = FolderPart(resolvedPath) + u"\\" + name;
    else
        *path = resolvedPath;
    return ZQ_CFGX_OK;
}

// Tries the request as given, then without the administrator's queue identifier, then the fallback
// id. Images, and sessions without a printer handle, take the first answer whether or not the file
// exists.
LONG CConfigCustomAPICommon::ResolveConfigurationPathWithFallback(ICfgXDataManager& dataManager,
                                                                  const PathRequest& request, std::u16string* path)
{
    const LONG first = ResolveConfigurationPath(dataManager, request, path);
    if (request.image || dataManager.GetPrinterHandle() == nullptr)
        return first;
    if (first == ZQ_CFGX_OK && FileExists(*path))
        return first;
    PathRequest retry = request;
    retry.administrator = false;
    if (request.administrator) {
        const LONG second = ResolveConfigurationPath(dataManager, retry, path);
        if (second == ZQ_CFGX_OK && FileExists(*path))
            return second;
    }
    retry.fallback = true;
    // Kept apart from *path so that a failed attempt does not overwrite it. The fallback is taken
    // as soon as its path resolves, without the existence test used for the two earlier attempts.
    std::u16string fallback;
    if (ResolveConfigurationPath(dataManager, retry, &fallback) == ZQ_CFGX_OK) {
        *path = fallback;
        return ZQ_CFGX_OK;
    }
    // No fallback file either: the first answer stands (a file to be made).
    return first == ZQ_CFGX_OK ? ResolveConfigurationPath(dataManager, request, path) : first;
}

// Notes function and value pairs for LockFunction to apply later: an element id for a list
// function, the number itself for an integer one. Functions of other types, or whose value cannot
// be read, are left out without an error.
LONG CConfigCustomAPICommon::RecordAdministratorLocks()
{
    locks_.clear();
    CUICore* model = GetSettingsModel();
    if (model == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    for (DWORD function : kAdminLockedFirst)
        locks_.push_back({function, 1});
    for (DWORD function : kAdminLockedCurrent) {
        const DWORD type = model->GetFunctionType(function);
        if (type == FunctionValueType::List) {
            DWORD element = 0;
            if (model->GetCurrentElementId(function, &element, 0) == S_OK)
                locks_.push_back({function, static_cast<LONG>(element)});
        } else if (type == FunctionValueType::Integer) {
            LONG value = 0;
            if (model->GetIntValue(function, &value, nullptr, nullptr, 0) == S_OK)
                locks_.push_back({function, value});
        }
    }
    return ZQ_CFGX_OK;
}

LONG CConfigCustomAPICommon::ApplyAdministratorSetup()
{
    // The item must already be there, because SetItemValue does not create it. The bit is added to
    // the existing value, so 0x3 becomes 0x103 and the other bits survive.
    LONG info = 0;
    if (documents_->GetItemValue(ItemSection::UIInfoData, VocabularyId::CustomDriverInfo, &info) !=
            AttributeRead::Value ||
        !documents_->SetItemValue(ItemSection::UIInfoData, VocabularyId::CustomDriverInfo,
                                  info | kCustomDriverInfoAdminBit))
        return ZQ_CFGX_ERR_FAILED;
    WCHAR modelName[kModelNameCapacity + 1] = {};
    // A printer without a stored model name skips this step. Once a name has been read, the write
    // must succeed, and it needs an item whose max_length is at least 256.
    if (GetPrinterDataString(dataManager_->GetPrinterHandle(), kModelNameValue, modelName, kModelNameCapacity + 1) ==
            ERROR_SUCCESS &&
        !documents_->SetStringValue(VocabularyId::CustomModelName, modelName, kModelNameCapacity))
        return ZQ_CFGX_ERR_FAILED;
    for (LONG item : kAdminHiddenItems) {
        if (!documents_->SetSettingState(item, ZQ_CFGX_ELEMENT_FUNCTION, DocumentState::Hidden, true))
            return ZQ_CFGX_ERR_FAILED;
    }
    // The results are not looked at, so a function that cannot be locked, or whose rule already
    // exists, does not end the setup.
    for (const LockEntry& lock : locks_)
        LockFunction(lock.functionId, lock.value);
    // Comes last because LockFunction changes the model, and those values have to be in place
    // before the model is written to the document.
    return defaults_.WriteModelToDocument() == ZQ_CFGX_OK ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
}

// Fixes a function to one value. An integer function is only set in the model; a list function
// also gets a prohibition in the CfgX document. For function 154 and value 1 the rule holds one
// Element with fid 154, eid 1 and inversion true.
LONG CConfigCustomAPICommon::LockFunction(DWORD functionId, LONG value)
{
    CUICore* model = GetSettingsModel();
    if (model == nullptr || documents_ == nullptr)
        return ZQ_CFGX_ERR_FAILED;
    const DWORD type = model->GetFunctionType(functionId);
    if (type == FunctionValueType::Integer)
        return model->SetIntValue(functionId, value, nullptr, 0) == S_OK ? ZQ_CFGX_OK : ZQ_CFGX_ERR_FAILED;
    if (type != FunctionValueType::List)
        return ZQ_CFGX_ERR_FAILED;
    if (model->SetCurrentElement(functionId, static_cast<DWORD>(value), nullptr, 0, 0, 0, 0, nullptr, 0, 0) != S_OK)
        return ZQ_CFGX_ERR_FAILED;
    // The one entry with inversion forbids every other element.
    const SCfgXProhibitEntry entry{static_cast<int32_t>(functionId), value, 1, 0};
    // Separates a rule that is already present, reported as nothing to do, from a real failure.
    // The model's current element has been set in both cases.
    bool exists = false;
    if (documents_->AddProhibitRule(&entry, 1, 0, 0, &exists))
        return ZQ_CFGX_OK;
    return exists ? ZQ_CFGX_NOTHING_TO_DO : ZQ_CFGX_ERR_FAILED;
}

} // namespace CFGXAPI
