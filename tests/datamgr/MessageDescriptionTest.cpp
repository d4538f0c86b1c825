// Message descriptions of the driver's style template: the node by id or
// case, caption and text, buttons and icon, appended settings and the Hide
// list.
#include <gtest/gtest.h>

#include <string>

#include "datamgr/MessageDescription.h"
#include "tests/datamgr/MessageFixture.h"

using namespace zq::test;
using DataMgr::BuildUSTMessageDescription;
using DataMgr::MessageDescription;

namespace {

// Only the message's own text. Tests that expect appended settings add those lines to it, and a
// description equal to it has none.
const std::u16string kStampText = u"Stamps are printed in black on a printer without colour.";

class MessageDescriptionTest : public MessageFixture {
protected:
    // The built description, or one whose messageId is 0 when none was built.
    MessageDescription Build(DWORD messageId, std::optional<DWORD> caseKey = std::nullopt,
                             std::optional<DWORD> subCaseKey = std::nullopt, DWORD functionId = 0, DWORD eid = 0)
    {
        MessageDescription description;
        // Neither 0 nor 1, so a call that leaves the flag unwritten can be told from one that sets
        // it.
        show = 99;
        // The function and element ids come before the case keys here, the reverse of the order in
        // Build's parameters.
        if (!BuildUSTMessageDescription(&source, messageId, &description, &show, functionId, eid, caseKey, subCaseKey))
            description.messageId = 0;
        return description;
    }

    DWORD show = 99;
};

} // namespace

TEST_F(MessageDescriptionTest, StandardBoxWithThePrinterNameAndTheSettingsConcerned)
{
    const MessageDescription d = Build(100);
    ASSERT_EQ(d.messageId, 100u);
    // The caption is the pPrinterName that the fixture's SetUp puts into the printer info.
    EXPECT_EQ(d.title, u"Office");
    EXPECT_EQ(d.text, kStampText + u" Color Mode: Grayscale\n Stamp: CONFIDENTIAL")
        << "the entries' own elements, by name; function 900 is skipped";
    EXPECT_EQ(d.custom, 0u);
    // 0x4 for the buttons plus 0x20 for the icon. A standard box carries both in style, which is
    // why buttonType and iconId stay 0 below.
    EXPECT_EQ(d.style, 0x24u) << "Yes and No with the question icon";
    EXPECT_EQ(d.buttonType, 0u);
    EXPECT_EQ(d.iconId, 0u);
    EXPECT_EQ(show, 0u) << "hidden while the colour mode is colour";

    // Only the show flag changes. The appended line already read Grayscale while colour was
    // current, because it names the entry's element and not the selected one.
    Select(6, 1);
    EXPECT_EQ(Build(100).text, d.text);
    EXPECT_EQ(show, 1u);
}

TEST_F(MessageDescriptionTest, CustomBoxKeepsButtonsAndIconRaw)
{
    const MessageDescription d = Build(103);
    ASSERT_EQ(d.messageId, 103u);
    EXPECT_EQ(d.custom, 1u);
    EXPECT_EQ(d.secondFlag, 1u);
    EXPECT_EQ(d.style, 0u);
    EXPECT_EQ(d.buttonType, 5u);
    // iconId is unsigned, so the negative id has to be cast back before it is compared.
    EXPECT_EQ(static_cast<LONG>(d.iconId), -3);
    EXPECT_EQ(d.title, u"Stamp");
}

TEST_F(MessageDescriptionTest, ButtonAndIconStyles)
{
    struct Case {
        DWORD messageId;
        std::optional<DWORD> caseKey, subCaseKey;
        DWORD style;
        DWORD textId;
    };
    // A sub-case is looked up within its case, and a case that isn't found falls back to the
    // message. Several rows share style 0x31, so the text id is what shows which node was used.
    const Case cases[] = {
        {101, std::nullopt, std::nullopt, 0x31, 3011}, // OK and Cancel, warning
        {101, 1, std::nullopt, 0x31, 3012},
        {101, 1, 2, 0x24, 3014},
        {101, 2, std::nullopt, 0x40, 3013}, // OK, information
        {101, 5, std::nullopt, 0x31, 3011}, // no such case: the message itself
        {102, 7, std::nullopt, 0x10, 3021}, // error icon; reached through its case
    };
    for (const Case& c : cases) {
        const MessageDescription d = Build(c.messageId, c.caseKey, c.subCaseKey);
        std::u16string expected;
        // The expected text comes from the same resource object that the source hands out, so no
        // wording is repeated in the table.
        ASSERT_TRUE(full.LoadString(c.textId, expected));
        EXPECT_EQ(d.style, c.style) << c.messageId << " case " << c.caseKey.value_or(0);
        EXPECT_EQ(d.text, expected) << c.messageId << " case " << c.caseKey.value_or(0);
    }
}

