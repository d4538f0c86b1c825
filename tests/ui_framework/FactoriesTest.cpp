// The control and dialog factories: which class a `type` value makes, the
// arguments a row hands its class, the sub-managers that are asked first, the
// dialog node the opener's fid chooses, and failures that leave nothing.
#include <new>
#include <optional>
#include <typeinfo>

#include "tests/ui_framework/FrameworkFixture.h"
#include "tests/ui_framework/TestControls.h"
#include "ui/framework/StampSlotOwner.h"
#include "ui/framework/controls/Combo.h"
#include "ui/framework/controls/IconComboEx.h"
#include "ui/framework/controls/Radio.h"
#include "ui/framework/controls/Static.h"
#include "ui/framework/controls/StaticValueLimit.h"

using namespace zq::test;

namespace {

// What a row's maker received, and how many made objects were destroyed.
struct SMade {
    UIProc::SControlNodeValues values;
    std::vector<std::pair<WORD, WORD>> captions;
};
// Global because it is read after the counted object is gone. It covers every MadeControl of a
// test, and SetUp starts it at 0.
int g_destroyed = 0;

// A control that records what the factory gives it. It implements ICaptionIdsHolder so that the
// factory's caption step has something to call, which lets tests see both the constructor values
// and the later captions.
class MadeControl : public UIProc::CComCtrl, public UIProc::ICaptionIdsHolder {
public:
    MadeControl(UIProc::CDialogCommon* dialog, UIRes::CUSTControlInfo* node, UIProc::CUIDataPackageCommon* p,
                const UIProc::SControlNodeValues& values)
        : CComCtrl(dialog, node, p)
    {
        made.values = values;
    }
    ~MadeControl() override { ++g_destroyed; }
    DWORD GetControlType() override { return UIProc::ControlType::Base; }
    // Appends and does not overwrite, so a test can tell the first pair from the one that finally
    // stands.
    void SetCaptionIds(WORD first, WORD second) override { made.captions.emplace_back(first, second); }

    SMade made;
};

// Used as a row's maker for many types. It adds nothing of its own, so whatever the made control
// holds in its values came from the factory.
std::unique_ptr<UIProc::CComCtrl> MakeRecorded(UIProc::CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                               UIProc::CUIDataPackageCommon* p, const UIProc::SControlNodeValues& v)
{
    return std::make_unique<MadeControl>(dialog, node, p, v);
}

// Makes a real radio and drops the node values; it serves the tests that look at the button's
// state or need a second class to tell apart from MadeControl.
std::unique_ptr<UIProc::CComCtrl> MakeRadio(UIProc::CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                            UIProc::CUIDataPackageCommon* p, const UIProc::SControlNodeValues&)
{
    return std::make_unique<UIProc::CRadio>(dialog, node, p);
}

// A maker that fails before any object exists, in contrast to a failure in a step after the
// making.
std::unique_ptr<UIProc::CComCtrl> FailToMake(UIProc::CDialogCommon*, UIRes::CUSTControlInfo*,
                                             UIProc::CUIDataPackageCommon*, const UIProc::SControlNodeValues&)
{
    throw std::bad_alloc();
}

// A dialog of a registered row: its request and the node its base found.
class MadeDialog : public UIProc::CDialogCommon {
public:
    // In the initializer, request(request) fills the member from the parameter of the same name.
    // The base gets only id and package, so it looks for its node without knowing the opener.
    explicit MadeDialog(const UIProc::SDialogRequest& request)
        : CDialogCommon(request.dialogId, request.package), request(request)
    {
    }
    UIProc::SDialogRequest request;
};

std::unique_ptr<UIProc::CDialogCommon> MakeRecordedDialog(const UIProc::SDialogRequest& request)
{
    return std::make_unique<MadeDialog>(request);
}

// A parent that can name a stamp slot. A plain CDialogCommon lacks the interface, and the pair
// shows whether the factory asks the parent or falls back to 0.
class StampParent : public UIProc::CDialogCommon, public UIProc::IStampSlotOwner {
public:
    StampParent(UIProc::CUIDataPackageCommon* p, int slot) : CDialogCommon(600, p), slot_(slot) {}
    int GetStampSlot() const override { return slot_; }

private:
    int slot_;
};

// A product line whose current-settings record cannot be had.
class FailingRecordSubManager : public TestSubManager {
public:
    FailingRecordSubManager() : TestSubManager(0, nullptr) {}
    // Reached while the captions of a type 204 control are set, when the control already exists;
    // the throw therefore tests the clean-up of a made object.
    void GetCurrentSettingsIds(UIProc::IdRecord) override { throw std::bad_alloc(); }
};

// Builds a control node in memory, without the template. A 0 for type, buddy or integration leaves
// that attribute out altogether, so type 0 stands for a node that has no type; the control id is
// written in any case.
std::unique_ptr<UIRes::CUSTControlInfo> ControlNode(DWORD type, DWORD ctrlId, DWORD buddy = 0, DWORD integration = 0)
{
    UICore::CCoreBaseInfo node;
    node.SetKind(UIRes::USTKind::Control);
    if (type)
        node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::Type, static_cast<LONG>(type));
    node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::CtrlId, static_cast<LONG>(ctrlId));
    if (buddy)
        node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::BuddyCtrlId, static_cast<LONG>(buddy));
    if (integration)
        node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::IntegrationCtrlId, static_cast<LONG>(integration));
    auto record = std::make_unique<UIRes::CUSTControlInfo>();
    record->SetNode(node);
    return record;
}

