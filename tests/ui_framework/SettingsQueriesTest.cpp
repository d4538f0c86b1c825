// The settings engine in the UI's terms: edit levels, shown and enabled
// tests with the UI flag bits, value texts, resource ids of names, string
// limits, node conditions, the confidential-job length checks and the size
// cases of the user-defined paper size.
#include "tests/ui_framework/FrameworkFixture.h"

using namespace zq::test;
using UICore::CNodeDataAccessor;

namespace {

// 20 is never locked (flag 0x40000) and has a disabled (3) and a hidden (4)
// element; 21 is locked while 170 is 1; 22 is hidden, 23 disabled; 24 and 25
// carry the mode and network flags. UI items 611 to 616 carry the item flags.
std::string QueryModel(const char* lock170)
{
    // The leading space lets this be pasted straight after another attribute. Functions built
    // without it, such as 21, can be locked through 170.
    const std::string free = " F=\"0x40000\"";
    std::string f;
    // D="t" marks the default element, S="f" hides and E="f" disables. Elements 1 and 2 therefore
    // stay selectable, which gives the counts of 2 and 4 that the list queries expect.
    f += "<F f=\"20\" t=\"0\"" + free + "><E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\" E=\"f\"/><E e=\"4\" S=\"f\"/></F>";
    f += "<F f=\"21\" t=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>";
    f += "<F f=\"22\" t=\"0\" S=\"f\" F=\"0x40000\"><E e=\"1\" D=\"t\"/></F>";
    f += "<F f=\"23\" t=\"0\" E=\"f\" F=\"0x40000\"><E e=\"1\" D=\"t\"/></F>";
    // 0x40500 is 0x40000 with 0x400 and 0x100 added, so one function can be disabled by two
    // different items. In 25, 0x42000 is 0x40000 with 0x2000.
    f += "<F f=\"24\" t=\"0\" F=\"0x40500\"><E e=\"1\" D=\"t\"/></F>";
    f += "<F f=\"25\" t=\"0\" F=\"0x42000\"><E e=\"1\" D=\"t\"/></F>";
    // Regional names: base and own ids by region, and the OEM variants.
    f += "<F f=\"26\" t=\"0\" F=\"0x50000\" b=\"1000\" bA=\"3000\" bJ=\"2000\">"
         "<E e=\"1\" D=\"t\" r=\"1\" rA=\"11\" rJ=\"21\" rQW=\"31\" rZT=\"41\"/><E e=\"2\" r=\"2\" rQW=\"32\"/></F>";
    // The elements of 161 choose the name variant of 26: 203 picks the rQW ids and 205 the rZT
    // ids. With the default 0 neither is used.
    f += "<F f=\"161\" t=\"0\"" + free + "><E e=\"0\" D=\"t\"/><E e=\"203\"/><E e=\"205\"/></F>";
    for (int fid : {110, 112, 232}) {
        // 110 starts at 1 and the other two at 0. The comparisons below put D="t" on element 0 or
        // 1 to match; element 2 is never the default.
        const char* def = fid == 110 ? "1" : "0";
        f += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"" + free + "><E e=\"0\"" + (def[0] == '0' ? " D=\"t\"" : "") +
             "/><E e=\"1\"" + (def[0] == '1' ? " D=\"t\"" : "") + "/><E e=\"2\"/></F>";
    }
    // Only the first character of lock170 counts, and it must be '0' or '1'. Anything else would
    // leave 170 without a default element.
    f += std::string("<F f=\"170\" t=\"0\"") + free + "><E e=\"0\"" + (lock170[0] == '0' ? " D=\"t\"" : "") +
         "/><E e=\"1\"" + (lock170[0] == '1' ? " D=\"t\"" : "") + "/></F>";
    f += IntFunction(14, 1, 99, 42, free);
    f += "<F f=\"15\" t=\"3\"" + free + "><E e=\"0\" D=\"t\"><V n=\"0\" x=\"10\">1.5</V></E></F>";
    // With no n or x on the element, the limits have to come from g, the buffer size of 16.
    f += "<F f=\"60\" t=\"4\"" + free + "><E e=\"0\" D=\"t\"><S g=\"16\">abc</S></E></F>";
    // The confidential-job texts with their ranges, and the items that switch the checks.
    f += "<F f=\"444\" t=\"4\"" + free + "><E e=\"0\" D=\"t\" n=\"2\" x=\"5\"><S g=\"32\">user</S></E></F>";
    // n and x are the least and greatest length. "job" has 3 characters against a least of 4, and
    // "pass" below has 4 against a greatest of 3. Both stored texts break their own range on
    // purpose, so a check of the current value fails, while "user" in 444 fits 2 to 5.
    f += "<F f=\"445\" t=\"4\"" + free + "><E e=\"0\" D=\"t\" n=\"4\" x=\"8\"><S g=\"32\">job</S></E></F>";
    f += "<F f=\"446\" t=\"4\"" + free + "><E e=\"0\" D=\"t\" n=\"1\" x=\"3\"><S g=\"32\">pass</S></E></F>";
    f += "<F f=\"802\" t=\"4\"" + free + "><E e=\"0\" D=\"t\" n=\"3\" x=\"3\"><S g=\"32\">abc</S></E></F>";
    // These switches start at 0, so a test begins with no length check in force and turns on just
    // the one it is about.
    for (int fid : {192, 441, 443, 850, 855})
        f += "<F f=\"" + std::to_string(fid) + "\" t=\"0\"" + free + "><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>";
    // User paper: size ranges of function 8 (the second is marked in range
    // by its flag), the user size 256 of function 9 with its box.
    f += "<F f=\"8\" t=\"0\"" + free +
         ">"
         "<E e=\"1\" D=\"t\" uj=\"100\" UJ=\"200\" uk=\"100\" UK=\"300\"/>"
         "<E e=\"2\" F=\"0x1\" uj=\"150\" UJ=\"250\" uk=\"150\" UK=\"350\"/>"
         "<E e=\"3\" uj=\"10\"/></F>";
    // Only element 256 carries the skip value (spv) and the box limits. Element 1 has none, which
    // lets the box test show where the limits are taken from.
    f += "<F f=\"9\" t=\"0\"" + free +
         "><E e=\"1\" D=\"t\"/>"
         "<E e=\"256\" spv=\"300\" buj=\"120\" BUJ=\"180\" BUK=\"400\"/></F>";
    // 611 and 612 depend on the access level, 613 and 614 on the network state. 615 has neither
    // flags nor S="f", so it counts as shown and enabled, which the control node test relies on.
    return "<i><u><J i=\"611\" F=\"0x20000\"/><J i=\"612\" F=\"0x10000\"/><J i=\"613\" F=\"0x4000\"/>"
           "<J i=\"614\" F=\"0x2000\"/><J i=\"615\"/><J i=\"616\" S=\"f\"/></u></i><f>" +
           f + "</f>";
}

class SettingsQueriesTest : public FrameworkFixture {
protected:
    // ASSERT_TRUE returns without a value when it fails, so this helper has to be void. Such a
    // failure ends Select but not the test that called it.
    void Select(DWORD fid, DWORD eid) { ASSERT_TRUE(data->SetItemValue(fid, eid, 0, nullptr, 0, 0, 0)); }
    // For a selection such as 20 the value is the element id; for the integer function 14 it is
    // the number itself.
    DWORD Current(DWORD fid) { return data->GetItemValue(fid, 0); }
};

} // namespace

