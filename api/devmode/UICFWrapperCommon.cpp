/*
 * Carries out the customisation calls on one handle. Open creates it, binds a data manager,
 * applies a starting DEVMODE and registers the handle; later calls bind again through BindHandle,
 * run a body and unbind, until Close unbinds for the last time and frees the memory. Value calls
 * go through RunLineOperation, whose operations report by SetHandled, so an id that none of them
 * claims ends as Unknown. Text and lists leave through CopyOut, which reports the needed bytes in
 * the caller's size.
 */
#include "api/devmode/UICFWrapperCommon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "datamgr/ConvDev.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/PrivateRecords.h"
#include "services/CommonHelpers.h"

namespace DevmodeAPI {

namespace {

// The caller's buffer for a new handle holds a 64-bit value in every build.
constexpr std::size_t kHandleBufferBytes = 8;
// The DEVMODE header up to and including dmDriverExtra.
constexpr DWORD kDevmodeHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// Tells the caller how much room a result needs; nothing is written without
// room for all of it.
DWORD CopyOut(const void* bytes, DWORD required, void* buffer, DWORD* size)
{
    // The size is set to the needed bytes on success too. With 10 bytes needed, a size of 8
    // becomes 10 and gives SizeSmall, while a null buffer with a size of 20 gets 10 and Ok without
    // a copy.
    const bool small = *size < required;
    *size = required;
    if (small) {
        return UICFResult::SizeSmall;
    }
    if (buffer != nullptr && required != 0) {
        std::memcpy(buffer, bytes, required);
    }
    return UICFResult::Ok;
}

} // namespace

bool IsCallersDevmodeSound(const void* devmode, DWORD size)
{
    // The two length fields may be read only once the caller's size is known to cover them.
    if (devmode == nullptr || size < kDevmodeHeaderBytes) {
        return false;
    }
    const auto* record = static_cast<const DEVMODEW*>(devmode);
    // The sum is taken in 32 bits, since two 16-bit lengths can exceed 65535 and would wrap to a
    // small number that passes the test below. The record may be shorter than the caller's size,
    // but not longer.
    const DWORD length = DWORD{record->dmSize} + record->dmDriverExtra;
    return length <= size && ConvDev::CheckDEVMODE(static_cast<const BYTE*>(devmode), length) == ConvDev::kCheckValid;
}

DataMgr::CDataManagerCommon* CUICFWrapperCommon::GetStoredDataManager()
{
    return handle_ != nullptr ? handle_->dataManager : nullptr;
}

void CUICFWrapperCommon::SetStoredDataManager(DataMgr::CDataManagerCommon* dataManager)
{
    if (handle_ != nullptr) {
        handle_->dataManager = dataManager;
    }
}

HRESULT CUICFWrapperCommon::BindHandle()
{
    if (handle_ == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT bound = BindDataManager(handle_->printerName);
    if (bound != S_OK) {
        return bound;
    }
    // The stored DEVMODE is applied only when OpenedHere reports a new binding, so settings
    // already made on one that was open are not overwritten.
    if (OpenedHere() != 0 && handle_->devmode != nullptr) {
        return SetDevMode(handle_->devmode, 0);
    }
    return S_OK;
}

template <class Body>
DWORD RunBound(CUICFWrapperCommon& wrapper, HRESULT bound, Body&& body)
{
    // The caller's bind has already run when this is entered. Unbinding follows in both cases,
    // also after a bind that failed and kept the body from running.
    const DWORD result = bound == S_OK ? body() : UICFResult::Failed;
    wrapper.UnbindDataManager(0);
    return result;
}

template <class Operation>
DWORD CUICFWrapperCommon::RunLineOperation(Operation&& operation)
{
    return RunBound(*this, BindHandle(), [&]() -> DWORD {
        // Clearing comes before the operation so that the result of an earlier call cannot be
        // taken for this one's.
        ClearCall();
        operation();
        return handled_ != 0 ? callResult_ : UICFResult::Unknown;
    });
}

DWORD CUICFWrapperCommon::Open(LPCWSTR printerName, DWORD nameBytes, void* out, DWORD mode, const void* data,
                               const INT* dataSize, DWORD productLine)
{
    if (printerName == nullptr || nameBytes == 0 || out == nullptr) {
        return UICFResult::Failed;
    }
    // The braces zero every field, so FreeHandle can run at any later point of a half-finished
    // open: deleting a null pointer does nothing.
    handle_ = new (std::nothrow) UICFHandle{};
    if (handle_ == nullptr) {
        return UICFResult::Failed;
    }
    // The length is in bytes: 20 bytes make 10 characters, of which at most 9 are copied and the
    // last stays zero. A length of 1 would give no characters at all, so it is raised to one for
    // the terminator.
    const std::size_t chars = std::max<std::size_t>(nameBytes / sizeof(WCHAR), 1);
    handle_->printerName = new (std::nothrow) WCHAR[chars]();
    if (handle_->printerName == nullptr) {
        FreeHandle();
        return UICFResult::Failed;
    }
    CopyStringNW(handle_->printerName, chars, printerName, chars - 1);
    // A failed open goes through Close and not straight to FreeHandle, because a data manager may
    // already be bound. The handle is not registered yet, and removing an absent pointer from the
    // table has no effect.
    if (OpenBody(mode, data, dataSize) != S_OK) {
        Close();
        return UICFResult::Failed;
    }
    // The data manager bound by the open stays with the handle until close.
    handle_->productLine = productLine;
    CUICFHandleTable::Add(handle_);
    // The whole buffer is cleared first so that a 4-byte pointer leaves the upper half zero for a
    // caller who reads 64 bits.
    std::memset(out, 0, kHandleBufferBytes);
    std::memcpy(out, &handle_, sizeof handle_);
    return UICFResult::Ok;
}

HRESULT CUICFWrapperCommon::OpenBody(DWORD mode, const void* data, const INT* dataSize)
{
    if (const HRESULT bound = BindHandle(); bound != S_OK) {
        return bound;
    }
    DWORD size = 0;
    // A call without a buffer asks only for the size; 0 is treated as failure, since there would
    // be no record to build.
    if (GetDevMode(nullptr, DevmodeKind::Current, &size) != S_OK || size == 0) {
        return E_FAIL;
    }
    std::unique_ptr<BYTE[]> first(new (std::nothrow) BYTE[size]());
    if (first == nullptr) {
        return E_OUTOFMEMORY;
    }
    auto* devmode = reinterpret_cast<DEVMODEW*>(first.get());
    // This value stays when the mode is none of the known ones or the caller's record is turned
    // down, so both cases end as an invalid argument.
    HRESULT built = E_INVALIDARG;
    if (mode == UICFOpenMode::RebuiltDefault || mode == UICFOpenMode::Default) {
        const int kind = mode == UICFOpenMode::RebuiltDefault ? DevmodeKind::DefaultRebuilt : DevmodeKind::Default;
        built = GetDevMode(devmode, kind, nullptr);
    } else if (mode == UICFOpenMode::Callers) {
        // The caller's record is read only when it is exactly as long as the
        // printer's and is one of ours.
        if (data != nullptr && dataSize != nullptr && *dataSize >= 0 && static_cast<DWORD>(*dataSize) == size &&
            IsCallersDevmodeSound(data, size) && IsOfThisLine(static_cast<const DEVMODEW*>(data))) {
            std::memcpy(first.get(), data, size);
            built = S_OK;
        }
    }
    if (built != S_OK) {
        return built;
    }
    const HRESULT applied = SetDevMode(devmode, 0);
    if (applied == S_OK) {
        handle_->devmodeSize = size;
    }
    return applied;
}

// Reads the length fields without a check of its own, so a caller's record must have passed
// IsCallersDevmodeSound first. It also needs a bound data manager, since the converter comes from
// there; without a converter the answer is false.
bool CUICFWrapperCommon::IsOfThisLine(const DEVMODEW* devmode)
{
    ConvDev::IConvDev* converter = DataManager() != nullptr ? DataManager()->GetConvDev() : nullptr;
    const DWORD length = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
    return converter != nullptr && converter->CheckDEVMODE(devmode, length) == ConvDev::kCheckValid;
}

DWORD CUICFWrapperCommon::Close()
{
    if (handle_ == nullptr) {
        return UICFResult::Failed;
    }
    // A handle whose open never bound a data manager has nothing to release.
    if (GetStoredDataManager() != nullptr) {
        // The result is not looked at: the handle is unbound and freed whether or not this bind
        // works.
        BindHandle();
    }
    UnbindDataManager(1);
    // The pointer leaves the table before its memory is freed. In the other order, another thread
    // could find a dead handle listed, or a new handle at the same address could lose its entry.
    CUICFHandleTable::Remove(handle_);
    FreeHandle();
    return UICFResult::Ok;
}

void CUICFWrapperCommon::FreeHandle()
{
    if (handle_ == nullptr) {
        return;
    }
    // The record is deleted as a byte array, so whoever sets this field has to allocate it as one.
    // The data manager is not touched here and must be let go beforehand.
    delete[] reinterpret_cast<BYTE*>(handle_->devmode);
    delete[] handle_->printerName;
    delete handle_;
    handle_ = nullptr;
}

DWORD CUICFWrapperCommon::GetDEVMODE(DEVMODEW* buffer, DWORD* size)
{
    // Relies on a handle being set. A size query, or a buffer below the size noted at open, is
    // answered from the handle alone, without binding the printer.
    const DWORD required = handle_->devmodeSize;
    if (buffer == nullptr || *size < required) {
        return CopyOut(nullptr, required, nullptr, size);
    }
    return RunBound(*this, BindHandle(), [&]() -> DWORD {
        // The converter writes its own size: never more than the caller has.
        DWORD needed = 0;
        // The current record may have become larger than the size noted at open, so it is measured
        // again before the converter writes into the caller's buffer.
        if (GetDevMode(nullptr, DevmodeKind::Current, &needed) == S_OK && needed > *size) {
            *size = needed;
            return UICFResult::SizeSmall;
        }
        return GetDevMode(buffer, DevmodeKind::Current, nullptr) == S_OK ? UICFResult::Ok : UICFResult::Failed;
    });
}

DWORD CUICFWrapperCommon::SetDEVMODE(const DEVMODEW* devmode, DWORD size)
{
    // Nothing past the size the caller gave is read: not even the header
    // that tells the record's own length.
    if (!IsCallersDevmodeSound(devmode, size)) {
        return UICFResult::Failed;
    }
    return RunBound(*this, BindHandle(), [&]() -> DWORD {
        DWORD needed = 0;
        // The size must equal the printer's current one exactly, not merely cover it. The line
        // check waits until here because it needs the bound data manager.
        if ((GetDevMode(nullptr, DevmodeKind::Current, &needed) == S_OK && needed != size) || !IsOfThisLine(devmode)) {
            return UICFResult::Failed;
        }
        return SetDevMode(devmode, 0) == S_OK ? UICFResult::Ok : UICFResult::Failed;
    });
}

DWORD CUICFWrapperCommon::GetCustomValue(DWORD id, DWORD* value)
{
    return RunLineOperation([&] { ReadCustomValue(id, value); });
}

DWORD CUICFWrapperCommon::GetCustomValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size)
{
    return RunLineOperation([&] { ReadCustomValueName(id, value, text, size); });
}

DWORD CUICFWrapperCommon::SetCustomValue(DWORD id, DWORD value)
{
    return RunLineOperation([&] { WriteCustomValue(id, value); });
}

DWORD CUICFWrapperCommon::ListCustomValues(DWORD id, DWORD* values, DWORD* size, DWORD includeAll)
{
    return RunLineOperation([&] { ReadCustomValueList(id, values, size, includeAll); });
}

DWORD CUICFWrapperCommon::GetCustomFunctionId(DWORD id)
{
    // Works from the constant tables alone, so no printer is bound; an unknown id gives 0.
    const SCustomIdRow* row = FindCustomId(id);
    return row != nullptr ? row->functionId : 0;
}

void CUICFWrapperCommon::ReadCommonValue(DWORD id, DWORD* value)
{
    if (id == UICFId::InterfaceVersion) {
        GetInterfaceVersion(0, value);
        return;
    }
    const SCustomIdRow* row = FindCustomId(id);
    // Returning before SetHandled leaves the call unclaimed, which RunLineOperation turns into
    // Unknown. The other common operations treat an unlisted id the same way.
    if (row == nullptr) {
        return;
    }
    // Failure is recorded as soon as the id is known, so each early return below reports it; only
    // the last step replaces it with Ok. The caller's value is not written on failure.
    SetHandled(UICFResult::Failed);
    DWORD model = 0, custom = 0;
    int found = 0;
    if (GetValue(row->functionId, &model, 0) != S_OK ||
        !TranslateCustomValue(id, &custom, model, UICFDirection::ToCustom, 0, &found)) {
        return;
    }
    *value = custom;
    SetHandled(UICFResult::Ok);
}

void CUICFWrapperCommon::ReadCommonValueName(DWORD id, DWORD value, WCHAR* text, DWORD* size)
{
    const SCustomIdRow* row = FindCustomId(id);
    // Integer functions have no named elements, so their ids are left unclaimed here just like
    // unlisted ones.
    if (row == nullptr || IsFunctionType(row->functionId, ValueType::Integer)) {
        return;
    }
    SetHandled(UICFResult::Failed);
    DWORD model = 0;
    int found = 0;
    std::u16string name;
    if (!TranslateCustomValue(id, &model, value, UICFDirection::ToModel, 0, &found) ||
        GetElementName(row->functionId, model, &name) != S_OK) {
        return;
    }
    SetHandled(CopyText(name, text, size));
}

void CUICFWrapperCommon::WriteCommonValue(DWORD id, DWORD value)
{
    const SCustomIdRow* row = FindCustomId(id);
    if (row == nullptr) {
        return;
    }
    SetHandled(UICFResult::Failed);
    const DWORD functionId = row->functionId;
    DWORD model = 0;
    int found = 0;
    // The first pass asks whether the value is possible at all, with the extended layout tables
    // and 1 as the third argument of IsValueValid; a miss is a plain failure. The second asks
    // about the present settings, and a miss there is NotSelectable. With id 4 and one page per
    // sheet, 3 passes the first translation through the multi-up rows; in the second it has no
    // one-up row, goes on unchanged as 3, and IsValueValid decides.
    if (!TranslateCustomValue(id, &model, value, UICFDirection::ToModel, 1, &found) ||
        IsValueValid(functionId, model, 1, 0) == 0) {
        return;
    }
    if (!TranslateCustomValue(id, &model, value, UICFDirection::ToModel, 0, &found) ||
        IsValueValid(functionId, model, 0, 0) == 0) {
        SetHandled(UICFResult::NotSelectable);
        return;
    }
    DWORD current = 0;
    // A value already in force is reported as Ok without being set again.
    if (GetValue(functionId, &current, 0) == S_OK && current == model) {
        SetHandled(UICFResult::Ok);
        return;
    }
    SetHandled(SetValue(functionId, model, 0, 1, 0) == S_OK ? UICFResult::Ok : UICFResult::Failed);
}

void CUICFWrapperCommon::ReadCommonValueList(DWORD id, DWORD* values, DWORD* size, DWORD includeAll)
{
    const SCustomIdRow* row = FindCustomId(id);
    if (row == nullptr) {
        return;
    }
    SetHandled(UICFResult::Failed);
    const DWORD functionId = row->functionId;
    std::vector<DWORD> entries;
    if (IsFunctionType(functionId, ValueType::Integer)) {
        LONG minimum = 0, maximum = 0;
        const HRESULT range = GetIntRange(functionId, &minimum, &maximum, includeAll);
        if (range != S_OK) {
            // A range result of 1 is passed on as Unknown and other failures as Failed, so the
            // caller can tell them apart.
            SetHandled(range == 1 ? UICFResult::Unknown : UICFResult::Failed);
            return;
        }
        // Callers have always taken the range as 16-bit values.
        entries = {static_cast<WORD>(minimum), static_cast<WORD>(maximum)};
    } else if (IsFunctionType(functionId, ValueType::List)) {
        std::vector<WORD> ids;
        if (GetElementIdVector(functionId, &ids, includeAll) != S_OK) {
            return;
        }
        entries.assign(ids.begin(), ids.end());
    } else {
        return;
    }
    for (DWORD& entry : entries) {
        DWORD custom = 0;
        int found = 0;
        // An entry that cannot be translated keeps its model value and stays in the list. The
        // includeAll argument doubles as the extended flag, so a full list also draws on both
        // layout tables.
        if (TranslateCustomValue(id, &custom, entry, UICFDirection::ToCustom, static_cast<int>(includeAll), &found)) {
            entry = custom;
        }
    }
    // Sorting has to come first because unique drops only neighbouring duplicates. For id 1,
    // elements 0, 1 and 2 translate to 0, 2 and 1 and leave as 0, 1, 2. An integer range with
    // equal ends shrinks to one entry.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    SetHandled(CopyValues(entries, values, size));
}

DWORD CUICFWrapperCommon::CopyText(const std::u16string& text, WCHAR* buffer, DWORD* size)
{
    // The size is in bytes and includes the terminator: four characters need 10 bytes.
    const DWORD required = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    return CopyOut(text.c_str(), required, buffer, size);
}

DWORD CUICFWrapperCommon::CopyValues(const std::vector<DWORD>& values, DWORD* buffer, DWORD* size)
{
    // Also in bytes, so three values need 12. An empty list needs 0 and succeeds with any size,
    // and CopyOut then skips the copy, as the data pointer may be null.
    const DWORD required = static_cast<DWORD>(values.size() * sizeof(DWORD));
    return CopyOut(values.data(), required, buffer, size);
}

} // namespace DevmodeAPI
