/*
 * Finds a printer's device ID text and looks up capability tokens in it. GetDeviceID passes the
 * caller's buffer from source to source until one fills it, and an answer from a later source is
 * written back to the earlier ones, so the next query ends sooner. The text is also kept in
 * deviceId_, which is all that HasFidToken searches, so a read has to come before a token test;
 * HasDeviceFeature does both in that order. Initialize must run first, since initialised_ guards
 * the name and ID buffers. Exceptions are turned into FALSE at the public entry points that do the
 * work.
 */
#include "services/ZQMSBIDI.h"

#include "formats/BidiSpl.h"
#include "platform/Com.h"
#include "platform/Module.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"
#include "services/CommLibraryExports.h"
#include "services/DllModule.h"
#include "services/LaunchChecks.h"
#include "services/STMCtrlInk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace CommuUtil {

namespace {

constexpr std::u16string_view kFidKey = u"FID:";
constexpr WCHAR kFieldEnd = u';';
constexpr WCHAR kPresentMark = u'N';
constexpr WCHAR kTokenSeparator = u',';

// Copies at most capacity - 1 characters and terminates.
void CopyBounded(LPWSTR destination, DWORD capacity, LPCWSTR source)
{
    // With zero capacity there is no room even for the terminator, so the destination stays
    // untouched.
    if (capacity != 0)
        lstrcpynW(destination, source, static_cast<int>(capacity));
}

// Schemas asked in turn: the maker's own two and the standard one between them.
constexpr LPCWSTR kDeviceIdSchemas[] = {
    u"\\Printer.ORVIX_SCHEMA:GetDeviceID",
    u"\\Printer.DeviceInfo:IEEE1284DeviceId",
    u"\\Printer.ORVIXSCHEMA.PrinterMetaData.DeviceID1:DeviceID",
};
#ifndef MB_PRECOMPOSED
constexpr DWORD MB_PRECOMPOSED = 0x1;
#endif

// Lets unique_ptr hold a COM reference: leaving the scope calls Release instead of delete, and a
// null pointer is skipped by unique_ptr itself.
template <typename T>
struct ComReleaser {
    void operator()(T* object) const { object->Release(); }
};
template <typename T>
using ComPtr = std::unique_ptr<T, ComReleaser<T>>;

template <typename T>
ComPtr<T> CreateComObject(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    // A success code with a null object counts as a failure too, so callers test only the returned
    // pointer.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, &object)) || object == nullptr)
        return nullptr;
    return ComPtr<T>(static_cast<T*>(object));
}

// One answer of a bidirectional request, freed with the task allocator.
struct BidiOutput {
    LPWSTR schema = nullptr;
    DWORD type = BIDI_NULL;
    BYTE* data = nullptr;
    ULONG size = 0;
    // CoTaskMemFree accepts null, so an output that was never filled, or only partly filled, can
    // be destroyed as well.
    ~BidiOutput()
    {
        CoTaskMemFree(schema);
        CoTaskMemFree(data);
    }
};

// The communication library's answer, read only within the bytes it reported.
BOOL ReadDeviceIdFromLibrary(HMODULE module, LPCWSTR printerName, LPWSTR buffer, DWORD length)
{
    PrGetDeviceIDFn getDeviceId = nullptr;
    if (!zq::BindProc(module, "PrGetDeviceID", getDeviceId))
        return FALSE;
    // Stays 0 when the library reports nothing, which is why the result of this first, size-only
    // call needs no check of its own.
    DWORD size = 0;
    getDeviceId(printerName, nullptr, &size);
    if (size == 0 || size >= length)
        return FALSE;
    // The extra zero byte keeps the text terminated even when the library fills all the bytes it
    // announced.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    DWORD filled = size;
    if (!getDeviceId(printerName, text.data(), &filled))
        return FALSE;
    // Cuts at the first zero byte, searching no further than the size from the first call; the
    // count returned in filled is not used.
    text.resize(strnlen(text.data(), size));
    const std::u16string wide = zq::AnsiToWide(text);
    if (wide.empty())
        return FALSE;
    CopyBounded(buffer, length, wide.c_str());
    return TRUE;
}

// Copied and Failed both end the search through the schemas, the first with an answer and the
// second without; only NoData moves on.
enum class SchemaAnswer { Copied, NoData, Failed };

// Copies a usable answer into the caller's buffer: text whose size in bytes is
// below the length, or ANSI bytes whose conversion fits. An empty answer is
// no device ID, so it does not count as one.
SchemaAnswer CopyBidiOutput(const BidiOutput& output, LPWSTR buffer, DWORD length)
{
    if (output.data == nullptr || output.size == 0)
        return SchemaAnswer::Failed;
    if (output.type == BIDI_STRING || output.type == BIDI_TEXT) {
        // Compares bytes with a character count, so the terminator has room: at a length of 260
        // the largest text accepted is 259 bytes, which gives at most 129 characters.
        if (output.size >= length)
            return SchemaAnswer::Failed;
        const size_t chars = zq::WideLengthBounded(reinterpret_cast<const WCHAR*>(output.data), output.size / 2);
        if (chars == 0)
            return SchemaAnswer::Failed;
        std::memcpy(buffer, output.data, chars * sizeof(WCHAR));
        buffer[chars] = u'\0';
        return SchemaAnswer::Copied;
    }
    if (output.type == BIDI_BLOB) {
        const auto* bytes = reinterpret_cast<LPCSTR>(output.data);
        // The blob need not be terminated, so the search for its end stops at the reported size. A
        // size of 0 skips the conversion, which does not accept an empty input.
        const int size = static_cast<int>(strnlen(bytes, output.size));
        const int chars = size == 0 ? 0 : MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, bytes, size, nullptr, 0);
        // The count has no terminator in it because an explicit size was converted. It must
        // therefore be below the length: 259 characters fit a buffer of 260, 260 do not.
        if (chars == 0 || static_cast<DWORD>(chars) >= length)
            return SchemaAnswer::Failed;
        MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, bytes, size, buffer, chars);
        buffer[chars] = u'\0';
        return SchemaAnswer::Copied;
    }
    return SchemaAnswer::Failed;
}

