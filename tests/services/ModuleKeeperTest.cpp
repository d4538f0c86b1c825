#include "services/ModuleKeeper.h"

#include "platform/Module.h"
#include "platform/WideString.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The store library's entry that opens a key.
constexpr WORD kStoreOpenKeyOrdinal = 4;

fs::path BuiltLibrary(const char* name) { return fs::path(ZQ_BUILD_LIB_DIR) / name; }

// A module file of its own per test, so that what the keeper holds of one
// test never answers another's load.
class ModuleKeeperTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("zq-keeper-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        file_ = folder_ / "libKEPT.so";
        Replace("libzqlmw.so");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A new file under the same name (a new inode), as an update installs it.
    void Replace(const char* library)
    {
        const fs::path staged = folder_ / "staged.so";
        fs::copy_file(BuiltLibrary(library), staged, fs::copy_options::overwrite_existing);
        fs::rename(staged, file_);
    }
    std::u16string Path() const { return zq::Utf8ToWide(file_.string()); }
    static bool IsLanguageModule(HMODULE module) { return GetProcAddress(module, "LMWInitialize") != nullptr; }

    fs::path folder_;
    fs::path file_;
};

} // namespace

TEST_F(ModuleKeeperTest, ModuleStaysLoadedAfterItsLastUserFreesIt)
{
    HMODULE first = zq::ModuleKeeper::Instance().Load(Path().c_str());
    ASSERT_NE(nullptr, first);
    ASSERT_TRUE(FreeLibrary(first));
    // Still mapped: the next load is the same module, not a new mapping.
    EXPECT_EQ(first, GetModuleHandleW(Path().c_str()));
    HMODULE second = zq::ModuleKeeper::Instance().Load(Path().c_str());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(IsLanguageModule(second));
    EXPECT_TRUE(FreeLibrary(second));
}

TEST_F(ModuleKeeperTest, ChangedFileIsLoadedAnewOnceNoUserHoldsTheOldOne)
{
    HMODULE old = zq::ModuleKeeper::Instance().Load(Path().c_str());
    ASSERT_NE(nullptr, old);
    ASSERT_TRUE(IsLanguageModule(old));
    ASSERT_TRUE(FreeLibrary(old));
    Replace("libzqaudf.so");
    HMODULE renewed = zq::ModuleKeeper::Instance().Load(Path().c_str());
    ASSERT_NE(nullptr, renewed);
    EXPECT_FALSE(IsLanguageModule(renewed));
    EXPECT_NE(nullptr, GetProcAddress(renewed, MAKEINTRESOURCEA(kStoreOpenKeyOrdinal)));
    EXPECT_TRUE(FreeLibrary(renewed));
}

TEST_F(ModuleKeeperTest, AModuleHeldAcrossAChangeOfItsFileIsNotKeptOnceFreed)
{
    // A user that loaded the module itself still holds it when an update
    // replaces the file.
    HMODULE held = LoadLibraryW(Path().c_str());
    ASSERT_NE(nullptr, held);
    Replace("libzqaudf.so");
    HMODULE old = zq::ModuleKeeper::Instance().Load(Path().c_str());
    EXPECT_EQ(held, old) << "a loaded module is found by its name";
    EXPECT_TRUE(FreeLibrary(old));
    EXPECT_TRUE(FreeLibrary(held));
    EXPECT_EQ(nullptr, GetModuleHandleW(Path().c_str())) << "the old file stays loaded";
    HMODULE renewed = zq::ModuleKeeper::Instance().Load(Path().c_str());
    ASSERT_NE(nullptr, renewed);
    EXPECT_FALSE(IsLanguageModule(renewed));
    EXPECT_TRUE(FreeLibrary(renewed));
}

TEST_F(ModuleKeeperTest, MissingFileIsRefusedAndNotKept)
{
    const std::u16string missing = zq::Utf8ToWide((folder_ / "libABSENT.so").string());
    EXPECT_EQ(nullptr, zq::ModuleKeeper::Instance().Load(missing.c_str()));
    EXPECT_EQ(nullptr, zq::ModuleKeeper::Instance().Load(nullptr));
}