TEST_F(SettingsQueriesTest, EditLevelsSnapshotAndRestore)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    // The second argument decides what happens when the level already has a snapshot: 1 refuses
    // and leaves it alone, 0 overwrites it.
    EXPECT_EQ(manager->BeginEditLevel(3, 1), 1);
    EXPECT_EQ(manager->BeginEditLevel(3, 1), 0) << "the level is in use";
    Select(20, 2);
    EXPECT_EQ(manager->BeginEditLevel(3, 0), 1) << "replaces the older snapshot";
    Select(20, 1);
    // The snapshots were taken with 20 at 1 and then at 2, and 20 is now 1. Only the replacing
    // snapshot can bring back 2.
    EXPECT_EQ(manager->UndoEditLevel(3), 1);
    EXPECT_EQ(Current(20), 2u) << "back to the replacing snapshot, not the first";
    // Undo restores the values but keeps the level open, so ending it still succeeds once. After
    // that both calls answer 0, as they do for a negative level.
    EXPECT_EQ(manager->EndEditLevel(3), 1);
    EXPECT_EQ(manager->UndoEditLevel(3), 0) << "gone";
    EXPECT_EQ(manager->EndEditLevel(3), 0);
    EXPECT_EQ(manager->BeginEditLevel(-1, 0), 0);
    EXPECT_EQ(manager->UndoEditLevel(-1), 0);
}

