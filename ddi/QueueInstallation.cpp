/*
 * Sets up a newly announced print queue, and remakes its model files after a driver upgrade. Run
 * loads the spooler records, chooses the product line from configuration files, gives a local
 * queue a GUID and folder of its own, customises and copies the models, then binds the settings
 * store and a data manager to write the queue's registry values. The steps share state through
 * members: guid_ names the queue's folder, line_ selects the model and data manager, and client_
 * skips the steps meant for local queues. RefreshAfterUpgrade reuses the choosing, customising and
 * copying steps with the GUID already stored.
 */
#include "ddi/QueueInstallation.h"

#include <optional>
#include <vector>

#include "api/cfgx/LightCfgXDataHandler.h"
#include "datamgr/ConvProp.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredDeviceProperty.h"
#include "datamgr/UIInfoCommon.h"
#include "ddi/InstallCustomUniv.h"
#include "ddi/LineDataManager.h"
#include "ddi/PrinterEventSteps.h"
#include "platform/FileApi.h"
#include "platform/Guid.h"
#include "platform/Handles.h"
#include "services/AUDFController.h"
#include "services/ClientSidePrinter.h"
#include "services/CommonHelpers.h"
#include "services/LightFilePathManager.h"
#include "services/PrinterDataHelpers.h"
#include "services/QueueGuid.h"
#include "services/RegKXAPICommon.h"
#include "services/RegTempPath.h"
#include "services/ZQDirCtrl.h"
#include "services/ZQFileCtrl.h"
#include "services/ZQMLManager.h"
#include "settings/UICore.h"

namespace DDI {

namespace {

constexpr FileUtil::FilePathId kLineConfigId = 1;
constexpr FileUtil::FilePathId kStyleTemplateId = 3;
constexpr FileUtil::FilePathId kDriverFolderConfigId = 21;
constexpr FileUtil::FilePathId kDataFolderConfigId = 54;
constexpr FileUtil::FilePathId kInkQueueConfigId = 55;
constexpr FileUtil::FilePathId kPageQueueConfigId = 56;
constexpr FileUtil::FilePathId kLine3QueueConfigId = 100;
constexpr FileUtil::FilePathId kDefaultCategoryId = 515;
constexpr FileUtil::FilePathId kDeltaId = 42;
constexpr DWORD kCategoryChars = 16;
constexpr DWORD kGuidTextChars = 48;
constexpr DWORD kCategoryInk = 1, kCategoryPage = 2, kCategoryLine3 = 3;
constexpr DWORD kDeleteSourcesBit = 0x100;
constexpr REGSAM kProbeAccess = 0x20006;
constexpr DWORD kPreviewEditorFunction = 113;
constexpr DWORD kJobArrangerFunction = 112;
constexpr DWORD kDefaultElement = 1;
constexpr WCHAR kPreviewSwitch[] = u"PRINTPREVIEWOFF";
using DataMgr::kDevicePropertyValue;
constexpr WCHAR kModelNameValue[] = u"ZQMDLNAME";

struct PropertyItem {
    DWORD id;
    LONG value;
};
// A client queue's device-property items: the features its server decides.
constexpr PropertyItem kClientItems[] = {{166, 0xFFFF}, {164, 1}, {162, 1}, {163, 1}, {165, 1}, {168, 1}, {198, 1}};
constexpr PropertyItem kClientLine3Item = {167, 5};

// Tests that the file can really be opened for reading, not just that it exists; an empty path,
// which PathOf and QueuePath return on failure, answers false.
bool FileOpens(const std::u16string& path)
{
    CZQFileCtrl file;
    return !path.empty() && file.Open(path.c_str(), FileOpenFlags::Read | FileOpenFlags::OpenExisting);
}

// The casts only satisfy the spooler's non-const parameters. The result is an error code,
// ERROR_SUCCESS when the value was written.
DWORD WriteBinary(HANDLE printer, LPCWSTR name, const void* data, DWORD size)
{
    return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)),
                           size);
}

} // namespace

CQueueInstallation::CQueueInstallation(HANDLE printer, LPCWSTR printerName)
    : printer_(printer), printerName_(printerName)
{
}

CQueueInstallation::~CQueueInstallation() = default;