// Asks one schema. NoData lets the caller go on with the next schema.
SchemaAnswer AskSchema(IBidiSpl* spooler, IBidiRequest* request, LPCWSTR schema, LPWSTR buffer, DWORD length)
{
    // One request object serves all schemas, so schema and input are set anew each time. A refused
    // send is Failed, not NoData, and ends the whole search.
    if (FAILED(request->SetSchema(schema)) || FAILED(request->SetInputData(BIDI_NULL, nullptr, 0)) ||
        FAILED(spooler->SendRecv(BIDI_ACTION_GET, request)))
        return SchemaAnswer::Failed;
    DWORD count = 0;
    if (FAILED(request->GetEnumCount(&count)) || count == 0)
        return SchemaAnswer::NoData;
    BidiOutput output;
    if (FAILED(request->GetOutputData(0, &output.schema, &output.type, &output.data, &output.size)))
        return SchemaAnswer::NoData;
    return CopyBidiOutput(output, buffer, length);
}

// The characters start as zeros, so a new buffer reads as an empty string; when memory runs out
// the result is null rather than an exception.
std::unique_ptr<WCHAR[]> NewTextBuffer(DWORD chars)
{
    return std::unique_ptr<WCHAR[]>(new (std::nothrow) WCHAR[chars]());
}

} // namespace

CZQMSBIDI::CZQMSBIDI() = default;

CZQMSBIDI::~CZQMSBIDI()
{
    // Balances only a CoInitialize that succeeded here. COM counts these calls per thread, so the
    // object has to be destroyed on the thread that initialised it.
    if (comInitialised_)
        CoUninitialize();
    comInitialised_ = 0;
    initialised_ = 0;
}

BOOL CZQMSBIDI::Initialize(HANDLE printer, LPCWSTR driverName, LPCWSTR printerName, IAUDFCtrl* store)
{
    try {
        if (printer == nullptr || driverName == nullptr || printerName == nullptr || store == nullptr)
            return FALSE;
        const HRESULT hr = CoInitialize(nullptr);
        // RPC_E_CHANGED_MODE means the thread already uses COM in another apartment model. COM is
        // usable then, but no CoUninitialize is owed, so the flag stays 0.
        if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
            return FALSE;
        if (SUCCEEDED(hr))
            comInitialised_ = 1;
        // Handle and store are borrowed: nothing here closes or frees them, so both must stay
        // valid as long as the object is used.
        printer_ = printer;
        store_ = store;
        deviceId_ = NewTextBuffer(kDeviceIdChars);
        driverName_ = NewTextBuffer(kDeviceIdChars);
        printerName_ = NewTextBuffer(kDeviceIdChars);
        // Without its buffers the object answers every query with 0.
        if (!deviceId_ || !driverName_ || !printerName_)
            return TRUE;
        CopyBounded(driverName_.get(), kDeviceIdChars, driverName);
        CopyBounded(printerName_.get(), kDeviceIdChars, printerName);
        // Set last, so a nonzero flag implies that all three buffers exist; the other methods use
        // them on the strength of this flag.
        initialised_ = 1;
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

void CZQMSBIDI::Remember(LPCWSTR text, DWORD length)
{
    // After a zero length nothing was copied, so the text may lack a terminator and must not be
    // read.
    if (length != 0 && initialised_ && length <= kDeviceIdChars)
        CopyBounded(deviceId_.get(), kDeviceIdChars, text);
}

BOOL CZQMSBIDI::ReadPrinterDataCache(HANDLE printer, LPWSTR buffer, DWORD length)
{
    // One character beyond the 520 bytes asked for keeps the text terminated.
    WCHAR cached[kDeviceIdChars + 1] = {};
    DWORD type = 0;
    DWORD needed = 0;
    // A value longer than 520 bytes makes the call fail and counts as a miss, so the search goes
    // on with the store.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kDeviceIdValue), &type, reinterpret_cast<LPBYTE>(cached),
                        kDeviceIdChars * sizeof(WCHAR), &needed) != ERROR_SUCCESS)
        return FALSE;
    CopyBounded(buffer, length, cached);
    Remember(buffer, length);
    return TRUE;
}

