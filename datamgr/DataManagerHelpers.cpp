/*
 * Fetches a printer's spooler records and binds small service objects for code that has no data
 * manager. The record functions share one fetch routine and differ only in the spooler call they
 * wrap; the light path manager for a printer chains two of them to find its driver name and data
 * file. The makers create, bind, then answer the bound object or null, so a caller never receives
 * one whose binding failed.
 */
#include "datamgr/DataManagerHelpers.h"

#include <functional>
#include <new>

#include "platform/LastError.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/AUDFController.h"
#include "services/LightFilePathManager.h"
#include "services/ZQMLManager.h"
#include "settings/CoreFunction.h"
#include "settings/UICore.h"

namespace DataMgr {

namespace {

// One spooler record by the two-call protocol: the first call must ask for
// the size, the second fills the buffer.
using RecordCall = std::function<BOOL(LPBYTE buffer, DWORD size, LPDWORD needed)>;

HRESULT FetchRecord(HANDLE printer, BYTE** buffer, const RecordCall& call)
{
    // A pointer that already holds a buffer is refused because overwriting it would lose the
    // caller's earlier allocation.
    if (printer == nullptr || buffer == nullptr || *buffer != nullptr) {
        return E_INVALIDARG;
    }
    DWORD needed = 0;
    // The size query is expected to fail. Success without a buffer, another error code or a size
    // of 0 all leave no usable size. GetLastError is read straight after the call, before another
    // API call can replace the code.
    if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
        return E_FAIL;
    }
    try {
        *buffer = new BYTE[needed]();
        // The record can grow between the two calls; the second then fails and the caller gets
        // E_FAIL, without another try.
        if (!call(*buffer, needed, &needed)) {
            delete[] * buffer;
            *buffer = nullptr;
            return E_FAIL;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        // When new throws, *buffer has not been assigned and is still null, so there is nothing to
        // delete.
        return E_OUTOFMEMORY;
    } catch (...) {
        delete[] * buffer;
        *buffer = nullptr;
        return E_UNEXPECTED;
    }
}

} // namespace

HRESULT GetPrinterInfo2(HANDLE printer, BYTE** buffer)
{
    return FetchRecord(printer, buffer, [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterW(printer, 2, data, size, needed);
    });
}

HRESULT GetPrinterInfo4(HANDLE printer, BYTE** buffer)
{
    return FetchRecord(printer, buffer, [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterW(printer, 4, data, size, needed);
    });
}

HRESULT GetDriverInfo2(HANDLE printer, BYTE** buffer)
{
    return FetchRecord(printer, buffer, [printer](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterDriverW(printer, nullptr, 2, data, size, needed);
    });
}

std::unique_ptr<FileUtil::CLightFilePathManager> NewLightFilePathManager(LPCWSTR driverName, LPCWSTR dataFile)
{
    if (dataFile == nullptr) {
        return nullptr;
    }
    auto paths = std::make_unique<FileUtil::CLightFilePathManager>();
    if (paths->Initialize(driverName, dataFile) == 0) {
        return nullptr;
    }
    return paths;
}

std::unique_ptr<FileUtil::CLightFilePathManager> NewLightFilePathManagerForPrinter(HANDLE printer)
{
    BYTE* printerBuffer = nullptr;
    BYTE* driverBuffer = nullptr;
    if (GetPrinterInfo2(printer, &printerBuffer) != S_OK) {
        return nullptr;
    }
    // The guard frees the printer record on every later return, including a failed driver fetch.
    // Both records must live until the manager is made, because pDriverName and pDataFile point
    // into these buffers.
    const std::unique_ptr<BYTE[]> printerInfo(printerBuffer);
    if (GetDriverInfo2(printer, &driverBuffer) != S_OK) {
        return nullptr;
    }
    const std::unique_ptr<BYTE[]> driverInfo(driverBuffer);
    return NewLightFilePathManager(reinterpret_cast<const PRINTER_INFO_2W*>(printerBuffer)->pDriverName,
                                   reinterpret_cast<const DRIVER_INFO_2W*>(driverBuffer)->pDataFile);
}

std::unique_ptr<AUDF::CAUDFController> NewAUDFController(LPCWSTR libraryPath)
{
    auto store = std::make_unique<AUDF::CAUDFController>();
    // Only S_OK counts here; the language managers below accept any code that passes SUCCEEDED.
    if (store->Initialize(kAUDFModeLibrary, nullptr, libraryPath) != S_OK) {
        return nullptr;
    }
    return store;
}

std::unique_ptr<ZQLMW::CZQMLManager> CreateMLManagerFor(LPCWSTR driverName, LPCWSTR dataFile)
{
    try {
        auto manager = std::make_unique<ZQLMW::CZQMLManager>();
        return SUCCEEDED(manager->SetDriver(driverName, dataFile)) ? std::move(manager) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<ZQLMW::CZQMLManager> CreateMLManagerForPrinter(LPCWSTR driverName, LPCWSTR dataFile,
                                                               LPCWSTR printerName, HANDLE printer)
{
    try {
        auto manager = std::make_unique<ZQLMW::CZQMLManager>();
        return SUCCEEDED(manager->SetDriverEx(driverName, dataFile, printerName, printer)) ? std::move(manager)
                                                                                           : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Builds a language manager for this one question and destroys it on return, so each call repeats
// the driver binding.
int LanguageIdCallback(WORD* language, LPCWSTR driverName, LPCWSTR dataFile)
{
    if (language == nullptr) {
        return 0;
    }
    const std::unique_ptr<ZQLMW::CZQMLManager> manager = CreateMLManagerFor(driverName, dataFile);
    return manager && SUCCEEDED(manager->GetLanguageId(language)) ? 1 : 0;
}

// An integer keeps its bits as a DWORD: -1 reads as 0xFFFFFFFF, and a caller must cast to LONG to
// get the sign back. The results of both engine calls are ignored, so 0 is the answer when the
// engine writes nothing.
DWORD CurrentItemValue(UICore::CUICore& engine, DWORD functionId)
{
    if (engine.GetFunctionType(functionId) == UICore::FunctionValueType::Integer) {
        LONG value = 0;
        engine.GetIntValue(functionId, &value, nullptr, nullptr, 0);
        return static_cast<DWORD>(value);
    }
    DWORD eid = 0;
    engine.GetCurrentElementId(functionId, &eid, 0);
    return eid;
}

} // namespace DataMgr
