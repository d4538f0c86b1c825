/*
 * Binds a data manager to the current call and moves DEVMODE records in and out of it through its
 * converter. BindDataManager takes the stored manager or opens the printer and makes a new one;
 * openedHere_ remembers which, and UnbindDataManager goes by it. SetDevMode and GetDevMode need a
 * bound manager and answer E_FAIL without one, save that a null record to set is simply accepted.
 */
#include "api/devmode/DevmodeAPI.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFCtrl.h"
#include "services/CommonHelpers.h"
#include "services/PrinterDataHelpers.h"
#include "settings/UICoreDataValidater.h"

namespace DevmodeAPI {

namespace {

// A resolved cluster name this long or longer is not trusted.
constexpr DWORD kMaxResolvedNameBytes = 1024;
// dmDeviceName has 32 characters, one of them for the terminating null.
constexpr std::size_t kDeviceNameChars = 31;

} // namespace

UICore::CUICoreDataValidater* CDevmodeAPI::Engine() const
{
    return dataManager_ != nullptr ? dataManager_->GetUICore() : nullptr;
}

// The counterpart of CreateDataManager: a family that does not make its manager with new has to
// override this as well.
void CDevmodeAPI::ReleaseDataManager(DataMgr::CDataManagerCommon* dataManager) { delete dataManager; }

HRESULT CDevmodeAPI::BindDataManager(LPCWSTR printerName)
{
    openedHere_ = 0;
    if (printerName == nullptr) {
        return E_INVALIDARG;
    }
    // A stored manager is only borrowed: openedHere_ stays 0, so an unbind without force leaves it
    // and its printer open for the next call.
    if (DataMgr::CDataManagerCommon* stored = GetStoredDataManager(); stored != nullptr) {
        dataManager_ = stored;
        SetStoredDataManager(stored);
        return S_OK;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) || printer == nullptr) {
        return E_FAIL;
    }
    DataMgr::CDataManagerCommon* made = CreateDataManager();
    if (made == nullptr) {
        ClosePrinter(printer);
        return E_OUTOFMEMORY;
    }
    openedHere_ = 1;
    dataManager_ = made;
    // Initialize answers 0 on failure. The new manager is then released before the printer handle
    // it was given is closed, and nothing is stored.
    if (made->Initialize(printer, 0, nullptr, nullptr, 0, 0, nullptr, 0, 0) != 0) {
        SetStoredDataManager(made);
        return S_OK;
    }
    ReleaseDataManager(made);
    dataManager_ = nullptr;
    openedHere_ = 0;
    ClosePrinter(printer);
    return E_FAIL;
}

void CDevmodeAPI::UnbindDataManager(int force)
{
    // Without force only a manager made by this object's last bind is released; with force a
    // borrowed one goes too.
    if (force == 0 && openedHere_ == 0) {
        return;
    }
    if (dataManager_ == nullptr) {
        return;
    }
    // The handle has to be fetched before the release, since afterwards there is no manager left
    // to ask.
    HANDLE printer = dataManager_->GetPrinterHandle();
    ReleaseDataManager(dataManager_);
    dataManager_ = nullptr;
    openedHere_ = 0;
    if (printer != nullptr) {
        ClosePrinter(printer);
    }
    // Without this the next bind would pick up a pointer to the released manager.
    SetStoredDataManager(nullptr);
}

HRESULT CDevmodeAPI::SetDevMode(const DEVMODEW* devmode, DWORD mode)
{
    if (devmode == nullptr) {
        return S_OK;
    }
    ConvDev::IConvDev* converter = dataManager_ != nullptr ? dataManager_->GetConvDev() : nullptr;
    if (converter == nullptr) {
        return E_FAIL;
    }
    // The private part follows the public one, so dmSize 220 and dmDriverExtra 1000 make 1220
    // bytes. The caller's record must really be that long, as the whole length is copied below.
    const DWORD size = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
    if (converter->SetDEVMODEtoUICore(devmode, size, nullptr, 0, mode) != 0) {
        return S_OK;
    }
    // The converter refused the record as it stands: merging it repairs what
    // can be repaired. The merge writes into a copy, never into the caller's
    // record.
    std::vector<BYTE> merged(size);
    std::memcpy(merged.data(), devmode, size);
    auto* output = reinterpret_cast<DEVMODEW*>(merged.data());
    return converter->MergeDEVMODE(devmode, size, output, size) != 0 ? S_OK : E_FAIL;
}

HRESULT CDevmodeAPI::GetDevMode(DEVMODEW* buffer, int kind, DWORD* size)
{
    ConvDev::IConvDev* converter = dataManager_ != nullptr ? dataManager_->GetConvDev() : nullptr;
    if (converter == nullptr) {
        return E_FAIL;
    }
    const DWORD needed = converter->GetDEVMODESize();
    // Written before the buffer is looked at, so a call with a null buffer serves to ask for the
    // size. The value passed in is not read: a buffer must hold at least the needed bytes.
    if (size != nullptr) {
        *size = needed;
    }
    if (buffer == nullptr) {
        return S_OK;
    }
    int converted = 0;
    switch (kind) {
    case DevmodeKind::Current: converted = converter->GetDEVMODE(buffer, needed); break;
    case DevmodeKind::DefaultRebuilt: converted = converter->GetDefaultDEVMODE(buffer, needed, 1); break;
    case DevmodeKind::Default: converted = converter->GetDefaultDEVMODE(buffer, needed, 0); break;
    default: return E_INVALIDARG;
    }
    if (converted == 0) {
        return E_FAIL;
    }
    const PRINTER_INFO_2W* info = dataManager_->GetPrinterInfo2();
    // Comes after the conversion, which fills the whole record. Without printer information the
    // name is null and the converted device name stays.
    WriteDeviceName(buffer, dataManager_->GetPrinterHandle(), info != nullptr ? info->pPrinterName : nullptr);
    return S_OK;
}

void WriteDeviceName(DEVMODEW* devmode, HANDLE printer, LPCWSTR printerName)
{
    if (devmode == nullptr || printer == nullptr || printerName == nullptr) {
        return;
    }
    LPCWSTR name = printerName;
    DWORD size = 0;
    std::unique_ptr<WCHAR[]> resolved;
    // The first call passes no buffer and only asks for the size in bytes. If it answers
    // ERROR_INVALID_DATA, or the size is 1024 or more, the name given by the caller is used.
    const DWORD asked = ResolveClusterPrinterName(printer, printerName, nullptr, &size);
    if (asked != ERROR_INVALID_DATA && size < kMaxResolvedNameBytes) {
        // For 40 bytes this makes 22 characters (44 bytes), while the call below is told of 42.
        // The zeroed character beyond them keeps the text terminated.
        const std::size_t chars = (size + 2) / sizeof(WCHAR) + 1;
        resolved.reset(new (std::nothrow) WCHAR[chars]());
        if (resolved == nullptr) {
            return;
        }
        DWORD capacity = size + 2;
        if (ResolveClusterPrinterName(printer, printerName, resolved.get(), &capacity) == ERROR_SUCCESS) {
            name = resolved.get();
        }
    }
    CopyStringNW(devmode->dmDeviceName, kDeviceNameChars + 1, name, kDeviceNameChars);
}

std::u16string DriverStoreKey(LPCWSTR driverName)
{
    // A null driver name gives the root key alone, with its closing backslash.
    std::u16string key(kAUDFPrinterRoot);
    if (driverName != nullptr) {
        key += driverName;
    }
    return key;
}

} // namespace DevmodeAPI
