// The spooler's bidirectional objects, as a class server that enters
// CLSID_BidiSpl and CLSID_BidiRequest in the process's class table when asked
// to. Answers come from files under <system root>/bidispl/:
//   bind_refused        when it exists, BindDevice is refused
//   <schema>.type       decimal BIDI type of the schema's answer (missing:
//                       the schema has no answer)
//   <schema>.data       the answer's bytes
//   <schema>.fail       when it exists, SendRecv of the schema fails
//   calls               written: "bind <device> <access>", "get <schema>",
//                       "unbind"
// In file names every character of the schema other than a letter or a digit
// is an underscore.
#include "formats/BidiSpl.h"
#include "platform/Com.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "standins/StandinFiles.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

// Implements a device object and a request object over COM, with class factories that create them.
// A client binds the device object, sets a schema on a request and passes it to SendRecv, which
// makes the request read its own answer from the files. GetResult, GetEnumCount and GetOutputData
// then report what the request kept, so the answer outlives the binding. A common base counts
// references for both objects and the factories, and two global cookies link registering to
// revoking.
constexpr char kFolder[] = "bidispl";

// The schema "\Printer.Tray1" becomes "_Printer_Tray1". Schemas that differ only in punctuation
// therefore share their files. The test for c < 128 comes first because isalnum is defined only
// for unsigned char values and EOF.
std::string FileBase(const std::u16string& schema)
{
    std::string name;
    for (char16_t c : schema)
        name += (c < 128 && std::isalnum(static_cast<int>(c))) ? static_cast<char>(c) : '_';
    return name;
}

void Record(const std::string& line) { zq::standin::AppendLine(kFolder, "calls", line); }

// Counts references for an object that implements a single interface. The count starts at 1, which
// belongs to whoever created the object, so a creator must call Release once it no longer needs
// it.
template <typename Interface>
class RefCounted : public Interface {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local variable because the member no longer exists after
        // delete this.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    // Must be virtual: delete this runs in the base class, and the members of the derived class,
    // such as the request's strings, have to be destroyed as well.
    virtual ~RefCounted() = default;

protected:
    // Answers QueryInterface for IUnknown and the object's own interface with the same pointer.
    // The output is null when the interface is not supported, and a pointer handed out carries a
    // reference that the caller must release.
    HRESULT Answer(REFIID riid, REFIID own, void** object)
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!(riid == IID_IUnknown) && !(riid == own))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
};

