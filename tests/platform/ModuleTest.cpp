/*
 * Loads a small test library through the Windows module calls and checks handles, exports, error
 * codes, reference counts and attach notifications. The fixture gives each test its own system
 * root and copies the library into the folder that C:\Drivers maps to, so tests may delete or add
 * files there. Windows names such as ZQTEST.dll have to be resolved to the host file libZQTEST.so.
 * A successful load takes a reference that the test gives back with FreeLibrary, and several tests
 * depend on the exact number of these calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/FileApi.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Synch.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// Gives a looked-up address its real signature. Nothing checks the type F, so it must match the
// exported function or the call through it is undefined.
template <typename F>
F As(FARPROC proc)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(proc));
}

const fs::path kTestModule = fs::path(ZQ_BUILD_LIB_DIR) / "libzqtestmodule.so";

// The root member is constructed before SetUp runs, so the mapped path already lies inside the
// temporary root. The copy does not overwrite: it throws if the file is already there, which
// requires a fresh root for each test.
class Module : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemRoot();
        fs::create_directories(MapWindowsPath(u"C:\\Drivers"));
        fs::copy_file(kTestModule, MapWindowsPath(u"C:\\Drivers") / "libZQTEST.so");
    }
    test::ScopedSystemRoot root_;
};

TEST_F(Module, OrdinalsBindThroughTheExportTable)
{
    HMODULE module = LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll");
    ASSERT_NE(module, nullptr);
    using Binary = int (*)(int, int);
    using Unary = int (*)(int);
    // MAKEINTRESOURCEA packs a small integer into the name pointer, which asks for an export by
    // number. Ordinals 1 and 7 exist; 2 falls in the gap between them and must fail instead of
    // giving a neighbour.
    auto add = As<Binary>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
    auto twice = As<Unary>(GetProcAddress(module, MAKEINTRESOURCEA(7)));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(twice(21), 42);
    // Clears the last error so that the code read below must come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    auto byName = As<Unary>(GetProcAddress(module, "ZqTestByName"));
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName(1), 101);
    EXPECT_EQ(GetProcAddress(module, "Missing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
    // The one reference is already gone, so the same handle is now refused.
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(Module, SystemLibraryNamesGiveThePlatform)
{
    // Different system names, with or without extension, in capitals or with a full path, lead to
    // the same platform exports. Sleep is therefore found even through winspool.drv, at the
    // address this program itself links to.
    for (const char16_t* name :
         {u"kernel32.dll", u"KERNEL32", u"wtsapi32.dll", u"winspool.drv", u"C:\\Windows\\System32\\user32.dll"}) {
        SCOPED_TRACE(WideToUtf8(name));
        HMODULE module = LoadLibraryW(name);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "Sleep")), reinterpret_cast<void*>(&Sleep));
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "LoadLibraryW")),
                  reinterpret_cast<void*>(&LoadLibraryW));
        EXPECT_TRUE(FreeLibrary(module));
    }
    // GetModuleHandleW takes no reference, so there is no FreeLibrary for this handle.
    HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    WCHAR path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(kernel, path, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(WideToUtf8(path)), PlatformLibraryPath());
}

TEST_F(Module, MissingModulesAndBadFiles)
{
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\absent.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadLibraryW(u""), nullptr);
    // A file that exists but is no library must give ERROR_BAD_EXE_FORMAT, distinct from the
    // ERROR_MOD_NOT_FOUND of an absent one.
    test::WriteFileBytes(MapWindowsPath(u"C:\\Drivers\\junk.dll"), "not a library");
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\junk.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    // A made-up handle must be recognised as unknown, even though the export name is a valid one.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "Sleep"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Module, FileNameAndDataFileLoads)
{
    // The path is matched without regard to case, but the module reports the spelling of the file
    // on disk.
    HMODULE module = LoadLibraryExW(u"c:\\drivers\\zqtest.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    WCHAR path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), u"C:\\Drivers\\libZQTEST.so");
    // Six units hold five characters and a null, so the path is cut to "C:\Dr". The call returns
    // the buffer size, 6, and sets the last error to signal the cut.
    WCHAR small[6] = {};
    EXPECT_EQ(GetModuleFileNameW(module, small, 6), 6u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), u"C:\\Dr");
    // A host path is loaded as given, and is the same module.
    HMODULE again = LoadLibraryW(Utf8ToWide((MapWindowsPath(u"C:\\Drivers") / "libZQTEST.so").string()).c_str());
    EXPECT_EQ(again, module);
    EXPECT_EQ(GetModuleHandleW(u"C:\\Drivers\\ZQTEST.dll"), module);
    // The second load returned the same handle but added a reference, so two frees are needed.
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

} // namespace

TEST_F(Module, DllMainHearsTheFirstLoadAndTheLastFreeOnly)
{
    test::ScopedTempDir dir;
    const fs::path log = dir.path() / "dllmain.log";
    // Must be set before the first load, since the library writes its log line while attaching.
    test::ScopedEnv env("ZQ_TEST_DLLMAIN_LOG", log.string());
    HMODULE first = LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll");
    HMODULE second = LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first, second);
    EXPECT_EQ(test::ReadFileBytes(log), "attach\n");
    // The count falls from 2 to 1, so no detach is logged yet; the next free brings it to 0 and
    // logs one.
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(test::ReadFileBytes(log), "attach\n");
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(test::ReadFileBytes(log), "attach\ndetach\n");

    // Resource-only loads run no code of the module.
    HMODULE data = LoadLibraryExW(u"C:\\Drivers\\ZQTEST.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_EQ(test::ReadFileBytes(log), "attach\ndetach\n");
}

// When the library's entry point reports failure, the load returns null with its own error code,
// and there is no reference to free.
TEST_F(Module, ALibraryThatRefusesToAttachIsNotLoaded)
{
    test::ScopedEnv fail("ZQ_TEST_DLLMAIN_FAIL", "1");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
}

TEST_F(Module, ALoadAfterTheLastFreeLooksForTheFileAgain)
{
    HMODULE first = LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll");
    ASSERT_NE(first, nullptr);
    // Another spelling, without extension, finds the loaded module and raises its count to 2,
    // which is why two frees follow before the handle lookup must fail.
    EXPECT_EQ(LoadLibraryW(u"c:\\drivers\\zqtest"), first);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleW(u"C:\\Drivers\\ZQTEST.dll"), nullptr);
    // The name no longer answers once its module is gone.
    fs::remove(MapWindowsPath(u"C:\\Drivers") / "libZQTEST.so");
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// Unlike the test above, a reference is still held here. The load must fail anyway because its
// file is gone, while the held handle stays valid and is freed once.
TEST_F(Module, ARemovedFileIsLookedForAgainWhileItsModuleIsLoaded)
{
    HMODULE held = LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll");
    ASSERT_NE(held, nullptr);
    fs::remove(MapWindowsPath(u"C:\\Drivers") / "libZQTEST.so");
    EXPECT_EQ(LoadLibraryW(u"C:\\Drivers\\ZQTEST.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(held));
}
