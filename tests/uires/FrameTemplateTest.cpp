// The records, lookups and condition lists of the framework tests' own style
// template, and what its condition lists mean against the current settings.
#include <gtest/gtest.h>

#include <string>

#include "datamgr/MessageConditions.h"
#include "tests/uires/FrameTemplateFixture.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;
using namespace UIRes;

namespace {

// Reads one attribute as a plain DWORD. A null record and a failed GetAttribute both give
// 0xFFFFFFFF, so lookups can be passed in unchecked; the price is that a stored -1 reads the same
// as a missing attribute.
DWORD Attribute(const CUSTInfoBase* record, SHORT id)
{
    DWORD value = 0xFFFFFFFF;
    return record && record->GetAttribute(id, &value) ? value : 0xFFFFFFFF;
}

// Adds a manager loaded from the frame template, and helpers that go from a control id to the
// evaluated result of one of its condition lists.
class FrameTemplateTest : public FrameTemplateFixture {
protected:
    void SetUp() override
    {
        // Must run first: it writes the style text and opens the model that Initialize is then
        // given through framePaths and engine.
        FrameTemplateFixture::SetUp();
        ASSERT_EQ(templates.Initialize(printer, &framePaths, engine.get(), 0), 1);
    }

    // Searches dialog 300 linearly, with fid 0. The pointer returned still belongs to the dialog's
    // control list, so it must not outlive templates or be deleted.
    CUSTControlInfo* Control(DWORD ctrlId)
    {
        CUSTDialogInfo* dialog = templates.FindDialogInfo(300, 0);
        if (!dialog)
            return nullptr;
        for (auto& control : dialog->GetControls()) {
            if (Attribute(control.get(), USTAttr::CtrlId) == ctrlId)
                return control.get();
        }
        return nullptr;
    }
    // Whether the control's list of that kind holds now; -1 when the
    // control has no such list child.
    int Holds(DWORD ctrlId, SHORT kind)
    {
        CUSTControlInfo* control = Control(ctrlId);
        // A missing control gives -1 just as a missing list does. An expected -1 therefore relies
        // on the control existing, which DialogControlsFollowTheTemplate checks for ids 1001 to
        // 1027.
        if (!control || !control->Node()->FirstChildOfKind(kind))
            return -1;
        // The list is built anew on each call and evaluated against source as it stands, so a test
        // can change a setting and simply ask again.
        USTConditionList list;
        control->GetConditionList(kind, &list); // a malformed list is empty
        return DataMgr::EvaluateMessageConditions(&source, list);
    }

    CUIStyleTemplateManager templates;
};

} // namespace

TEST_F(FrameTemplateTest, DialogControlsFollowTheTemplate)
{
    CUSTDialogInfo* dialog = templates.FindDialogInfo(300, 0);
    ASSERT_NE(dialog, nullptr);
    USTControlList& controls = dialog->GetControls();
    ASSERT_EQ(controls.size(), 27u);
    // The template numbers its controls in step: the entry at index 4 has type 5 and id 1005. The
    // other tests pick controls by these ids.
    for (DWORD type = 1; type <= 27; ++type) {
        EXPECT_EQ(Attribute(controls[type - 1].get(), USTAttr::Type), type);
        EXPECT_EQ(Attribute(controls[type - 1].get(), USTAttr::CtrlId), 1000 + type);
    }
    // Compares addresses, not contents: a second call has to hand back the same list object, or
    // pointers kept from the first call could dangle.
    EXPECT_EQ(&dialog->GetControls(), &controls);
    EXPECT_EQ(dialog->GetControls()[0].get(), controls[0].get()) << "built once";
    EXPECT_EQ(Attribute(controls[0].get(), USTAttr::HelpId), 520u);
    // A real stored zero, since a missing attribute would read as 0xFFFFFFFF.
    EXPECT_EQ(Attribute(controls[5].get(), USTAttr::Show), 0u);
    EXPECT_EQ(Attribute(controls[7].get(), USTAttr::BuddyCtrlId), 1004u);
    EXPECT_EQ(Attribute(controls[18].get(), USTAttr::SubHelpId), 522u);
    EXPECT_EQ(Attribute(controls[23].get(), USTAttr::FontWeight), 700u);
    EXPECT_EQ(Attribute(dialog, USTAttr::Flag), USTFlag::DialogResizeLayout);
}

