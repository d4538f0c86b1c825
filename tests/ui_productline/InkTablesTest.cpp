// The ink line's control table and the page line's rows of the same buttons:
// which class each type makes, and which line's class a universal package
// makes when both tables know the type.
#include <functional>
#include <memory>
#include <string>

#include "tests/ui_productline/ProductLineFixture.h"
#include "ui/framework/DialogCommon.h"
#include "ui/pages/ColorMenuCombo.h"
#include "ui/pages/ColorStaticText.h"
#include "ui/pages/ListViewUserPresetSettings.h"
#include "ui/pages/PresetFactories.h"
#include "ui/pages/QualityModeCombo.h"
#include "ui/pages/UserPresetCombo.h"
#include "ui/productline/ButtonHeadPowerCleaning.h"
#include "ui/productline/ExtendSettingButton.h"
#include "ui/productline/ExtendSettingButtonPage.h"
#include "ui/productline/IJPUtilButton.h"
#include "ui/productline/InkButtonFactories.h"
#include "ui/productline/InkLevelsButton.h"
#include "ui/productline/InkOrderButton.h"
#include "ui/productline/ListViewUserPresetSettingsCIJP.h"
#include "ui/productline/PrinterSettingButton.h"
#include "ui/productline/StaticHeadPowerCleaning.h"
#include "ui/productline/StatusMonitorButton.h"

using namespace zq::test;

namespace {

// The same number is written out in the dialog node that TableDialog builds, so the two must
// change together or Node finds no dialog and gives null for every type.
constexpr WORD kTableDialog = 7300;

// One control node per type of the two tables, and types neither knows.
const DWORD kTypes[] = {205, 210, 211, 216, 357, 385, 473, 474, 475, 481, 492, 513, 532, 533, 999, 17};

// Builds one dialog holding a control for each entry of kTypes, in that order. Control ids count
// up from 7301, so type 205 gets id 7301 and type 17, the sixteenth entry, gets 7316. A type has
// to be in kTypes before a test can ask Node for it.
std::string TableDialog()
{
    std::string nodes = "<DG DI=\"7300\">";
    DWORD id = 7301;
    for (DWORD type : kTypes)
        nodes += "<CL CL=\"" + std::to_string(id++) + "\" T=\"" + std::to_string(type) + "\"/>";
    return nodes + "</DG>";
}

using IsClass = std::function<bool(UIProc::CComCtrl*)>;

// Compares the dynamic type through typeid, so an object of a class derived from Class does not
// match as it would with dynamic_cast. A null control gives false, which makes a missing row fail
// the expectation instead of crashing it.
template <typename Class>
IsClass Exactly()
{
    return [](UIProc::CComCtrl* control) { return control && typeid(*control) == typeid(Class); };
}

class InkTablesTest : public ProductLineFixture {
protected:
    // The base fixture goes first, then the rows are registered in the shared ink and page tables.
    // The test dialog is put before the first closing DI tag of the style template, and the result
    // is written before a test calls OpenLine.
    void SetUp() override
    {
        ProductLineFixture::SetUp();
        UIProc::RegisterPresetInkFactories(UIProc::InkLineFactories());
        UIProc::RegisterInkButtonFactories(UIProc::InkLineFactories(), UIProc::PageLineFactories());
        std::string style = DialogStyleTemplate();
        style.insert(style.find("</DI>"), TableDialog());
        WriteStyle(style);
    }
    // Gives the first control of the test dialog whose type matches, or null when the dialog or
    // the type is missing. The dialog info keeps ownership, so the pointer must not be deleted or
    // outlive the templates.
    UIRes::CUSTControlInfo* Node(DWORD type)
    {
        UIRes::CUSTDialogInfo* dialog = templates.FindDialogInfo(kTableDialog, 0);
        if (!dialog)
            return nullptr;
        for (const auto& node : dialog->GetControls()) {
            DWORD value = 0;
            // A node without a readable type attribute is skipped, and value starts at 0 for each
            // node so nothing carries over from the one before.
            if (node->GetAttribute(UIRes::USTAttr::Type, &value) && value == type)
                return node.get();
        }
        return nullptr;
    }
    // Asks one table directly, without the manager, so the result shows what that table alone
    // knows.
    std::unique_ptr<UIProc::CComCtrl> Make(const UIProc::CProductLineFactories& table, DWORD type)
    {
        return table.MakeControl(nullptr, package.get(), Node(type));
    }
};

} // namespace

