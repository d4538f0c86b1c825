/*
 * Checks the keyword mapping tables of the sample UI resources from two sides. The first test
 * reads the tables through the resource loader and resolves the string ids of each entry. The
 * other two run the script that makes the resource files: once on the real table, comparing its
 * output byte for byte with the files in the resource folder, and then on broken tables that it
 * must refuse. A change to the table therefore needs a new run of the script before these tests
 * pass.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ui/WinUser.h"
#include "tests/support/ByteCompare.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"
#include "uires/LightUIResourceUniv.h"

namespace fs = std::filesystem;

namespace {

const fs::path kResourceFolder = fs::path(ZQ_TEST_DATA_DIR) / ".." / ".." / "standins" / "uiresources";

// Mirrors one 8-byte table entry as four 16-bit words. Table() copies raw bytes into it, so the
// order and size of the fields must match the resource. A publicName or displayName of 0 means
// there is none.
struct SampleResourcesEntry {
    WORD value;
    WORD publicName;
    WORD privateName;
    WORD displayName;
};

class SampleResourcesTest : public zq::test::UIResourcesFixture {
protected:
    // The one-function model is opened first because Initialize is handed the engine. Initialize
    // reports success as 1.
    std::unique_ptr<UIRes::CLightUIResourceUniv> Light()
    {
        EXPECT_EQ(OpenSections(std::string("<f>") + "<F f=\"16\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>" +
                               "</f>"),
                  S_OK);
        auto light = std::make_unique<UIRes::CLightUIResourceUniv>();
        EXPECT_EQ(light->Initialize(engine.get(), &uiPaths, 0), 1);
        return light;
    }
    // Returns the entries of one table, or an empty list when the resource is not found, so a
    // missing table and an empty one look the same to the caller.
    static std::vector<SampleResourcesEntry> Table(IUIResource& resources, WORD id)
    {
        LPCWSTR type = MAKEINTRESOURCEW(1000);
        HRSRC found = resources.FindResourceItem(MAKEINTRESOURCEW(id), type, 0);
        if (!found)
            return {};
        const auto* bytes = static_cast<const BYTE*>(LockResource(resources.LoadResourceItem(found, type)));
        const DWORD size = resources.GetResourceItemSize(found, type);
        // A table of 24 bytes gives 3 entries. A remainder would be dropped by the division below,
        // so it is reported here.
        EXPECT_EQ(size % 8, 0u) << id;
        std::vector<SampleResourcesEntry> entries(size / 8);
        std::memcpy(entries.data(), bytes, entries.size() * 8);
        return entries;
    }
};

TEST_F(SampleResourcesTest, EveryTableNamesItsOptionsWithStringsOfTheModules)
{
    auto light = Light();
    // The set lives outside the loop, so a private name must be unique across all the tables, not
    // just within its own.
    std::set<std::u16string> privateNames;
    for (WORD id = 19000; id <= 19019; ++id) {
        const std::vector<SampleResourcesEntry> entries = Table(*light, id);
        if (id == 19016) {
            EXPECT_TRUE(entries.empty()) << "no keyword uses 19016";
            continue;
        }
        ASSERT_FALSE(entries.empty()) << id;
        for (const SampleResourcesEntry& entry : entries) {
            std::u16string text;
            EXPECT_TRUE(light->GetPTString(entry.privateName, text)) << id << " value " << entry.value;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(text.rfind(u"ZQ", 0), 0u) << "private names carry the driver's mark: " << id;
            EXPECT_TRUE(privateNames.insert(text).second) << "one private name, one option: " << zq::WideToUtf8(text);
            if (entry.publicName != 0) {
                EXPECT_TRUE(light->GetPTString(entry.publicName, text)) << id << " value " << entry.value;
            }
            if (entry.displayName != 0) {
                EXPECT_TRUE(light->LoadString(entry.displayName, text)) << id << " value " << entry.value;
            }
        }
    }
    for (UINT id : {10000u, 12096u, 20135u, 57441u}) {
        std::u16string text;
        EXPECT_TRUE(light->LoadString(id, text)) << id;
    }
}

TEST_F(SampleResourcesTest, TheModuleIsWhatTheScriptMakesOfTheTable)
{
    const fs::path out = dir.path() / "made";
    const zq::test::ProcessResult made = zq::test::RunProgram(
        "/bin/bash", {(kResourceFolder / "make-pt-mappings.sh").string(),
                      (kResourceFolder / "ptmappings.table").string(), out.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::size_t files = 0;
    // The loop walks the new output rather than the resource folder, because that folder also
    // holds the script and its input.
    for (const auto& entry : fs::directory_iterator(out)) {
        ++files;
        EXPECT_TRUE(zq::test::SameBytes(zq::test::ReadFileBytes(entry.path()),
                                        zq::test::ReadFileBytes(kResourceFolder / entry.path().filename())))
            << entry.path().filename() << " is not the script's output: run the script again";
    }
    // Ids 19000 to 19019 are 20 tables, less the unused 19016, plus the description file. The
    // count catches a file the script failed to make, which the loop cannot see.
    EXPECT_EQ(files, 20u) << "the description and 19 tables";
}

TEST_F(SampleResourcesTest, TheScriptRefusesATableItCannotMakeWholeWithOneLine)
{
    // Each table has a single fault next to otherwise valid lines. A map line gives table id,
    // value, public name, private name and display id, with a dash for no public name.
    const std::pair<const char*, const char*> cases[] = {
        {"name 1 A\nmap 19000 1 A B 0\n", "private name 'B' has no name line before it"},
        {"name 1 A\nmap 19016 1 - A 0\n", "table id 19016"},
        {"name 1 A\nname 1 B\n", "string id 1 given twice"},
        {"name 1 A\nmap 19000 1 - A 0\nmap 19000 1 - A 0\n", "value 1 given twice"},
        {"name 1 A\"\n", "is not a name"},
    };
    for (const auto& [text, message] : cases) {
        const fs::path table = dir.path() / "bad.table";
        zq::test::WriteFileBytes(table, text);
        const fs::path out = dir.path() / "bad-out";
        const zq::test::ProcessResult made = zq::test::RunProgram(
            "/bin/bash", {(kResourceFolder / "make-pt-mappings.sh").string(), table.string(), out.string()});
        EXPECT_EQ(made.exitCode, 1) << text;
        EXPECT_NE(made.err.find(message), std::string::npos) << made.err;
        EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
        // The cases share one output folder, so a description left by one case would also fail
        // those after it.
        EXPECT_FALSE(fs::exists(out / "zquiptres.zqrc")) << "nothing half made";
    }
}

} // namespace
