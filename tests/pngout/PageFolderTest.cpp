/*
 * Checks which folder the processor chooses for its page files during Init. Each test prepares the
 * candidate folders below a test system root, runs Init on a processor with a fake page engine,
 * and looks at the result or at TempFolder. The choice depends on the printer's spool folder value
 * and on the document flags in the shared context, so both have to be set before Init.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DsplFixture.h"
#include "FakePageEngine.h"
#include "platform/FileApi.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "platform/SystemRoot.h"
#include "platform/spooler/Printers.h"
#include "pngout/UMRProcPNGDatZQAManager.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout::test;
using namespace zq::dspl;

namespace {

class PageFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = zq::pngout::test::AddTestPrinter(u"Folder Printer");
        ASSERT_NE(printer_, nullptr);
        // The processor gets at the printer's settings through this handle, so it is stored before
        // a test calls Init.
        WritePointerAt(core.out(), kOutPrinter, printer_);
        // The processor needs its table slot set before Init.
        WritePointerAt(core.ctx(), kCtxEntryTable, &table_);
    }
    void TearDown() override
    {
        if (printer_)
            ClosePrinter(printer_);
    }
    std::unique_ptr<CUMRProcPNGDatZQAManager> Processor()
    {
        // The processor owns the engine, while the engine is given a pointer to the fixture's log.
        // The log outlives both because processors are locals of the test bodies.
        return std::make_unique<CUMRProcPNGDatZQAManager>(std::make_unique<FakePageEngine>(&log));
    }

    zq::test::ScopedSystemRoot root;
    CoreContext core;
    FakeEngineLog log;
    HANDLE printer_ = nullptr;
    // The context holds a bare pointer to this table, so it lives in the fixture and not in SetUp.
    unsigned char table_[kEntryTableSize] = {};
};

TEST_F(PageFolderTest, WritableSpoolerFolderIsUsedFirst)
{
    const std::u16string folder = u"C:\\Spool\\Pages";
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(folder)));
    // The size is in bytes and includes the terminating null: 14 characters give (14 + 1) * 2 =
    // 30.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"DefaultSpoolDirectory"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(folder.c_str())),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(char16_t))),
              static_cast<DWORD>(ERROR_SUCCESS));
    auto processor = Processor();
    ASSERT_EQ(processor->Init(core.ctx()), 1);
    EXPECT_EQ(processor->TempFolder(), folder);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(processor->PageFileName().rfind(folder + u"\\QKV", 0), 0u);
}

TEST_F(PageFolderTest, ProcessTempIsSkippedWithoutDocumentBit)
{
    WCHAR common[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE));
    const std::u16string fallback = std::u16string(common) + u"\\ORVIX\\PRINTER";
    std::filesystem::create_directories(zq::MapWindowsPath(std::u16string_view(fallback)));
    WCHAR temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);

    core.SetDocumentFlags(kDocFirstOfJob);
    auto without = Processor();
    ASSERT_EQ(without->Init(core.ctx()), 1);
    EXPECT_EQ(without->TempFolder(), fallback);

    // Both folders exist in either half, so the flag alone accounts for the different result, and
    // the process temp folder comes before the ORVIX one.
    core.SetDocumentFlags(kDocFirstOfJob | kDocUseProcessTemp);
    auto with = Processor();
    ASSERT_EQ(with->Init(core.ctx()), 1);
    EXPECT_EQ(with->TempFolder(), std::u16string(temp));
}

TEST_F(PageFolderTest, NoWritableFolderMeansNoDocument)
{
    core.SetDocumentFlags(kDocFirstOfJob); // no spooler folder, no process temp, no ORVIX folder
    // Every other candidate lies below one of these; a file in their place
    // leaves no folder to write in.
    for (const char16_t* folder : {u"C:\\ProgramData", u"C:\\Users", u"C:\\Windows", u"C:\\Program Files"}) {
        const auto host = zq::MapWindowsPath(std::u16string_view(folder));
        // The directory has to go first, since a file cannot be written over it. Afterwards no
        // folder can be created below that path either.
        std::filesystem::remove_all(host);
        zq::test::WriteFileBytes(host, "not a folder");
    }
    auto processor = Processor();
    EXPECT_EQ(processor->Init(core.ctx()), 0);
}

} // namespace