std::u16string CQueueInstallation::PathOf(FileUtil::FilePathId id) const
{
    WCHAR path[kQueuePathChars] = {};
    // The null last argument asks for the driver's shared file; QueuePath passes the GUID with the
    // same id to get the queue's own copy. An empty string means that there is no such path.
    if (records_.Paths() == nullptr || !records_.Paths()->GetPath(id, path, kQueuePathChars, nullptr))
        return {};
    return path;
}

std::u16string CQueueInstallation::QueuePath(FileUtil::FilePathId id) const
{
    WCHAR path[kQueuePathChars] = {};
    // An empty guid_ must never reach GetPath, since the answer could then be taken for a file of
    // this queue. A filled guid_ also implies that the records were loaded, which is why Paths()
    // is not tested here.
    if (guid_.empty() || !records_.Paths()->GetPath(id, path, kQueuePathChars, guid_.c_str()))
        return {};
    return path;
}

int CQueueInstallation::ProductLine() const
{
    // The line3 flag counts only within the ink family, so the page line wins whenever inkFamily
    // is false. With the initial flags, true and false, the answer is the ink line.
    if (!line_.inkFamily)
        return DataMgr::kProductLinePage;
    return line_.line3 ? DataMgr::kProductLineUnivLIJ : DataMgr::kProductLineInk;
}

namespace {

// A category other than the three lines leaves the choice as it was.
void ApplyCategory(DWORD category, bool& inkFamily, bool& line3)
{
    // Both flags are set together so that no earlier choice lingers: category 3 gives true/true, 1
    // gives true/false and 2 gives false/false.
    if (category == kCategoryInk || category == kCategoryLine3) {
        inkFamily = true;
        line3 = category == kCategoryLine3;
    } else if (category == kCategoryPage) {
        inkFamily = false;
        line3 = false;
    }
}

} // namespace

// Later sources override earlier ones: the driver folder's configuration is applied first, then
// the INI default, and ReadDataFolderConfiguration may change the choice again. If none of them
// names a known line, the initial ink choice stands.
void CQueueInstallation::ChooseLineFromDriverFiles()
{
    const std::u16string driverConfig = PathOf(kDriverFolderConfigId);
    CFGXAPI::CLightCfgXDataHandler reader;
    DWORD category = 0;
    if (FileOpens(driverConfig) && reader.Load(driverConfig.c_str()) && reader.GetPrinterCategory(&category)) {
        ApplyCategory(category, line_.inkFamily, line_.line3);
        line_.category = category;
    }
    WCHAR text[kCategoryChars] = {};
    int value = 0;
    // The INI number changes only the line flags; line_.category keeps the number read from a
    // configuration file. With a configuration of 2 and an INI value of 1, the line becomes ink
    // while the category stays 2.
    if (records_.Paths()->GetIniString(kDefaultCategoryId, text, kCategoryChars) &&
        ParseIntegerW(&value, text, kCategoryChars))
        ApplyCategory(static_cast<DWORD>(value), line_.inkFamily, line_.line3);
}

// On any failure guid_ stays empty, and the installation goes on without a folder of the queue's
// own: QueuePath then gives nothing and CopyQueueFiles returns at once.
void CQueueInstallation::CreateQueueIdentity()
{
    GUID guid{};
    WCHAR text[kGuidTextChars] = {};
    if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, text, kGuidTextChars) == 0 || !IsRegistryFormGuid(text))
        return;
    const auto bytes = static_cast<DWORD>(kQueueGuidChars * sizeof(WCHAR));
    if (SetPrinterDataW(printer_, const_cast<LPWSTR>(kQueueGuidValue), REG_SZ, reinterpret_cast<LPBYTE>(text), bytes) !=
        ERROR_SUCCESS)
        return;
    // Taken over only after the spooler has stored the value, so that the folder name and the GUID
    // read back by later events agree.
    guid_ = text;
    const std::u16string dataFolder = records_.DataFolder();
    if (!dataFolder.empty())
        CZQDirCtrl().CreateDirectoryAsConsoleUser((dataFolder + u"\\" + guid_ + u"\\").c_str());
}

void CQueueInstallation::ReadDataFolderConfiguration()
{
    const std::u16string config = PathOf(kDataFolderConfigId);
    if (!FileOpens(config))
        return;
    // Set as soon as the file opens, before it is parsed, so a file that cannot be parsed still
    // counts as present for RunCustomisation and CopyQueueFiles.
    dataFolderConfigPresent_ = true;
    CFGXAPI::CLightCfgXDataHandler reader;
    if (!reader.Load(config.c_str()))
        return;
    DWORD category = 0;
    if (reader.GetPrinterCategory(&category)) {
        ApplyCategory(category, line_.inkFamily, line_.line3);
        line_.category = category;
    }
    DWORD info = 0;
    // Only this bit is tested: 0x140 sets the flag, 0x40 does not. The flag makes CopyQueueFiles
    // remove its source files and lets WriteModelName store the custom name.
    if (reader.GetCustomDriverInfo(&info) && (info & kDeleteSourcesBit) != 0)
        deleteSources_ = true;
}

