#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "standins/rendercore/RenderCore.h"
#include "tests/pngout/DriverLibraryLink.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr char16_t kIni[] = u"C:\\Driver\\zqdrv.ini";

class RenderCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver", "libzqrasterengine.so");
        zq::pngout::test::LinkDriverLibrary(u"C:\\Driver\\Modules", ZQ_PNG_MODULE_FILE);
        zq::pngout::test::LinkDriverLibrary(u"C:\\Other", ZQ_PNG_MODULE_FILE);
    }
    void SetModule(const std::u16string& name)
    {
        ASSERT_TRUE(WritePrivateProfileStringW(u"CommonDrvInfo", u"PNGUMRModule", name.c_str(), kIni));
    }
    zq::test::ScopedSystemRoot root;
};

TEST_F(RenderCoreTest, LoadReportsWhyTheModuleIsUnusable)
{
    struct Case {
        const char* name;
        std::u16string module; // empty: key not written
        DWORD expected;
    };
    const std::vector<Case> cases{
        {"no key", u"", static_cast<DWORD>(ERROR_NOT_FOUND)},
        {"missing file", u"absent.dll", static_cast<DWORD>(ERROR_MOD_NOT_FOUND)},
        {"library without the export", u"libzqrasterengine.so", static_cast<DWORD>(ERROR_PROC_NOT_FOUND)},
        {"the PNG job output module", u"" ZQ_PNG_MODULE_FILE, static_cast<DWORD>(ERROR_SUCCESS)},
        {"the module's name without its host form", u"" ZQ_PNG_MODULE_NAME ".dll", static_cast<DWORD>(ERROR_SUCCESS)},
        {"in a folder below the driver folder", u"Modules\\" ZQ_PNG_MODULE_FILE, static_cast<DWORD>(ERROR_SUCCESS)},
        // Each of these names a module that exists, outside the driver folder.
        {"climbing out of the folder", u"..\\Other\\" ZQ_PNG_MODULE_FILE, static_cast<DWORD>(ERROR_BAD_PATHNAME)},
        {"climbing out from a subfolder", u"Modules\\..\\..\\Other\\" ZQ_PNG_MODULE_FILE,
         static_cast<DWORD>(ERROR_BAD_PATHNAME)},
        {"a drive path", u"C:\\Other\\" ZQ_PNG_MODULE_FILE, static_cast<DWORD>(ERROR_BAD_PATHNAME)},
        {"a rooted path", u"\\Other\\" ZQ_PNG_MODULE_FILE, static_cast<DWORD>(ERROR_BAD_PATHNAME)},
        {"a host path", zq::Utf8ToWide(ZQ_BUILD_LIB_DIR "/" ZQ_PNG_MODULE_FILE),
         static_cast<DWORD>(ERROR_BAD_PATHNAME)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.module.empty())
            SetModule(c.module);
        zq::rendercore::RenderCore core;
        EXPECT_EQ(core.Load(kIni), c.expected);
    }
}

TEST_F(RenderCoreTest, NothingPrintsWithoutALoadedModule)
{
    zq::rendercore::RenderCore core;
    zq::rendercore::DocumentSetup setup;
    setup.printer = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(1));
    EXPECT_FALSE(core.PrintDocument(setup, 1));
}

} // namespace

TEST(RenderCoreUserIdSourceTest, TheJobUserSettingsOfTheDriverDevModeNameWhereTheUserComesFrom)
{
    // The flags word at byte 3532 of the driver's DEVMODE: bit 0 job user
    // on, bit 2 the user is asked for every job, bit 28 the registered id.
    struct Case {
        std::size_t size;
        std::uint32_t flags;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {4080, 0, 0},                               // no job user
        {4080, 1u << 2, 0},                         // asked per job, but the job user is off
        {4080, 1, 1},                               // a job user kept elsewhere: present, no source read here
        {4080, 1 | 1u << 2, 1 | 1u << 2},           // the pending login record
        {4080, 1 | 1u << 28, 1 | 1u << 28},         // the registered id
        {4080, 0xFFFFFFFF, 1 | 1u << 2 | 1u << 28}, // other bits do not leak into the core's flags
        {3535, 1 | 1u << 2, 0},                     // too short to hold the word
    };
    for (const Case& c : cases) {
        std::vector<BYTE> devMode(c.size, 0);
        if (c.size >= 3536)
            std::memcpy(devMode.data() + 3532, &c.flags, sizeof(c.flags));
        EXPECT_EQ(zq::rendercore::UserIdSourceOf(devMode), c.expected) << c.size << " " << c.flags;
    }
}