std::unique_ptr<UIRes::CUSTInfoBase> OpenerWithFid(DWORD fid)
{
    UICore::CCoreBaseInfo node;
    node.SetKind(UIRes::USTKind::Control);
    // Written even when fid is 0. A test that wants "no opener" has to pass a null pointer instead
    // of this node.
    node.SetAttributeInt(UICore::kSelfKind, UIRes::USTAttr::Fid, static_cast<LONG>(fid));
    auto record = std::make_unique<UIRes::CUSTInfoBase>();
    record->SetNode(node);
    return record;
}

// Dialog nodes of the factory tests beside the fixture's: types of the
// dialog table, a type only a product line knows, and ids with two nodes
// that differ by fid.
constexpr char kFactoryDialogs[] = R"(
    <DG DI="650" T="292"/>
    <DG DI="651" T="307"/>
    <DG DI="652" T="294"/>
    <DG DI="653" T="295"/>
    <DG DI="654" T="370"/>
    <DG DI="655" T="371"/>
    <DG DI="656" T="386"/>
    <DG DI="657" T="352"/>
    <DG DI="658" T="432"/>
    <DG DI="660" f="5" HI="1"/>
    <DG DI="660" f="6" HI="2"/>
    <DG DI="661" f="5" T="293" HI="1"/>
    <DG DI="661" f="6" T="293" HI="2"/>
  </DI>)";

// Adds the factory dialogs to the fixture's template and gives the tests short ways to call the
// two factories. A test adds its sub-managers first, then opens, then registers rows, and creates
// controls inside the gallery dialog, because the class can depend on the real window item.
class FactoriesTest : public FrameworkFixture {
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        g_destroyed = 0;
        std::string xml = DialogStyleTemplate();
        const auto end = xml.find("</DI>");
        // Has to stop here when the tag is missing, since replace with npos as its position would
        // throw.
        ASSERT_NE(end, std::string::npos);
        // Replaces the 5 characters of the closing tag by a block that ends with the same tag, so
        // the new nodes land inside the element and it stays closed once.
        xml.replace(end, 5, kFactoryDialogs);
        // Must come before a test calls Open, which reads the template.
        WriteStyle(xml);
    }
    bool OpenFactories() { return Open(DialogModelSections()); }

    // Runs the gallery dialog (its items include a radio, a plain combo and
    // an extended combo) and hands the script its dialog object.
    void InGallery(const std::function<void(UIProc::CDialogCommon*)>& script)
    {
        bool ran = false;
        zq::ui::SetDialogScript(700, [&](HWND window) {
            ran = true;
            UIProc::CDialogCommon* dialog = DialogOf(window);
            ASSERT_NE(dialog, nullptr);
            // A failed ASSERT in the script leaves only the script, so EndDialog below still runs
            // and the modal loop comes to its end.
            script(dialog);
            EndDialog(window, IDCANCEL);
        });
        manager->RunDialog(nullptr, package.get(), 700);
        EXPECT_TRUE(ran);
    }
    // The result belongs to the test, not to the dialog; it is destroyed at the end of its scope
    // or on reassignment, while the gallery window still exists.
    std::unique_ptr<UIProc::CComCtrl> Control(UIProc::CDialogCommon* dialog,
                                              const std::unique_ptr<UIRes::CUSTControlInfo>& node)
    {
        return manager->CreateControl(dialog, package.get(), node.get());
    }
    void RegisterRecordedDialogs(std::initializer_list<DWORD> types)
    {
        for (DWORD type : types)
            manager->Factories().AddDialog(type, MakeRecordedDialog);
    }
    MadeDialog* AsMade(const std::unique_ptr<UIProc::CDialogCommon>& dialog)
    {
        // Null both for an empty pointer and for a plain dialog, so a non-null result means that
        // the registered maker was used.
        return dynamic_cast<MadeDialog*>(dialog.get());
    }
};

} // namespace

