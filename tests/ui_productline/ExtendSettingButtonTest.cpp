// The extended-setting buttons of the two lines and the printer-setting
// button: which dialog a chord held at the click opens, when a chord falls
// through to the plain click, and what the printer-setting module is handed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/ui/UiDriver.h"
#include "standins/StandinFiles.h"
#include "tests/ui_framework/TestControls.h"
#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/framework/ControlInterfaces.h"
#include "ui/productline/ExtendSettingButton.h"
#include "ui/productline/ExtendSettingButtonPage.h"
#include "ui/productline/InkButtonFactories.h"
#include "ui/productline/PrinterSettingButton.h"

using namespace zq::test;
namespace fs = std::filesystem;

namespace {

// These ids must match the style template below: 7200 is the page and 7201 to 7203 its buttons.
// 7210 and 7220 reach a button through its node's OI and OI2, whereas 5660, 5680 and 58051 appear
// in no button node, so the button code itself supplies them.
constexpr WORD kExtendSettingButtonPage = 7200;
constexpr DWORD kButtonWithSecond = 7201, kButtonWithoutSecond = 7202, kPrinterSetting = 7203;
constexpr WORD kOwnDialog = 7210, kSecondDialog = 7220;
constexpr WORD kFirstExtended = 5660, kSecondExtended = 5680, kService = 58051;
// Sections lists this language first under function 114, and the expected module calls carry the
// same number, so the two must change together.
constexpr WORD kLanguage = 1041;
// A module path that names no file.
constexpr char kMissingModule[] = "missing";

// The dialogs of the tests, added to the framework's style template.
const char kExtendSettingButtonDialogs[] = R"(
    <DG DI="7200">
      <CL CL="7201" T="385" OI="7210" OI2="7220"/>
      <CL CL="7202" T="385" OI="7210"/>
      <CL CL="7203" T="492"/>
      <CL CL="1" T="17"/>
      <CL CL="2" T="18"/>
    </DG>
    <DG DI="7210"><CL CL="1" T="17"/><CL CL="2" T="18"/></DG>
    <DG DI="7220"><CL CL="1" T="17"/><CL CL="2" T="18"/></DG>
    <DG DI="5660"><CL CL="1" T="17"/><CL CL="2" T="18"/></DG>
    <DG DI="5680"><CL CL="1" T="17"/><CL CL="2" T="18"/></DG>
    <DG DI="58051"><CL CL="1" T="17"/><CL CL="2" T="18"/></DG>
)";

// The dialogs go in just before the first closing DI tag, which makes them the last children of
// that element. A template without the tag makes find return npos, and insert then throws.
std::string StyleWithDialogs()
{
    std::string style = DialogStyleTemplate();
    style.insert(style.find("</DI>"), kExtendSettingButtonDialogs);
    return style;
}

// The model: the line, the two chord entries of the UI information in the
// given states (0: no entry), whether item 476 exists and the UI language.
struct Model {
    DWORD line = 1;
    int entry511 = 3;
    int entry512 = 3;
    bool item476 = true;
};

std::string EntryXml(DWORD id, int state)
{
    // An entry shown and enabled has state 3, one marked hidden state 1.
    if (state == 0)
        return {};
    // State 3 gives <J i="511"/> for id 511; any other non-zero state adds S="f", which is how the
    // hidden entry is written.
    return "<J i=\"" + std::to_string(id) + "\"" + (state == 3 ? "" : " S=\"f\"") + "/>";
}

// Builds on the fixture's sections for the line and puts the model's entries straight after the
// opening tags, ahead of whatever the fixture already lists there. Both tags must occur literally,
// because replace throws when find returns npos.
std::string Sections(const Model& model)
{
    std::string sections = ProductLineSections(model.line);
    sections.replace(sections.find("<u>"), 3, "<u>" + EntryXml(511, model.entry511) + EntryXml(512, model.entry512));
    std::string functions = ListFunction(114, {{kLanguage, 0}, {1033, 0}});
    // Without item 476 the function is left out altogether rather than written with other values,
    // so the tests cover its absence.
    if (model.item476)
        functions += ListFunction(476, {{1, 0}, {0, 0}});
    sections.replace(sections.find("<f>"), 3, "<f>" + functions);
    return sections;
}

