/*
 * Opens, uses and closes a printer handle around the DEVMODE calls. OpenW makes the handle record,
 * then OpenBody loads a default DEVMODE and, in the restore modes, notes values that Close writes
 * back. GetDevModeW and SetDevModeW work through RunInFrame, which binds the data manager, applies
 * the stored DEVMODE if there is one to apply, runs the body and unbinds. The handle record
 * carries what must last between calls, the data manager pointer included.
 */
#include "api/devmode/ZQDI2WrapperCommon.h"

#include <memory>
#include <new>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/PrivateRecords.h"
#include "services/CommonHelpers.h"

namespace DevmodeAPI {

namespace {

constexpr LONG kModeRestore = 1100, kModeRestoreDefault = 1101;
constexpr LONG kModeApi = 1000, kModeApiDefault = 1001;
constexpr LONG kPlainModes[] = {0, 1, 1000, 1001, 2000, 2001};
// The modes whose model starts from the rebuilt default DEVMODE.
constexpr LONG kRebuiltDefaultModes[] = {1, 1001, 2001};
// The DEVMODE header up to and including dmDriverExtra.
constexpr DWORD kDevmodeHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

template <class T, std::size_t N>
bool Contains(const T (&list)[N], T value)
{
    for (const T& item : list) {
        if (item == value) {
            return true;
        }
    }
    return false;
}

} // namespace

// Values not listed here, other success codes included, end as ZQDI2_ERR_FAILED.
LONG MapZQDI2Result(HRESULT result)
{
    if (result == S_OK) {
        return ZQDI2_OK;
    }
    if (result == 1) {
        return ZQDI2_SIZE_RETURNED;
    }
    if (result == E_HANDLE) {
        return ZQDI2_ERR_EXCEPTION;
    }
    if (result == E_OUTOFMEMORY) {
        return ZQDI2_ERR_NO_WRAPPER;
    }
    if (result == E_INVALIDARG) {
        return ZQDI2_ERR_ARGUMENT;
    }
    return ZQDI2_ERR_FAILED;
}

DataMgr::CDataManagerCommon* CZQDI2WrapperCommon::GetStoredDataManager()
{
    return handle_ != nullptr ? handle_->dataManager : nullptr;
}

void CZQDI2WrapperCommon::SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager)
{
    if (handle_ != nullptr) {
        handle_->dataManager = dataManager;
    }
}

HRESULT CZQDI2WrapperCommon::SetDevMode(const DEVMODEW* devmode, DWORD mode)
{
    const HRESULT applied = CDevmodeAPI::SetDevMode(devmode, mode);
    RefreshStatusMonitorItem(nullptr);
    RefreshLineState();
    BeforeCall();
    return applied;
}

// Refreshes before reading, whereas SetDevMode refreshes after the new DEVMODE is applied. A
// nonzero bulkRead_ skips the refresh.
HRESULT CZQDI2WrapperCommon::GetDevMode(DEVMODEW* buffer, int kind, DWORD* size)
{
    if (bulkRead_ == 0) {
        RefreshStatusMonitorItem(nullptr);
        RefreshLineState();
        BeforeCall();
    }
    return CDevmodeAPI::GetDevMode(buffer, kind, size);
}

// Does nothing here. A body that writes through the pointer has to test it first, since several
// callers pass nullptr.
void CZQDI2WrapperCommon::RefreshStatusMonitorItem(DWORD*) {}

void CZQDI2WrapperCommon::OnItemChanged(DWORD, DWORD) {}

// OpenW and Close do not want the stored DEVMODE applied; RunInFrame does. If applying it fails,
// the data manager is already bound, so callers unbind after a failure too.
HRESULT CZQDI2WrapperCommon::OpenCall(bool applyStored)
{
    if (handle_ == nullptr) {
        return E_HANDLE;
    }
    const HRESULT bound = BindDataManager(handle_->printerName);
    if (bound != S_OK) {
        return bound;
    }
    if (applyStored && OpenedHere() != 0 && handle_->storedDevmode != nullptr) {
        return SetDevMode(handle_->storedDevmode, 0);
    }
    return S_OK;
}

