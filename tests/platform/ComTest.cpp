/*
 * Tests COM start-up counting, the class table and the string and task allocators. A stack-based
 * factory is registered under a test class id, CoCreateInstance reaches it through the table, and
 * the factory makes a heap object whose lifetime shows in a global counter. Object creation needs
 * COM initialised on the calling thread, whereas registering the class is done here before that.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Com.h"
#include "platform/WinError.h"

namespace {

constexpr CLSID kTestClass = {0x46AC151B, 0x8490, 0x4531, {0x96, 0xCC, 0x55, 0xBF, 0x2B, 0xF1, 0x9E, 0x11}};
constexpr IID kTestInterface = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// A small object and its factory, counting live instances.
std::atomic<int> g_liveObjects{0};

// Heap object that deletes itself with its last reference. The count starts at 0, so a creator has
// to take a reference before calling anything that might release one; the private destructor rules
// out stack instances and outside deletes.
class Widget final : public IUnknown {
public:
    Widget() { ++g_liveObjects; }
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // A successful query hands out a counted reference; a refused one sets the output to null
        // so that the caller has no stale pointer.
        if (riid == IID_IUnknown || riid == kTestInterface) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The new count is kept in a local, since refs_ must not be read once the object has
        // deleted itself.
        const ULONG left = --refs_;
        if (left == 0) {
            --g_liveObjects;
            delete this;
        }
        return left;
    }

private:
    ~Widget() = default;
    std::atomic<ULONG> refs_{0};
};

// Factory meant to live on the stack: it starts with one reference for its owner, and Release
// counts down without deleting.
class WidgetFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* widget = new Widget;
        // This temporary reference keeps the widget alive during the query. If the query succeeds
        // the count goes 1, 2, then 1 for the caller; if it is refused the Release takes it from 1
        // to 0 and the widget is deleted.
        widget->AddRef();
        const HRESULT hr = widget->QueryInterface(riid, object);
        widget->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    ULONG refs() const { return refs_; }

private:
    std::atomic<ULONG> refs_{1};
};

TEST(Com, InitialisationIsCountedPerThreadAndModeIsChecked)
{
    // Runs on a new thread, so the count starts at zero and the runner's own thread is left
    // untouched.
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        // The refused change of mode does not add to the count, so the two successful calls above,
        // S_OK and S_FALSE, need exactly two matching CoUninitialize calls.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        std::thread([] {
            EXPECT_FALSE(zq::IsComInitialized());
            EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "another thread has its own state";
            CoUninitialize();
        }).join();
        // The first of the two calls lowers the count from 2 to 1, so the thread still counts as
        // initialised; the second ends it.
        CoUninitialize();
        EXPECT_TRUE(zq::IsComInitialized());
        CoUninitialize();
        EXPECT_FALSE(zq::IsComInitialized());
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE), S_OK)
            << "after full balance the mode may change";
        CoUninitialize();
    }).join();
}

TEST(Com, CreateInstanceThroughTheClassTable)
{
    WidgetFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // The table holds its own reference beside the owner's: 1 + 1 = 2.
    EXPECT_EQ(factory.refs(), 2u);

    // Starts non-null so that the null check shows the failing call cleared the output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kTestInterface, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, kTestInterface, &object), S_OK);
    EXPECT_EQ(g_liveObjects, 1);
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(g_liveObjects, 0);

    // The class is found, but Widget does not offer this interface, so the widget made for the
    // query has to be gone again afterwards.
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(g_liveObjects, 0) << "a refused interface leaves no object behind";
    // An interface id passed as a class id: nothing is registered under it.
    EXPECT_EQ(CoCreateInstance(kTestInterface, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

    // Revoking must come before factory goes out of scope, because the table holds a pointer to
    // this stack object. The cookie is used up by the first revoke.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs(), 1u);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(kTestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(Com, BstrCarriesItsLength)
{
    // Five ASCII letters and one accented letter make 6 UTF-16 units, so 12 bytes; neither length
    // counts the terminator.
    BSTR text = SysAllocString(u"Print\u00E9");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 6u);
    EXPECT_EQ(SysStringByteLen(text), 12u);
    EXPECT_EQ(std::u16string(text), u"Print\u00E9");
    SysFreeString(text);

    // The length comes from the argument and not from a search for a NUL, so the 'b' after the
    // embedded zero is kept, and a terminator is added at index 3.
    const char16_t withNul[] = {u'a', 0, u'b'};
    BSTR embedded = SysAllocStringLen(withNul, 3);
    EXPECT_EQ(SysStringLen(embedded), 3u);
    EXPECT_EQ(embedded[2], u'b');
    EXPECT_EQ(embedded[3], 0);
    SysFreeString(embedded);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // Growing from 4 to 8 elements may move the block, so the returned pointer replaces the old
    // one; the value in the last of the old elements must survive.
    auto* block = static_cast<DWORD*>(CoTaskMemAlloc(4 * sizeof(DWORD)));
    ASSERT_NE(block, nullptr);
    block[3] = 7;
    block = static_cast<DWORD*>(CoTaskMemRealloc(block, 8 * sizeof(DWORD)));
    EXPECT_EQ(block[3], 7u);
    CoTaskMemFree(block);
}

} // namespace
