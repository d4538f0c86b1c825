/*
 * Drives the module's class-object entry points and the class factory they hand out through raw
 * COM pointers, mostly with a counting provider in place of the real one. The maker functions
 * count their calls and CTestProvider counts its live instances, while ModuleObjectCount sums live
 * COM objects and server locks. The fixture demands a zero count before and after each test, so a
 * test has to release every reference and undo every lock it takes. The last two tests create the
 * real print ticket provider and share one factory between threads.
 */
#include "ddi/ComServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/PrintTicketProvider.h"
#include "platform/WinError.h"
#include "printticket/PTNamespaces.h"

using namespace DDI;

namespace {

// An interface id the test provider answers besides IUnknown.
constexpr IID kTestProviderIid = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
// Answered neither by the factory nor by CTestProvider. Despite its name it is a different id from
// IID_IUnknown.
constexpr IID kUnknownIid = {0x0BADF00D, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// Counts maker calls, including those that return null or throw. Atomic because the concurrent
// test runs the maker on several threads at once.
std::atomic<int> g_providersMade{0};
std::atomic<int> g_providersAlive{0};

// Starts with one reference, owned by whoever created it, and deletes itself when the last one is
// released. An instance on the stack must therefore never have its count brought to zero.
class CTestProvider final : public IUnknown {
public:
    CTestProvider() { ++g_providersAlive; }
    ~CTestProvider() { --g_providersAlive; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // With IUnknown as the single base, one pointer serves both ids, and callers may cast the
        // void pointer back to IUnknown.
        if (riid == IID_IUnknown || riid == kTestProviderIid) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the member is gone after the delete, and because
        // another thread may change the count in between.
        const ULONG remaining = --m_references;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

private:
    std::atomic<ULONG> m_references{1};
    // Ties the object's lifetime to the module count: while a provider lives, DllCanUnloadNow
    // answers S_FALSE.
    CModuleObjectRef m_moduleObject;
};

IUnknown* MakeTestProvider()
{
    ++g_providersMade;
    return new CTestProvider();
}

// Counts before failing, so a test can tell a maker that gave nothing from one that was never
// called.
IUnknown* MakeNothing()
{
    ++g_providersMade;
    return nullptr;
}

// An exception must not cross a COM method, so the factory has to turn this one into an HRESULT.
IUnknown* MakeThrowing()
{
    ++g_providersMade;
    throw std::runtime_error("no provider");
}

class ClassFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fatal on purpose: with an object left over from an earlier test, the exact counts in the
        // test body would mean nothing.
        ASSERT_EQ(ModuleObjectCount(), 0);
        g_providersMade = 0;
    }
    void TearDown() override
    {
        EXPECT_EQ(ModuleObjectCount(), 0) << "a test left a COM object or lock alive";
        EXPECT_EQ(g_providersAlive.load(), 0);
    }

    // The returned factory carries one reference that the caller must release. This goes through
    // GetClassObject because DllGetClassObject takes no maker. Callers check for null themselves.
    IClassFactory* Factory(ProviderMaker maker)
    {
        void* object = nullptr;
        EXPECT_EQ(GetClassObject(kPrintTicketProviderClsid, IID_IClassFactory, &object, maker), S_OK);
        return static_cast<IClassFactory*>(object);
    }
};

} // namespace

TEST_F(ClassFactory, OtherClassIdIsNotAvailableAndLeavesTheOutPointer)
{
    CLSID other = kPrintTicketProviderClsid;
    other.Data4[7] ^= 0x01; // differs in the last byte only
    // Never dereferenced; a non-null value shows whether the call wrote to the out pointer at all.
    void* sentinel = reinterpret_cast<void*>(0x1234);
    void* object = sentinel;
    EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, sentinel);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactory, GetClassObjectAnswersByInterface)
{
    struct SCase {
        const char* name;
        const IID* iid;
        HRESULT expected;
    };
    const SCase cases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IClassFactory", &IID_IClassFactory, S_OK},
        {"other", &kUnknownIid, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        // Starts non-null so that the refused interface proves the call stored a null, unlike the
        // wrong class id, which leaves the pointer alone.
        void* object = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(DllGetClassObject(kPrintTicketProviderClsid, *c.iid, &object), c.expected) << c.name;
        if (c.expected == S_OK) {
            ASSERT_NE(object, nullptr) << c.name;
            EXPECT_EQ(ModuleObjectCount(), 1) << c.name;
            EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << c.name;
            // The caller holds the only reference.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u) << c.name;
        } else {
            EXPECT_EQ(object, nullptr) << c.name;
        }
        EXPECT_EQ(DllCanUnloadNow(), S_OK) << c.name;
    }
}