BOOL CZQMSBIDI::ReadStoreCache(HANDLE printer, LPWSTR buffer, DWORD length)
{
    if (store_ == nullptr || !initialised_)
        return FALSE;
    WCHAR cached[kDeviceIdChars + 1] = {};
    DWORD chars = kDeviceIdChars;
    if (!store_->QueryStringValue(kAUDFPrinterRoot, driverName_.get(), printerName_.get(), kDeviceIdValue, cached,
                                  &chars))
        return FALSE;
    CopyBounded(buffer, length, cached);
    // Copies the store's answer into the printer data, where the next query finds it first. The
    // whole buffer is written, not just the text, and a refusal is ignored.
    if (length > 0)
        SetPrinterDataW(printer, const_cast<LPWSTR>(kDeviceIdValue), REG_SZ, reinterpret_cast<LPBYTE>(buffer),
                        length * sizeof(WCHAR));
    Remember(buffer, length);
    return TRUE;
}

// Lengths are in characters. A null buffer only asks for the size and gets 260; after a real read
// the caller's count is left as it was.
BOOL CZQMSBIDI::GetDeviceID(HANDLE printer, LPWSTR buffer, LPDWORD length, DWORD mode)
{
    try {
        if (length == nullptr)
            return FALSE;
        if (buffer == nullptr) {
            *length = kDeviceIdChars;
            return TRUE;
        }
        const DWORD capacity = *length;
        // Keeps cache writes within 260 characters, the 520 bytes ReadPrinterDataCache asks for; a
        // longer value could not be read back.
        if (capacity > kDeviceIdChars)
            return FALSE;
        // The caches later receive the buffer at its full capacity, so the part behind the text
        // has to hold zeros instead of the caller's old content.
        std::fill(buffer, buffer + capacity, u'\0');
        if (ReadPrinterDataCache(printer, buffer, capacity))
            return TRUE;
        if (ReadStoreCache(printer, buffer, capacity))
            return TRUE;
        if (mode != kDeviceIdLiveQuery)
            return FALSE;
        return QueryLive(printer, buffer, capacity);
    } catch (...) {
        return FALSE;
    }
}

BOOL CZQMSBIDI::QueryLive(HANDLE printer, LPWSTR buffer, DWORD length)
{
    if (length == 0 || !initialised_)
        return FALSE;
    // The library is loaded only when the spooler gave no usable answer. When both fail, the
    // caller is left with an empty string.
    if (!QueryDeviceIdByBidi(buffer, length) && !QueryDeviceIdByMonitor(buffer, length)) {
        buffer[0] = u'\0';
        return FALSE;
    }
    CopyBounded(deviceId_.get(), kDeviceIdChars, buffer);
    StoreCaches(printer, buffer, length);
    return TRUE;
}

void CZQMSBIDI::StoreCaches(HANDLE printer, LPCWSTR buffer, DWORD length)
{
    // Either cache may refuse the write; the device ID is still the answer.
    if (store_ != nullptr)
        store_->SetStringValue(kAUDFPrinterRoot, driverName_.get(), printerName_.get(), kDeviceIdValue, buffer, length);
    SetPrinterDataW(printer, const_cast<LPWSTR>(kDeviceIdValue), REG_SZ,
                    reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(buffer)), length * sizeof(WCHAR));
}