// Answers what the customisation reports as applied, or 0 when it could not run. CopyQueueFiles
// compares the answer with 1. The data folder configuration has to be read first, because its
// presence and category are passed on here.
int CQueueInstallation::RunCustomisation()
{
    // Without the package's delta file no line can be customised: the three
    // lines' models are not loaded for nothing.
    if (!FileOpens(PathOf(kDeltaId)))
        return 0;
    CInstallCustomUniv custom;
    if (!custom.Prepare(printer_))
        return 0;
    if (!custom.ApplyAllLines(0, dataFolderConfigPresent_ ? 1 : 0, static_cast<int>(line_.category)))
        return 0;
    return custom.Applied();
}

void CQueueInstallation::CopyQueueFiles(int customised)
{
    // Without an identity there is no folder of the queue's own: nothing is
    // written into the driver's shared data folder instead.
    if (guid_.empty())
        return;
    const std::u16string config = PathOf(kDataFolderConfigId);
    if (!config.empty()) {
        // The file is tested again here, after the customisation, whereas dataFolderConfigPresent_
        // records what was found before it. The second branch therefore needs a file that was
        // absent both times.
        if (FileOpens(config)) {
            // One configuration becomes the model of the chosen line only. The mapping follows
            // ProductLine: no ink family gives id 56, the third line gives 100, and plain ink
            // gives 55.
            const FileUtil::FilePathId target = !line_.inkFamily ? kPageQueueConfigId
                                                : line_.line3    ? kLine3QueueConfigId
                                                                 : kInkQueueConfigId;
            CopyFileW(config.c_str(), QueuePath(target).c_str(), FALSE);
        } else if (!dataFolderConfigPresent_ && customised == 1) {
            // Without a single configuration to go by, the models of all three lines are copied,
            // each under its own id. An id with no driver path is passed over.
            for (FileUtil::FilePathId id : {kPageQueueConfigId, kInkQueueConfigId, kLine3QueueConfigId}) {
                const std::u16string source = PathOf(id);
                if (!source.empty())
                    CopyFileW(source.c_str(), QueuePath(id).c_str(), FALSE);
            }
        }
        if (deleteSources_)
            TruncateAndDelete(config.c_str());
    }
    // The style template keeps its id; the GUID alone makes the target the queue's own file. FALSE
    // lets the copy replace one that is already there.
    const std::u16string styles = PathOf(kStyleTemplateId);
    if (!styles.empty() && FileOpens(styles)) {
        CopyFileW(styles.c_str(), QueuePath(kStyleTemplateId).c_str(), FALSE);
        if (deleteSources_)
            TruncateAndDelete(styles.c_str());
    }
}

namespace {

// The model version of a configuration file; nothing when it cannot be read.
std::optional<DWORD> ModelVersionOf(const std::u16string& path)
{
    CFGXAPI::CLightCfgXDataHandler reader;
    DWORD version = 0;
    // No value is kept apart from version 0, so that an unreadable file is not mistaken for a very
    // old one.
    if (!FileOpens(path) || !reader.Load(path.c_str()) || !reader.GetModelVersion(&version))
        return std::nullopt;
    return version;
}

} // namespace

// Whether any of the queue's own copies of the lines' models is of an
// earlier version than the driver's copy it was made from.
bool CQueueInstallation::QueueModelsAreEarlier() const
{
    for (FileUtil::FilePathId id : {kInkQueueConfigId, kPageQueueConfigId, kLine3QueueConfigId}) {
        const std::optional<DWORD> queue = ModelVersionOf(QueuePath(id));
        const std::optional<DWORD> driver = ModelVersionOf(PathOf(id));
        // A pair counts only when both versions could be read. Queue 3 against driver 5 answers
        // true; equal versions, a later queue copy or a missing copy do not. One earlier model is
        // enough.
        if (queue && driver && *queue < *driver)
            return true;
    }
    return false;
}