TEST_F(SettingsQueriesTest, StatesDecideShownAndEnabled)
{
    // With 170 at 1, function 21 is locked because it lacks 0x40000. The other functions in the
    // table carry that flag and keep their own state.
    ASSERT_TRUE(Open(QueryModel("1")));
    struct Row {
        DWORD fid;
        int shown;
        int enabled;
        DWORD locked;
        DWORD disabled;
    };
    const Row rows[] = {
        {20, 1, 1, 0, 0}, // selectable
        {21, 1, 0, 1, 0}, // locked: shown, not enabled
        {22, 0, 0, 0, 0}, // hidden
        {23, 1, 0, 0, 1}, // disabled
        {99, 0, 0, 0, 0}, // not found
    };
    for (const Row& row : rows) {
        // 9 is neither 0 nor 1, so a match proves that the call wrote the output, even for
        // function 99, which does not exist.
        DWORD locked = 9;
        DWORD disabled = 9;
        DWORD shownDisabled = 9;
        EXPECT_EQ(manager->IsFunctionShown(row.fid, &shownDisabled), row.shown) << row.fid;
        EXPECT_EQ(manager->IsFunctionEnabled(row.fid, &locked, &disabled), row.enabled) << row.fid;
        EXPECT_EQ(locked, row.locked) << row.fid;
        EXPECT_EQ(disabled, row.disabled) << row.fid;
        // IsFunctionShown reports only the disabled state. Locked function 21 gives 0 here, though
        // it is not enabled.
        EXPECT_EQ(shownDisabled, row.disabled) << row.fid;
    }
    EXPECT_EQ(manager->IsElementShown(20, 2), 1);
    EXPECT_EQ(manager->IsElementEnabled(20, 2), 1);
    EXPECT_EQ(manager->IsElementShown(20, 4), 0) << "hidden element";
    EXPECT_EQ(manager->IsElementEnabled(20, 3), 0) << "disabled element";

    UICore::AccessorList selectable;
    ASSERT_EQ(manager->GetFunctionElements(20, &selectable, 0, 0), 1);
    EXPECT_EQ(selectable.size(), 2u);
    // The same list is passed again while it still holds 2 entries. A size of 4 and not 6 shows
    // that the call replaces the contents instead of appending.
    ASSERT_EQ(manager->GetFunctionElements(20, &selectable, 0, 1), 1);
    EXPECT_EQ(selectable.size(), 4u) << "all elements";
    CNodeDataAccessor accessor;
    // Element 3 is disabled, yet an accessor can still be made for it: the lookup does not depend
    // on the element being selectable.
    ASSERT_EQ(manager->InitElementAccessor(20, 3, &accessor), 1);
    EXPECT_EQ(accessor, CNodeDataAccessor::Element(20, 3));
}

TEST_F(SettingsQueriesTest, FlagsHideAndDisableByModeNetworkAndAccess)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    // Administrator access (110 = 1 by default) lifts the item flags.
    EXPECT_EQ(manager->IsFunctionHiddenByFlag(611), 0);
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(612), 0);
    Select(110, 0);
    EXPECT_EQ(manager->IsFunctionHiddenByFlag(611), 1);
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(612), 1);
    EXPECT_EQ(manager->IsFunctionHiddenByFlag(20), 0) << "functions are not hidden for users";
    // Access goes back to 1 so that the network results below cannot come from the access flags.
    Select(110, 1);

    data->network = true;
    EXPECT_EQ(manager->IsFunctionHiddenByFlag(613), 1) << "hidden on a network printer even for an administrator";
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(614), 1);
    EXPECT_EQ(manager->IsFunctionShown(25, nullptr), 1);
    EXPECT_EQ(manager->IsFunctionEnabled(25, nullptr, nullptr), 0) << "0x2000 on a network printer";
    // The answer for 613 follows the field at once, so the network state is read on each call and
    // not remembered from the first.
    data->network = false;
    EXPECT_EQ(manager->IsFunctionHiddenByFlag(613), 0);

    // 24: 0x100 disables while 112 is 1, 0x400 while 232 is 1.
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(24), 0);
    Select(112, 1);
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(24), 1);
    // Only the value 1 of item 112 triggers 0x100. Leaving it at 2 means that the next result
    // comes from 232 and flag 0x400 alone.
    Select(112, 2);
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(24), 0);
    Select(232, 1);
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(24), 1);

    // 232 is still 1 here, so the flag would disable 24. The 0 can only come from the missing UI
    // information.
    data->uiInfo = nullptr;
    EXPECT_EQ(manager->IsFunctionDisabledByFlag(24), 0) << "without UI information";
}

