// The full and light UI resources over the stand-in resource modules: texts,
// names of settings by the model's display names and resource ids, and raw
// resources from the module that serves their type.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Ini.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "services/LightFilePathManager.h"
#include "tests/uires/UIResourcesFixture.h"
#include "uires/LightUIResourceUniv.h"
#include "uires/UIResourceUniv.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// Functions with resource ids: 26 also carries display names; 9 names its
// elements by region and by the OEM variant of function 161; elements of 167
// carry a unit text. Item 611 is a UI sub-function.
const char kNamesModel[] =
    "<i><u><J i=\"611\" r=\"20007\"/></u></i><f>"
    "<F f=\"6\" t=\"0\" r=\"20006\" b=\"30000\"><E e=\"1\" r=\"1\"/><E e=\"2\" r=\"2\" D=\"t\"/></F>"
    "<F f=\"26\" t=\"0\" r=\"20026\" b=\"30260\"><N li=\"1033\">Media</N>"
    "<E e=\"1\" r=\"1\" D=\"t\"><N li=\"1033\">Ordinary Paper</N></E><E e=\"2\" r=\"2\"/><E e=\"3\"/></F>"
    "<F f=\"9\" t=\"0\" F=\"0x10000\" b=\"32000\">"
    "<E e=\"1\" D=\"t\" r=\"1\" rJ=\"2\" rZT=\"3\" rQW=\"4\"/><E e=\"2\" r=\"1\" rZT=\"3\"/></F>"
    "<F f=\"161\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"203\"/><E e=\"205\"/></F>"
    "<F f=\"167\" t=\"0\" r=\"20167\" b=\"31670\"><E e=\"1\" D=\"t\" r=\"1\" Us=\"mm\"/><E e=\"2\" r=\"2\"/></F>"
    "<F f=\"7\" t=\"0\" b=\"31670\"><E e=\"1\" D=\"t\" r=\"1\" Us=\"mm\"/></F>"
    "</f>";

// Opens the names model on top of the base fixture and offers helpers that turn each lookup into
// one comparable string, with failures spelled out as text. The tests can then compare success and
// failure in the same way.
class UIResourceTest : public UIResourcesFixture {
protected:
    void SetUp() override
    {
        // The base step installs the printer and writes the style template, which the full form's
        // template manager needs. A fatal failure in the next line keeps the test body from
        // running.
        UIResourcesFixture::SetUp();
        ASSERT_EQ(OpenSections(kNamesModel), S_OK);
    }

    // Takes the getter as a member pointer, so LoadString and GetPTString share one helper. A
    // failure shows whether the text was changed, as in <failed:<untouched>>.
    std::u16string Text(BOOL (IUIResource::*get)(UINT, std::u16string&), IUIResource& resources, UINT id)
    {
        std::u16string text = u"<untouched>";
        return (resources.*get)(id, text) ? text : u"<failed:" + text + u">";
    }
    std::u16string ElementName(IUIResource& resources, DWORD functionId, DWORD eid)
    {
        std::u16string text;
        return resources.GetElementName(functionId, eid, text) ? text : u"<failed>";
    }
    std::u16string FunctionName(IUIResource& resources, DWORD functionId)
    {
        std::u16string text;
        return resources.GetFunctionName(functionId, text) ? text : u"<failed>";
    }
    std::string ResourceBytes(IUIResource& resources, WORD type, WORD id)
    {
        // The type goes into the find, load and size calls alike, because the form uses it to
        // choose the module; a handle found under one type must be loaded and measured under the
        // same type. The two failure texts tell a missing resource from one that was found but
        // gave no data.
        HRSRC found = resources.FindResourceItem(MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type), 0);
        if (!found)
            return "<not found>";
        const auto* data = static_cast<const char*>(resources.LoadResourceItem(found, MAKEINTRESOURCEW(type)));
        return data ? std::string(data, resources.GetResourceItemSize(found, MAKEINTRESOURCEW(type))) : "<no data>";
    }

    // A null path manager means the fixture's own. Because modules may be loaded after Initialize,
    // tests that pass their own manager declare it before the form, so that it outlives the form.
    std::unique_ptr<UIRes::CLightUIResourceUniv> Light(WCHAR region, IFilePath* paths = nullptr)
    {
        auto light = std::make_unique<UIRes::CLightUIResourceUniv>();
        EXPECT_EQ(light->Initialize(engine.get(), paths ? paths : &uiPaths, region), 1);
        return light;
    }
};

} // namespace

