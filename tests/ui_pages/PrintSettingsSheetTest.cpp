// The sample ink printer's printing preferences driven as a user drives them:
// the main page's paper size, media type, page layout, quality, two-sided
// printing with its binding margin, page order, orientation and the colour
// chosen from the popup menu; after OK the DEVMODE the sheet gives back
// carries every choice, as a second sheet opened with it shows. A user preset
// saved, chosen, hidden and moved on that page keeps the user's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ComPropSheet.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/UiDriver.h"
#include "platform/ui/WindowRenderer.h"
#include "tests/support/DocumentSheet.h"
#include "tests/support/DriverInstallation.h"
#include "tests/support/ListViewItems.h"
#include "tests/support/TestSupport.h"
#include "tests/uires/UIResourcesFixture.h"

using namespace zq::test;

namespace {

// Controls of the main page of the sample template.
namespace MainPage {
inline constexpr int MediaType = 1001, Quality = 1002, PaperSize = 1006, Portrait = 1010, Landscape = 1013,
                     PageLayout = 1040, ColorMenu = 1041, TwoSided = 1402, BindingMargin = 1406,
                     BindingMarginSpin = 1407, OrderFirst = 1409, OrderSecond = 1410, OrderThird = 1411;
} // namespace MainPage

// The sample model's photo paper and automatic colour: entries 1 and 2 of
// their lists.
constexpr int kPhotoPaper = 1;
constexpr int kAutomaticColour = 2;

const int kCombos[] = {MainPage::MediaType, MainPage::Quality, MainPage::PaperSize, MainPage::PageLayout,
                       MainPage::ColorMenu};
const int kButtons[] = {MainPage::Portrait,   MainPage::Landscape,   MainPage::TwoSided,
                        MainPage::OrderFirst, MainPage::OrderSecond, MainPage::OrderThird};

std::u16string ComboItem(HWND combo, int index)
{
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return {};
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return text.c_str();
}

std::vector<std::u16string> ComboItems(HWND combo)
{
    std::vector<std::u16string> items;
    const auto count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        items.push_back(ComboItem(combo, i));
    return items;
}

int FindItem(HWND combo, const std::u16string& text)
{
    const std::vector<std::u16string> items = ComboItems(combo);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return static_cast<int>(i);
    return -1;
}

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// What the main page shows: each combo's selection (index and text), each
// button's check state and the binding margin's text.
struct PageState {
    std::map<int, LRESULT> index;
    std::map<int, std::u16string> selected;
    std::map<int, LRESULT> checked;
    std::u16string margin;

    bool operator==(const PageState&) const = default;
};

PageState ReadPage(HWND page)
{
    PageState state;
    for (int id : kCombos) {
        HWND combo = GetDlgItem(page, id);
        state.index[id] = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        state.selected[id] = ComboItem(combo, static_cast<int>(state.index[id]));
    }
    for (int id : kButtons)
        state.checked[id] = SendMessageW(GetDlgItem(page, id), BM_GETCHECK, 0, 0);
    state.margin = zq::ui::WindowText(GetDlgItem(page, MainPage::BindingMargin));
    return state;
}

std::string Describe(const PageState& state)
{
    std::string text;
    for (const auto& [id, item] : state.selected)
        text += std::to_string(id) + "=" + Narrow(item) + "(" + std::to_string(state.index.at(id)) + ") ";
    for (const auto& [id, check] : state.checked)
        text += std::to_string(id) + (check == BST_CHECKED ? "=on " : "=off ");
    return text + "margin=" + Narrow(state.margin);
}

class PrintSettingsSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(driver.Ready()) << driver.Error();
        ASSERT_TRUE(driver.InstallDataManagerModules()) << driver.Error();
        namespace fs = std::filesystem;
        const fs::path folder = DriverInstallation::DriverFolder();
        DriverInstallation::InstallHelpModule();
        fs::copy_file(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML", folder / "ZQUSTX.XML",
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(LoadDriver());
    }
    void TearDown() override
    {
        zq::ui::ClearScripts();
        zq::ui::ClearMenus();
    }