class ExtendSettingButtonTest : public ProductLineFixture {
protected:
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        // Both factory sets are filled again before each test, since OpenPageLine overwrites the
        // ink set with an empty one.
        UIProc::RegisterInkButtonFactories(UIProc::InkLineFactories(), UIProc::PageLineFactories());
        // Key state lives outside the fixture object, so it is cleared on both sides of a test; a
        // key left down would turn a plain click into a chord.
        zq::ui::ReleaseAllKeys();
        WriteStyle(StyleWithDialogs());
    }
    void TearDown() override
    {
        zq::ui::ReleaseAllKeys();
        ProductLineFixture::TearDown();
    }

    // Opens the line's package and then points its data at a path table holding the
    // printer-setting module. A null settingModule adds no path, kMissingModule adds a path in the
    // test folder to a file the fixture does not create, and any other name is looked up among the
    // built modules.
    bool OpenModel(const Model& model, const char* settingModule = "zqprtset")
    {
        if (!OpenLineSections(Sections(model)))
            return false;
        auto files = FrameworkFiles();
        // The std::string conversion makes this a comparison of text; comparing the two char
        // pointers would depend on where the literals are stored.
        if (settingModule)
            files[UIProc::kPrinterSettingModulePathId] = std::string(settingModule) == kMissingModule
                                                             ? (dir.path() / "libZQNONE.so").string()
                                                             : BuiltModule(settingModule).string();
        modulePaths = std::make_unique<FolderPaths>(dir.path(), files);
        // The data receives a raw pointer, so modulePaths has to stay alive for as long as a
        // control may look up a path.
        data->paths = modulePaths.get();
        return true;
    }

    // Every dialog a chord may open records that it opened and ends with
    // the answer (1 OK, 2 Cancel).
    void AnswerDialogs(int answer)
    {
        for (WORD id : {kOwnDialog, kSecondDialog, kFirstExtended, kSecondExtended, kService}) {
            // id and answer are captured by value because the script runs after this loop has
            // ended. The answer doubles as the control id of the button to press: 1 and 2 are the
            // CL entries of each dialog in the template.
            zq::ui::SetDialogScript(id, [this, id, answer](HWND dialog) {
                // Recorded before the button is pressed, so nested or successive dialogs would
                // appear in the order they opened.
                opened.push_back(id);
                zq::ui::ClickButton(GetDlgItem(dialog, answer));
            });
        }
    }

    struct Click {
        // Stays at -1 when the control is missing or is no IButton, which keeps that case apart
        // from the real answers 0 and 1.
        int answer = -1;
        std::string kind; // the class the factory made
        HWND page = nullptr;
    };
    // The page runs; with the keys held, the button's click is asked for its
    // answer; then the page is cancelled.
    Click ClickWith(DWORD controlId, std::initializer_list<WORD> keys)
    {
        Click click;
        // The script does its work while RunDialog has the page up, and it fills click by
        // reference. The final cancel ends the page, so click is complete when RunDialog returns.
        zq::ui::SetDialogScript(kExtendSettingButtonPage, [&](HWND page) {
            click.page = page;
            UIProc::CComCtrl* control = DialogOf(page)->FindControl(controlId);
            if (dynamic_cast<UIProc::CExtendSettingButton*>(control))
                click.kind = "ink";
            else if (dynamic_cast<UIProc::CExtendSettingButtonPage*>(control))
                click.kind = "page";
            else if (dynamic_cast<UIProc::CPrinterSettingButton*>(control))
                click.kind = "printer setting";
            auto* button = dynamic_cast<UIProc::IButton*>(control);
            // The keys go down just before OnClick and stay down while any dialog it opens runs
            // its own script. They are released before the page is cancelled, so the cancel click
            // sees no chord.
            for (WORD key : keys)
                zq::ui::SetKeyDown(key, true);
            // OnClick is called directly instead of through a click message, because the tests
            // need its return value.
            if (button)
                click.answer = button->OnClick();
            zq::ui::ReleaseAllKeys();
            zq::ui::ClickButton(GetDlgItem(page, IDCANCEL));
        });
        manager->RunDialog(nullptr, package.get(), kExtendSettingButtonPage);
        return click;
    }

    // Reads back the calls the module has written to its file, one per line. A file that does not
    // exist means no call was made and gives an empty list.
    static std::vector<std::string> ModuleCalls()
    {
        std::vector<std::string> lines;
        const fs::path file = zq::standin::DataFile(zq::standin::prtsetting::kFolder, zq::standin::prtsetting::kCalls);
        if (!fs::exists(file))
            return lines;
        std::string text = ReadFileBytes(file);
        // Each pass cuts up to the next newline and restarts behind it: "a\nb\n" gives "a" and
        // "b". Text after the last newline is dropped.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // Lower-case hex without a prefix, which has to match the way the module writes the window
    // handle in its call line.
    static std::string Hex(HWND window)
    {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
        return text;
    }

    std::unique_ptr<FolderPaths> modulePaths;
    // Collects ids across clicks until a test clears it. GoogleTest builds a new fixture object
    // per test, so it starts empty.
    std::vector<WORD> opened;
};