TEST_F(UIResourceTest, FullFormLoadsAllThreeModules)
{
    // Declared before the full form, which is given its address, so it is destroyed after it.
    UIRes::CUIStyleTemplateManager templates;
    ASSERT_EQ(templates.Initialize(printer, &uiPaths, engine.get(), 0), 1);
    UIRes::CUIResourceUniv full;
    ASSERT_EQ(full.Initialize(&templates, &uiPaths), 1);
    EXPECT_NE(full.GetStringModule(), nullptr);
    EXPECT_NE(full.GetImageModule(), nullptr);
    // The next lookups reach all three modules: this one the strings, GetPTString the PrintTicket
    // module, and type 1030 the image module.
    EXPECT_EQ(Text(&IUIResource::LoadString, full, 3001), u"Stamps are printed in black on a printer without colour.");
    EXPECT_EQ(Text(&IUIResource::GetPTString, full, 19101), u"NorthAmericaLetter");
    // The table must consist of whole 8-byte records; the light form's test reads the first one as
    // four WORDs.
    EXPECT_EQ(ResourceBytes(full, 1000, 19000).size() % 8, 0u);
    EXPECT_GT(ResourceBytes(full, 1000, 19000).size(), 0u);
    EXPECT_EQ(ResourceBytes(full, 1030, 1), "image-module") << "the full form takes 1030 from the image module";
    EXPECT_EQ(FunctionName(full, 6), u"Color Mode");
    EXPECT_EQ(ElementName(full, 6, 1), u"Grayscale");
}

TEST_F(UIResourceTest, FullFormNeedsEveryModule)
{
    UIRes::CUIStyleTemplateManager templates;
    ASSERT_EQ(templates.Initialize(printer, &uiPaths, engine.get(), 0), 1);
    UIRes::CUIResourceUniv withoutTemplates;
    EXPECT_EQ(withoutTemplates.Initialize(nullptr, &uiPaths), 0);
    auto files = UIFiles();
    // Path id 8 is the PrintTicket module. The other two stay valid, so the failure below comes
    // from this one alone. The light form accepts the same gap at Initialize.
    files[8] = (dir.path() / "missing.so").string();
    FolderPaths withoutPrintTicket(dir.path(), files);
    UIRes::CUIResourceUniv full;
    EXPECT_EQ(full.Initialize(&templates, &withoutPrintTicket), 0);
}

TEST_F(UIResourceTest, LightFormLoadsPrintTicketTablesOnFirstUse)
{
    auto files = UIFiles();
    // Nothing exists at this path yet. Light() still has to succeed, which shows that Initialize
    // does not open the PrintTicket module.
    const fs::path later = dir.path() / "later" / "libzquiptres.so";
    files[8] = later.string();
    FolderPaths paths(dir.path(), files);
    auto light = Light(0, &paths);
    EXPECT_EQ(light->GetImageModule(), nullptr) << "not loaded before it is used";

    fs::create_directories(later.parent_path());
    // The module appears only now, after Initialize and before the first lookup of type 1000, so
    // the lookup below must be what loads it.
    fs::copy_file(BuiltModule("zquiptres"), later);
    const std::string table = ResourceBytes(*light, 1000, 19000);
    // Guards the copy of four WORDs, 8 bytes, from reading past the end of the table.
    ASSERT_GE(table.size(), 8u);
    WORD first[4] = {};
    std::memcpy(first, table.data(), sizeof(first));
    EXPECT_EQ(first[0], 9) << "A4, paper number 9";
    // The record's second WORD is a string id: 19100 resolves to ISOA4 through GetPTString in the
    // next check.
    EXPECT_EQ(first[1], 19100);
    EXPECT_EQ(Text(&IUIResource::GetPTString, *light, 19100), u"ISOA4");
    EXPECT_EQ(light->GetImageModule(), nullptr) << "the PrintTicket module alone was loaded";

    EXPECT_EQ(ResourceBytes(*light, 1030, 1), "strings-module") << "the light form takes 1030 from its strings";
    EXPECT_EQ(light->GetImageModule(), nullptr);
    // The search fails, but it has to go to the image module to find that out, so the module is
    // loaded afterwards even though nothing was found.
    EXPECT_EQ(ResourceBytes(*light, 10, 1), "<not found>");
    EXPECT_NE(light->GetImageModule(), nullptr) << "any other type loads the image module";
    // A null type selects no resource, so the result is null even though 19000 exists under type
    // 1000.
    EXPECT_EQ(light->FindAndLoadResourceItem(MAKEINTRESOURCEW(19000), nullptr), nullptr);
}