    bool LoadDriver()
    {
        sheets_ = std::make_unique<DriverSheets>(driver.Printer(DriverLine::Ink), kInkPrinterName);
        return sheets_->Loaded();
    }

    // Opens the printing preferences (with the DEVMODE given, if any) on the
    // main page and runs the script there; the DEVMODE the sheet gives back
    // after OK, empty after Cancel.
    std::vector<BYTE> RunSheet(std::vector<BYTE> in, const std::function<void(HWND page)>& script, bool ok)
    {
        LONG shown = 0;
        std::vector<BYTE> out = sheets_->RunDocumentSheet(
            std::move(in),
            [&](HWND sheet) { script(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))); }, ok,
            &shown);
        EXPECT_EQ(shown, ok ? CPSUI_OK : CPSUI_CANCEL);
        return out;
    }

    ScopedSystemRoot root;
    ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    DriverInstallation driver{std::filesystem::path(ZQ_SAMPLE_DRIVER_DIR)};

private:
    std::unique_ptr<DriverSheets> sheets_;
};

// Chooses the item of the combo as a user does; its text.
std::u16string Choose(HWND page, int id, int index)
{
    HWND combo = GetDlgItem(page, id);
    EXPECT_TRUE(zq::ui::SelectComboItem(combo, index)) << "control " << id << " item " << index;
    return ComboItem(combo, index);
}

} // namespace

TEST_F(PrintSettingsSheetTest, EveryChoiceOfTheMainPageTravelsInTheReturnedDevmode)
{
    PageState defaults;
    RunSheet(
        {}, [&](HWND page) { defaults = ReadPage(page); }, false);

    PageState chosen;
    std::vector<BYTE> devMode = RunSheet(
        {},
        [&](HWND page) {
            EXPECT_TRUE(zq::ui::SelectComboItem(GetDlgItem(page, MainPage::PaperSize),
                                                FindItem(GetDlgItem(page, MainPage::PaperSize), u"Letter")));
            EXPECT_TRUE(zq::ui::SelectComboItem(GetDlgItem(page, MainPage::MediaType), kPhotoPaper));
            EXPECT_TRUE(
                zq::ui::SelectComboItem(GetDlgItem(page, MainPage::PageLayout),
                                        FindItem(GetDlgItem(page, MainPage::PageLayout), u"4 pages per sheet")));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(page, MainPage::TwoSided)));
            EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(page, MainPage::BindingMargin), u"2.4"));
            EXPECT_TRUE(zq::ui::ClickUpDown(GetDlgItem(page, MainPage::BindingMarginSpin), true));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(page, MainPage::OrderSecond)));
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(page, MainPage::Landscape)));
            EXPECT_EQ(zq::ui::ChooseMenuItem(GetDlgItem(page, MainPage::ColorMenu), kAutomaticColour),
                      zq::ui::MenuOutcome::Chosen);
            chosen = ReadPage(page);
        },
        true);
    ASSERT_FALSE(devMode.empty());

    // Every control shows the user's choice, not its default.
    EXPECT_EQ(chosen.selected[MainPage::PaperSize], u"Letter") << Describe(chosen);
    EXPECT_EQ(chosen.index[MainPage::MediaType], kPhotoPaper);
    EXPECT_EQ(chosen.selected[MainPage::PageLayout], u"4 pages per sheet");
    EXPECT_EQ(chosen.index[MainPage::ColorMenu], kAutomaticColour);
    EXPECT_EQ(chosen.checked[MainPage::TwoSided], BST_CHECKED);
    EXPECT_EQ(chosen.checked[MainPage::OrderSecond], BST_CHECKED);
    EXPECT_EQ(chosen.checked[MainPage::Landscape], BST_CHECKED);
    EXPECT_EQ(chosen.checked[MainPage::Portrait], BST_UNCHECKED);
    EXPECT_EQ(chosen.margin, u"2.5") << "typed 2.4, then one step up";
    for (int id : kCombos)
        if (id != MainPage::Quality) {
            EXPECT_NE(chosen.index[id], defaults.index[id]) << id << " starts where the test ends";
        }

    const auto* returned = reinterpret_cast<const DEVMODEW*>(devMode.data());
    EXPECT_EQ(returned->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_NE(returned->dmDuplex, DMDUP_SIMPLEX);

    // A fresh sheet opened with the returned DEVMODE shows every choice.
    PageState reopened;
    RunSheet(
        devMode, [&](HWND page) { reopened = ReadPage(page); }, false);
    EXPECT_EQ(reopened, chosen) << "chosen:   " << Describe(chosen) << "\nreopened: " << Describe(reopened);
}

