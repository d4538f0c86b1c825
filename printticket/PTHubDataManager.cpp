/*
 * Lets the provider use a printer's hub through its own data manager interface. The maker function
 * asks for a hub of the product line, wraps it and binds it to the printer, and a manager is
 * handed out only when all of that worked. Most calls are forwarded to the hub unchanged. The
 * converter is wrapped in an adapter that is kept in step with the hub's current converter.
 */
#include "printticket/PTHubDataManager.h"

#include "datamgr/UIInfoCommon.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {
// The flag word the provider binds printers with.
constexpr DWORD kProviderLoadFlags = 4;
// The driver-INI gate of the job's user name (OpenPlatform/PTUserName).
constexpr DWORD kUserNameItem = 468;
} // namespace

CPTHubDataManager::CPTHubDataManager(std::unique_ptr<DataMgr::CDataManagerCommon> manager)
    : manager_(std::move(manager))
{
}

CPTHubDataManager::~CPTHubDataManager()
{
    // The adapter points into the hub's converter.
    converter_.reset();
    manager_.reset();
}

bool CPTHubDataManager::Initialize(HANDLE printer)
{
    return manager_->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kProviderLoadFlags,
                                0) != 0;
}

HANDLE CPTHubDataManager::GetPrinterHandle() { return manager_->GetPrinterHandle(); }

const PRINTER_INFO_2W* CPTHubDataManager::GetPrinterInfo2() { return manager_->GetPrinterInfo2(); }

IAUDFCtrl* CPTHubDataManager::GetAUDFController() { return manager_->GetAUDFController(); }

UICore::CUICore* CPTHubDataManager::GetUICore() { return manager_->GetUICore(); }

IUIResource* CPTHubDataManager::GetLightUIResource() { return manager_->GetLightUIResource(); }

DataMgr::CLogPrinterCommon* CPTHubDataManager::GetLogPrinter() { return manager_->GetLogPrinter(); }

IPTConvDev* CPTHubDataManager::GetConvDev()
{
    ConvDev::IConvDev* converter = manager_->GetConvDev();
    // With no converter the adapter has to go too, since it holds a reference to the former one.
    if (converter == nullptr) {
        converter_.reset();
        adapted_ = nullptr;
        return nullptr;
    }
    // Compared by address: while the hub keeps its converter, callers get the same adapter again.
    // When it differs, emplace destroys the old adapter, and pointers returned earlier become
    // invalid.
    if (converter != adapted_) {
        converter_.emplace(*converter);
        adapted_ = converter;
    }
    return &*converter_;
}

DWORD CPTHubDataManager::GetUIInfoFirstValue()
{
    const DataMgr::CUIInfoCommon* info = manager_->GetUIInfo();
    return info != nullptr ? info->InstallDMFields() : 0;
}

BOOL CPTHubDataManager::IsPTUserNameEnabled()
{
    return manager_->IsItemEnabledByIni(kUserNameItem) != 0 ? TRUE : FALSE;
}

LONG CPTHubDataManager::GetItemValue(DWORD functionId) { return static_cast<LONG>(manager_->GetItemValue(functionId)); }

PTDataManagerMaker MakeHubDataManagerMaker(HubMaker makeHub)
{
    // The closure owns the line maker, so the returned function can be called for many printers.
    return [makeHub = std::move(makeHub)](HANDLE printer, int productLine) -> std::unique_ptr<IPTDataManagerAccess> {
        std::unique_ptr<DataMgr::CDataManagerCommon> hub = makeHub(productLine);
        if (!hub)
            return nullptr;
        auto manager = std::make_unique<CPTHubDataManager>(std::move(hub));
        // On refusal the wrapper goes out of scope and deletes the hub with it.
        if (!manager->Initialize(printer))
            return nullptr;
        return manager;
    };
}

} // namespace PTProvider
