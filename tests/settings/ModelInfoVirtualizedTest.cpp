// Removing the copy of the user data image that file virtualisation keeps
// below the user's internet-cache folder, on an emulated machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/KnownFolders.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "settings/ModelInfo.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
namespace fs = std::filesystem;

namespace {

constexpr FileUtil::FilePathId kInstallNameId = 43, kUserImageId = 19;

// The loader's path ids in one folder, with the INI strings of the driver's
// install name and the user data image's file name.
class IniFolderPaths : public zq::test::FolderPaths {
public:
    IniFolderPaths(fs::path root, std::u16string installName, std::u16string userImage)
        : FolderPaths(std::move(root), {{21, "driver/model.xml"}, {19, "user.bin"}}),
          installName_(std::move(installName)), userImage_(std::move(userImage))
    {
    }
    int GetIniString(FileUtil::FilePathId id, LPWSTR buffer, DWORD capacity) override
    {
        if (id == kInstallNameId)
            return zq::WideCopyBounded(buffer, capacity, installName_) ? 1 : 0;
        if (id == kUserImageId)
            return zq::WideCopyBounded(buffer, capacity, userImage_) ? 1 : 0;
        return 0;
    }

private:
    std::u16string installName_;
    std::u16string userImage_;
};

fs::path InternetCacheFolder()
{
    WCHAR folder[MAX_PATH] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, CSIDL_INTERNET_CACHE, FALSE));
    return zq::MapWindowsPath(std::u16string_view(folder));
}

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "image";
}

struct VirtualizedCopyTest : ::testing::Test {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;

    // A loader that has loaded the driver's model with these INI strings.
    std::unique_ptr<CModelInfo> Loaded(IniFolderPaths& paths)
    {
        fs::create_directories(dir.path() / "driver");
        fs::copy_file(fs::path(ZQ_TEST_DATA_DIR) / "models" / "ink_model.xml", dir.path() / "driver" / "model.xml",
                      fs::copy_options::overwrite_existing);
        auto info = std::make_unique<CModelInfo>();
        EXPECT_EQ(info->Load(nullptr, &paths, nullptr, ModelLoadFlags::NoCacheWrite), 1);
        return info;
    }
    fs::path VirtualizedCopy(const char* install, const char* file)
    {
        return InternetCacheFolder() / "virtualized" / "C" / "ProgramData" / "ORVIX" / install / file;
    }
    fs::path DataFolderImage(const char* install, const char* file)
    {
        return zq::MapWindowsPath(std::string("C:\\ProgramData\\ORVIX\\") + install + "\\" + file);
    }
};

} // namespace

TEST_F(VirtualizedCopyTest, DeletesTheVirtualizedCopyAndLeavesTheDataFolderImage)
{
    IniFolderPaths paths(dir.path(), u"ZQDRV01", u"ZQUCF.bin");
    auto info = Loaded(paths);
    const fs::path copy = VirtualizedCopy("ZQDRV01", "ZQUCF.bin");
    const fs::path image = DataFolderImage("ZQDRV01", "ZQUCF.bin");
    const fs::path neighbour = copy.parent_path() / "other.bin";
    Touch(copy);
    Touch(image);
    Touch(neighbour);
    info->RemoveVirtualizedUserData();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(fs::exists(neighbour));

    // Without a copy (the usual case) nothing is made and nothing else goes.
    info->RemoveVirtualizedUserData();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(image));
    EXPECT_TRUE(fs::exists(neighbour));
}

TEST_F(VirtualizedCopyTest, EndsQuietlyWhenAStepFails)
{
    struct Case {
        const char* label;
        std::u16string installName;
        std::u16string fileName;
    };
    // The victim sits where a name that climbs out of the copy's folder would lead.
    const Case cases[] = {
        {"no install name", u"", u"ZQUCF.bin"},
        {"no file name", u"ZQDRV01", u""},
        {"install name climbing out", u"..\\..", u"victim.bin"},
        {"file name climbing out", u"ZQDRV01", u"..\\..\\..\\victim.bin"},
        {"file name with a drive", u"ZQDRV01", u"C:\\victim.bin"},
    };
    const fs::path victim = InternetCacheFolder() / "virtualized" / "C" / "victim.bin";
    const fs::path copy = VirtualizedCopy("ZQDRV01", "ZQUCF.bin");
    for (const Case& c : cases) {
        Touch(victim);
        Touch(copy);
        Touch(zq::MapWindowsPath(std::u16string_view(u"C:\\victim.bin")));
        IniFolderPaths paths(dir.path(), c.installName, c.fileName);
        auto info = Loaded(paths);
        info->RemoveVirtualizedUserData();
        EXPECT_TRUE(fs::exists(victim)) << c.label;
        EXPECT_TRUE(fs::exists(copy)) << c.label;
        EXPECT_TRUE(fs::exists(zq::MapWindowsPath(std::u16string_view(u"C:\\victim.bin")))) << c.label;
    }

    // A loader that never loaded has no path manager to ask.
    CModelInfo unloaded;
    unloaded.RemoveVirtualizedUserData();
    EXPECT_TRUE(fs::exists(copy));
}