// Holds one schema and at most one answer. While answered_ is false, type_ and bytes_ mean nothing
// and are not handed out.
class BidiRequest : public RefCounted<IBidiRequest> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, IID_IBidiRequest, object);
    }
    HRESULT STDMETHODCALLTYPE SetSchema(LPCWSTR schema) override
    {
        if (schema == nullptr)
            return E_INVALIDARG;
        schema_ = schema;
        // An earlier answer belonged to the earlier schema and must not be reported for the new
        // one.
        answered_ = false;
        return S_OK;
    }
    // Accepts only the empty input, since SendRecv supports nothing but the get action and that
    // sends no data.
    HRESULT STDMETHODCALLTYPE SetInputData(DWORD type, const BYTE* data, UINT size) override
    {
        return type == BIDI_NULL && data == nullptr && size == 0 ? S_OK : E_INVALIDARG;
    }
    // The return value tells only whether the call itself worked; the outcome of the request is in
    // the result, which is E_FAIL as long as there is no answer.
    HRESULT STDMETHODCALLTYPE GetResult(HRESULT* result) override
    {
        if (result == nullptr)
            return E_POINTER;
        *result = answered_ ? S_OK : E_FAIL;
        return S_OK;
    }
    // Gives out copies that the caller owns and must free with CoTaskMemFree. Index 0 is the only
    // valid one, in line with GetEnumCount.
    HRESULT STDMETHODCALLTYPE GetOutputData(DWORD index, LPWSTR* schema, DWORD* type, BYTE** data, ULONG* size) override
    {
        if (schema == nullptr || type == nullptr || data == nullptr || size == nullptr)
            return E_POINTER;
        if (!answered_ || index != 0)
            return E_INVALIDARG;
        // The size includes the terminator, so 10 characters take 22 bytes. For an empty answer
        // one byte is still requested, so a null pointer below means a failed allocation.
        const size_t schemaBytes = (schema_.size() + 1) * sizeof(WCHAR);
        *schema = static_cast<LPWSTR>(CoTaskMemAlloc(schemaBytes));
        *data = static_cast<BYTE*>(CoTaskMemAlloc(bytes_.empty() ? 1 : bytes_.size()));
        // Either allocation may have failed alone. CoTaskMemFree accepts null, so both can be
        // freed without a test.
        if (*schema == nullptr || *data == nullptr) {
            CoTaskMemFree(*schema);
            CoTaskMemFree(*data);
            return E_OUTOFMEMORY;
        }
        std::memcpy(*schema, schema_.c_str(), schemaBytes);
        std::memcpy(*data, bytes_.data(), bytes_.size());
        *type = type_;
        *size = static_cast<ULONG>(bytes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEnumCount(DWORD* total) override
    {
        if (total == nullptr)
            return E_POINTER;
        *total = answered_ ? 1 : 0;
        return S_OK;
    }

    // The spooler's side of SendRecv.
    HRESULT Fetch()
    {
        const std::string base = FileBase(schema_);
        // Written before the check for the fail file, so that failed requests appear in the record
        // too.
        Record("get " + zq::WideToUtf8(schema_));
        if (zq::standin::Exists(kFolder, (base + ".fail").c_str()))
            return E_FAIL;
        answered_ = false;
        // A missing type file reads as -1. The exchange then still succeeds with S_OK, and the
        // client sees the lack of an answer through GetResult and a count of 0.
        const long type = zq::standin::ReadNumber(kFolder, (base + ".type").c_str(), -1);
        if (type < 0)
            return S_OK;
        type_ = static_cast<DWORD>(type);
        // Emptied first, and the result of ReadAll is not checked: a schema with a type but no
        // data file gets an answer without bytes.
        bytes_.clear();
        zq::standin::ReadAll(kFolder, (base + ".data").c_str(), bytes_);
        answered_ = true;
        return S_OK;
    }

private:
    std::u16string schema_;
    bool answered_ = false;
    DWORD type_ = BIDI_NULL;
    std::string bytes_;
};

class BidiSpl : public RefCounted<IBidiSpl> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, IID_IBidiSpl, object);
    }
    // The attempt is recorded before it can be refused. The device name is not kept, so the
    // answers do not depend on which device was bound.
    HRESULT STDMETHODCALLTYPE BindDevice(LPCWSTR deviceName, DWORD access) override
    {
        if (deviceName == nullptr)
            return E_INVALIDARG;
        Record("bind " + zq::WideToUtf8(deviceName) + " " + std::to_string(access));
        if (zq::standin::Exists(kFolder, "bind_refused"))
            return E_ACCESSDENIED;
        bound_ = true;
        return S_OK;
    }
    // Succeeds without a binding too, and can be called repeatedly.
    HRESULT STDMETHODCALLTYPE UnbindDevice() override
    {
        Record("unbind");
        bound_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SendRecv(LPCWSTR action, IBidiRequest* request) override
    {
        // The null test must come before the string is built, as a string cannot be constructed
        // from null. Building it makes the comparison one of contents, not of pointers.
        if (!bound_ || action == nullptr || request == nullptr || std::u16string(action) != BIDI_ACTION_GET)
            return E_INVALIDARG;
        // Only requests of this server are understood.
        return static_cast<BidiRequest*>(request)->Fetch();
    }
    HRESULT STDMETHODCALLTYPE MultiSendRecv(LPCWSTR, IUnknown*) override { return E_NOTIMPL; }

private:
    bool bound_ = false;
};

// One template serves both classes; Object needs a default constructor and the RefCounted base.
template <typename Object>
class Factory : public RefCounted<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        return Answer(riid, IID_IClassFactory, object);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* created = new (std::nothrow) Object();
        if (created == nullptr)
            return E_OUTOFMEMORY;
        // The new object starts with count 1 and QueryInterface raises it to 2, so the Release
        // below leaves the caller's single reference. If the interface is not supported the count
        // goes from 1 to 0 and the object is deleted.
        const HRESULT hr = created->QueryInterface(riid, object);
        created->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// A cookie of 0 means that the class is not registered.
DWORD g_splCookie = 0;
DWORD g_requestCookie = 0;

} // namespace

// Enters both classes in the class table (the calling thread must have
// initialised COM).
extern "C" __attribute__((visibility("default"))) HRESULT ZqRegisterBidiClasses()
{
    try {
        auto* spl = new Factory<BidiSpl>();
        auto* request = new Factory<BidiRequest>();
        HRESULT hr = CoRegisterClassObject(CLSID_BidiSpl, spl, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &g_splCookie);
        // The second class is registered only after the first succeeded, so hr holds the first
        // error.
        if (SUCCEEDED(hr))
            hr = CoRegisterClassObject(CLSID_BidiRequest, request, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                       &g_requestCookie);
        // The class table keeps references of its own to registered factories, so the local ones
        // are given up. A factory that was not registered is destroyed here.
        spl->Release();
        request->Release();
        return hr;
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
}

extern "C" __attribute__((visibility("default"))) void ZqRevokeBidiClasses()
{
    if (g_splCookie != 0)
        CoRevokeClassObject(g_splCookie);
    if (g_requestCookie != 0)
        CoRevokeClassObject(g_requestCookie);
    // Reset so that a second call does not revoke the same registrations again.
    g_splCookie = g_requestCookie = 0;
}
