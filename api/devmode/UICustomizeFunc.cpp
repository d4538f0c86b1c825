// The customisation export's back end: the arguments each call type needs,
// the wrapper of the handle's line and the one operation it runs.
#include <algorithm>
#include <cstring>
#include <string>

#include "api/devmode/DRVUICustomize.h"
#include "api/devmode/UICFWrapperInk.h"
#include "api/devmode/UICFWrapperPage.h"
#include "datamgr/DataManagerCommon.h"
#include "datamgr/StoredProductLine.h"
#include "platform/spooler/Printers.h"

namespace DevmodeAPI {

namespace {

// The buffer a new handle is written into.
constexpr DWORD kHandleBufferBytes = 8;
// Values of types 6 and 7 travel in the low half of the value argument.
constexpr DWORD kValueBytes = 4;

// The raw arguments of one export call, read according to type. For types 0 and 1 value is the
// address of a printer name or a DEVMODE, for 6 and 7 it is a number; for type 0 id carries the
// open mode.
struct SCall {
    void* handle;
    DWORD type;
    DWORD id;
    uintptr_t value;
    DWORD valueSize;
    void* buffer;
    DWORD* bufferSize;
    void* data;
    INT* dataSize;
};

// Any line other than the two ink ones gets the page wrapper, so the result is never null. The
// handle may be null while a new one is being opened.
std::unique_ptr<CUICFWrapperCommon> MakeLineWrapper(DWORD line, UICFHandle* handle)
{
    if (line == DataMgr::kProductLineInk) {
        return std::make_unique<CUICFWrapperInk>(handle);
    }
    if (line == DataMgr::kProductLineUnivLIJ) {
        return std::make_unique<CUICFWrapperUnivLIJ>(handle);
    }
    return std::make_unique<CUICFWrapperPage>(handle);
}

// The printer name as the caller gave it, never read past its buffer.
std::u16string BoundedName(const SCall& call)
{
    const auto* name = reinterpret_cast<const WCHAR*>(call.value);
    // Only whole characters count, so 7 bytes allow 3. The loop tests the length before it reads,
    // which lets a name without a terminator end at the buffer's edge.
    const std::size_t capacity = call.valueSize / sizeof(WCHAR);
    std::size_t length = 0;
    while (length < capacity && name[length] != 0) {
        ++length;
    }
    return std::u16string(name, length);
}

DWORD OpenHandle(const SCall& call)
{
    // The size must be exactly 8, not merely large enough, and its pointer is tested before it is
    // read.
    if (call.value == 0 || call.valueSize == 0 || call.buffer == nullptr || call.bufferSize == nullptr ||
        *call.bufferSize != kHandleBufferBytes) {
        return UICFResult::Failed;
    }
    const std::u16string name = BoundedName(call);
    DWORD line = 0;
    // No handle exists yet, so the wrapper is chosen by printer name, and the line found on the
    // way is passed on to Open.
    std::unique_ptr<CUICFWrapperCommon> wrapper = CreateUICFWrapper(nullptr, name.c_str(), &line);
    if (wrapper == nullptr) {
        return UICFResult::Failed;
    }
    // The handle keeps the name as long as its buffer was, with room for the
    // terminator the caller may not have given.
    const DWORD nameBytes = static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR));
    // For a two-character name nameBytes is 6: a valueSize of 4 is raised to 6, while 20 stays 20.
    return wrapper->Open(name.c_str(), std::max(nameBytes, call.valueSize), call.buffer, call.id, call.data,
                         call.dataSize, line);
}

// One call type on a live handle: whether its arguments are there and what
// it runs.
struct SHandleCall {
    // The given test runs before run, so the run functions may dereference what it checked without
    // testing again.
    DWORD type;
    bool (*given)(const SCall& call);
    DWORD (*run)(CUICFWrapperCommon& wrapper, const SCall& call);
};

bool Always(const SCall&) { return true; }
bool HasDevmode(const SCall& call) { return call.value != 0 && call.valueSize != 0; }
bool HasSize(const SCall& call) { return call.bufferSize != nullptr; }
// Only the declared size is tested, since 0 is a possible value.
bool HasValue(const SCall& call) { return call.valueSize == kValueBytes; }
bool HasValueAndSize(const SCall& call) { return HasValue(call) && HasSize(call); }

DWORD CallSetDevmode(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.SetDEVMODE(reinterpret_cast<const DEVMODEW*>(call.value), call.valueSize);
}

DWORD CallGetDevmode(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.GetDEVMODE(static_cast<DEVMODEW*>(call.buffer), call.bufferSize);
}

DWORD CallListSelectable(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.ListCustomValues(call.id, static_cast<DWORD*>(call.buffer), call.bufferSize, 0);
}