TEST_F(ClassFactory, NullOutPointerIsRefusedAndNoFactoryStays)
{
    EXPECT_EQ(DllGetClassObject(kPrintTicketProviderClsid, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(ModuleObjectCount(), 0);
}

TEST_F(ClassFactory, ReferenceCountsAndFactoryQueryInterface)
{
    IClassFactory* factory = Factory(MakeTestProvider);
    ASSERT_NE(factory, nullptr);
    // The factory starts at 1: AddRef makes 2, the successful QueryInterface 3, and the two
    // refused ones add nothing, so the releases return 2, 1 and 0.
    EXPECT_EQ(factory->AddRef(), 2u);
    void* again = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(again, static_cast<void*>(factory));
    EXPECT_EQ(factory->QueryInterface(kTestProviderIid, &again), E_NOINTERFACE);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(factory->Release(), 1u);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(ClassFactory, LockServerCountsLocks)
{
    IClassFactory* factory = Factory(MakeTestProvider);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // Two locks and the factory count 3; releasing the factory leaves the 2 locks.
    factory->Release();
    EXPECT_EQ(ModuleObjectCount(), 2) << "the locks outlive the factory";

    IClassFactory* other = Factory(MakeTestProvider);
    ASSERT_NE(other, nullptr);
    // Locks belong to the module, not to the factory that took them, so a later factory can undo
    // them. One lock remains after this round and none after the next.
    EXPECT_EQ(other->LockServer(FALSE), S_OK);
    other->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    other = Factory(MakeTestProvider);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->LockServer(FALSE), S_OK);
    other->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactory, LiveProviderKeepsTheModuleLoaded)
{
    IClassFactory* factory = Factory(MakeTestProvider);
    ASSERT_NE(factory, nullptr);
    void* provider = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, kTestProviderIid, &provider), S_OK);
    ASSERT_NE(provider, nullptr);
    // The factory goes first, so that the provider alone keeps the module loaded.
    factory->Release();
    EXPECT_EQ(g_providersAlive.load(), 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // The creation reference is gone: the caller's is the last one.
    EXPECT_EQ(static_cast<IUnknown*>(provider)->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactory, CreateInstanceFailuresLeaveNothingAlive)
{
    struct SCase {
        const char* name;
        ProviderMaker maker;
        bool aggregate;
        const IID* iid;
        HRESULT expected;
        int made;
    };
    // The made column shows how far each call got: aggregation is refused before the maker runs,
    // while an unknown interface is noticed only after a provider exists, which must then be
    // destroyed.
    const SCase cases[] = {
        {"aggregation", MakeTestProvider, true, &IID_IUnknown, CLASS_E_NOAGGREGATION, 0},
        {"unknown interface", MakeTestProvider, false, &kUnknownIid, E_NOINTERFACE, 1},
        {"maker fails", MakeNothing, false, &IID_IUnknown, E_OUTOFMEMORY, 1},
        {"maker throws", MakeThrowing, false, &IID_IUnknown, E_OUTOFMEMORY, 1},
        {"no maker", nullptr, false, &IID_IUnknown, E_OUTOFMEMORY, 0},
    };
    for (const auto& c : cases) {
        g_providersMade = 0;
        IClassFactory* factory = Factory(c.maker);
        ASSERT_NE(factory, nullptr) << c.name;
        // Lives on the stack for one round and counts as one live provider and one module object,
        // which is why both checks below expect 1 instead of 0.
        CTestProvider outer;
        void* object = reinterpret_cast<void*>(0x1234);
        const HRESULT result = factory->CreateInstance(c.aggregate ? &outer : nullptr, *c.iid, &object);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(g_providersMade.load(), c.made) << c.name;
        EXPECT_EQ(g_providersAlive.load(), 1) << c.name << ": only the outer object is alive";
        factory->Release();
        EXPECT_EQ(ModuleObjectCount(), 1) << c.name << ": only the outer object counts";
    }
}

TEST_F(ClassFactory, ExportedFactoryMakesThePrintTicketProvider)
{
    void* object = nullptr;
    ASSERT_EQ(DllGetClassObject(kPrintTicketProviderClsid, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    void* made = reinterpret_cast<void*>(0x1234);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintTicketProvider, &made), S_OK);
    factory->Release();
    auto* provider = static_cast<IPrintTicketProvider*>(made);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    BSTR deviceNamespace = nullptr;
    ASSERT_EQ(provider->QueryDeviceNamespace(&deviceNamespace), S_OK);
    EXPECT_EQ(std::u16string(deviceNamespace), PTProvider::kPrivateNamespace);
    // The string was allocated for the caller, who has to free it.
    SysFreeString(deviceNamespace);
    // A handle that is no printer cannot be bound and leaves the provider
    // unbound.
    SHIMOPTS options = PTSHIM_NOSNAPSHOT;
    DWORD flags = 0;
    INT count = 0;
    BSTR* namespaces = nullptr;
    EXPECT_EQ(provider->BindPrinter(reinterpret_cast<HANDLE>(0x10), 1, &options, &flags, &count, &namespaces), E_FAIL);
    EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_FAIL);

    // Zero here also shows that the failed calls above kept no reference to the provider.
    EXPECT_EQ(provider->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST_F(ClassFactory, CountsHoldUnderConcurrentCalls)
{
    IClassFactory* factory = Factory(MakeTestProvider);
    ASSERT_NE(factory, nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([factory] {
            for (int i = 0; i < kRounds; ++i) {
                // Each round undoes what it takes, so its net effect on both counts is zero. The
                // main thread keeps its own reference, so no Release in here can destroy the
                // factory.
                factory->AddRef();
                factory->LockServer(TRUE);
                void* provider = nullptr;
                if (factory->CreateInstance(nullptr, IID_IUnknown, &provider) == S_OK) {
                    static_cast<IUnknown*>(provider)->Release();
                }
                factory->LockServer(FALSE);
                factory->Release();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads times 2000 rounds make 8000 providers. Once all threads are joined, only the
    // factory is still counted.
    EXPECT_EQ(g_providersMade.load(), kThreads * kRounds);
    EXPECT_EQ(ModuleObjectCount(), 1);
    EXPECT_EQ(factory->Release(), 0u);
}