TEST_F(FactoriesTest, TheCommonTableChoosesTheClassByType)
{
    ASSERT_TRUE(OpenFactories());
    struct Case {
        DWORD type;
        DWORD ctrlId;
        const std::type_info* made; // null: no control
    };
    // The item matters as well as the type: 498 gives CIconComboEx on the extended combo 722, but
    // CCombo on the plain combo 705 and also on 9999, which does not exist.
    const Case cases[] = {
        {0, 702, nullptr},
        {28, 702, nullptr},
        {100, 702, nullptr},
        {200, 702, nullptr},
        {201, 702, nullptr}, // a row of the setting pages, not registered here
        {536, 702, nullptr},
        {13, 715, &typeid(UIProc::CStatic)},
        {16, 715, &typeid(UIProc::CStatic)},
        {498, 722, &typeid(UIProc::CIconComboEx)},
        {498, 705, &typeid(UIProc::CCombo)},
        {498, 9999, &typeid(UIProc::CCombo)},
    };
    InGallery([&](UIProc::CDialogCommon* dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " on item " << c.ctrlId);
            auto control = Control(dialog, ControlNode(c.type, c.ctrlId));
            if (!c.made) {
                EXPECT_EQ(control, nullptr);
                continue;
            }
            ASSERT_NE(control, nullptr);
            // Compares the exact class of the object behind the pointer; a class derived from the
            // expected one would fail.
            EXPECT_EQ(typeid(*control), *c.made);
        }
    });
}

TEST_F(FactoriesTest, ARowWithOnlyAnExtendedMakerMakesItsClassOnExtendedItemsOnly)
{
    ASSERT_TRUE(OpenFactories());
    // The first maker of a row serves ordinary items, the second extended combo boxes. Here the
    // first is null, so 246 yields a control on item 722 and none on 705, 702 or 9999.
    manager->Factories().AddControl(246, UIProc::SControlRow{nullptr, MakeRecorded});
    manager->Factories().AddControl(247, UIProc::SControlRow{nullptr, nullptr});
    // With both makers present the item decides: 722 goes to MakeRecorded, 705 to MakeRadio.
    manager->Factories().AddControl(248, UIProc::SControlRow{MakeRadio, MakeRecorded});
    struct Case {
        DWORD type;
        DWORD ctrlId;
        const std::type_info* made; // null: no control
    };
    const Case cases[] = {
        {246, 722, &typeid(MadeControl)}, // the extended combo box
        {246, 705, nullptr},              // a plain combo box
        {246, 702, nullptr},              // not a combo box at all
        {246, 9999, nullptr},             // no such item
        {247, 722, nullptr},              // a row without makers
        {247, 705, nullptr},
        {248, 722, &typeid(MadeControl)},
        {248, 705, &typeid(UIProc::CRadio)},
    };
    InGallery([&](UIProc::CDialogCommon* dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " on item " << c.ctrlId);
            auto control = Control(dialog, ControlNode(c.type, c.ctrlId));
            if (!c.made) {
                EXPECT_EQ(control, nullptr);
                continue;
            }
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(typeid(*control), *c.made);
            // One of the expected classes is CRadio, which records nothing, so the values are
            // compared only where a MadeControl came out.
            if (auto* made = dynamic_cast<MadeControl*>(control.get())) {
                EXPECT_EQ(made->made.values.type, c.type);
                EXPECT_EQ(made->made.values.ctrlId, c.ctrlId);
            }
        }
    });
}

