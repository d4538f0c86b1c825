// The style template manager over the driver's template: the four lists and
// the message lookups.
#include <gtest/gtest.h>

#include <string>

#include "tests/uires/UIResourcesFixture.h"
#include "uires/UIStyleTemplateManager.h"

using namespace zq::test;
using UIRes::CUIStyleTemplateManager;
using UIRes::CUSTMessageInfo;

namespace {

// Loads the driver's style template through the manager, then checks its page, dialog and message
// lists and the lookups by message, case and sub-case. The fixture writes the template and opens
// this small model before a test runs, and each test calls Initialize itself so that it can first
// change or remove the template. Records are compared by numeric attributes read through one
// helper.
constexpr char kModel[] = "<f><F f=\"6\" t=\"0\"><E e=\"1\"/><E e=\"2\" D=\"t\"/></F></f>";

DWORD UIStyleTemplateManagerAttribute(const UIRes::CUSTInfoBase* record, SHORT id)
{
    // A null record and a missing attribute both give 0xFFFFFFFF, so a failed comparison reports a
    // value instead of crashing the test.
    DWORD value = 0xFFFFFFFF;
    return record && record->GetAttribute(id, &value) ? value : 0xFFFFFFFF;
}

class StyleTemplateTest : public UIResourcesFixture {
protected:
    void SetUp() override
    {
        UIResourcesFixture::SetUp();
        ASSERT_EQ(OpenSections(kModel), S_OK);
    }
    int Initialize() { return templates.Initialize(printer, &uiPaths, engine.get(), u'W'); }

    CUIStyleTemplateManager templates;
};

} // namespace

TEST_F(StyleTemplateTest, ListsFollowTheTemplateOrderAndKinds)
{
    ASSERT_EQ(Initialize(), 1);
    EXPECT_EQ(templates.IsInitialized(), 1u);
    ASSERT_EQ(templates.DocumentPages().size(), 7u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DocumentPages()[0].get(), 500), 101u);
    // Page 104 comes before 103, and device page 2350 before 2200, so the lists keep the
    // template's order and are not sorted by number.
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DocumentPages()[2].get(), 500), 104u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DocumentPages()[3].get(), 500), 103u);
    ASSERT_EQ(templates.DevicePages().size(), 3u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DevicePages()[0].get(), 500), 201u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DevicePages()[1].get(), 500), 2350u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.DevicePages()[2].get(), 500), 2200u);
    ASSERT_EQ(templates.Dialogs().size(), 48u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.Dialogs()[1].get(), 10), 40u);
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.Dialogs()[2].get(), 10), 411u);
    ASSERT_EQ(templates.Messages().size(), 63u);
    EXPECT_EQ(templates.GetUICore(), engine.get());
    EXPECT_EQ(templates.GetRegionCode(), u'W');
}

TEST_F(StyleTemplateTest, MissingMessageSectionFailsAfterThePagesWereRead)
{
    std::string style = DriverStyleTemplate();
    // Removes the whole section including its closing tag: the length runs from <MI> to the start
    // of </MI>, plus the 5 characters of that tag.
    style.erase(style.find("<MI>"), style.find("</MI>") + 5 - style.find("<MI>"));
    WriteStyle(style);
    EXPECT_EQ(Initialize(), 0);
    EXPECT_EQ(templates.IsInitialized(), 0u);
    // A failed Initialize keeps the lists it had already filled, so non-empty pages do not mean
    // success; IsInitialized has to be asked.
    EXPECT_EQ(templates.DocumentPages().size(), 7u);
    EXPECT_EQ(templates.Dialogs().size(), 48u);
    EXPECT_TRUE(templates.Messages().empty());
}

TEST_F(StyleTemplateTest, MissingArgumentsOrTemplateFail)
{
    EXPECT_EQ(templates.Initialize(nullptr, &uiPaths, engine.get(), 0), 0);
    EXPECT_EQ(templates.Initialize(printer, nullptr, engine.get(), 0), 0);
    EXPECT_EQ(templates.Initialize(printer, &uiPaths, nullptr, 0), 0);
    std::filesystem::remove(uiPaths.File("ZQUSTX.XML"));
    EXPECT_EQ(Initialize(), 0) << "neither the queue's nor the driver's template exists";
}

TEST_F(StyleTemplateTest, MessagesByIdAndCase)
{
    ASSERT_EQ(Initialize(), 1);
    // For message 101, case 1, an unknown sub-case 9 falls back to the case's text 3012. An
    // unknown case 5 does not fall back to the message's own text 3011 but finds nothing.
    struct Case {
        DWORD mid, iid, subIid;
        DWORD textId; // 0: not found
    };
    // clang-format off
    const Case cases[] = {
        {101, 1, 2, 3014}, // the sub-case
        {101, 1, 9, 3012}, // no such sub-case: the case
        {101, 2, 0, 3013},
        {101, 5, 0, 0},    // the message has cases, none keyed 5
        {100, 0, 0, 0},    // a message without cases
        {999, 1, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        CUSTMessageInfo* found = templates.FindMessageCaseInfo(c.mid, c.iid, c.subIid);
        // Not found becomes 0, while a record without the attribute would give 0xFFFFFFFF, so the
        // two cannot be confused.
        EXPECT_EQ(found ? UIStyleTemplateManagerAttribute(found, 503) : 0u, c.textId)
            << c.mid << "/" << c.iid << "/" << c.subIid;
    }
    ASSERT_NE(templates.FindMessageInfo(101), nullptr) << "the message itself exists";
    EXPECT_EQ(UIStyleTemplateManagerAttribute(templates.FindMessageInfo(101), 503), 3011u);
    EXPECT_EQ(templates.FindMessageInfo(999), nullptr);
}

TEST_F(StyleTemplateTest, CasesAreBuiltOnceAndOwnedByTheirMessage)
{
    ASSERT_EQ(Initialize(), 1);
    CUSTMessageInfo* first = templates.FindMessageCaseInfo(101, 1, 0);
    ASSERT_NE(first, nullptr);
    // The same pointer comes back, so callers share one record and must not delete it. Two lookups
    // still leave two cases, not duplicates.
    EXPECT_EQ(templates.FindMessageCaseInfo(101, 1, 0), first);
    EXPECT_EQ(templates.FindMessageInfo(101)->Cases().size(), 2u);
}