// Leaves everything untouched and answers false for clients of another server, for queues without
// a valid stored GUID, and for copies that are already current. Past those checks it answers true,
// whatever the individual file operations return.
bool CQueueInstallation::RefreshAfterUpgrade()
{
    if (!records_.Load(printer_) || IsClientOfOtherServer(records_.Printer()))
        return false;
    WCHAR guid[kGuidTextChars] = {};
    if (!ReadQueueGuid(printer_, guid, kGuidTextChars) || !IsRegistryFormGuid(guid))
        return false;
    // Has to be set before the version comparison, because QueuePath finds the queue's copies
    // through it; with an empty GUID no copy would look earlier.
    guid_ = guid;
    const std::u16string dataFolder = records_.DataFolder();
    if (dataFolder.empty() || !QueueModelsAreEarlier())
        return false;
    ChooseLineFromDriverFiles();
    ReadDataFolderConfiguration();
    const int customised = RunCustomisation();
    // What the installation would not make again does not stay behind: the
    // queue then reads the driver's own copies.
    for (FileUtil::FilePathId id : {kInkQueueConfigId, kPageQueueConfigId, kLine3QueueConfigId, kStyleTemplateId}) {
        const std::u16string copy = QueuePath(id);
        if (!copy.empty())
            DeleteFileW(copy.c_str());
    }
    CopyQueueFiles(customised);
    // Both parts of this path were checked above: the data folder is not empty and the GUID has
    // registry form. An empty GUID would name the folder shared by all queues and delete it whole.
    DeleteFolderTree(dataFolder + u"\\ConvBinData\\" + guid_);
    return true;
}

