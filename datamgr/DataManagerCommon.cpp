/*
 * Creates the companions of one printer on first request, hands out plain pointers to them and
 * frees them in an order that leaves none pointing at a freed one. Initialize only stores the
 * options; the getters then pull in what they need through one another, so a request for the
 * converter can bring up the engine, store and path manager. The settings engine is the centre:
 * its creation also makes the stamp managers and the binding that ties them to it. A getter that
 * fails returns null and keeps no half-initialised companion, so a later call tries again.
 */
#include "datamgr/DataManagerCommon.h"

#include "datamgr/ConvDevCommon.h"
#include "datamgr/CoreStampCommon.h"
#include "datamgr/DataManagerHelpers.h"
#include "datamgr/UIInfoCommon.h"
#include "services/AUDFController.h"
#include "services/ExtModuleCtrl.h"
#include "services/PrinterDataHelpers.h"
#include "services/STMWrapper.h"
#include "services/UCFileManager.h"
#include "services/ZQMLManager.h"
#include "stamp/StampManager.h"
#include "uires/LightUIResourceUniv.h"
#include "uires/UIResource.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

namespace DataMgr {

namespace {

// Ids handed to the path manager's GetPath; the matching sizes count characters, not bytes, as
// they dimension WCHAR buffers.
constexpr DWORD kStoreLibraryPathId = 9;
constexpr DWORD kUserDataPathId = 19;
constexpr DWORD kStoreLibraryChars = 384;
constexpr DWORD kUserDataChars = 260;
// A model gets the stamp manager of a slot only if the engine reports the matching function: 40
// for slot 0, 411 for slot 1.
constexpr DWORD kStampFunction0 = 40;
constexpr DWORD kStampFunction1 = 411;
constexpr int kStampSlot0 = 0;
constexpr int kStampSlot1 = 1;
// The longest built-in stamp text loaded, with its terminator.
constexpr DWORD kBuiltInStampTextChars = 520;
// Printer-data value from which GetConvDevWithProperty reads the stored device-property record.
constexpr WCHAR kDeviceProperty[] = u"ZQDeviceProperty";
// Bits of the engine's 16-bit option word; the data manager sets none.
constexpr WCHAR kNoEngineOptions = 0;
constexpr DWORD kSilentModeFunction = 210;
constexpr DWORD kDefaultSwitch = 1;
constexpr WCHAR kSilentModeValue[] = u"SilentMode";

// Does nothing for a member that is already null, so release methods may overlap and be repeated.
template <typename T>
void Release(std::unique_ptr<T>& member)
{
    member.reset();
}

// A spooler record of the printer, fetched once and kept.
template <typename Record>
const Record* CachedRecord(std::unique_ptr<BYTE[]>& member, HANDLE printer, HRESULT (*fetch)(HANDLE, BYTE**))
{
    // A failed fetch leaves the member null and is tried again on the next call. A successful one
    // is never refreshed before ReleaseAll, so later changes in the spooler do not show.
    if (!member) {
        BYTE* buffer = nullptr;
        if (fetch(printer, &buffer) == S_OK) {
            // The member frees with delete[], so fetch has to allocate the buffer with new BYTE[].
            // Strings such as pDriverName point into this same block and end with it.
            member.reset(buffer);
        }
    }
    return reinterpret_cast<const Record*>(member.get());
}

} // namespace

CDataManagerCommon::CDataManagerCommon() = default;

// A virtual call from a destructor does not reach derived classes: this runs the ReleaseAll of
// this class, and overrides of a line class are already out of play.
CDataManagerCommon::~CDataManagerCommon() { ReleaseAll(); }

// --- release ---------------------------------------------------------------------

void CDataManagerCommon::DetachCoreStamp()
{
    // Looks at the member instead of calling GetUICore, which would create an engine in the middle
    // of a release. Only the engine's pointer is cleared; the binding stays owned here.
    if (uiCore_ && uiCore_->GetCoreStamp() != nullptr) {
        uiCore_->SetCoreStamp(nullptr);
    }
}

// Each of these frees its own member and does not touch companions that still hold its pointer. A
// caller releasing a single one must first release its users, in the order ReleaseAll follows.
void CDataManagerCommon::ReleaseFilePathManager() { Release(filePathManager_); }
void CDataManagerCommon::ReleaseAUDFController() { Release(audfController_); }
void CDataManagerCommon::ReleaseExtModuleCtrl() { Release(extModuleCtrl_); }
void CDataManagerCommon::ReleaseUCFileManager() { Release(ucFileManager_); }
void CDataManagerCommon::ReleaseLogPrinter() { Release(logPrinter_); }
void CDataManagerCommon::ReleaseUIInfo() { Release(uiInfo_); }
void CDataManagerCommon::ReleaseUIResource() { Release(uiResource_); }
void CDataManagerCommon::ReleaseLightUIResource() { Release(lightUIResource_); }
void CDataManagerCommon::ReleaseConvDev() { Release(convDev_); }
void CDataManagerCommon::ReleaseStyleTemplates() { Release(styleTemplates_); }
void CDataManagerCommon::ReleaseSTMWrapper() { Release(stmWrapper_); }
void CDataManagerCommon::ReleaseMLManager() { Release(mlManager_); }

void CDataManagerCommon::ReleaseCoreStamp()
{
    // The engine must forget the binding before it is freed, or it would keep a dangling pointer.
    DetachCoreStamp();
    Release(coreStamp_);
}

void CDataManagerCommon::ReleaseStampManagers()
{
    // The binding holds the managers: it goes first.
    ReleaseCoreStamp();
    Release(stampManager0_);
    Release(stampManager1_);
}

void CDataManagerCommon::ReleaseUICore()
{
    // The binding object itself survives this call; the next GetUICore attaches it to the new
    // engine through SetupStampBinding.
    DetachCoreStamp();
    Release(uiCore_);
}

// Every companion goes before those it points at: the monitor wrapper holds
// the launcher, path manager and store; the converter the engine, summaries,
// path manager, store and printer information; the full resources the style
// templates; the templates, summaries, light resources and binding the
// engine; the binding the stamp managers; the engine the path manager and the
// user-data file; the path manager the language manager.
void CDataManagerCommon::ReleaseAll()
{
    // Detached ahead of everything else, so the engine no longer reaches the binding while the
    // other companions are being destroyed.
    DetachCoreStamp();
    ReleaseSTMWrapper();
    ReleaseExtModuleCtrl();
    ReleaseConvDev();
    ReleaseUIResource();
    ReleaseLightUIResource();
    ReleaseStyleTemplates();
    ReleaseLogPrinter();
    ReleaseUIInfo();
    ReleaseStampManagers();
    ReleaseUICore();
    // These two are reset along with the engine they are passed to. Initialize therefore has to
    // assign them after its own ReleaseAll, and an engine made after a bare ReleaseAll starts with
    // 0 for both.
    consoleLocale_ = 0;
    loadFlags_ = 0;
    ReleaseUCFileManager();
    ReleaseAUDFController();
    ReleaseFilePathManager();
    ReleaseMLManager();
    // The spooler records go last because companions were given pointers to them or to strings
    // inside them.
    Release(printerInfo2_);
    Release(printerInfo4_);
    Release(driverInfo2_);
}

CDataManagerCommon::SHeld CDataManagerCommon::Held() const
{
    // Reads the members directly, since the getters would create what they are asked about. The
    // values are matched to SHeld by position, so a new field must be added at the same place in
    // both.
    return {
        filePathManager_ != nullptr, audfController_ != nullptr, extModuleCtrl_ != nullptr,   ucFileManager_ != nullptr,
        stampManager0_ != nullptr,   stampManager1_ != nullptr,  coreStamp_ != nullptr,       logPrinter_ != nullptr,
        uiInfo_ != nullptr,          uiResource_ != nullptr,     lightUIResource_ != nullptr, uiCore_ != nullptr,
        styleTemplates_ != nullptr,  convDev_ != nullptr,        mlManager_ != nullptr,       stmWrapper_ != nullptr};
}

// --- initialisation --------------------------------------------------------------

int CDataManagerCommon::Initialize(HANDLE printer, int callerKind, LPCWSTR dataFile, const std::vector<DWORD>* itemIds,
                                   int consoleLocale, int convMode, LPCWSTR componentFolder, DWORD loadFlags,
                                   int locationMode)
{
    // Companions are bound to the printer handle they were created with, so those of the previous
    // printer must go before the handle changes.
    ReleaseAll();
    printer_ = printer;
    try {
        // A null text is kept as an empty one; ComponentFolder turns the empty folder back into
        // null.
        dataFilePath_ = dataFile != nullptr ? dataFile : u"";
        componentFolder_ = componentFolder != nullptr ? componentFolder : u"";
        locationMode_ = locationMode;
        if (itemIds != nullptr) {
            itemIds_.insert(itemIds_.end(), itemIds->begin(), itemIds->end());
        }
    } catch (...) {
        // Copying the texts or ids can run out of memory. The new printer handle and any text
        // already copied remain, while the options below keep their former values, apart from the
        // two that ReleaseAll resets.
        ReleaseAll();
        return 0;
    }
    callerKind_ = callerKind;
    consoleLocale_ = consoleLocale;
    convMode_ = convMode;
    loadFlags_ = loadFlags;
    return 1;
}

BOOL CDataManagerCommon::Initialize(HANDLE printer)
{
    return Initialize(printer, kCallerOther, nullptr, nullptr, 0, 0, nullptr, 0, 0) != 0 ? TRUE : FALSE;
}

// --- printer and driver information ----------------------------------------------

const PRINTER_INFO_2W* CDataManagerCommon::GetPrinterInfo2()
{
    return CachedRecord<PRINTER_INFO_2W>(printerInfo2_, printer_, DataMgr::GetPrinterInfo2);
}

const DRIVER_INFO_2W* CDataManagerCommon::GetDriverInfo2()
{
    return CachedRecord<DRIVER_INFO_2W>(driverInfo2_, printer_, DataMgr::GetDriverInfo2);
}

const PRINTER_INFO_4W* CDataManagerCommon::GetPrinterInfo4()
{
    return CachedRecord<PRINTER_INFO_4W>(printerInfo4_, printer_, DataMgr::GetPrinterInfo4);
}

int CDataManagerCommon::IsNetworkPrinter()
{
    const PRINTER_INFO_4W* info = printer_ != nullptr ? GetPrinterInfo4() : nullptr;
    // A printer whose record cannot be read also gives 0, so 0 does not prove that the printer is
    // local.
    return info != nullptr && (info->Attributes & PRINTER_ATTRIBUTE_NETWORK) != 0 ? 1 : 0;
}

// --- services companions ---------------------------------------------------------

IFilePath* CDataManagerCommon::GetFilePathManager()
{
    if (!filePathManager_) {
        filePathManager_ = CreateFilePathManager();
    }
    return filePathManager_.get();
}

std::unique_ptr<IAUDFCtrl> CDataManagerCommon::CreateAUDFController()
{
    IFilePath* paths = GetFilePathManager();
    WCHAR library[kStoreLibraryChars] = {};
    // The library path comes from the path manager, so a store cannot exist without one. The cheap
    // checks come first, and a GetPath result of 0 counts as failure.
    if (paths == nullptr || printer_ == nullptr ||
        paths->GetPath(kStoreLibraryPathId, library, kStoreLibraryChars, nullptr) == 0) {
        return nullptr;
    }
    auto store = std::make_unique<AUDF::CAUDFController>();
    // The store is handed over only after a successful Initialize; on failure the local pointer
    // destroys it.
    if (store->Initialize(kAUDFModeLibrary, printer_, library) != S_OK) {
        return nullptr;
    }
    return store;
}

IAUDFCtrl* CDataManagerCommon::GetAUDFController()
{
    if (!audfController_) {
        audfController_ = CreateAUDFController();
    }
    return audfController_.get();
}

FileUtil::CUCFileManager* CDataManagerCommon::GetUCFileManager()
{
    if (ucFileManager_) {
        return ucFileManager_.get();
    }
    IFilePath* paths = GetFilePathManager();
    if (paths == nullptr) {
        return nullptr;
    }
    auto files = std::make_unique<FileUtil::CUCFileManager>();
    WCHAR path[kUserDataChars] = {};
    // Without a user-data path the manager stays unbound: the engine then
    // loads no user image.
    if (paths->GetPath(kUserDataPathId, path, kUserDataChars, nullptr) != 0 &&
        !files->SetLocalFile(0, printer_, path, kUserDataChars)) {
        return nullptr;
    }
    ucFileManager_ = std::move(files);
    return ucFileManager_.get();
}

ZQLMW::CZQMLManager* CDataManagerCommon::GetMLManager()
{
    if (!mlManager_) {
        const PRINTER_INFO_2W* printer = GetPrinterInfo2();
        const DRIVER_INFO_2W* driver = GetDriverInfo2();
        // Both records are needed, the driver name and printer name from one and the data file
        // from the other. If either is missing, creation is not attempted.
        if (printer != nullptr && driver != nullptr) {
            mlManager_ = CreateMLManagerForPrinter(printer->pDriverName, driver->pDataFile, printer->pPrinterName,
                                                   printer_);
        }
    }
    return mlManager_.get();
}

HRESULT CDataManagerCommon::GetLanguageId(WORD* languageId)
{
    ZQLMW::CZQMLManager* manager = GetMLManager();
    if (manager == nullptr || languageId == nullptr) {
        return E_FAIL;
    }
    return manager->GetLanguageId(languageId);
}

CommuUtil::CSTMWrapper* CDataManagerCommon::GetSTMWrapper()
{
    if (stmWrapper_) {
        return stmWrapper_.get();
    }
    auto wrapper = std::make_unique<CommuUtil::CSTMWrapper>();
    const PRINTER_INFO_2W* info = GetPrinterInfo2();
    if (info == nullptr) {
        return nullptr;
    }
    // The module controller becomes a companion in its own right and stays held even if the
    // wrapper fails below. It may be null here, as may the path manager and store; the wrapper's
    // Initialize decides whether that is acceptable.
    if (!extModuleCtrl_) {
        extModuleCtrl_ = CreateExtModuleCtrl();
    }
    if (!wrapper->Initialize(info->pPrinterName, info->pDriverName, GetFilePathManager(), extModuleCtrl_.get(),
                             GetAUDFController())) {
        return nullptr;
    }
    stmWrapper_ = std::move(wrapper);
    return stmWrapper_.get();
}

// --- the settings engine and its stamps ------------------------------------------

UICore::CUICoreDataValidater* CDataManagerCommon::GetUICore()
{
    if (uiCore_) {
        return uiCore_.get();
    }
    // Stored in the member before it is initialised because SetupStampBinding works on the member,
    // and a nested GetUICore then returns this engine instead of starting another. The price is
    // that each failure must release it again.
    uiCore_ = std::make_unique<UICore::CUICoreDataValidater>();
    IFilePath* paths = GetFilePathManager();
    FileUtil::CUCFileManager* userFiles = GetUCFileManager();
    // An empty id list is passed as null. Only S_OK counts as loaded; another success code such as
    // S_FALSE leads to the release below.
    const HRESULT loaded = uiCore_->Initialize(printer_, paths, userFiles, itemIds_.empty() ? nullptr : &itemIds_,
                                               static_cast<DWORD>(consoleLocale_), kNoEngineOptions, loadFlags_);
    if (loaded == S_OK && SetupStampBinding() == 1) {
        return uiCore_.get();
    }
    // The engine, its stamp managers and its binding live and die together.
    ReleaseStampManagers();
    ReleaseUICore();
    return nullptr;
}

int CDataManagerCommon::SetupStampBinding()
{
    // Tests the member and does not call GetUICore, which itself calls this method and would
    // recurse.
    if (!uiCore_) {
        return 0;
    }
    try {
        // Managers already held are kept, so a repeated call only fills gaps. A model with neither
        // function gets no manager, and the binding is still made and attached with two null
        // pointers.
        if (!stampManager0_ && uiCore_->HasFunction(kStampFunction0) != 0) {
            stampManager0_ = std::make_unique<Stamp::CStampManager>(kStampSlot0);
        }
        if (!stampManager1_ && uiCore_->HasFunction(kStampFunction1) != 0) {
            stampManager1_ = std::make_unique<Stamp::CStampManager>(kStampSlot1);
        }
    } catch (...) {
        return 0;
    }
    // A built-in stamp's text is a string of the UI resources.
    const auto builtInText = [this](LONG id, std::u16string& text) {
        // Runs when a manager asks for a text, not during setup, so the light resources are
        // created only at that point. The lambda captures this, hence the managers must not
        // outlive the data manager.
        IUIResource* resources = GetLightUIResource();
        WCHAR buffer[kBuiltInStampTextChars] = {};
        if (resources == nullptr || !resources->GetString(static_cast<UINT>(id), buffer, kBuiltInStampTextChars)) {
            return false;
        }
        text = buffer;
        return true;
    };
    for (Stamp::CStampManager* manager : {stampManager0_.get(), stampManager1_.get()}) {
        if (manager != nullptr) {
            manager->SetBuiltInTextSource(builtInText);
        }
    }
    if (!coreStamp_) {
        coreStamp_ = CreateCoreStamp();
        if (!coreStamp_) {
            return 0;
        }
    }
    // Attaching is repeated on every call, so a kept binding picks up a new engine or newly made
    // managers.
    if (coreStamp_->Attach(uiCore_.get(), stampManager0_.get(), stampManager1_.get()) != 0) {
        return 1;
    }
    // Only the binding is dropped here; when the call came from GetUICore, that method also frees
    // the managers and the engine.
    ReleaseCoreStamp();
    return 0;
}

Stamp::CStampManager* CDataManagerCommon::GetStampManager0()
{
    // GetUICore sets up the binding only when it creates the engine. If the managers were released
    // while the engine stayed, it returns early, and the explicit setup here makes them again. The
    // order of the tests matters: uiCore_ may be used only after GetUICore has succeeded.
    if (!stampManager0_ && GetUICore() != nullptr && uiCore_->HasFunction(kStampFunction0) != 0) {
        SetupStampBinding();
    }
    return stampManager0_.get();
}

Stamp::CStampManager* CDataManagerCommon::GetStampManager1()
{
    // Same path as GetStampManager0, decided by function 411; the setup call serves both slots at
    // once.
    if (!stampManager1_ && GetUICore() != nullptr && uiCore_->HasFunction(kStampFunction1) != 0) {
        SetupStampBinding();
    }
    return stampManager1_.get();
}

// --- summaries, resources and style templates ------------------------------------

CLogPrinterCommon* CDataManagerCommon::GetLogPrinter()
{
    if (!logPrinter_) {
        logPrinter_ = CreateLogPrinter();
    }
    return logPrinter_.get();
}

CUIInfoCommon* CDataManagerCommon::GetUIInfo()
{
    if (!uiInfo_) {
        uiInfo_ = CreateUIInfo();
    }
    return uiInfo_.get();
}

std::unique_ptr<IUIResource> CDataManagerCommon::CreateUIResource()
{
    // The templates bring up the engine in turn, so asking for the full resources can load nearly
    // the whole chain. A null result is passed on, and the Initialize of the resources decides.
    UIRes::CUIStyleTemplateManager* templates = GetStyleTemplateManager();
    IFilePath* paths = GetFilePathManager();
    auto resources = std::make_unique<UIRes::CUIResourceUniv>();
    if (resources->Initialize(templates, paths) == 0) {
        return nullptr;
    }
    return resources;
}

IUIResource* CDataManagerCommon::GetUIResource()
{
    if (!uiResource_) {
        uiResource_ = CreateUIResource();
    }
    return uiResource_.get();
}

std::unique_ptr<IUIResource> CDataManagerCommon::CreateLightUIResource()
{
    // Needs the engine but not the style templates, which makes this form the lighter one to
    // obtain.
    UICore::CUICore* engine = GetUICore();
    IFilePath* paths = GetFilePathManager();
    const WCHAR region = GetRegionCode();
    auto resources = std::make_unique<UIRes::CLightUIResourceUniv>();
    if (resources->Initialize(engine, paths, region) == 0) {
        return nullptr;
    }
    return resources;
}

IUIResource* CDataManagerCommon::GetLightUIResource()
{
    if (!lightUIResource_) {
        lightUIResource_ = CreateLightUIResource();
    }
    return lightUIResource_.get();
}

UIRes::CUIStyleTemplateManager* CDataManagerCommon::GetStyleTemplateManager()
{
    if (styleTemplates_) {
        return styleTemplates_.get();
    }
    auto templates = std::make_unique<UIRes::CUIStyleTemplateManager>();
    const WCHAR region = GetRegionCode();
    // Called for its effect only: the UI information is created and held before the templates are
    // initialised.
    GetUIInfo();
    UICore::CUICore* engine = GetUICore();
    IFilePath* paths = GetFilePathManager();
    if (templates->Initialize(printer_, paths, engine, region) == 0) {
        return nullptr;
    }
    styleTemplates_ = std::move(templates);
    return styleTemplates_.get();
}

// --- the converter ---------------------------------------------------------------

ConvDev::CConvDevCommon* CDataManagerCommon::GetConvDevWithProperty()
{
    if (convDev_) {
        return convDev_.get();
    }
    // Goes straight into the member because InitConvDev works on it. Every failure below must
    // release it, or the early return above would hand out an uninitialised converter next time.
    convDev_ = CreateConvDev();
    if (!convDev_) {
        return nullptr;
    }
    const DWORD size = convDev_->GetPROPERTYSize();
    if (size == 0) {
        ReleaseConvDev();
        return nullptr;
    }
    // The converter dictates the record size. If there is no printer handle or the value cannot be
    // read, the converter gets a null record, still with the full size, and not the zeroed buffer.
    std::vector<BYTE> stored(size, 0);
    const bool read = printer_ != nullptr &&
                      GetPrinterDataFixed(printer_, kDeviceProperty, stored.data(), size, nullptr) == 0;
    if (InitConvDev(convMode_, nullptr, 0, read ? stored.data() : nullptr, size) == 0) {
        ReleaseConvDev();
        return nullptr;
    }
    return convDev_.get();
}

int CDataManagerCommon::InitConvDev(int mode, const DEVMODEW* devmode, DWORD devmodeSize, const BYTE* property,
                                    DWORD propertySize)
{
    // Does not create a converter: a caller must have filled convDev_ first, as
    // GetConvDevWithProperty does.
    if (!convDev_) {
        return 0;
    }
    ConvDev::SConvDevCompanions companions;
    // Each getter creates its companion if necessary, and a failed one is passed on as null. The
    // converter keeps these pointers, which is why ReleaseAll frees it before them.
    companions.uiInfo = GetUIInfo();
    companions.summary = GetLogPrinter();
    companions.engine = GetUICore();
    companions.store = GetAUDFController();
    companions.paths = GetFilePathManager();
    companions.driverInfo = GetDriverInfo2();
    companions.printerInfo = GetPrinterInfo2();
    return convDev_->Initialize(printer_, mode, devmode, devmodeSize, property, propertySize, companions,
                                LanguageIdCallback);
}

// GetConvDev and GetConvProp give two interfaces of the same converter object, so releasing it
// ends both pointers.
ConvDev::IConvDev* CDataManagerCommon::GetConvDev() { return GetConvDevWithProperty(); }

ConvDev::IConvProp* CDataManagerCommon::GetConvProp() { return GetConvDevWithProperty(); }

int CDataManagerCommon::ReadSilentMode()
{
    const PRINTER_INFO_2W* info = GetPrinterInfo2();
    // Each step is attempted only if the one before succeeded, so the single test of engine below
    // also proves that info, its driver name and the store are present.
    IAUDFCtrl* store = info != nullptr && info->pDriverName != nullptr ? GetAUDFController() : nullptr;
    UICore::CUICoreDataValidater* engine = store != nullptr ? GetUICore() : nullptr;
    if (engine == nullptr) {
        return 0;
    }
    DWORD stored = 0;
    bool held = false;
    HKEY key = nullptr;
    const std::u16string path = std::u16string(kAUDFPrinterRoot) + info->pDriverName;
    if (store->OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = sizeof(stored);
        DWORD type = REG_NONE;
        // Both type and size must fit. The text "1" stored as REG_SZ also takes 4 bytes, two
        // UTF-16 units with the terminator, and only the type check keeps it from being read as a
        // number.
        held = store->QueryValue(key, kSilentModeValue, nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD && size == sizeof(stored);
        store->CloseKey(key);
    }
    // A separate flag is needed because a stored 0 is a valid setting: it is returned as it is and
    // does not fall through to the model's default.
    if (held) {
        return static_cast<int>(stored);
    }
    DWORD element = 0;
    if (engine->GetCurrentElementId(kSilentModeFunction, &element, kDefaultSwitch) != S_OK) {
        return 0;
    }
    return static_cast<int>(element);
}

} // namespace DataMgr