TEST_F(FactoriesTest, TheValueLimitRowsPassTheirSelectors)
{
    ASSERT_TRUE(OpenFactories());
    InGallery([&](UIProc::CDialogCommon* dialog) {
        // Two types share one class and differ only in the selector, so a check of the class alone
        // would not notice swapped rows.
        for (auto [type, selector] : {std::pair{22u, 1}, std::pair{23u, 0}}) {
            auto control = Control(dialog, ControlNode(type, 716));
            auto* limit = dynamic_cast<UIProc::CStaticValueLimit*>(control.get());
            ASSERT_NE(limit, nullptr) << type;
            EXPECT_EQ(limit->GetSelector(), selector) << type;
        }
    });
}

TEST_F(FactoriesTest, RegisteredRowsOfLaterClassesReceiveTheirExtras)
{
    ASSERT_TRUE(OpenFactories());
    struct Case {
        DWORD type;
        DWORD buddy, integration;
        WORD buddyId, integrationId;
        int first, second;
    };
    // The ids are cut to a WORD: 0x10025 arrives as 0x25 and 0x20026 as 0x26, while 0x709 fits and
    // stays whole.
    const Case cases[] = {
        {230, 0x10025, 0x20026, 0x25, 0x26, 0, 0}, // buddy and integration ids, low 16 bits
        {243, 0x709, 0, 0x709, 0, 1, 2},
        {244, 0x709, 0, 0x709, 0, 0, 2},
        {251, 0, 0, 0, 0, 5, 0},
        {323, 0, 0, 0, 0, 2, 0},
        {387, 0, 0, 0, 0, 8, 0},
        {393, 0, 0, 0, 0, 13, 0},
        {316, 0, 0, 0, 0, 1, 0},
        {463, 0x709, 0, 0x709, 0, 1, 1},
        {527, 0, 0, 0, 0, 1, 0},
    };
    // All types get the same maker, so the two arguments can only come from what the factory holds
    // for the type: 243 brings 1 and 2, its neighbour 244 brings 0 and 2.
    for (const Case& c : cases)
        manager->Factories().AddControl(c.type, UIProc::SControlRow{MakeRecorded, nullptr});
    InGallery([&](UIProc::CDialogCommon* dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.type);
            auto control = Control(dialog, ControlNode(c.type, 702, c.buddy, c.integration));
            auto* made = dynamic_cast<MadeControl*>(control.get());
            ASSERT_NE(made, nullptr);
            const UIProc::SControlNodeValues& v = made->made.values;
            EXPECT_EQ(v.type, c.type);
            EXPECT_EQ(v.ctrlId, 702u);
            EXPECT_EQ(v.buddyId, c.buddyId);
            EXPECT_EQ(v.integrationId, c.integrationId);
            EXPECT_EQ(v.arguments.first, c.first);
            EXPECT_EQ(v.arguments.second, c.second);
        }
    });
}

TEST_F(FactoriesTest, TheCurrentSettingsButtonTakesItsCaptionsFromTheProductLine)
{
    for (std::optional<WORD> tag : {std::optional<WORD>{}, std::optional<WORD>{7}}) {
        // Drops the package of the previous round first, so the second round opens a new one that
        // includes the sub-manager added below.
        SCOPED_TRACE(tag ? "with a product line" : "without a product line");
        package.reset();
        if (tag)
            AddSubManager(*tag);
        ASSERT_TRUE(OpenFactories());
        manager->Factories().AddControl(204, UIProc::SControlRow{MakeRecorded, nullptr});
        InGallery([&](UIProc::CDialogCommon* dialog) {
            auto control = Control(dialog, ControlNode(204, 720));
            auto* made = dynamic_cast<MadeControl*>(control.get());
            ASSERT_NE(made, nullptr);
            // front and back on an empty vector are undefined, so the test must stop here if the
            // caption step did not run.
            ASSERT_FALSE(made->made.captions.empty());
            EXPECT_EQ(made->made.captions.front(), std::make_pair(WORD{0}, WORD{0}));
            // Without a product line the ids stay 0 and 0. With tag 7 the list starts with (0, 0)
            // and ends with (7, 7): the captions are first cleared, then set from the line.
            const WORD expected = tag.value_or(0);
            EXPECT_EQ(made->made.captions.back(), std::make_pair(expected, expected));
        });
    }
}