bool CQueueInstallation::BindSettingsStore()
{
    const std::u16string library = PathOf(FilePathIds::SettingsStoreLibrary);
    if (library.empty())
        return false;
    // The store is created only once its library path is known. Run ends when this method fails,
    // so WritePreviewSwitch can use store_ without a null test.
    store_ = std::make_unique<AUDF::CAUDFController>();
    if (FAILED(store_->Initialize(kAUDFModeLibrary, printer_, library.c_str())))
        return false;
    HANDLE probe = nullptr;
    DWORD size = 0;
    store_->ProbeDataFile(kProbeAccess, &probe, &size);
    // Both null and INVALID_HANDLE_VALUE mean that there is nothing to close. The probe's outcome
    // does not decide whether the binding succeeded.
    if (probe != nullptr && probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    CommuUtil::CRegKXAPICommon(records_.Paths(), printer_).Apply();
    return true;
}

// The backup is looked up by printer name and not by GUID, because a new queue gets a new GUID
// while its name can match that of the removed one. A missing backup is no failure of the
// installation.
void CQueueInstallation::RestoreAdminData()
{
    const std::u16string path = AdminBackupPath(records_.DataFolder(), printerName_);
    CZQFileCtrl file;
    if (path.empty() || !file.Open(path.c_str(), FileOpenFlags::Read | FileOpenFlags::OpenExisting))
        return;
    const DWORD size = file.GetSize();
    std::vector<BYTE> data(size);
    if (size != 0 && size != INVALID_FILE_SIZE && file.Read(data.data(), size) == size)
        WriteBinary(printer_, kAdminDataValue, data.data(), size);
    // Consumed once opened, read whole or not.
    file.Delete();
}

bool CQueueInstallation::SetUpDataManager()
{
    try {
        // Needs the final line choice, so it runs after every configuration source has been read.
        // An exception while creating the manager becomes an ordinary false.
        dataManager_ = CreateLineDataManager(ProductLine());
    } catch (...) {
        return false;
    }
    if (!dataManager_ || !InitializeEventDataManager(*dataManager_, printer_, kConvertForInstallation))
        return false;
    // Run and WriteModelName use these two objects without testing them again, so their absence
    // has to end the installation here.
    if (dataManager_->GetUIInfo() == nullptr || dataManager_->GetLogPrinter() == nullptr)
        return false;
    // The default language is applied only after the region succeeded. A missing language manager
    // or a failed region skips this without failing the setup.
    if (ZQLMW::CZQMLManager* languages = dataManager_->GetMLManager();
        languages != nullptr && SUCCEEDED(languages->ApplyRegion(client_ ? TRUE : FALSE)))
        languages->ApplyInstallDefaultLanguage();
    return dataManager_->GetFilePathManager() != nullptr && dataManager_->GetPrinterInfo2() != nullptr;
}

void CQueueInstallation::WriteDeviceProperty()
{
    ConvDev::IConvProp* property = dataManager_->GetConvProp();
    const DWORD size = property->GetPROPERTYSize();
    // The buffer has exactly the size the converter names, and the same size goes to each call
    // that reads, changes or writes the record.
    std::vector<BYTE> record(size);
    // A valid stored record stays as it is.
    if (DataMgr::ReadStoredOrDefaultProperty(printer_, *property, record.data(), size) !=
        DataMgr::StoredPropertySource::Default)
        return;
    if (client_) {
        // The items are changed in the default record before it is stored, so a client's first
        // stored record already contains them. A third-line client gets item 167 in addition.
        for (const PropertyItem& item : kClientItems)
            property->SetPROPERTYItem(record.data(), size, item.id, item.value);
        if (ProductLine() == DataMgr::kProductLineUnivLIJ)
            property->SetPROPERTYItem(record.data(), size, kClientLine3Item.id, kClientLine3Item.value);
    }
    WriteBinary(printer_, kDevicePropertyValue, record.data(), size);
}

void CQueueInstallation::WriteModelName()
{
    DataMgr::CUIInfoCommon* info = dataManager_->GetUIInfo();
    if (!deleteSources_ || !info->HasCustomModelName() || info->CustomModelName().empty())
        return;
    const std::u16string& name = info->CustomModelName();
    SetPrinterDataW(printer_, const_cast<LPWSTR>(kModelNameValue), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                    static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
}

void CQueueInstallation::WritePreviewSwitch()
{
    LPCWSTR driver = records_.Driver()->pName;
    DWORD value = 0;
    // A value that is already stored for the driver wins, so installing another queue of the same
    // driver does not overwrite the earlier choice.
    if (store_->QueryDWORDValue(kStorePrinterRoot, driver, nullptr, kPreviewSwitch, &value))
        return;
    UICore::CUICore* engine = dataManager_->GetUICore();
    DWORD arranger = 0;
    DWORD preview = 0;
    engine->GetCurrentElementId(kJobArrangerFunction, &arranger, kDefaultElement);
    engine->GetCurrentElementId(kPreviewEditorFunction, &preview, kDefaultElement);
    // The switch becomes 1 only when both elements are 0; arranger 0 with preview 1 stores 0.
    store_->SetDWORDValue(kStorePrinterRoot, driver, nullptr, kPreviewSwitch, arranger == 0 && preview == 0 ? 1 : 0);
}

bool CQueueInstallation::Run()
{
    if (!records_.Load(printer_))
        return false;
    ChooseLineFromDriverFiles();
    // Decided before any file of the queue is made: a client of another server gets neither GUID
    // nor folder, and its copying, model difference and user record steps are skipped too.
    client_ = IsClientOfOtherServer(records_.Printer());
    if (!client_) {
        CreateQueueIdentity();
        ReadDataFolderConfiguration();
    }
    const int customised = RunCustomisation();
    if (!client_)
        CopyQueueFiles(customised);
    if (!BindSettingsStore())
        return false;
    RestoreAdminData();
    RegisterCompanionPrograms(records_.Driver()->pName, records_.Paths(), printer_);
    if (!SetUpDataManager())
        return false;
    const DWORD caps = dataManager_->GetLogPrinter()->PrinterCapsCommon2();
    if (!client_) {
        WCHAR config[kQueuePathChars] = {};
        // A queue that has no GUID passes null and so gets the driver's shared configuration path,
        // not an empty queue name.
        if (dataManager_->GetFilePathManager()->GetPath(kLineConfigId, config, kQueuePathChars,
                                                        guid_.empty() ? nullptr : guid_.c_str()))
            dataManager_->StoreCfgXDiff(DataMgr::kCfgXDataValue, DataMgr::kCfgXInfoValue, config);
    }
    // WriteDeviceProperty and WritePreviewSwitch use these two without a test of their own, so
    // this check has to come before them.
    if (dataManager_->GetConvProp() == nullptr || dataManager_->GetUICore() == nullptr)
        return false;
    WriteDeviceProperty();
    WriteModelName();
    CommuUtil::CRegTempPath().UpdateFilesPath(printer_, dataManager_.get());
    WritePreviewSwitch();
    if (!client_ && SavesUserRecordAtInstallation(caps))
        SaveInstallationUserRecord(*dataManager_);
    return true;
}

} // namespace DDI