namespace {

// The preset list of the main page, the button that opens the user preset
// dialog, and that dialog's controls.
namespace PresetControls {
inline constexpr int PageList = 1000, DialogButton = 1042;
inline constexpr WORD Dialog = 291;
inline constexpr int List = 1850, Icons = 1851, Name = 1852, Comment = 1853, Save = 1856, Up = 1858, Hide = 1861;
} // namespace PresetControls

constexpr DWORD kSavedPreset = 10000;
constexpr DWORD kModelPresetTwo = 2;

// The preset ids a list view shows, in item order.
std::vector<DWORD> ListedPresets(HWND list) { return zq::test::ListViewItemData(list); }

int ItemOf(HWND list, DWORD id)
{
    const std::vector<DWORD> ids = ListedPresets(list);
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

std::u16string ItemText(HWND list, int index) { return zq::test::ListViewCellText(list, index); }

int SelectedItem(HWND list) { return zq::test::ListViewSelection(list); }

} // namespace

// Saving the current settings as a user preset, finding it on the page,
// leaving and choosing it again, then hiding it and moving a model preset up:
// the order and the hidden mark are the user's and a new sheet shows them.
TEST_F(PrintSettingsSheetTest, AUserPresetIsSavedChosenAgainHiddenAndKeptInTheUsersOrder)
{
    using namespace PresetControls;
    std::vector<DWORD> pageOrder;
    std::vector<BYTE> devMode = RunSheet(
        {},
        [&](HWND page) {
            HWND list = GetDlgItem(page, PageList);
            HWND media = GetDlgItem(page, MainPage::MediaType);
            ASSERT_EQ(ItemOf(list, kSavedPreset), -1);
            ASSERT_EQ(ListedPresets(list), (std::vector<DWORD>{0, 1, 2}));
            EXPECT_EQ(ItemText(list, 0), u"Default Settings") << "the model presets are named by the model";
            EXPECT_EQ(ItemText(list, 1), u"Everyday Printing");
            EXPECT_EQ(ItemText(list, 2), u"Quick Printing");
            Choose(page, MainPage::MediaType, kPhotoPaper);

            zq::ui::SetDialogScript(Dialog, [&](HWND dialog) {
                EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, Name), u"Photos on A4"));
                EXPECT_TRUE(zq::ui::ReplaceText(GetDlgItem(dialog, Comment), u"Glossy paper"));
                EXPECT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, Icons), 1));
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, Save)));
                EXPECT_NE(ItemOf(GetDlgItem(dialog, List), kSavedPreset), -1) << "saved into the dialog's list";
                zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
            });
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, DialogButton)));
            const int saved = ItemOf(list, kSavedPreset);
            ASSERT_NE(saved, -1) << "the page lists the new preset";
            EXPECT_EQ(ItemText(list, saved), u"Photos on A4");

            // Leaving the preset deselects the list; choosing it brings the
            // setting back.
            ASSERT_TRUE(zq::ui::ClickListViewItem(list, saved));
            EXPECT_EQ(SelectedItem(list), saved);
            Choose(page, MainPage::MediaType, 0);
            EXPECT_EQ(SelectedItem(list), -1) << "a setting left the preset";
            ASSERT_TRUE(zq::ui::ClickListViewItem(list, ItemOf(list, kSavedPreset)));
            EXPECT_EQ(SendMessageW(media, CB_GETCURSEL, 0, 0), kPhotoPaper) << "the preset's media type returns";
            EXPECT_EQ(SelectedItem(list), ItemOf(list, kSavedPreset));

            // Hidden from the page, and model preset 2 one place up.
            zq::ui::SetDialogScript(Dialog, [&](HWND dialog) {
                HWND all = GetDlgItem(dialog, List);
                EXPECT_TRUE(zq::ui::ClickListViewItem(all, ItemOf(all, kSavedPreset)));
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, Hide)));
                EXPECT_TRUE(zq::ui::ClickListViewItem(all, ItemOf(all, kModelPresetTwo)));
                EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(dialog, Up)));
                EXPECT_EQ(ListedPresets(all), (std::vector<DWORD>{0, 2, 1, kSavedPreset})) << "hidden ones stay here";
                zq::ui::ClickButton(GetDlgItem(dialog, IDOK));
            });
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, DialogButton)));
            pageOrder = ListedPresets(list);
        },
        true);
    ASSERT_FALSE(devMode.empty());
    EXPECT_EQ(pageOrder, (std::vector<DWORD>{0, 2, 1})) << "the hidden preset leaves the page";

    // One little-endian word per preset, bit 15 for hidden.
    std::vector<BYTE> bytes(64);
    DWORD size = static_cast<DWORD>(bytes.size());
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver", u"PresetOrder",
                           RRF_RT_ANY, nullptr, bytes.data(), &size),
              ERROR_SUCCESS);
    bytes.resize(size);
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x10, 0xA7}));

    // A new sheet shows the same order, and the dialog the hidden preset.
    std::vector<DWORD> reopened;
    std::vector<DWORD> inDialog;
    RunSheet(
        {},
        [&](HWND page) {
            reopened = ListedPresets(GetDlgItem(page, PageList));
            zq::ui::SetDialogScript(Dialog, [&](HWND dialog) {
                inDialog = ListedPresets(GetDlgItem(dialog, List));
                zq::ui::ClickButton(GetDlgItem(dialog, IDCANCEL));
            });
            EXPECT_TRUE(zq::ui::ClickButton(GetDlgItem(page, DialogButton)));
        },
        false);
    EXPECT_EQ(reopened, (std::vector<DWORD>{0, 2, 1}));
    EXPECT_EQ(inDialog, (std::vector<DWORD>{0, 2, 1, kSavedPreset}));
}