DWORD CallListAll(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.ListCustomValues(call.id, static_cast<DWORD*>(call.buffer), call.bufferSize, 1);
}

DWORD CallGetValue(CUICFWrapperCommon& wrapper, const SCall& call)
{
    // The caller's size is judged before it is overwritten with 4. A null buffer with size 4 or
    // more is a size query and answers Ok; a size of 2 answers SizeSmall with or without a buffer.
    // Neither case reaches the wrapper, so the id is not looked at.
    const bool small = *call.bufferSize < kValueBytes;
    if (call.buffer == nullptr || small) {
        *call.bufferSize = kValueBytes;
        return small ? UICFResult::SizeSmall : UICFResult::Ok;
    }
    // The value goes through a local and is copied on Ok alone, so a failed read leaves the
    // caller's buffer as it was. memcpy also asks no alignment of that buffer.
    DWORD value = 0;
    const DWORD result = wrapper.GetCustomValue(call.id, &value);
    if (result == UICFResult::Ok) {
        std::memcpy(call.buffer, &value, sizeof value);
    }
    return result;
}

DWORD CallSetValue(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.SetCustomValue(call.id, static_cast<DWORD>(call.value));
}

DWORD CallGetValueName(CUICFWrapperCommon& wrapper, const SCall& call)
{
    return wrapper.GetCustomValueName(call.id, static_cast<DWORD>(call.value), static_cast<WCHAR*>(call.buffer),
                                      call.bufferSize);
}

DWORD CallClose(CUICFWrapperCommon& wrapper, const SCall&) { return wrapper.Close(); }

// clang-format off
constexpr SHandleCall kHandleCalls[] = {
    {1, &HasDevmode,      &CallSetDevmode},
    {2, &HasSize,         &CallGetDevmode},
    {3, &HasSize,         &CallListSelectable},
    {4, &HasSize,         &CallListAll},
    {5, &HasSize,         &CallGetValue},
    {6, &HasValue,        &CallSetValue},
    {7, &HasValueAndSize, &CallGetValueName},
    {8, &Always,          &CallClose},
};
// clang-format on

DWORD RunOnHandle(const SHandleCall& row, const SCall& call)
{
    if (call.handle == nullptr || !row.given(call)) {
        return UICFResult::Failed;
    }
    // A handle that is not in the handle table yields no wrapper, and the call fails without
    // running the operation.
    std::unique_ptr<CUICFWrapperCommon> wrapper = CreateUICFWrapper(static_cast<UICFHandle*>(call.handle), nullptr,
                                                                    nullptr);
    return wrapper != nullptr ? row.run(*wrapper, call) : UICFResult::Failed;
}

DWORD Dispatch(const SCall& call)
{
    // Type 0 is the one call that works without a handle; whatever was passed as one is ignored.
    if (call.type == 0) {
        return OpenHandle(call);
    }
    for (const SHandleCall& row : kHandleCalls) {
        if (row.type == call.type) {
            return RunOnHandle(row, call);
        }
    }
    // The type is looked up before the handle is tested, so type 9 gives Unknown even with a null
    // handle.
    return UICFResult::Unknown;
}

} // namespace

// Works in two exclusive ways: by handle, with the name and line pointers null, or by printer
// name, with both given. Other mixtures return null. The table lookup must come before productLine
// is read, because until then the handle is just a number from the caller.
std::unique_ptr<CUICFWrapperCommon> CreateUICFWrapper(UICFHandle* handle, LPCWSTR printerName, DWORD* line)
{
    if (handle != nullptr) {
        if (printerName != nullptr || line != nullptr || !CUICFHandleTable::Contains(handle)) {
            return nullptr;
        }
        return MakeLineWrapper(handle->productLine, handle);
    }
    if (printerName == nullptr || line == nullptr) {
        return nullptr;
    }
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) || printer == nullptr) {
        return nullptr;
    }
    *line = DataMgr::StoredProductLine(printer);
    // The printer is open only long enough to read its line; the wrapper made next does not
    // receive this printer handle.
    ClosePrinter(printer);
    return MakeLineWrapper(*line, nullptr);
}

uint32_t DispatchDRVUICustomizeFunc(void* handle, uint32_t type, uint32_t id, uintptr_t value, uint32_t valueSize,
                                    void* buffer, uint32_t* bufferSize, void* data, int32_t* dataSize)
{
    // Exceptions, such as a failed allocation, end here as Failed and do not cross the export
    // boundary. The wrapper is held by a unique_ptr, so it is deleted on that path too.
    try {
        return Dispatch({handle, type, id, value, valueSize, buffer, bufferSize, data, dataSize});
    } catch (...) {
        return UICFResult::Failed;
    }
}

} // namespace DevmodeAPI