TEST_F(UIResourceTest, LightFormWithoutStringsOrEngineFails)
{
    UIRes::CLightUIResourceUniv light;
    EXPECT_EQ(light.Initialize(nullptr, &uiPaths, 0), 0);
    auto files = UIFiles();
    // Path id 6 is the string module. The light form can do without the image and PrintTicket
    // modules at Initialize, but not without this one.
    files[6] = (dir.path() / "missing.so").string();
    FolderPaths paths(dir.path(), files);
    EXPECT_EQ(light.Initialize(engine.get(), &paths, 0), 0);
}

TEST_F(UIResourceTest, UnivFormsNameTheirStrings)
{
    auto light = Light(0);
    EXPECT_EQ(light->GetDecimalSeparatorId(), 4636u);
    EXPECT_EQ(light->GetFontSizeId(), 4631u);
    EXPECT_EQ(light->GetFontFaceId(), 4630u);
    std::u16string separator;
    ASSERT_TRUE(light->GetSeparator(separator));
    EXPECT_EQ(separator, u".");
    EXPECT_EQ(Text(&IUIResource::LoadString, *light, light->GetFontSizeId()), u"9");
    EXPECT_EQ(Text(&IUIResource::LoadString, *light, light->GetFontFaceId()), u"DejaVu Sans");
    // Not initialised on purpose: the three ids are available before any module is loaded.
    UIRes::CUIResourceUniv full;
    EXPECT_EQ(full.GetDecimalSeparatorId(), 4636u);
    EXPECT_EQ(full.GetFontSizeId(), 4631u);
    EXPECT_EQ(full.GetFontFaceId(), 4630u);
}

TEST_F(UIResourceTest, StringsAreCutAndMissingOnesLeaveTheText)
{
    auto light = Light(0);
    EXPECT_EQ(Text(&IUIResource::LoadString, *light, 4), u"<failed:<untouched>>");
    // Room for six characters holds five of the text plus the terminator, so the result is cut to
    // "Setti". Building a string from the buffer relies on that terminator.
    WCHAR buffer[6] = {u'#'};
    EXPECT_TRUE(light->GetString(3003, buffer, 6));
    EXPECT_EQ(std::u16string(buffer), u"Setti");
    EXPECT_FALSE(light->GetString(4, buffer, 6));
}

TEST_F(UIResourceTest, DisplayNamesWinOverResourceIds)
{
    auto light = Light(0);
    // Function 26 has both a display name and a resource id, as does its element 1; the display
    // name is taken. Element 2 has no name, so its text comes from the resource id.
    EXPECT_EQ(FunctionName(*light, 26), u"Media") << "not the string of rscid 20026";
    EXPECT_EQ(ElementName(*light, 26, 1), u"Ordinary Paper");
    EXPECT_EQ(ElementName(*light, 26, 2), u"Photo Paper");
    EXPECT_EQ(ElementName(*light, 26, 3), u"<failed>") << "neither a name nor a resource id";
    // Item 611 is not among the model's functions but in the separate list of UI sub-functions, so
    // this lookup has to search there too.
    EXPECT_EQ(FunctionName(*light, 611), u"Copies") << "a UI sub-function item";
    EXPECT_EQ(FunctionName(*light, 161), u"<failed>");
}