TEST_F(PrintSettingsSheetTest, TheColourMenusChoiceIsDrawnInTheComboUnderItsName)
{
    RunSheet(
        {},
        [&](HWND page) {
            HWND combo = GetDlgItem(page, MainPage::ColorMenu);
            EXPECT_EQ(ComboItems(combo), (std::vector<std::u16string>{u"Grayscale", u"Color", u"Automatic"}));
            EXPECT_EQ(ComboItem(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))), u"Color");
            zq::PixelBuffer before;
            ASSERT_TRUE(zq::ui::RenderWindow(combo, before));

            ASSERT_EQ(zq::ui::ChooseMenuItem(combo, kAutomaticColour), zq::ui::MenuOutcome::Chosen);
            EXPECT_EQ(ComboItem(combo, static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0))), u"Automatic");
            zq::PixelBuffer after;
            ASSERT_TRUE(zq::ui::RenderWindow(combo, after));
            ASSERT_EQ(after.width, before.width);
            ASSERT_EQ(after.height, before.height);
            EXPECT_NE(after.rgba, before.rgba) << "the closed combo draws the chosen entry's name";

            // The menu dismissed without a choice leaves the drawing alone.
            EXPECT_EQ(zq::ui::ChooseMenuItem(combo, 0, false), zq::ui::MenuOutcome::Dismissed);
            zq::PixelBuffer dismissed;
            ASSERT_TRUE(zq::ui::RenderWindow(combo, dismissed));
            EXPECT_EQ(dismissed.rgba, after.rgba);
        },
        false);
}