TEST_F(SettingsQueriesTest, ValueTextsOfEveryValueType)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    std::u16string text;
    ASSERT_EQ(manager->GetFunctionValueText(14, text, 0), 1);
    EXPECT_EQ(text, u"42");
    ASSERT_EQ(manager->GetFunctionValueText(15, text, 0), 1);
    EXPECT_EQ(text, u"1.5");
    ASSERT_EQ(manager->GetFunctionValueText(60, text, 0), 1);
    EXPECT_EQ(text, u"abc");
    EXPECT_EQ(manager->GetFunctionValueText(99, text, 0), 0);
    // Function 14 gave "42" a moment ago, so the failure is due to the missing resources and not
    // to the function.
    data->uiResource = nullptr;
    EXPECT_EQ(manager->GetFunctionValueText(14, text, 0), 0) << "needs the UI resources";
}

TEST_F(SettingsQueriesTest, RegionalResourceIdsAddTheBase)
{
    struct Row {
        WCHAR region;
        DWORD oem;
        DWORD eid;
        DWORD expected;
    };
    // The expected id is the function's base plus the element's own id. For region A that is bA
    // 3000 + rA 11 = 3011; where a regional or OEM attribute is absent, the plain b or r takes its
    // place.
    const Row rows[] = {
        {u'A', 0, 1, 3000 + 11},                        // the Americas' base and own id
        {u'J', 0, 1, 2000 + 21},                        // Japan's
        {u'W', 0, 1, 1000 + 1},                         // no world attributes: the plain ones
        {0, 203, 2, 1000 + 32},                         // no region letter: the OEM variant
        {0, 205, 1, 1000 + 41},  {0, 205, 2, 1000 + 2}, // the chosen variant is absent: rscid
    };
    for (const Row& row : rows) {
        // The region is handed over when the model is opened, so each row opens its own package
        // and releases it at the end of the pass.
        ASSERT_TRUE(Open(QueryModel("0"), row.region));
        if (row.oem)
            Select(161, row.oem);
        EXPECT_EQ(manager->GetRegionalRscID(CNodeDataAccessor::Element(26, row.eid)), row.expected)
            << char(row.region) << " " << row.oem << " " << row.eid;
        package.reset();
    }
    ASSERT_TRUE(Open(QueryModel("0"), u'A'));
    EXPECT_EQ(manager->GetRegionalRscID(CNodeDataAccessor::Function(26)), 0u) << "a function has no base";
}

TEST_F(SettingsQueriesTest, StringRangesFromTheElementOrTheBuffer)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    DWORD minimum = 9;
    DWORD maximum = 9;
    ASSERT_EQ(manager->GetStringLengthRange(444, 0, &minimum, &maximum), 1);
    EXPECT_EQ(minimum, 2u);
    EXPECT_EQ(maximum, 5u);
    // Function 60 declares no limits, so the least length is 0 and the greatest is 16 - 1 = 15.
    ASSERT_EQ(manager->GetStringLengthRange(60, 0, &minimum, &maximum), 1);
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(maximum, 15u) << "the buffer less its terminator";
    EXPECT_EQ(manager->GetStringLengthRange(14, 0, &minimum, &maximum), 0) << "not a string";
}

