/*
 * Carries out the ZQDI2 exports through wrapper objects that live for one call. OpenW turns the
 * mode into a product line, has the factory make a wrapper for the named printer and notes the
 * line in the new handle. The other operations go through RunHandle, which has a wrapper made for
 * that handle, runs one operation on it and drops it. What must last between calls therefore lives
 * in the handle, and the line stored on open decides which wrapper the module's own factory makes
 * later.
 */
#include "api/devmode/ZQDI2Exports.h"

#include <array>
#include <new>

#include "api/devmode/ZQDI2Handle.h"
#include "api/devmode/ZQDI2WrapperInk.h"
#include "api/devmode/ZQDI2WrapperPage.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/StoredProductLine.h"
#include "platform/spooler/Printers.h"

namespace DevmodeAPI {

namespace {

// An open mode that also fixes the product line: a caller's 1511 is opened as mode 1001 on the
// page line.
struct SLineMode {
    LONG given;
    LONG mode;
    DWORD line;
};

// clang-format off
constexpr SLineMode kLineModes[] = {
    {1500, 1000, HandleLine::Ink},     {1501, 1001, HandleLine::Ink},
    {1510, 1000, HandleLine::Page},    {1511, 1001, HandleLine::Page},
    {1520, 1000, HandleLine::UnivLIJ}, {1521, 1001, HandleLine::UnivLIJ},
};
// clang-format on

// The product line the printer's device-property record names; 0 without one.
DWORD ProductLineOfPrinter(HANDLE printer)
{
    return DataMgr::StoredProductLine(printer); // 0 is HandleLine::Unknown
}

// Any line other than ink and UnivLIJ gets the page wrapper, including the 0 of a printer whose
// line is not known.
std::unique_ptr<CZQDI2WrapperCommon> MakeLineWrapper(DWORD line, ZQDI2Handle* handle)
{
    if (line == HandleLine::Ink) {
        return std::make_unique<CZQDI2WrapperInk>(handle);
    }
    if (line == HandleLine::UnivLIJ) {
        return std::make_unique<CZQDI2WrapperUnivLIJ>(handle);
    }
    return std::make_unique<CZQDI2WrapperPage>(handle);
}

// One export call on an open handle.
template <class Operation>
int32_t RunHandle(ZQDI2HANDLE value, ZQDI2WrapperFactory create, Operation&& operation)
{
    std::unique_ptr<CZQDI2WrapperCommon> wrapper;
    // Creation and operation have separate frames so that they answer differently: a throw while
    // the wrapper is made counts as no wrapper, a throw from the operation as an exception.
    try {
        // A null handle must stop here: the module's factory would take it as a request to open a
        // printer and read *line, which is null in this call.
        if (value != nullptr && create != nullptr) {
            wrapper = create(value, nullptr, nullptr);
        }
    } catch (...) {
        return ZQDI2_ERR_NO_WRAPPER;
    }
    if (wrapper == nullptr) {
        return ZQDI2_ERR_NO_WRAPPER;
    }
    try {
        return operation(*wrapper);
    } catch (...) {
        return ZQDI2_ERR_EXCEPTION;
    }
}

} // namespace

// Reads the record straight away, so the caller must already know that the handle is open; the
// overload taking a ZQDI2HANDLE asks the table first.
std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(ZQDI2Handle* handle)
{
    if (handle == nullptr) {
        return nullptr;
    }
    return MakeLineWrapper(handle->productLine, handle);
}

// resolvedLine must not be null. It is written only once the line is settled, so it keeps its
// value when the name is null or the printer does not open.
std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(LPCWSTR printerName, DWORD line, DWORD* resolvedLine)
{
    if (printerName == nullptr) {
        return nullptr;
    }
    if (line == HandleLine::Unknown) {
        HANDLE printer = nullptr;
        // The cast is needed because OpenPrinterW takes a writable name pointer.
        if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) || printer == nullptr) {
            return nullptr;
        }
        // This can still be 0; the caller then gets a page wrapper and a resolved line of 0.
        line = ProductLineOfPrinter(printer);
        ClosePrinter(printer);
        *resolvedLine = line;
        return MakeLineWrapper(line, nullptr);
    }
    *resolvedLine = line;
    return MakeLineWrapper(line, nullptr);
}

std::unique_ptr<CZQDI2WrapperCommon> CreateZQDI2Wrapper(ZQDI2HANDLE handle, LPCWSTR printerName, DWORD* line)
{
    if (handle != nullptr) {
        // Membership is checked on the pointer value before the record's product line is read.
        if (!CZQDI2HandleTable::Contains(handle)) {
            return nullptr;
        }
        return CreateZQDI2Wrapper(static_cast<ZQDI2Handle*>(handle));
    }
    // The line goes in by value and comes back through the same variable, so the caller's *line
    // ends up holding the resolved one.
    return CreateZQDI2Wrapper(printerName, *line, line);
}