constexpr WORD kCtrl = VK_CONTROL, kAlt = VK_MENU;

} // namespace

// Each row opens a fresh package and clicks once. For Ctrl+1+2 with entry 511 hidden, the first
// chord fails its condition while 512 is at 3, so 5680 opens. Ctrl+3 behaves differently: on
// button 7202, which has no OI2, it does not fall through to 7210 but opens nothing and answers 0.
TEST_F(ExtendSettingButtonTest, InkChordsOpenTheirDialogsOnlyWhileTheirConditionsHold)
{
    const struct {
        const char* name;
        Model model;
        std::initializer_list<WORD> keys;
        DWORD button;
        std::vector<WORD> opened;
        int answer;
    } cases[] = {
        {"Ctrl+1 with entry 511 at 3", {1, 3, 3, true}, {kCtrl, '1'}, kButtonWithSecond, {kFirstExtended}, 1},
        {"Ctrl+1 with entry 511 hidden falls through to the plain click",
         {1, 1, 3, true},
         {kCtrl, '1'},
         kButtonWithSecond,
         {kOwnDialog},
         1},
        {"Ctrl+1 without entry 511 falls through", {1, 0, 3, true}, {kCtrl, '1'}, kButtonWithSecond, {kOwnDialog}, 1},
        {"Ctrl+1+2 with 511 hidden takes the second chord",
         {1, 1, 3, true},
         {kCtrl, '1', '2'},
         kButtonWithSecond,
         {kSecondExtended},
         1},
        {"Ctrl+2 with entry 512 at 3", {1, 3, 3, true}, {kCtrl, '2'}, kButtonWithSecond, {kSecondExtended}, 1},
        {"Ctrl+2 with entry 512 hidden", {1, 3, 1, true}, {kCtrl, '2'}, kButtonWithSecond, {kOwnDialog}, 1},
        {"Ctrl+3 opens the node's second dialog", {1, 3, 3, true}, {kCtrl, '3'}, kButtonWithSecond, {kSecondDialog}, 1},
        {"Ctrl+3 without a second dialog opens nothing and answers 0",
         {1, 3, 3, true},
         {kCtrl, '3'},
         kButtonWithoutSecond,
         {},
         0},
        {"Ctrl+Alt+4 with item 476", {1, 3, 3, true}, {kCtrl, kAlt, '4'}, kButtonWithSecond, {kService}, 1},
        {"Ctrl+Alt+4 without item 476", {1, 3, 3, false}, {kCtrl, kAlt, '4'}, kButtonWithSecond, {kOwnDialog}, 1},
        {"Alt+4 without Ctrl", {1, 3, 3, true}, {kAlt, '4'}, kButtonWithSecond, {kOwnDialog}, 1},
        {"a plain click", {1, 3, 3, true}, {}, kButtonWithSecond, {kOwnDialog}, 1},
        // A page printer in the universal package gets the ink button.
        {"Ctrl+1 on a page printer", {2, 3, 3, true}, {kCtrl, '1'}, kButtonWithSecond, {kFirstExtended}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package.reset();
        ASSERT_TRUE(OpenModel(c.model));
        opened.clear();
        AnswerDialogs(IDOK);
        const Click click = ClickWith(c.button, c.keys);
        EXPECT_EQ(click.kind, "ink");
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(click.answer, c.answer);
    }
    EXPECT_TRUE(ModuleCalls().empty()) << "the ink button never calls the printer-setting module";
}

TEST_F(ExtendSettingButtonTest, AChordDialogCancelledAnswersZero)
{
    ASSERT_TRUE(OpenModel({}));
    AnswerDialogs(IDCANCEL);
    EXPECT_EQ(ClickWith(kButtonWithSecond, {kCtrl, '1'}).answer, 0);
    EXPECT_EQ(ClickWith(kButtonWithSecond, {kCtrl, kAlt, '4'}).answer, 0);
    // The list is not cleared between the two clicks, so it also shows that both chords did open
    // their dialogs before the cancel turned the answer into 0.
    EXPECT_EQ(opened, (std::vector<WORD>{kFirstExtended, kService}));
}

// The page sub-manager alone makes the page line's buttons, as in the page
// line's own package.
class ExtendSettingButtonPageTest : public ExtendSettingButtonTest {
protected:
    bool OpenPageLine(const Model& model, const char* settingModule = "zqprtset")
    {
        UIProc::InkLineFactories() = UIProc::CProductLineFactories();
        return OpenModel(model, settingModule);
    }
};

TEST_F(ExtendSettingButtonPageTest, CtrlAltZWinsOverCtrlAltFourAndHandsThePrinterToTheModule)
{
    Model model;
    model.line = 2;
    ASSERT_TRUE(OpenPageLine(model));
    AnswerDialogs(IDOK);
    // Item 476 exists here, so Ctrl+Alt+4 would qualify by itself. The empty opened list below
    // proves that Z was decided first.
    const Click click = ClickWith(kButtonWithSecond, {kCtrl, kAlt, 'Z', '4'});
    EXPECT_EQ(click.kind, "page");
    EXPECT_EQ(click.answer, 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(ModuleCalls(),
              (std::vector<std::string>{"ZQPrinterAdjustmentSetting " + Hex(click.page) + " 1041 Office 0"}));
}

TEST_F(ExtendSettingButtonPageTest, CtrlAltFourOpensTheServiceDialogOnlyWithItem476)
{
    Model model;
    model.line = 2;
    ASSERT_TRUE(OpenPageLine(model));
    AnswerDialogs(IDOK);
    EXPECT_EQ(ClickWith(kButtonWithSecond, {kCtrl, kAlt, '4'}).answer, 1);
    EXPECT_EQ(opened, std::vector<WORD>{kService});

    model.item476 = false;
    package.reset();
    ASSERT_TRUE(OpenPageLine(model));
    opened.clear();
    AnswerDialogs(IDCANCEL);
    // The plain click: its own dialog, cancelled; a button answers 1.
    EXPECT_EQ(ClickWith(kButtonWithSecond, {kCtrl, kAlt, '4'}).answer, 1);
    EXPECT_EQ(opened, std::vector<WORD>{kOwnDialog});
    // The page button knows no Ctrl+1.
    opened.clear();
    ClickWith(kButtonWithSecond, {kCtrl, '1'});
    EXPECT_EQ(opened, std::vector<WORD>{kOwnDialog});
    EXPECT_TRUE(ModuleCalls().empty());
}

TEST_F(ExtendSettingButtonPageTest, WithoutTheAdjustmentCtrlAltZIsAPlainClick)
{
    Model model;
    model.line = 2;
    // The cast gives all three elements the type const char*; a bare nullptr would stop the list's
    // type from being deduced.
    for (const char* module : {static_cast<const char*>(nullptr), "zqprtsetnoadjust", kMissingModule}) {
        SCOPED_TRACE(module ? module : "no path");
        package.reset();
        ASSERT_TRUE(OpenPageLine(model, module));
        opened.clear();
        AnswerDialogs(IDOK);
        // Ctrl+Alt+4 is held too, but a missing module ends in the plain click.
        EXPECT_EQ(ClickWith(kButtonWithSecond, {kCtrl, kAlt, 'Z', '4'}).answer, 1);
        EXPECT_EQ(opened, std::vector<WORD>{kOwnDialog});
    }
    EXPECT_TRUE(ModuleCalls().empty());
}

TEST_F(ExtendSettingButtonPageTest, ThePrinterSettingButtonCallsTheModuleWhateverTheKeys)
{
    Model model;
    model.line = 2;
    ASSERT_TRUE(OpenPageLine(model));
    // The same chord on the extended-setting button calls ZQPrinterAdjustmentSetting; here the
    // plain ZQPrinterSetting is expected, so the keys must have no effect.
    const Click click = ClickWith(kPrinterSetting, {kCtrl, kAlt, 'Z'});
    EXPECT_EQ(click.kind, "printer setting");
    EXPECT_EQ(click.answer, 1);
    EXPECT_EQ(ModuleCalls(), (std::vector<std::string>{"ZQPrinterSetting " + Hex(click.page) + " 1041 Office 0"}));
}

TEST_F(ExtendSettingButtonPageTest, ThePrinterSettingButtonWithoutItsModule)
{
    Model model;
    model.line = 2;
    // No path: 0; a path whose module does not load: 1; a module without
    // the export: 1, nothing called.
    const std::pair<const char*, int> cases[] = {{nullptr, 0}, {kMissingModule, 1}, {"zqportal", 1}};
    for (const auto& [module, answer] : cases) {
        SCOPED_TRACE(module ? module : "no path");
        package.reset();
        ASSERT_TRUE(OpenPageLine(model, module));
        EXPECT_EQ(ClickWith(kPrinterSetting, {}).answer, answer);
    }
    // Checked after the loop, so one assertion covers all three cases.
    EXPECT_TRUE(ModuleCalls().empty());
}