TEST_F(FactoriesTest, TheOutputToMyselfRadioIsCheckedWhenMade)
{
    ASSERT_TRUE(OpenFactories());
    manager->Factories().AddControl(288, UIProc::SControlRow{MakeRadio, nullptr});
    manager->Factories().AddControl(289, UIProc::SControlRow{MakeRadio, nullptr});
    InGallery([&](UIProc::CDialogCommon* dialog) {
        // Both buttons are cleared beforehand, so a check found later was set while the control
        // was being made and not by the template or the gallery's own start.
        CheckDlgButton(dialog->GetHwnd(), 703, BST_UNCHECKED);
        CheckDlgButton(dialog->GetHwnd(), 704, BST_UNCHECKED);
        auto other = Control(dialog, ControlNode(289, 704));
        EXPECT_NE(other, nullptr);
        // Type 289 uses the same maker as 288 and stays unchecked, which ties the checking to the
        // type and not to the radio class.
        EXPECT_EQ(IsDlgButtonChecked(dialog->GetHwnd(), 704), BST_UNCHECKED);
        auto myself = Control(dialog, ControlNode(288, 703));
        EXPECT_NE(myself, nullptr);
        EXPECT_EQ(IsDlgButtonChecked(dialog->GetHwnd(), 703), BST_CHECKED);
    });
}

