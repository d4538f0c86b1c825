/*
 * Checks the page-output entry points through their C-style calls, with a fake page engine in
 * place of the real one. The fixture installs a factory whose engines all report to one shared
 * log, and each test then starts a document on a context and looks at return values, the entry
 * table or the trace file. A document must be started before the other entries succeed, and the
 * tests that start one also end it. The last test leaves the fixture aside and inspects the built
 * module's exported symbols.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "DsplFixture.h"
#include "FakePageEngine.h"
#include "platform/KnownFolders.h"
#include "platform/SystemRoot.h"
#include "pngout/DsplEntries.h"
#include "pngout/PageEngine.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;
using namespace zq::dspl;

namespace {

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory captures this fixture and hands out a pointer to its log, so it must not
        // outlive the test; TearDown clears it for that reason.
        SetPageEngineFactory([this] { return std::make_unique<FakePageEngine>(&log); });
    }
    void TearDown() override { SetPageEngineFactory(nullptr); }

    std::filesystem::path TraceFile()
    {
        // Creates the folder but not the file, so a missing trace.log still means that nothing was
        // traced.
        WCHAR common[MAX_PATH] = {};
        EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, common, CSIDL_COMMON_APPDATA, FALSE));
        const auto folder = zq::MapWindowsPath(std::u16string_view(std::u16string(common) + u"\\ORVIX\\PRINTER"));
        std::filesystem::create_directories(folder);
        return folder / "trace.log";
    }

    // Declared first, so it is set up before the context and the log and torn down after them.
    zq::test::ScopedSystemRoot root;
    CoreContext core;
    FakeEngineLog log;
};

TEST_F(EntryTest, NullContextMakesEveryEntryFailWithoutWriting)
{
    INT h = 0, n = 0;
    EXPECT_EQ(DsplStartDocument(nullptr), 0);
    EXPECT_EQ(DsplEndDoc(nullptr), 0);
    EXPECT_EQ(DsplAbortDoc(nullptr), 0);
    EXPECT_EQ(DsplStartPage(nullptr, &h, &n), 0);
    EXPECT_EQ(DsplEndPage(nullptr, 0), 0);
    EXPECT_EQ(DsplNextBand(nullptr, nullptr, 0), 0);
    EXPECT_EQ(DsplClearGlyphBmp(nullptr, 0), 0);
    EXPECT_EQ(DsplSetPen(nullptr, nullptr), 0);
    // Both argument positions are tried with null, and the valid context on the other side must
    // come out with an empty stream.
    EXPECT_EQ(DsplResetDevice(nullptr, core.ctx()), 0);
    EXPECT_EQ(DsplResetDevice(core.ctx(), nullptr), 0);
    EXPECT_TRUE(core.Stream().empty());
}

TEST_F(EntryTest, EntriesWithoutADocumentFail)
{
    // The context is valid here, so the failures come from the absent document and not from a null
    // argument.
    EXPECT_EQ(DsplEndDoc(core.ctx()), 0);
    EXPECT_EQ(DsplEndPage(core.ctx(), 0), 0);
    EXPECT_EQ(DsplSetClip(core.ctx(), nullptr), 0);
}

TEST_F(EntryTest, StartDocInstallsTheTable)
{
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    void* table = ContextEntryTable(core.ctx());
    ASSERT_NE(table, nullptr);
    // Slots are byte offsets, so a step of 8 moves from one 64-bit entry to the next, with both
    // ends included.
    for (std::size_t slot = kSlotStartDoc; slot <= kSlotSetRop2Mix; slot += 8)
        EXPECT_NE(ReadAt<std::uint64_t>(table, slot), 0u) << slot;
    EXPECT_EQ(ReadAt<std::uint64_t>(table, kSlotUnused176), 0u);
    EXPECT_NE(ReadAt<std::uint64_t>(table, kSlotResetDevice), 0u);
    EXPECT_EQ(ReadAt<std::uint64_t>(table, kSlotUnused192), 0u);
    EXPECT_EQ(ReadAt<std::uint32_t>(table, kTableCapability0), 500u);
    EXPECT_EQ(ReadAt<std::uint32_t>(table, kTableCapability1), 0x500000u);
    EXPECT_EQ(ReadAt<std::uint32_t>(table, kTableCapability2), 248u);
    EXPECT_EQ(ReadAt<std::uint32_t>(table, kTableCapability3), 248u);
    EXPECT_NE(ReadAt<std::uint64_t>(table, kTableProcessor), 0u);
    EXPECT_EQ(DsplClearGlyphBmp(core.ctx(), 3), 1);
    EXPECT_EQ(DsplEndDoc(core.ctx()), 1);
}

TEST_F(EntryTest, ResetDeviceMovesTheDocumentToTheNewContext)
{
    ASSERT_EQ(DsplStartDocument(core.ctx()), 1);
    CoreContext next;
    next.SetColour(1);
    // The new context comes first and the old one second. Both then hold the same table pointer,
    // and the document is ended through the new one.
    ASSERT_EQ(DsplResetDevice(next.ctx(), core.ctx()), 1);
    EXPECT_EQ(ContextEntryTable(next.ctx()), ContextEntryTable(core.ctx()));
    EXPECT_EQ(DsplEndDoc(next.ctx()), 1);
}

TEST_F(EntryTest, TraceFollowsTheDebugWord)
{
    struct Case {
        std::uint32_t debug;
        bool traced;
    };
    const auto trace = TraceFile();
    // The four cases cover both bits in every combination: tracing happens only with the on bit
    // set and the off bit clear, so off wins when both are set.
    for (const Case c : {Case{0, false}, Case{kDebugTraceOn | kDebugTraceOff, false}, Case{kDebugTraceOff, false},
                         Case{kDebugTraceOn, true}}) {
        std::filesystem::remove(trace);
        CoreContext ctx;
        // Must be written before the document starts, because the start call is itself expected in
        // the trace.
        WriteAt(ctx.ctx(), kCtxDebugWord, c.debug);
        ASSERT_EQ(DsplStartDocument(ctx.ctx()), 1);
        ASSERT_EQ(DsplEndDoc(ctx.ctx()), 1);
        const std::string text = std::filesystem::exists(trace) ? zq::test::ReadFileBytes(trace) : std::string();
        EXPECT_EQ(text.find("PRN:DsplStartDoc") != std::string::npos, c.traced) << c.debug;
        EXPECT_EQ(text.find("PRN:DsplEndDoc") != std::string::npos, c.traced) << c.debug;
    }
}

TEST(ModuleLibraryTest, ExportsOnlyDsplStartDoc)
{
    // RTLD_NOW resolves symbols at load time, so a module with an unresolved function fails here
    // and not at a later call.
    void* module = dlopen(ZQ_BUILD_LIB_DIR "/" ZQ_PNG_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "DsplStartDoc"), nullptr);
    EXPECT_EQ(dlsym(module, "DsplEndDoc"), nullptr);
    dlclose(module);
}

} // namespace