LONG CZQDI2WrapperCommon::RunInFrame(const std::function<LONG()>& body)
{
    const HRESULT opened = OpenCall(true);
    if (opened != S_OK) {
        UnbindDataManager(0);
        return MapZQDI2Result(opened);
    }
    const LONG result = body();
    UnbindDataManager(0);
    return result;
}

LONG CZQDI2WrapperCommon::OpenW(LPCWSTR printerName, LPCWSTR secondName, LONG mode, ZQDI2HANDLE* out)
{
    if (printerName == nullptr || secondName == nullptr || out == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    bool restore = false;
    // The restore modes run as plain ones plus a flag: 1100 becomes 1000 and 1101 becomes 1001,
    // and the handle keeps the changed number. OpenBody thus finds 1001 among the rebuilt-default
    // modes.
    if (mode == kModeRestore || mode == kModeRestoreDefault) {
        mode = mode == kModeRestore ? kModeApi : kModeApiDefault;
        restore = true;
    } else if (!Contains(kPlainModes, mode)) {
        return ZQDI2_ERR_UNKNOWN;
    }
    *out = nullptr;
    handle_ = new (std::nothrow) ZQDI2Handle{};
    if (handle_ == nullptr) {
        return ZQDI2_ERR_NO_WRAPPER;
    }
    CopyStringNW(handle_->printerName, kHandlePrinterNameChars, printerName, kHandlePrinterNameChars - 1);
    CopyStringNW(handle_->secondName, kHandleSecondNameChars, secondName, kHandleSecondNameChars - 1);
    handle_->mode = static_cast<DWORD>(mode);
    handle_->signature = kHandleSignature;
    const LONG code = OpenBody(mode, restore);
    // The handle is not in the table yet, so a failed open only has to unbind and free, and *out
    // is still null.
    if (code != ZQDI2_OK) {
        UnbindDataManager(1);
        FreeRecord();
        return code;
    }
    CZQDI2HandleTable::Add(handle_);
    *out = handle_;
    return ZQDI2_OK;
}

LONG CZQDI2WrapperCommon::OpenBody(LONG mode, bool restore)
{
    HRESULT result = OpenCall(false);
    DWORD size = 0;
    // The current DEVMODE is asked for its size alone, which sets the length of the buffer the
    // default is read into.
    if (result == S_OK && (GetDevMode(nullptr, DevmodeKind::Current, &size) != S_OK || size == 0)) {
        result = E_FAIL;
    }
    if (result == S_OK) {
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]());
        if (buffer == nullptr) {
            result = E_OUTOFMEMORY;
        } else {
            auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.get());
            const int kind = Contains(kRebuiltDefaultModes, mode) ? DevmodeKind::DefaultRebuilt : DevmodeKind::Default;
            result = GetDevMode(devmode, kind, &size);
            if (result == S_OK) {
                result = SetDevMode(devmode, 1);
            }
        }
    }
    handle_->devmodeSize = result == S_OK ? size : 0;
    handle_->restore = restore ? 1 : 0;
    if (result == S_OK && restore) {
        SaveRestoreValues();
    }
    return MapZQDI2Result(result);
}

// The status monitor value decides for the rest: if it cannot be read, restore is switched off and
// nothing is saved. Among the other items, only those that could be read get a bit.
void CZQDI2WrapperCommon::SaveRestoreValues()
{
    RefreshStatusMonitorItem(nullptr);
    DWORD value = 0;
    if (GetValue(kStatusMonitorItem, &value, 0) == S_OK) {
        handle_->savedStatusMonitor = value;
    } else {
        handle_->restore = 0;
    }
    handle_->savedFlags = 0;
    if (handle_->restore == 0) {
        return;
    }
    for (DWORD i = 0; i < kRestoreItemCount; ++i) {
        if (GetValue(kRestoreItems[i], &value, 0) == S_OK) {
            handle_->savedValues[i] = value;
            handle_->savedFlags |= 1u << (kRestoreFirstBit + i);
        }
    }
}