TEST_F(MessageDescriptionTest, MessagesThatAreNotBuilt)
{
    // The same message is built with case 7 in ButtonAndIconStyles, so being switched off stops
    // only the message's own node.
    EXPECT_EQ(Build(102).messageId, 0u) << "switched off when reached by its id alone";
    EXPECT_EQ(Build(102, 3).messageId, 0u) << "no case 3: by its id alone again";
    EXPECT_EQ(Build(105).messageId, 0u) << "no button type";
    EXPECT_EQ(Build(999).messageId, 0u);
    // Build set the flag to 99 before the call for 999, so 1 was written even though no
    // description was built.
    EXPECT_EQ(show, 1u);

    // Message 100 is normally built. Each step takes one thing away from the source, and it is put
    // back before the next so that every failure has a single cause.
    source.hasPrinterInfo = false;
    EXPECT_EQ(Build(100).messageId, 0u);
    source.hasPrinterInfo = true;
    source.uiResource = nullptr;
    EXPECT_EQ(Build(100).messageId, 0u);
    source.uiResource = &full;
    source.templates = nullptr;
    EXPECT_EQ(Build(100).messageId, 0u);
}

TEST_F(MessageDescriptionTest, ElementNameCaptionAndHideConditions)
{
    // The last two arguments are the function and the element; the caption becomes that element's
    // name instead of the printer's.
    const MessageDescription d = Build(104, std::nullopt, std::nullopt, 6, 1);
    ASSERT_EQ(d.messageId, 104u);
    EXPECT_EQ(d.title, u"Grayscale");
    EXPECT_TRUE(d.text.ends_with(u". Scale: Both sides")) << "the value named by its text id";
    EXPECT_EQ(show, 1u);

    struct Case {
        const char* what;
        DWORD printerType, lineCaps1, mediaType;
        bool duplexOffered;
        DWORD show;
    };
    // The Hide list is met by any one of its records, but photo paper and two-sided printing form
    // one group and must both apply. For the capability, 0x30 hides and 0x20 does not, so bit 0x10
    // is required.
    const Case cases[] = {
        {"a page printer", 2, 0, 1, false, 0},
        {"photo paper with two-sided printing offered", 1, 0, 2, true, 0},
        {"photo paper alone", 1, 0, 2, false, 1},
        {"two-sided printing alone", 1, 0, 1, true, 1},
        {"the borderless capability", 1, 0x30, 1, false, 0},
        {"another capability", 1, 0x20, 1, false, 1},
    };
    for (const Case& c : cases) {
        // Each row sets all the state that the conditions read and empties the available set, so
        // nothing carries over from the row before.
        source.logPrinter.printerType = c.printerType;
        source.logPrinter.lineCaps1 = c.lineCaps1;
        Select(26, c.mediaType);
        source.available.clear();
        if (c.duplexOffered)
            source.available.insert(611);
        // A hidden message is still built in full; hiding shows only in the flag.
        ASSERT_EQ(Build(104).messageId, 104u) << c.what;
        EXPECT_EQ(show, c.show) << c.what;
    }
}

TEST_F(MessageDescriptionTest, FailedNameDropsOnlyTheAppendedSettings)
{
    UIRes::USTConditionList entries(1);
    entries[0].fid = 26;
    entries[0].eid = 3; // has no name
    std::u16string text = u"kept";
    // On failure the text passed in is left as it was.
    EXPECT_EQ(DataMgr::BuildAppendedFunctionText(&source, entries, &text), 0);
    EXPECT_EQ(text, u"kept");

    entries[0].fid = 900;
    // Skipping counts as success, and success replaces the text, so "kept" gives way to an empty
    // string.
    EXPECT_EQ(DataMgr::BuildAppendedFunctionText(&source, entries, &text), 1) << "every entry skipped";
    EXPECT_EQ(text, u"");

    source.lightUIResource = nullptr;
    EXPECT_EQ(DataMgr::BuildAppendedFunctionText(&source, entries, &text), 0);
    // Needed by the Build below: without the light resource the appended lines would fail for that
    // reason and not because of the missing name.
    source.lightUIResource = &light;
    // The message itself is still described; its appended lines are dropped.
    Select(6, 1);
    // This points into the template manager that the source also uses, so the edited list is what
    // Build(100) reads.
    UIRes::CUSTMessageInfo* message = templates.FindMessageInfo(100);
    ASSERT_NE(message, nullptr);
    // The list's own entries all have names or are skipped; with them gone, the nameless element
    // alone decides the outcome.
    message->AppendList().clear();
    UIRes::SUSTCondition unnamed;
    unnamed.fid = 26;
    unnamed.eid = 3;
    message->AppendList().push_back(unnamed);
    const MessageDescription d = Build(100);
    ASSERT_EQ(d.messageId, 100u);
    EXPECT_EQ(d.text, kStampText);
}