TEST_F(FrameTemplateTest, PagesAndDialogsByDid)
{
    // The sizes are asserted before anything else because the lookups below index entry 3 of the
    // document pages and entry 1 of the device pages.
    ASSERT_EQ(templates.DocumentPages().size(), 4u);
    ASSERT_EQ(templates.DevicePages().size(), 2u);
    EXPECT_EQ(templates.FindPropertySheetInfo(400), templates.DocumentPages()[3].get())
        << "a document page wins over a device page of the same did";
    EXPECT_EQ(templates.FindPropertySheetInfo(501), templates.DevicePages()[1].get())
        << "pages compare the low 16 bits of their did";
    EXPECT_EQ(templates.FindPropertySheetInfo(500), nullptr) << "never a dialog";
    EXPECT_EQ(templates.FindDialogInfo(501, 0), templates.Dialogs()[3].get()) << "never a page";

    // Dialogs may share a did and differ by fid. For did 500, fid 20 picks entry 2, fid 0 takes
    // the first match, entry 1, and fid 99 finds nothing.
    struct Case {
        DWORD did, fid;
        int index; // into the dialog list; -1: none
    };
    // clang-format off
    const Case cases[] = {
        {500, 20, 2}, {500, 10, 1}, {500, 0, 1}, {500, 99, -1},
        {501, 77, 3},                   // a dialog without fid matches any
        {70000, 0, 4}, {4464, 0, -1},   // dialogs compare the whole did
        {300, 26, 0}, {300, 5, -1}, {999, 0, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Pointers are compared, so an equal-looking dialog at another index would not pass.
        CUSTDialogInfo* expected = c.index < 0 ? nullptr : templates.Dialogs()[c.index].get();
        EXPECT_EQ(templates.FindDialogInfo(c.did, c.fid), expected) << c.did << "/" << c.fid;
    }
    WORD id = 0;
    // The dialog found above by did 70000 reports 70000 - 65536 = 4464 here, although looking up
    // 4464 finds no dialog.
    ASSERT_NE(templates.Dialogs()[4]->GetDialogID(&id), 0);
    EXPECT_EQ(id, 4464) << "resource ids are 16-bit";
    // A marker value: a record without a did must report failure and leave the caller's variable
    // alone.
    id = 7;
    CUSTInfoBase empty;
    EXPECT_EQ(empty.GetDialogID(&id), 0);
    EXPECT_EQ(id, 7);
}

TEST_F(FrameTemplateTest, MessagesAndCases)
{
    // Message 1 shows the fallback: sub-ids 1 and 2 under iid 1 have their own texts, while the
    // unknown sub-id 7 gets 5012. Message 2 is found although it is asked for with iid 3.
    struct Case {
        DWORD mid, iid, subIid;
        DWORD textId; // 0: none
    };
    // clang-format off
    const Case cases[] = {
        {1, 1, 1, 5013}, {1, 1, 2, 5014}, {1, 1, 7, 5012}, {1, 2, 0, 5015},
        {1, 9, 0, 0},    // cases, but none keyed 9
        {2, 3, 0, 5017}, {3, 0, 0, 0}, {4, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        CUSTMessageInfo* found = templates.FindMessageCaseInfo(c.mid, c.iid, c.subIid);
        // A textId of 0 accepts either no record or a stored text id of 0. A record lacking the
        // attribute reads as 0xFFFFFFFF and fails.
        EXPECT_EQ(found ? Attribute(found, USTAttr::TextId) : 0u, c.textId) << c.mid << "/" << c.iid << "/" << c.subIid;
    }
    EXPECT_EQ(Attribute(templates.FindMessageInfo(2), USTAttr::Flag), USTFlag::MessageOffByIdAlone);
    EXPECT_EQ(Attribute(templates.FindMessageInfo(3), USTAttr::CaptionId), 0xFFFFFFFFu) << "-1: the printer's name";
}

TEST_F(FrameTemplateTest, TemplateWithoutMessagesFails)
{
    std::string style = FrameStyleTemplate();
    // The 5 is the length of the closing tag, so the erased range runs through its last character.
    // With the tags at 100 and 180 the count is 85, removing 100 to 184.
    style.erase(style.find("<MI>"), style.find("</MI>") + 5 - style.find("<MI>"));
    WriteStyle(style);
    // SetUp has already initialised a manager over these same paths, so a cache left from that run
    // could still supply the message section.
    std::filesystem::remove(framePaths.File("cache/ZQUSTB.BIN")); // as old as the new text
    CUIStyleTemplateManager withoutMessages;
    EXPECT_EQ(withoutMessages.Initialize(printer, &framePaths, engine.get(), 0), 0);
    EXPECT_EQ(withoutMessages.Dialogs().size(), 6u) << "read before the missing section";
}

TEST_F(FrameTemplateTest, ConditionListsAgainstTheSettings)
{
    // Each row is evaluated against the untouched defaults. Control 1010 excludes element 3, the
    // only one function 30 offers, so nothing else remains and it gives 0; 1011 names an element
    // that is not offered, so element 3 counts and it gives 1.
    struct Case {
        const char* what;
        DWORD ctrlId;
        SHORT kind;
        int holds; // -1: no such list
    };
    // Defaults: 26 = 1, 6 = 2, 30 = 3 (the only element offered), 31 = 1
    // (flag 0x5); printer type 1, no capability bits, no item available.
    const Case cases[] = {
        {"a Hide without entries", 1001, USTKind::Hide, 0},
        {"no Hide at all", 1004, USTKind::Hide, -1},
        {"an entry without fid in a list of a node without fid", 1002, USTKind::Hide, 0},
        {"the control's own function, not at element 3", 1003, USTKind::Hide, 0},
        {"a group of which one entry holds", 1007, USTKind::Disable, 0},
        {"two entries of which none holds", 1008, USTKind::Hide, 0},
        {"offered other than eid: 30 offers only 3", 1010, USTKind::Disable, 0},
        {"offered other than eid, eid itself not offered", 1011, USTKind::Disable, 1},
        {"an item without an existence test", 1012, USTKind::Hide, 0},
        {"an item that is not available", 1013, USTKind::Hide, 0},
        {"printer type 2 on a type-1 printer", 1014, USTKind::Hide, 0},
        {"a capability bit missing (through LogPrinterData)", 1015, USTKind::Hide, 0},
        {"an inverted capability test of a missing bit", 1016, USTKind::Hide, 1},
        {"a capability test without value empties its list", 1017, USTKind::Hide, 0},
        {"flag bits of the current element", 1018, USTKind::DisableObj, 1},
        {"element 2 not offered", 1019, USTKind::Hide, 1},
        {"a printer test of no bits", 1020, USTKind::Hide, 0},
        {"element 2 among all elements", 1025, USTKind::Disable, 0},
        {"a line capability mask", 1027, USTKind::Hide, 0},
        {"checked while colour", 1005, USTKind::On, 1},
        {"unchecked while mono", 1005, USTKind::Off, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Holds(c.ctrlId, c.kind), c.holds) << c.what;
}

TEST_F(FrameTemplateTest, ConditionListsFollowChanges)
{
    // The changes below accumulate and are never reset, so the order of the steps matters to each
    // expected value.
    Select(26, 3);
    EXPECT_EQ(Holds(1003, USTKind::Hide), 1) << "the own function at element 3";
    Select(26, 2);
    EXPECT_EQ(Holds(1008, USTKind::Hide), 1) << "either entry";
    EXPECT_EQ(Holds(1007, USTKind::Disable), 0) << "a group needs both";
    // Function 26 is still at 2 from the step before. Together with 6 at 1 this completes the
    // group of control 1007, and it also switches control 1005 from its On list to its Off list.
    Select(6, 1);
    EXPECT_EQ(Holds(1007, USTKind::Disable), 1);
    EXPECT_EQ(Holds(1005, USTKind::Off), 1);
    EXPECT_EQ(Holds(1001, USTKind::Hide), 0) << "still no entries";

    source.available.insert(611);
    EXPECT_EQ(Holds(1013, USTKind::Hide), 1);
    EXPECT_EQ(Holds(1012, USTKind::Hide), 0) << "whether_exist -1 never holds";
    // Printer words are set directly on the source; the next evaluation sees them without
    // initialising the manager again.
    source.logPrinter.printerType = 2;
    source.logPrinter.capsCommon = 0x8000;
    source.logPrinter.lineCaps1 = 0x10;
    source.logPrinter.lineCaps2 = 0x1;
    EXPECT_EQ(Holds(1014, USTKind::Hide), 1);
    EXPECT_EQ(Holds(1015, USTKind::Hide), 1);
    EXPECT_EQ(Holds(1016, USTKind::Hide), 0);
    EXPECT_EQ(Holds(1027, USTKind::Hide), 0) << "every bit of the mask";
    // Going from 0x1 to 0x7 adds bits 0x2 and 0x4. The list failed with 0x1 alone, so a partial
    // overlap with the mask is not enough.
    source.logPrinter.lineCaps2 = 0x7;
    EXPECT_EQ(Holds(1027, USTKind::Hide), 1);
    EXPECT_EQ(Holds(1020, USTKind::Hide), 0);
    EXPECT_EQ(Holds(1017, USTKind::Hide), 0) << "its printer-type entry went with the malformed list";
    // Starts with one entry on purpose: finding the list empty afterwards shows that a failing
    // GetConditionList clears what the caller passed in.
    USTConditionList list(1);
    EXPECT_EQ(Control(1017)->GetConditionList(USTKind::Hide, &list), 0);
    EXPECT_TRUE(list.empty());
}

TEST_F(FrameTemplateTest, OnAndOffListsAreBuiltOnceAndKept)
{
    CUSTControlInfo* checkBox = Control(1005);
    ASSERT_NE(checkBox, nullptr);
    // The reference is kept so that its contents can be checked before the address comparison
    // below, which shows that GetOnList fills and returns the control's own list, not a copy.
    USTConditionList& on = checkBox->GetOnList();
    ASSERT_EQ(on.size(), 1u);
    // Function 6 at element 2 is the default setting, which is why this control counts as checked
    // until 6 is changed to 1, the element its Off list names.
    EXPECT_EQ(on[0].fid, 6u);
    EXPECT_EQ(on[0].eid, 2u);
    EXPECT_EQ(&checkBox->GetOnList(), &checkBox->OnList());
    ASSERT_EQ(checkBox->GetOffList().size(), 1u);
    EXPECT_EQ(checkBox->GetOffList()[0].eid, 1u);
    EXPECT_TRUE(checkBox->HideList().empty()) << "the UI manager fills the other lists";
    // A control without On entries yields an empty list, so callers can iterate over the result
    // directly.
    EXPECT_TRUE(Control(1001)->GetOnList().empty());
}