namespace ZQDI2 {

int32_t OpenW(const char16_t* printerName, const char16_t* secondName, int32_t mode, ZQDI2HANDLE* handle,
              ZQDI2WrapperFactory create)
{
    try {
        DWORD line = HandleLine::Unknown;
        // A mode not in the table passes unchanged with the line unknown, which makes the module's
        // factory read it from the printer. The loop needs no break: the rewritten modes 1000 and
        // 1001 match no row.
        for (const SLineMode& row : kLineModes) {
            if (row.given == mode) {
                mode = row.mode;
                line = row.line;
            }
        }
        std::unique_ptr<CZQDI2WrapperCommon> wrapper = create != nullptr ? create(nullptr, printerName, &line)
                                                                         : nullptr;
        if (wrapper == nullptr) {
            return ZQDI2_ERR_NO_WRAPPER;
        }
        const LONG opened = wrapper->OpenW(printerName, secondName, mode, handle);
        // The line is stored only in a handle that was really opened; CreateZQDI2Wrapper picks the
        // wrapper by it on each later call.
        if (opened == ZQDI2_OK && handle != nullptr && *handle != nullptr) {
            static_cast<ZQDI2Handle*>(*handle)->productLine = line;
        }
        return opened;
    } catch (const std::bad_alloc&) {
        // Running out of memory answers as a missing wrapper, even when it happens inside the
        // wrapper's OpenW.
        return ZQDI2_ERR_NO_WRAPPER;
    } catch (...) {
        return ZQDI2_ERR_EXCEPTION;
    }
}

int32_t Close(ZQDI2HANDLE handle, ZQDI2WrapperFactory create)
{
    // With the module's factory, a handle that is no longer in the table answers
    // ZQDI2_ERR_NO_WRAPPER here.
    return RunHandle(handle, create, [](CZQDI2WrapperCommon& w) { return w.Close(); });
}

int32_t GetDevModeW(ZQDI2HANDLE handle, DEVMODEW* devmode, uint32_t* size, ZQDI2WrapperFactory create)
{
    // The arguments can be captured by reference because RunHandle runs the operation before it
    // returns.
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) { return w.GetDevModeW(devmode, size); });
}

int32_t SetDevModeW(ZQDI2HANDLE handle, const DEVMODEW* devmode, uint32_t size, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) { return w.SetDevModeW(devmode, size); });
}

int32_t GetDriverInfo(ZQDI2HANDLE handle, uint32_t type, void* data, uint32_t* size, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) { return w.GetDriverInfo(type, data, size); });
}

int32_t GetSupportFunction(ZQDI2HANDLE handle, uint32_t* functions, uint32_t* count, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) { return w.GetSupportFunction(functions, count); });
}

int32_t SetSupportFunction(ZQDI2HANDLE handle, const uint32_t* functions, uint32_t count, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) { return w.SetSupportFunction(functions, count); });
}

int32_t GetFunctionInfo(ZQDI2HANDLE handle, uint32_t type, uint32_t functionId, uint32_t* value, uint32_t* size,
                        ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create,
                     [&](CZQDI2WrapperCommon& w) { return w.GetFunctionInfo(type, functionId, value, size); });
}

int32_t GetRange(ZQDI2HANDLE handle, uint32_t functionId, ZQDI2RangeRecord* record, uint32_t* size,
                 uint32_t requestType, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create,
                     [&](CZQDI2WrapperCommon& w) { return w.GetRange(functionId, record, size, requestType); });
}

int32_t GetData(ZQDI2HANDLE handle, uint32_t functionId, void* record, uint32_t* size, uint32_t requestType,
                ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create,
                     [&](CZQDI2WrapperCommon& w) { return w.GetData(functionId, record, size, requestType); });
}

int32_t SetData(ZQDI2HANDLE handle, uint32_t functionId, const ZQDI2DataRecord* record, uint32_t size,
                uint32_t requestType, ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create,
                     [&](CZQDI2WrapperCommon& w) { return w.SetData(functionId, record, size, requestType); });
}

int32_t GetAttributeValue(ZQDI2HANDLE handle, uint32_t kind, uint32_t functionId, uint32_t elementId,
                          uint32_t attributeId, ZQDI2AttributeRecord* record, uint32_t* size,
                          ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create, [&](CZQDI2WrapperCommon& w) {
        return w.GetAttributeValue(kind, functionId, elementId, attributeId, record, size);
    });
}

int32_t GetRscStringW(ZQDI2HANDLE handle, uint32_t kind, uint32_t id1, uint32_t id2, char16_t* text, uint32_t* size,
                      ZQDI2WrapperFactory create)
{
    return RunHandle(handle, create,
                     [&](CZQDI2WrapperCommon& w) { return w.GetRscStringW(kind, id1, id2, text, size); });
}

} // namespace ZQDI2

} // namespace DevmodeAPI