TEST_F(SettingsQueriesTest, ConfidentialJobChecksApplyByTheirItems)
{
    // The job name (445) wants 4 to 8 characters and holds "job"; the job
    // password (446) wants 1 to 3 and holds "pass".
    ASSERT_TRUE(Open(QueryModel("0")));
    EXPECT_EQ(manager->IsUserNameLengthValid(u"x", 0), 1) << "items 441, 443, 192 and 850 all 0";
    EXPECT_EQ(manager->IsPasswordLengthValid(u"much too long"), 1);
    EXPECT_EQ(manager->IsJobNameLengthValid(u"1", 1), 1);

    // In mode 0, item 443 alone turns on the user name, password and job name checks. The user
    // name in mode 1 follows 441, which is still 0, so "x" passes there.
    Select(443, 1);
    EXPECT_EQ(manager->IsUserNameLengthValid(u"x", 0), 0) << "444 wants 2 to 5";
    EXPECT_EQ(manager->IsUserNameLengthValid(u"xy", 0), 1);
    EXPECT_EQ(manager->IsUserNameLengthValid(nullptr, 0), 1) << "the current value 'user'";
    EXPECT_EQ(manager->IsUserNameLengthValid(u"x", 1), 1) << "login mode 1 looks at 441";
    EXPECT_EQ(manager->IsPasswordLengthValid(u"much too long"), 0);
    // Three characters fit the password's 1 to 3 but not the job name's 4 to 8. With "1234" it is
    // the other way round, so the pair would expose swapped ranges.
    EXPECT_EQ(manager->IsPasswordLengthValid(u"123"), 1) << "the password's own range, not the job name's";
    EXPECT_EQ(manager->IsPasswordLengthValid(nullptr), 0) << "'pass' is too long";
    EXPECT_EQ(manager->IsJobNameLengthValid(u"123", 0), 0);
    EXPECT_EQ(manager->IsJobNameLengthValid(u"1234", 0), 1) << "the job name's own range, not the password's";
    EXPECT_EQ(manager->IsJobNameLengthValid(nullptr, 0), 0) << "'job' is too short";
    // Each switch is cleared before the next is set, so that a result can be put down to one item.
    Select(443, 0);

    Select(192, 1);
    // "ab" would pass the 2 to 5 of 444. Its refusal shows that 192 moves the check to the range
    // of 802.
    EXPECT_EQ(manager->IsUserNameLengthValid(u"ab", 0), 0) << "802 wants exactly 3";
    Select(192, 0);
    Select(850, 1);
    EXPECT_EQ(manager->IsUserNameLengthValid(u"x", 0), 0) << "444 again";
    EXPECT_EQ(manager->IsPasswordLengthValid(u"much too long"), 1) << "850 is 1 and 855 is 0: no password check";
    // 850 acts on the job name in mode 1 only. Mode 0 looks at 443, which is 0 again, so the same
    // "1" passes on the next line.
    EXPECT_EQ(manager->IsJobNameLengthValid(u"1", 1), 0) << "mode 1 checks while 850 is on";
    EXPECT_EQ(manager->IsJobNameLengthValid(u"1", 0), 1);
    // The password check needs 855 as well as 850; with both at 1 the long text is refused.
    Select(855, 1);
    EXPECT_EQ(manager->IsPasswordLengthValid(u"much too long"), 0);
}

TEST_F(SettingsQueriesTest, UserPaperSizeCasesMarkTheRangesThatChanged)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    const CNodeDataAccessor user = CNodeDataAccessor::Element(9, 256);
    // Attribute 120 gets known low bits before each update. They must come back unchanged beside
    // the bits that the update adds.
    ASSERT_EQ(engine->SetAttribute(user, 120, 0x3), S_OK);
    const auto cases = [&] {
        LONG value = 0;
        engine->GetAttribute(user, 120, &value);
        return static_cast<DWORD>(value);
    };
    // 120 x 120 fits the first range only; the second is marked in range.
    manager->UpdateUserPaperSizeCases(user, 120, 120);
    // Bit 26 stands for the first range and bit 27 for the second. The first now fits but is
    // unmarked, the second is marked but no longer fits, so both differ from their marks and give
    // 0x3. Element 3 has only a lower width and adds no bit.
    EXPECT_EQ(cases(), (0x3u << 26) | 0x800u | 0x3u);
    // 1000 x 1000 fits none: the second range changes (marked but out).
    ASSERT_EQ(engine->SetAttribute(user, 120, 0x7), S_OK);
    manager->UpdateUserPaperSizeCases(user, 1000, 1000);
    // The first range is unmarked and does not fit, so bit 26 stays clear. The second is marked
    // but does not fit, so bit 27 is set: 0x2.
    EXPECT_EQ(cases(), (0x2u << 26) | 0x800u | 0x7u);
    // 160 x 200 fits both, as marked: nothing changes.
    ASSERT_EQ(engine->SetAttribute(user, 120, 0x5), S_OK);
    manager->UpdateUserPaperSizeCases(user, 160, 200);
    // 160 x 200 lies inside both ranges. The first is unmarked, so bit 26 is set; the second is
    // marked already, so bit 27 stays clear.
    EXPECT_EQ(cases(), (0x1u << 26) | 0x800u | 0x5u) << "only the first range changed";
}