TEST_F(PrintSettingsSheetTest, TheQualityAndMediaCombosNameEveryEntry)
{
    RunSheet(
        {},
        [&](HWND page) {
            const PageState state = ReadPage(page);
            EXPECT_EQ(state.selected.at(MainPage::Quality), u"Standard") << Describe(state);
            EXPECT_EQ(state.selected.at(MainPage::MediaType), u"Plain Paper") << Describe(state);
            for (int id : {MainPage::Quality, MainPage::MediaType}) {
                const std::vector<std::u16string> items = ComboItems(GetDlgItem(page, id));
                EXPECT_FALSE(items.empty()) << id;
                for (std::size_t i = 0; i < items.size(); ++i)
                    EXPECT_FALSE(items[i].empty()) << "control " << id << " item " << i;
            }
            EXPECT_EQ(ComboItems(GetDlgItem(page, MainPage::Quality)),
                      (std::vector<std::u16string>{u"Custom", u"Draft", u"Standard", u"Fine", u"Best", u"Photo"}));
            EXPECT_EQ(ComboItems(GetDlgItem(page, MainPage::MediaType)),
                      (std::vector<std::u16string>{u"Plain Paper", u"Photo Paper", u"Matte Paper", u"Envelope"}));
        },
        false);
}

namespace {

// The red of the binding bar in the sample preview pictures.
bool IsBindingRed(const BYTE* p) { return p[0] > 150 && p[1] < 80 && p[2] < 80; }

// The edge of a preview picture its binding bar lies on: an upright bar is
// on the left or the right of the picture's middle, a flat one above or
// below it; empty without a bar.
std::string BindingBar(HWND preview)
{
    zq::PixelBuffer image;
    if (!zq::ui::RenderWindow(preview, image) || image.width == 0)
        return "";
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (IsBindingRed(&image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4])) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return "";
    if (right - left < bottom - top)
        return left + right < image.width ? "Left" : "Right";
    return top + bottom < image.height ? "Top" : "Bottom";
}

} // namespace

// With two-sided printing on, the main page's two preview pictures (the sheet,
// and the sheet with every overlay) draw the binding on the edge the checked
// binding radio names, for every number of pages per sheet, upright and
// turned: 2, 6 and 8 pages per sheet turn the page, as landscape does.
TEST_F(PrintSettingsSheetTest, BothPreviewsDrawTheBindingWhereTheRadioSays)
{
    const char16_t* layouts[] = {u"1 page per sheet",  u"2 pages per sheet", u"4 pages per sheet", u"6 pages per sheet",
                                 u"8 pages per sheet", u"9 pages per sheet", u"16 pages per sheet"};
    const int radios[] = {1403, 1404, 1405};
    RunSheet(
        {},
        [&](HWND page) {
            ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, MainPage::TwoSided)));
            for (int orientation : {MainPage::Portrait, MainPage::Landscape}) {
                ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, orientation)));
                for (const char16_t* layout : layouts) {
                    HWND list = GetDlgItem(page, MainPage::PageLayout);
                    ASSERT_TRUE(zq::ui::SelectComboItem(list, FindItem(list, layout))) << Narrow(layout);
                    for (int radio : radios) {
                        SCOPED_TRACE(std::string(orientation == MainPage::Portrait ? "portrait " : "landscape ") +
                                     Narrow(layout) + " radio " + std::to_string(radio));
                        ASSERT_TRUE(zq::ui::ClickButton(GetDlgItem(page, radio)));
                        std::string named = Narrow(zq::ui::WindowText(GetDlgItem(page, radio)));
                        named = named.substr(0, named.find(' '));
                        EXPECT_EQ(BindingBar(GetDlgItem(page, 1700)), named) << "the sheet";
                        EXPECT_EQ(BindingBar(GetDlgItem(page, 1701)), named) << "the sheet with every overlay";
                    }
                }
            }
        },
        false);
}