TEST_F(InkTablesTest, EachInkTypeMakesItsClass)
{
    ASSERT_TRUE(OpenLine(1));
    const struct {
        DWORD type;
        const char* name;
        IsClass is;
    } rows[] = {
        {205, "CInkLevelsButton", Exactly<UIProc::CInkLevelsButton>()},
        {210, "CIJPUtilButton", Exactly<UIProc::CIJPUtilButton>()},
        {211, "CStatusMonitorButton", Exactly<UIProc::CStatusMonitorButton>()},
        {216, "CInkOrderButton", Exactly<UIProc::CInkOrderButton>()},
        {357, "CListViewUserPresetSettings", Exactly<UIProc::CListViewUserPresetSettings>()},
        {385, "CExtendSettingButton", Exactly<UIProc::CExtendSettingButton>()},
        {473, "CQualityModeComboInternalCIJ", Exactly<UIProc::CQualityModeComboInternalCIJ>()},
        {474, "CListViewUserPresetSettingsCIJP", Exactly<UIProc::CListViewUserPresetSettingsCIJP>()},
        {475, "CUserPresetCombo", Exactly<UIProc::CUserPresetCombo>()},
        {481, "CColorMenuCombo", Exactly<UIProc::CColorMenuCombo>()},
        {513, "CColorStaticText", Exactly<UIProc::CColorStaticText>()},
        {532, "CButtonHeadPowerCleaning", Exactly<UIProc::CButtonHeadPowerCleaning>()},
        {533, "CStaticHeadPowerCleaning", Exactly<UIProc::CStaticHeadPowerCleaning>()},
    };
    for (const auto& row : rows) {
        // Checked first so that a null result from Make points to the table and not to a node
        // missing from the dialog.
        ASSERT_NE(Node(row.type), nullptr) << row.type;
        // The control is a temporary that lives until the end of this statement, so the raw
        // pointer is good for the check only.
        EXPECT_TRUE(row.is(Make(UIProc::InkLineFactories(), row.type).get())) << row.type << " " << row.name;
    }
    // Type 492 has a row in the page table only, while 999 and 17 have none in either. Their nodes
    // do exist in the dialog, so null here means the table has no row.
    for (DWORD type : {492u, 999u, 17u})
        EXPECT_EQ(Make(UIProc::InkLineFactories(), type), nullptr) << type << " has no ink row";
}

TEST_F(InkTablesTest, ThePageTableMakesThePageButtons)
{
    ASSERT_TRUE(OpenLine(2));
    // Type 385 is in both tables with different classes: the ink table makes CExtendSettingButton
    // from the same node.
    EXPECT_TRUE(Exactly<UIProc::CExtendSettingButtonPage>()(Make(UIProc::PageLineFactories(), 385).get()));
    EXPECT_TRUE(Exactly<UIProc::CPrinterSettingButton>()(Make(UIProc::PageLineFactories(), 492).get()));
    for (DWORD type : {205u, 210u, 216u, 532u})
        EXPECT_EQ(Make(UIProc::PageLineFactories(), type), nullptr) << type << " is an ink button only";
}

TEST_F(InkTablesTest, AUniversalPackageOnAPagePrinterMakesTheInkClassOfATypeBothLinesKnow)
{
    ASSERT_TRUE(OpenLine(2));
    UIProc::CDialogCommon dialog(kTableDialog, package.get());
    // Goes through the manager's CreateControl and not through one table, so the order in which
    // the lines are asked decides the class.
    const auto made = [&](DWORD type) { return manager->CreateControl(&dialog, package.get(), Node(type)); };
    EXPECT_TRUE(Exactly<UIProc::CExtendSettingButton>()(made(385).get()));
    EXPECT_TRUE(Exactly<UIProc::CStatusMonitorButton>()(made(211).get()));
    EXPECT_TRUE(Exactly<UIProc::CPrinterSettingButton>()(made(492).get())) << "only the page line knows it";
}
