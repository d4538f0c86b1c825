/*
 * Creating an object runs from CoCreateInstance through CoGetClassObject to a lookup that tries
 * the registered classes first and the built-in ones second; the class factory found there makes
 * the object. The class table is shared by the process under a mutex, while the initialisation
 * count and mode belong to each thread and must be set up before a class object can be fetched.
 * Task memory and BSTRs come from malloc and need neither.
 */
#include "platform/Com.h"
#include "platform/WideString.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/WinError.h"
#include "platform/xml/DomDocumentFactory.h"
#include "platform/xml/MsXml.h"

namespace {

struct ComThreadState {
    ULONG count = 0;
    DWORD mode = COINIT_APARTMENTTHREADED;
};

thread_local ComThreadState t_com;

// Only this bit tells the two modes apart. Other flags are masked off, so 0x6 and 0x2 are the same
// mode and do not conflict.
constexpr DWORD kModeBits = COINIT_APARTMENTTHREADED;

struct ClassEntry {
    CLSID clsid;
    IUnknown* object;
};

class ClassTable {
public:
    DWORD Add(REFCLSID clsid, IUnknown* object)
    {
        // This reference belongs to the table until Remove hands it on.
        object->AddRef();
        std::lock_guard lock(mutex_);
        const DWORD cookie = ++lastCookie_;
        entries_[cookie] = ClassEntry{clsid, object};
        return cookie;
    }

    // Passes the table's reference to the caller, who must release it. Releasing outside the lock
    // lets an object's destructor call back into the table without deadlock.
    IUnknown* Remove(DWORD cookie)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(cookie);
        if (it == entries_.end())
            return nullptr;
        IUnknown* object = it->second.object;
        entries_.erase(it);
        return object;
    }

    // A new reference to the newest object registered for the class, or null.
    IUnknown* Find(REFCLSID clsid)
    {
        std::lock_guard lock(mutex_);
        // Cookies grow with each registration and the map is ordered by them, so walking backwards
        // meets the newest first. Revoking that one brings an older registration of the same class
        // back into view.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->second.clsid == clsid) {
                // Taken under the lock, so that a concurrent revoke cannot destroy the object
                // before the caller has its reference.
                it->second.object->AddRef();
                return it->second.object;
            }
        }
        return nullptr;
    }

private:
    std::mutex mutex_;
    DWORD lastCookie_ = 0;
    std::map<DWORD, ClassEntry> entries_;
};

ClassTable& Classes()
{
    static ClassTable* table = new ClassTable; // objects may be revoked during static destruction
    return *table;
}

// Classes the platform serves itself; each maker answers a new class object
// (one reference) or null.
struct PlatformClass {
    const CLSID& clsid;
    IUnknown* (*makeClassObject)();
};

const PlatformClass kPlatformClasses[] = {
    {CLSID_DOMDocument60, &zq::xml::CreateDomDocumentFactory},
};

// A new reference to a class object: a registered one, else the platform's.
IUnknown* FindClassObject(REFCLSID clsid)
{
    if (IUnknown* registered = Classes().Find(clsid))
        return registered;
    for (const PlatformClass& entry : kPlatformClasses) {
        if (entry.clsid == clsid)
            return entry.makeClassObject();
    }
    return nullptr;
}

// The four bytes in front of a BSTR's text.
constexpr std::size_t kBstrPrefix = sizeof(UINT);

// Valid only for a pointer made by SysAllocStringLen; for other text the four bytes in front are
// not a length.
UINT* BstrHeader(BSTR text) { return reinterpret_cast<UINT*>(reinterpret_cast<BYTE*>(text) - kBstrPrefix); }

} // namespace

namespace zq {

bool IsComInitialized() { return t_com.count > 0; }
DWORD ComThreadMode() { return t_com.mode; }

} // namespace zq

extern "C" {

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    const DWORD mode = coInit & kModeBits;
    if (t_com.count > 0) {
        // A refused call does not raise the count, so it must not be balanced by CoUninitialize.
        // Once the count is back at zero, the thread may choose the other mode.
        if (t_com.mode != mode)
            return RPC_E_CHANGED_MODE;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.mode = mode;
    t_com.count = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (t_com.count > 0)
        --t_com.count;
}

// Zero bytes still ask for one, so that null means failure and nothing else.
LPVOID CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }

LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes) { return std::realloc(memory, bytes ? bytes : 1); }

void CoTaskMemFree(LPVOID memory) { std::free(memory); }

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(OLECHAR);
    if (bytes > 0x7FFFFFF0u)
        return nullptr;
    // Room for the length, the text and a terminator that the length does not count: "ab" takes 4
    // + 4 + 2 = 10 bytes and stores 4.
    auto* block = static_cast<BYTE*>(std::malloc(kBstrPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const UINT byteLength = static_cast<UINT>(bytes);
    std::memcpy(block, &byteLength, kBstrPrefix);
    auto* out = reinterpret_cast<BSTR>(block + kBstrPrefix);
    // Without text the caller gets a zeroed string of the given length to fill in.
    if (text)
        std::memcpy(out, text, bytes);
    else
        std::memset(out, 0, bytes);
    out[length] = 0;
    return out;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(zq::WideLength(text)));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(BstrHeader(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *BstrHeader(text) : 0; }

// Uses the stored length, so zeros inside the text are counted.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN object, DWORD, DWORD, LPDWORD cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    *cookie = Classes().Add(clsid, object);
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* object = Classes().Remove(cookie);
    if (!object)
        return E_INVALIDARG;
    object->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!zq::IsComInitialized())
        return CO_E_NOTINITIALIZED;
    // Classes are served in-process only; a context without that bit finds nothing, even for a
    // registered class.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    IUnknown* entry = FindClassObject(clsid);
    if (!entry)
        return REGDB_E_CLASSNOTREG;
    const HRESULT hr = entry->QueryInterface(riid, object);
    // Drops the lookup's own reference. On success the caller's interface pointer holds another
    // one.
    entry->Release();
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is needed only for the one call, so it is released whether or not that
    // succeeded.
    factory->Release();
    return hr;
}

} // extern "C"