TEST_F(SettingsQueriesTest, UserPaperBoxFlags)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    const CNodeDataAccessor user = CNodeDataAccessor::Element(9, 256);
    const auto flags = [&] {
        LONG value = 0;
        engine->GetAttribute(user, 120, &value);
        // The mask keeps the two box bits: 0x1000 for a length within the skip value 300, 0x2000
        // for a size inside the box.
        return static_cast<DWORD>(value) & 0x3000;
    };
    manager->UpdateUserPaperSizeBoxFlags(user, 150, 250);
    EXPECT_EQ(flags(), 0x3000u) << "within the skip value and the box";
    // Attribute 120 is not reset between these calls, so they also prove that bits are cleared.
    // 350 exceeds 300, which drops 0x1000, but is within the box limit of 400, so 0x2000 stays.
    manager->UpdateUserPaperSizeBoxFlags(user, 150, 350);
    EXPECT_EQ(flags(), 0x2000u) << "longer than the skip value";
    // The width 100 is below the box minimum of 120, so 0x2000 goes too.
    manager->UpdateUserPaperSizeBoxFlags(user, 100, 350);
    EXPECT_EQ(flags(), 0x0u) << "narrower than the box";
    // Element 1 has no limits of its own. The flags are written to it, but the limits come from
    // element 256.
    manager->UpdateUserPaperSizeBoxFlags(CNodeDataAccessor::Element(9, 1), 150, 100);
    LONG other = 0;
    engine->GetAttribute(CNodeDataAccessor::Element(9, 1), 120, &other);
    EXPECT_EQ(static_cast<DWORD>(other) & 0x3000, 0x3000u) << "measured against element 256 of function 9";
}

TEST_F(SettingsQueriesTest, ItemsTiedTo615AreUnavailableWhileItIsActive)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    UIRes::CUSTDialogInfo* dialog = templates.FindDialogInfo(600, 0);
    ASSERT_NE(dialog, nullptr);
    const auto& controls = dialog->GetControls();
    EXPECT_EQ(manager->IsControlNodeAvailable(controls[0].get()), 1) << "a node not tied to 615";
    // The position in the template is fixed by index, so the id is checked below before the
    // control is used.
    UIRes::CUSTControlInfo* tied = controls[4].get(); // 607, flag 0x200
    DWORD id = 0;
    ASSERT_TRUE(tied->GetAttribute(UIRes::USTAttr::CtrlId, &id));
    ASSERT_EQ(id, 607u);
    EXPECT_EQ(manager->IsControlNodeAvailable(tied), 0) << "item 615 is shown and enabled";
    // An empty item table takes 615 away without touching the control. It is local to the test, so
    // the pointer is set back to the fixture's table afterwards.
    DataMgr::CUIInfoInk noItems;
    data->uiInfo = &noItems;
    EXPECT_EQ(manager->IsControlNodeAvailable(tied), 1) << "without item 615";
    data->uiInfo = &uiInfo;
    EXPECT_EQ(manager->IsControlNodeAvailable(nullptr), 1);
}

TEST_F(SettingsQueriesTest, ResetReturnsEachTypeToItsDefault)
{
    ASSERT_TRUE(Open(QueryModel("0")));
    Select(20, 2);
    ASSERT_TRUE(data->SetItemValue(14, 7, 0, nullptr, 0, 0, 0));
    // The return value tells only that the call succeeded, so the values are read back below: 20
    // goes from 2 to its default element 1, and 14 from 7 to 42.
    EXPECT_EQ(manager->ResetFunctionToDefault(20), 1);
    EXPECT_EQ(manager->ResetFunctionToDefault(14), 1);
    EXPECT_EQ(Current(20), 1u);
    EXPECT_EQ(Current(14), 42u);
    EXPECT_EQ(manager->ResetFunctionToDefault(60), 1) << "strings are left as they are";
}