BOOL CZQMSBIDI::QueryDeviceIdByBidi(LPWSTR buffer, DWORD length)
{
    try {
        if (buffer == nullptr || length == 0 || !initialised_)
            return FALSE;
        ComPtr<IBidiSpl> spooler = CreateComObject<IBidiSpl>(CLSID_BidiSpl, IID_IBidiSpl);
        // Requests go to the bound printer, so binding precedes the first SendRecv. A failed bind
        // returns at once, with nothing to unbind.
        if (!spooler || FAILED(spooler->BindDevice(printerName_.get(), BIDI_ACCESS_USER)))
            return FALSE;
        BOOL answer = FALSE;
        if (ComPtr<IBidiRequest> request = CreateComObject<IBidiRequest>(CLSID_BidiRequest, IID_IBidiRequest)) {
            for (LPCWSTR schema : kDeviceIdSchemas) {
                const SchemaAnswer result = AskSchema(spooler.get(), request.get(), schema, buffer, length);
                if (result == SchemaAnswer::NoData)
                    continue;
                answer = result == SchemaAnswer::Copied ? TRUE : FALSE;
                break;
            }
        }
        // The request object is already released here, as its scope ended with the if block; the
        // spooler object itself goes on return.
        spooler->UnbindDevice();
        return answer;
    } catch (...) {
        return FALSE;
    }
}

BOOL CZQMSBIDI::QueryDeviceIdByMonitor(LPWSTR buffer, DWORD length)
{
    try {
        if (buffer == nullptr || length == 0 || !initialised_)
            return FALSE;
        CSTMCtrlInk monitor;
        // Uses the handle given to Initialize, not the one passed to GetDeviceID.
        monitor.LoadMonitorInfo(printer_, kInkMonitorInfoKind);
        WCHAR library[kStmArgumentChars] = {};
        WCHAR arguments[kStmArgumentChars] = {};
        if (!IsUsableMonitorKind(monitor.GetMonitorKind()) ||
            !monitor.BuildMonitorCommandLine(library, kStmArgumentChars, arguments, kStmArgumentChars,
                                             kActionCommLibrary, printer_, nullptr) ||
            library[0] == u'\0')
            return FALSE;
        FileUtil::CDllModule module;
        if (!module.Load(library, false))
            return FALSE;
        // The text is copied into the caller's buffer while the module object is still in scope.
        return ReadDeviceIdFromLibrary(module.GetHandle(), printerName_.get(), buffer, length);
    } catch (...) {
        return FALSE;
    }
}

// Looks for the token in the FID field, followed by the mark N and then a comma or the field's
// end. With "FID:DPN,XYN;" the field is "DPN,XYN"; DP is found at 0, the mark at 2 and a comma at
// 3, so the answer is TRUE. "DPF" fails on the mark and "DPNX" on the character after it.
BOOL CZQMSBIDI::HasFidToken(LPCWSTR token)
{
    try {
        if (token == nullptr || *token == 0 || !initialised_)
            return FALSE;
        const std::u16string id(deviceId_.get());
        const size_t key = id.find(kFidKey);
        if (key == std::u16string::npos)
            return FALSE;
        std::u16string field = id.substr(key + kFidKey.size());
        const size_t end = field.find(kFieldEnd);
        if (end != std::u16string::npos)
            field.resize(end);
        const std::u16string_view wanted(token);
        const size_t at = field.find(wanted);
        if (at == std::u16string::npos)
            return FALSE;
        const size_t mark = at + wanted.size();
        if (mark >= field.size() || field[mark] != kPresentMark)
            return FALSE;
        return mark + 1 == field.size() || field[mark + 1] == kTokenSeparator;
    } catch (...) {
        return FALSE;
    }
}

BOOL CZQMSBIDI::HasDeviceFeature(DWORD mode)
{
    try {
        if (!initialised_)
            return FALSE;
        // Reading the ID needs only use access; the cache copy it may write is
        // best-effort and must not make the query fail for ordinary users.
        PRINTER_DEFAULTSW defaults{};
        defaults.DesiredAccess = PRINTER_ACCESS_USE;
        HANDLE printer = nullptr;
        std::u16string name(printerName_.get());
        if (!OpenPrinterW(name.data(), &printer, &defaults))
            return FALSE;
        WCHAR buffer[kDeviceIdChars] = {};
        DWORD length = kDeviceIdChars;
        const BOOL read = GetDeviceID(printer, buffer, &length, mode);
        ClosePrinter(printer);
        // The token test reads deviceId_, not the handle, so the handle can be closed first. A
        // failed read stops here, so an ID remembered from an earlier call is not taken for the
        // current one.
        return read && HasFidToken(kDirectPrintToken);
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