// Restoring needs a bound data manager, so a failed bind skips it and the handle still closes with
// ZQDI2_OK. The handle leaves the table before it is freed, so the table keeps no dead pointer to
// it.
LONG CZQDI2WrapperCommon::Close()
{
    if (handle_ == nullptr) {
        return ZQDI2_ERR_NO_WRAPPER;
    }
    if (OpenCall(false) == S_OK) {
        RestoreSavedValues();
    }
    UnbindDataManager(1);
    CZQDI2HandleTable::Remove(handle_);
    FreeRecord();
    return ZQDI2_OK;
}

void CZQDI2WrapperCommon::RestoreSavedValues()
{
    if (handle_->restore != 0) {
        ClearCall();
        DWORD before = 0;
        RefreshStatusMonitorItem(&before);
        SetValue(kStatusMonitorItem, handle_->savedStatusMonitor, 0, 0, 0);
        SetHandled(ZQDI2_OK);
        OnItemChanged(kStatusMonitorItem, before);
    }
    if (handle_->savedFlags == 0) {
        return;
    }
    ClearCall();
    for (DWORD i = 0; i < kRestoreItemCount; ++i) {
        // Bit kRestoreFirstBit + i belongs to kRestoreItems[i], here as in SaveRestoreValues.
        if ((handle_->savedFlags & (1u << (kRestoreFirstBit + i))) != 0) {
            SetValue(kRestoreItems[i], handle_->savedValues[i], 0, 0, 0);
        }
    }
    SetHandled(ZQDI2_OK);
}

// The handle owns storedDevmode, which is released as a byte array. Clearing handle_ makes a
// second call do nothing.
void CZQDI2WrapperCommon::FreeRecord()
{
    if (handle_ == nullptr) {
        return;
    }
    delete[] reinterpret_cast<BYTE*>(handle_->storedDevmode);
    delete handle_;
    handle_ = nullptr;
}

LONG CZQDI2WrapperCommon::GetDevModeW(DEVMODEW* buffer, DWORD* size)
{
    if (size == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    if (handle_ == nullptr || handle_->devmodeSize == 0) {
        return ZQDI2_ERR_FAILED;
    }
    if (buffer == nullptr) {
        *size = handle_->devmodeSize;
        return ZQDI2_SIZE_RETURNED;
    }
    if (*size < handle_->devmodeSize) {
        *size = handle_->devmodeSize;
        return ZQDI2_ERR_BUFFER_SMALL;
    }
    // The size noted at open may be out of date, so the current one is asked again inside the
    // frame. If the caller gives 1000 and 1200 is now needed, *size becomes 1200 and the buffer is
    // left alone.
    return RunInFrame([&]() -> LONG {
        // The converter writes its own size: never more than the caller has.
        DWORD needed = 0;
        if (GetDevMode(nullptr, DevmodeKind::Current, &needed) == S_OK && needed > *size) {
            *size = needed;
            return ZQDI2_ERR_BUFFER_SMALL;
        }
        return MapZQDI2Result(GetDevMode(buffer, DevmodeKind::Current, nullptr));
    });
}

LONG CZQDI2WrapperCommon::SetDevModeW(const DEVMODEW* devmode, DWORD size)
{
    if (devmode == nullptr) {
        return ZQDI2_ERR_ARGUMENT;
    }
    // Nothing past the size the caller gave is read: not even the header
    // that tells the record's own length.
    if (size < kDevmodeHeaderBytes || DWORD{devmode->dmSize} + devmode->dmDriverExtra > size) {
        return ZQDI2_ERR_ARGUMENT;
    }
    return RunInFrame([&]() -> LONG {
        DWORD needed = 0;
        // Since size comes by value, this refusal cannot hand back the length needed; GetDevModeW
        // can.
        if (GetDevMode(nullptr, DevmodeKind::Current, &needed) == S_OK && size < needed) {
            return ZQDI2_ERR_BUFFER_SMALL;
        }
        // Both parts are 16-bit, so the sum is at most 131070 and cannot wrap. The record is
        // checked at its own length, which may be less than size: dmSize 220 and dmDriverExtra
        // 1000 give 1220.
        const DWORD length = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
        if (ConvDev::CheckDEVMODE(reinterpret_cast<const BYTE*>(devmode), length) != ConvDev::kCheckValid) {
            return ZQDI2_ERR_ARGUMENT;
        }
        return MapZQDI2Result(SetDevMode(devmode, 0));
    });
}

} // namespace DevmodeAPI