TEST_F(UIResourceTest, RegionalElementNames)
{
    // The oemEid is the element of function 161 selected for the row. For region J, variant 205
    // and element 2, the model has no rJ, so the variant's rZT is used and gives "Letter (ZT)".
    // With no region, variant 203 and element 2, there is no rQW either, so the plain r gives
    // "Letter".
    struct Case {
        WCHAR region;
        DWORD oemEid;
        DWORD eid;
        const char16_t* name;
    };
    // clang-format off
    const Case cases[] = {
        {u'J', 1, 1, u"Letter (Japan)"}, // the regional rscid first
        {u'J', 205, 2, u"Letter (ZT)"},  // no rscid_jp: the OEM variant picks rscid_oemzt
        {u'J', 1, 2, u"Letter"},
        {0, 205, 1, u"Letter (ZT)"},     // no region: straight to the OEM variant
        {0, 203, 1, u"Letter (QW)"},
        {0, 203, 2, u"Letter"},          // the variant's attribute is missing: rscid
        {u'W', 1, 1, u"Letter"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Selected before the form is built, so the row's variant is in force during both
        // Initialize and the lookup.
        Select(161, c.oemEid);
        auto light = Light(c.region);
        EXPECT_EQ(ElementName(*light, 9, c.eid), c.name)
            << "region " << static_cast<int>(c.region) << " variant " << c.oemEid << " element " << c.eid;
    }
}

TEST_F(UIResourceTest, OutputSizeNamesCarryTheirUnit)
{
    auto light = Light(0);
    EXPECT_EQ(ElementName(*light, 167, 1), u"Small (mm)");
    EXPECT_EQ(ElementName(*light, 167, 2), u"Large") << "no unit text";
    // Function 7 gives its element the same base, id and unit as element 1 of function 167, so the
    // function number alone explains the missing suffix.
    EXPECT_EQ(ElementName(*light, 7, 1), u"Small") << "only function 167 appends it";
    std::u16string unit;
    // The unit can still be read on its own for function 7, and the text comes with its leading
    // space and brackets.
    ASSERT_TRUE(light->GetElementUnitName(7, 1, unit));
    EXPECT_EQ(unit, u" (mm)");
}

TEST_F(UIResourceTest, ReloadLanguageModuleTakesPathIdSix)
{
    auto light = Light(0);
    auto files = UIFiles();
    // The image module is put in the string module's slot. String 2000 then reads as a colour
    // text, which shows that strings now come from the newly loaded file.
    files[6] = BuiltModule("zquicres").string();
    FolderPaths other(dir.path(), files);
    ASSERT_TRUE(light->ReloadLanguageModule(&other));
    EXPECT_EQ(Text(&IUIResource::LoadString, *light, 2000), u"RGB(255,128,0)");
    files[6] = (dir.path() / "missing.so").string();
    FolderPaths missing(dir.path(), files);
    EXPECT_FALSE(light->ReloadLanguageModule(&missing));
    EXPECT_FALSE(light->ReloadLanguageModule(nullptr));
}

TEST_F(UIResourceTest, ModulesAreNamedByTheDriverIniFile)
{
    const std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
    // Maps the Windows driver folder to a host directory, where the INI file and the modules are
    // then placed side by side.
    const fs::path host = zq::MapWindowsPath(folder.c_str());
    fs::create_directories(host);
    fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQDRV.INI", host / "ZQDRV.INI");
    for (auto [built, installed] : {std::pair{"zquires", "libZQUIRES.so"}, std::pair{"zquicres", "libZQUICRES.so"},
                                    std::pair{"zquiptres", "libZQUIPTRES.so"}})
        fs::copy_file(BuiltModule(built), host / installed);
    // The real path manager replaces the fixture's fixed table here, so the module paths must come
    // from the INI file.
    FileUtil::CLightFilePathManager paths;
    ASSERT_EQ(paths.Initialize(nullptr, (folder + u"\\ZQDRV.INI").c_str()), 1);
    auto light = Light(0, &paths);
    EXPECT_EQ(Text(&IUIResource::LoadString, *light, 10001), u"ORVIX Universal");
    EXPECT_EQ(Text(&IUIResource::GetPTString, *light, 19102), u"ZQCustomPaperSize");
    // Type 10 is served by the image module, so even a failed search loads it. Together with the
    // two texts above, the next check shows that all three modules were located.
    EXPECT_EQ(ResourceBytes(*light, 10, 2000), "<not found>");
    EXPECT_NE(light->GetImageModule(), nullptr);
}