TEST_F(FactoriesTest, AProductLineAnswerWinsOverTheCommonRow)
{
    TestSubManager* line = AddSubManager(3);
    line->makeControl = [](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                           UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
        DWORD type = 0;
        node->GetAttribute(UIRes::USTAttr::Type, &type);
        // Only 245 is answered. The line is also asked for the gallery's own controls, and null
        // sends those on to the common table.
        return type == 245 ? std::make_unique<TestCheckBox>(dialog, node, p) : nullptr;
    };
    line->makeDialog = [this](DWORD id, UIProc::CUIDataPackageCommon* p, UIRes::CUSTInfoBase*,
                              UIProc::CDialogCommon*) -> std::unique_ptr<UIProc::CDialogCommon> {
        // The maker gets only the id, so it looks up the type itself. Other dialogs, the gallery
        // among them, get null and take the common way.
        const UIRes::CUSTDialogInfo* node = templates.FindDialogInfo(id, 0);
        DWORD type = 0;
        if (node)
            node->GetAttribute(UIRes::USTAttr::Type, &type);
        return type == 292 ? std::make_unique<UIProc::CDialogCommon>(static_cast<WORD>(id), p) : nullptr;
    };
    ASSERT_TRUE(OpenFactories());
    // Registered for the very type the line answers, so that there is a competing row; without it
    // the test could not show which of the two wins.
    manager->Factories().AddControl(245, UIProc::SControlRow{MakeRecorded, nullptr});
    RegisterRecordedDialogs({292});
    InGallery([&](UIProc::CDialogCommon* dialog) {
        auto control = Control(dialog, ControlNode(245, 702));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(typeid(*control), typeid(TestCheckBox));
        // A type the line does not answer reaches the common row.
        manager->Factories().AddControl(246, UIProc::SControlRow{MakeRecorded, nullptr});
        auto common = Control(dialog, ControlNode(246, 702));
        EXPECT_NE(dynamic_cast<MadeControl*>(common.get()), nullptr);
    });
    auto dialog = manager->CreateDialog(650, package.get(), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    // The registered row would have made a MadeDialog. The plain class shows that the line's
    // answer was taken.
    EXPECT_EQ(typeid(*dialog), typeid(UIProc::CDialogCommon));
}

TEST_F(FactoriesTest, TypesOnlyAProductLineKnowsFallBackWithoutIt)
{
    ASSERT_TRUE(OpenFactories());
    InGallery([&](UIProc::CDialogCommon* dialog) {
        // Controls and dialogs differ here: an unknown control type gives no object, whereas an
        // unknown dialog type still gives a plain dialog, as long as the id has a node.
        for (DWORD type : {205u, 210u, 302u})
            EXPECT_EQ(Control(dialog, ControlNode(type, 702)), nullptr) << type;
    });
    auto dialog = manager->CreateDialog(651, package.get(), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(typeid(*dialog), typeid(UIProc::CDialogCommon));
    EXPECT_EQ(dialog->GetDialogId(), 651);
    // A dialog row whose class is not registered is a plain dialog too.
    auto unregistered = manager->CreateDialog(650, package.get(), nullptr, nullptr);
    ASSERT_NE(unregistered, nullptr);
    EXPECT_EQ(typeid(*unregistered), typeid(UIProc::CDialogCommon));
    EXPECT_EQ(manager->CreateDialog(999, package.get(), nullptr, nullptr), nullptr) << "no node, no dialog";
}

TEST_F(FactoriesTest, TheOpenersFidChoosesTheNodeOfThePlainDialogOnly)
{
    ASSERT_TRUE(OpenFactories());
    RegisterRecordedDialogs({293});
    struct Case {
        DWORD did;
        DWORD openerFid; // 0: no opener
        DWORD nodeHelpId;
    };
    const Case cases[] = {
        {660, 5, 1}, {660, 6, 2}, {660, 0, 1}, {660, 9, 1}, // no node with fid 9: none matches, the first does
        {661, 6, 1},                                        // a registered class finds the first node itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.did << " opened from fid " << c.openerFid);
        auto opener = OpenerWithFid(c.openerFid);
        // The opener node is built in each round but passed only for a fid other than 0, so 0
        // really means that there is no opener.
        auto dialog = manager->CreateDialog(c.did, package.get(), c.openerFid ? opener.get() : nullptr, nullptr);
        // With fid 9 neither node of 660 fits and the result is null, unlike a call without
        // opener, which takes the first node. The help id of that row is therefore not compared.
        if (c.did == 660 && c.openerFid == 9) {
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->GetNode(), nullptr);
        DWORD help = 0;
        dialog->GetNode()->GetAttribute(UIRes::USTAttr::HelpId, &help);
        // The help id tells the two nodes of an id apart. For 661 opened from fid 6 it is 1, that
        // of the fid 5 node, because the registered class searches without the opener; 660 from
        // fid 6 gives 2.
        EXPECT_EQ(help, c.nodeHelpId);
        EXPECT_EQ(AsMade(dialog) != nullptr, c.did == 661);
    }
}

TEST_F(FactoriesTest, DialogRowsReceiveTheirStampArgumentsAndModes)
{
    ASSERT_TRUE(OpenFactories());
    RegisterRecordedDialogs({294, 295, 370, 371, 386, 352, 432});
    // Neither parent is ever run, so they have no window; the factory needs only the objects. They
    // are declared before the loop and so outlive the dialogs that refer to them.
    UIProc::CDialogCommon plainParent(600, package.get());
    StampParent secondSlot(package.get(), 1);
    struct Case {
        DWORD did;
        UIProc::CDialogCommon* parent;
        DWORD callerKind;
        int first, second;
    };
    // For 294 the first argument follows the caller kind only when there is a parent: plainParent
    // with kind 1 gives 1, with kind 0 gives 0, and no parent gives 0 even with kind 1. For 386 it
    // is the parent's slot, 1 from secondSlot and 0 from a parent that names none.
    const Case cases[] = {
        {652, nullptr, 1, 0, 0}, // 294 without a parent: 0 whatever the caller kind
        {653, nullptr, 1, 0, 0}, // 295
        {652, &plainParent, 1, 1, 0}, {652, &plainParent, 0, 0, 0},
        {654, nullptr, 0, 0, 1},                                   // 370 and 371: the second slot
        {655, &plainParent, 1, 1, 1}, {656, &secondSlot, 0, 1, 0}, // 386: its stamp parent's slot
        {656, &plainParent, 0, 0, 0}, {656, nullptr, 0, 0, 0},
        {657, nullptr, 0, 0, 0}, // password dialog modes
        {658, nullptr, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dialog " << c.did << " caller kind " << c.callerKind
                                        << (c.parent ? " with parent" : ""));
        // Must be set before the call, because the factory reads the caller kind while it builds
        // the request.
        data->callerKind = c.callerKind;
        auto dialog = manager->CreateDialog(c.did, package.get(), nullptr, c.parent);
        MadeDialog* made = AsMade(dialog);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->request.dialogId, c.did);
        EXPECT_EQ(made->request.parent, c.parent);
        EXPECT_EQ(made->request.arguments.first, c.first);
        EXPECT_EQ(made->request.arguments.second, c.second);
    }
}

TEST_F(FactoriesTest, AFailureWhileBuildingLeavesNoObjectAndRaisesNothing)
{
    auto failing = std::make_unique<FailingRecordSubManager>();
    // Put into the pending list by hand, since it is a class of its own and not the TestSubManager
    // that AddSubManager makes. It has to be there before the package opens.
    pendingSubManagers.push_back(std::move(failing));
    ASSERT_TRUE(OpenFactories());
    manager->Factories().AddControl(201, UIProc::SControlRow{FailToMake, nullptr});
    manager->Factories().AddControl(204, UIProc::SControlRow{MakeRecorded, nullptr});
    manager->Factories().AddDialog(
        292, [](const UIProc::SDialogRequest&) -> std::unique_ptr<UIProc::CDialogCommon> { throw std::bad_alloc(); });
    InGallery([&](UIProc::CDialogCommon* dialog) {
        std::unique_ptr<UIProc::CComCtrl> control;
        // The allocation failure stops inside the factory and the caller sees only a null pointer.
        EXPECT_NO_THROW(control = Control(dialog, ControlNode(201, 702)));
        EXPECT_EQ(control, nullptr);
        // Made, then its caption step fails: the object goes again.
        EXPECT_NO_THROW(control = Control(dialog, ControlNode(204, 720)));
        EXPECT_EQ(control, nullptr);
        // Exactly one: the type 204 control that was made before its captions failed. The 201
        // maker threw before constructing anything and adds nothing to the count.
        EXPECT_EQ(g_destroyed, 1);
    });
    std::unique_ptr<UIProc::CDialogCommon> dialog;
    // The same rule for dialogs: the maker's throw becomes a null result, not a plain dialog in
    // place of the registered one.
    EXPECT_NO_THROW(dialog = manager->CreateDialog(650, package.get(), nullptr, nullptr));
    EXPECT_EQ(dialog, nullptr);
}

TEST_F(FactoriesTest, AProductLinesExceptionReachesTheCaller)
{
    TestSubManager* line = AddSubManager(1);
    line->makeControl = [](UIProc::CDialogCommon*, UIProc::CUIDataPackageCommon*,
                           UIRes::CUSTControlInfo*) -> std::unique_ptr<UIProc::CComCtrl> {
        // Unlike a common maker's bad_alloc in the test above, this is expected to pass through
        // CreateControl unchanged.
        throw std::runtime_error("the line failed");
    };
    ASSERT_TRUE(OpenFactories());
    // No window is needed, because the line is asked first and throws before the factory looks at
    // the item.
    UIProc::CDialogCommon dialog(600, package.get());
    auto node = ControlNode(13, 602);
    EXPECT_THROW(manager->CreateControl(&dialog, package.get(), node.get()), std::runtime_error);
    EXPECT_EQ(manager->CreateControl(nullptr, package.get(), node.get()), nullptr) << "no dialog: nobody is asked";
    // Two calls of CreateControl, but one question to the line: the count comes from the call that
    // threw, and the call with a null dialog returned before asking.
    EXPECT_EQ(line->calls["CreateControl"], 1);
}
