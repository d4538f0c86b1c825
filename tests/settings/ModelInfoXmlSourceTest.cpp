// The XML source of model information: functions, elements, rules, priority
// order, the ModelInfo node, run-time elements written back and read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/WideString.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CoreDevmode.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CorePriority.h"
#include "settings/CoreProhibit.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/support/TestSupport.h"

using namespace UICore;

namespace {

// Builds the path under the test data's models directory as a narrow string, then widens it,
// because LoadFile takes UTF-16.
std::u16string ModelPath(const char* name)
{
    return zq::Utf8ToWide((std::filesystem::path(ZQ_TEST_DATA_DIR) / "models" / name).string());
}

// EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns a
// value. A failed load is therefore reported with the file's name and the test still goes on with
// the handler.
std::unique_ptr<CModelInfoXmlHandler> LoadModel(const char* name)
{
    auto handler = std::make_unique<CModelInfoXmlHandler>();
    EXPECT_EQ(handler->LoadFile(ModelPath(name).c_str()), S_OK) << name;
    return handler;
}

// Keeps the order of the list, so comparing the result checks the sequence of elements and not
// just which ones are there.
std::vector<DWORD> Eids(const NodeList& list)
{
    std::vector<DWORD> eids;
    for (const auto& node : list)
        eids.push_back(GetNodeEid(node.get()));
    return eids;
}

} // namespace

TEST(ModelInfoXmlSourceTest, HeaderValues)
{
    auto ink = LoadModel("ink_model.xml");
    EXPECT_EQ(ink->GetVersion(), 3u);
    EXPECT_EQ(ink->GetCustomVersion(), 6u);
    EXPECT_EQ(ink->GetPrinterCategory(), 1);
    CModelInfoXmlHandler empty;
    EXPECT_EQ(empty.GetVersion(), 0xFFFFFFFFu);
    // S_FALSE is a success code to the SUCCEEDED macro, so a caller has to compare with S_OK to
    // notice that the file was not loaded.
    EXPECT_EQ(empty.LoadFile(u"/nonexistent/model.xml"), S_FALSE);
}

TEST(ModelInfoXmlSourceTest, HeaderValuesMissingFromTheRoot)
{
    zq::test::ScopedTempDir dir;
    const auto path = dir.path() / "bare.xml";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before LoadFile opens it.
    std::ofstream(path) << "<c xmlns=\"urn:x\"/>";
    CModelInfoXmlHandler bare;
    ASSERT_EQ(bare.LoadFile(zq::Utf8ToWide(path.string()).c_str()), S_OK);
    EXPECT_EQ(bare.GetVersion(), 0xFFFFFFFFu) << "no version";
    EXPECT_EQ(bare.GetCustomVersion(), 0u) << "no custom version reads as 0";
    EXPECT_EQ(bare.GetPrinterCategory(), 0) << "no category reads as 0";
    // Without a document the values differ from those of a root that lacks the attributes:
    // 0xFFFFFFFF against 0 for the custom version, 0xFFFF against 0 for the category. The version
    // alone reads the same in both cases.
    CModelInfoXmlHandler empty;
    EXPECT_EQ(empty.GetCustomVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(empty.GetPrinterCategory(), 0xFFFF);
}

TEST(ModelInfoXmlSourceTest, FunctionMapUnitsAndDefaults)
{
    auto ink = LoadModel("ink_model.xml");
    CModelInfo info;
    info.AdoptSources(std::move(ink), nullptr, nullptr);
    FunctionMap map;
    // The two selectors passed are 0 and 1. Function 16 carries flag 0x80 and reports 1, while
    // function 26 reports 0. The null filter lets all eight functions of the model through.
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 1, u'W', nullptr), 1);
    ASSERT_EQ(map.size(), 8u);
    CCoreFunction& paper = *map[16];
    EXPECT_EQ(paper.FunctionId(), 16u);
    EXPECT_EQ(paper.ValueType(), FunctionValueType::List);
    EXPECT_EQ(paper.Flags(), 0x80u);
    EXPECT_EQ(paper.UnitSelector(), 1u); // flag 0x80 takes the second selector
    EXPECT_EQ(map[26]->UnitSelector(), 0u);
    EXPECT_EQ(map[60]->ValueType(), FunctionValueType::String);
    EXPECT_TRUE(paper.Children().size() == 2u) << "names only; elements load on demand";
    // Checked before the current element is asked for, since elements load on demand and a later
    // check could find them already there.
    EXPECT_TRUE(paper.Elements().empty());
    EXPECT_EQ(GetNodeEid(paper.GetCurrentElement()), 2u); // inch default: Letter
    WCHAR name[kLocalizedNameCapacity];
    // 1041 is the Windows language identifier for Japanese.
    ASSERT_EQ(paper.GetLocalizedName(name, 1041), 1);
    EXPECT_EQ(std::u16string(name), u"Yoshi Size");

    double low = 0, high = 0;
    ASSERT_EQ(map[70]->GetCurrentElement()->GetValueRangeDouble(&low, &high), 1);
    EXPECT_DOUBLE_EQ(high, 999.0);
    LONG resolution = 0;
    ASSERT_EQ(map[12]->GetCurrentElement()->GetIntValue(NodeKind::Value, &resolution), 1);
    EXPECT_EQ(resolution, 600);

    std::vector<DWORD> filter{26, 30};
    FunctionMap filtered;
    // A second handler is needed because the first was moved into info and ink is now null. This
    // one is asked directly, and its filter cuts the model's eight functions down to 26 and 30.
    CModelInfoXmlHandler again;
    ASSERT_EQ(again.LoadFile(ModelPath("ink_model.xml").c_str()), S_OK);
    ASSERT_EQ(again.BuildFunctionMap(&filtered, &filter, 0, 0, u'J', nullptr), 1);
    EXPECT_EQ(filtered.size(), 2u);
}

TEST(ModelInfoXmlSourceTest, DuplicateFidKeepsFirstEntryAndUnknownNamesStay)
{
    auto page = LoadModel("page_model.xml");
    CModelInfoXmlHandler* raw = page.get();
    FunctionMap map;
    ASSERT_EQ(raw->BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    NodeList list;
    ASSERT_EQ(raw->GetElementList(50, &list), 1);
    EXPECT_EQ(Eids(list), (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(raw->GetElementList(51, &list), 0);
    // An element name outside the vocabulary gets kind -1 and stays in the tree, so only its name
    // tells which one it is.
    const CCoreBaseInfo* extra = map[50]->FirstChildOfKind(-1);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->Name(), u"Extra");

    NodeList sizes;
    ASSERT_EQ(raw->GetElementList(16, &sizes), 1);
    // Refers to a node that sizes owns, so sizes must outlive it and stay unchanged while it is
    // used.
    const CCoreBaseInfo& a3 = *sizes.back();
    WCHAR kept[16];
    bool found = false;
    // An attribute outside the vocabulary is stored under the shared id kVocabularyCustomId with
    // its own name beside it, so both are compared.
    for (const auto& item : a3.Items())
        found |= item.id == kVocabularyCustomId && item.name == u"vendorhint" && item.text == u"keep";
    EXPECT_TRUE(found);
    EXPECT_EQ(a3.GetAttributeText(kSelfKind, kVocabularyCustomId, kept, 16, nullptr), 1);
    EXPECT_TRUE(a3.IsDefaultElement(0, u'W', 0, 0, 0));
}

TEST(ModelInfoXmlSourceTest, EntryWithoutNumericFidFailsTheBuild)
{
    zq::test::ScopedTempDir dir;
    // No number, no digits, and digits followed by a letter: "12x" must not pass as 12. The entry
    // before it is valid, so one bad entry is enough to fail the whole build, although the file
    // itself loads.
    for (const char* fid : {"", " f=\"abc\"", " f=\"12x\""}) {
        const auto path = dir.path() / "bad.xml";
        std::ofstream(path) << "<c xmlns=\"urn:x\" z=\"1\"><f><F f=\"1\"/><F" << fid << "/></f></c>";
        CModelInfoXmlHandler handler;
        ASSERT_EQ(handler.LoadFile(zq::Utf8ToWide(path.string()).c_str()), S_OK);
        FunctionMap map;
        EXPECT_EQ(handler.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 0) << fid;
    }
}

TEST(ModelInfoXmlSourceTest, RulesAndPriorityDriveTheEvaluator)
{
    auto ink = LoadModel("ink_model.xml");
    std::vector<DWORD> order;
    // The priority order and the rules are read here, before ink is moved into info below and can
    // no longer be used.
    ASSERT_EQ(ink->GetPriorityList(&order), 1);
    EXPECT_EQ(order, (std::vector<DWORD>{26, 30, 16, 12}));
    ProhibitList rules;
    ASSERT_EQ(ink->GetProhibitList(&rules), 1);
    ASSERT_EQ(rules.size(), 3u);

    CModelInfo info;
    info.AdoptSources(std::move(ink), nullptr, nullptr);
    CCoreDevmode snapshot;
    CCoreDevmode* holder = &snapshot;
    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', &holder), 1);
    // The evaluator judges against the snapshot, so each function's starting element goes into its
    // slot before any rule is weighed.
    for (auto& [fid, function] : map)
        snapshot.SetSlot(fid, function->GetCurrentElement());
    CCorePriority priority;
    priority.SetOrder(order);
    CCoreProhibit evaluator;
    evaluator.SetSnapshot(&snapshot);
    evaluator.SetPriority(&priority);
    evaluator.SetRules(std::move(rules));

    // Envelope media with two-sided: duplex (lower priority) gives way.
    std::vector<DWORD> messages;
    // Media (26) stands ahead of duplex (30) in the order 26, 30, 16, 12, so element 3 is accepted
    // here. The request for duplex element 2 then returns 0 and leaves messages 120 and 7.
    ASSERT_EQ(map[26]->SetCurrentElement(map[26]->FindElement(3), &evaluator, &messages, 0), 1);
    EXPECT_EQ(map[30]->SetCurrentElement(map[30]->FindElement(2), &evaluator, &messages, 0), 0);
    EXPECT_EQ(messages, (std::vector<DWORD>{120, 7}));
    // Forced in anyway, the duplex function then finds an allowed element again.
    ASSERT_EQ(map[30]->SetCurrentElement(map[30]->FindElement(2), &evaluator, nullptr, 1), 1);
    CCoreBaseInfo* chosen = nullptr;
    // Element 2 was forced in against the rules, so the search passes over it and hands back
    // element 1 through chosen.
    ASSERT_EQ(map[30]->FindAllowedElement(&evaluator, &chosen, 1, nullptr), 1);
    EXPECT_EQ(GetNodeEid(chosen), 1u);

    // The stamp's condition follows the colour function.
    CCoreBaseInfo* stamp = map[60]->GetCurrentElement();
    EXPECT_EQ(evaluator.IsConditionTrue(stamp, 1), 1);
    // Nothing here calls SetSlot again, so the change of function 40 has to reach the evaluator
    // through SetCurrentElement. The same stamp pointer then answers 0 instead of 1.
    ASSERT_EQ(map[40]->SetCurrentElement(map[40]->FindElement(2), &evaluator, nullptr, 0), 1);
    EXPECT_EQ(evaluator.IsConditionTrue(stamp, 1), 0);

    // Recommendations stay with their element.
    std::vector<CCoreBaseInfo*> recommends;
    EXPECT_TRUE(map[50]->FindElement(4)->GetRecommendChildren(&recommends));
    EXPECT_EQ(recommends.size(), 1u);
}

TEST(ModelInfoXmlSourceTest, SingleElementAndModelInfoNode)
{
    auto ink = LoadModel("ink_model.xml");
    // GetElement and GetModelInfoNode return nodes the caller owns, hence the unique_ptr around
    // each. An element id the function lacks, such as 9, gives null.
    std::unique_ptr<CCoreItemInfo> glossy(ink->GetElement(26, 2));
    ASSERT_NE(glossy, nullptr);
    std::u16string text;
    ASSERT_EQ(glossy->GetStringChildText(&text), 1);
    EXPECT_EQ(text, u"glossy");
    EXPECT_EQ(ink->GetElement(26, 9), nullptr);
    std::unique_ptr<CCoreBaseInfo> modelInfo(ink->GetModelInfoNode());
    ASSERT_NE(modelInfo, nullptr);
    EXPECT_EQ(modelInfo->Children().size(), 2u);
}

TEST(ModelInfoXmlSourceTest, RunTimeElementsWrittenSplitByAdminLockAndReadBack)
{
    zq::test::ScopedTempDir dir;
    NodeList list;
    // One element for each outcome: 10001 is user-defined and locked, 10002 is user-defined and
    // unlocked, and 3 is not user-defined, so neither pass writes it.
    for (auto [eid, lock] : {std::pair<LONG, bool>{10001, true}, {10002, false}, {3, false}}) {
        auto node = std::make_unique<CCoreItemInfo>();
        node->SetKind(NodeKind::Element);
        node->SetAttributeInt(kSelfKind, NodeAttr::Eid, eid);
        node->SetAttributeBool(NodeAttr::UserDef, eid >= 10000 ? Keyword::True : Keyword::False);
        if (lock)
            node->SetAttributeBool(94, Keyword::True);
        node->SetText(NodeKind::String, eid == 10001 ? u"Custom 1" : u"Custom 2");
        list.push_back(std::move(node));
    }
    struct Case {
        DWORD adminSwitch;
        std::vector<DWORD> expected;
    };
    // Switch 1 writes just the locked element and switch 0 just the unlocked one, so the two
    // documents share no element.
    for (const Case& c : {Case{1, {10001}}, Case{0, {10002}}}) {
        CModelInfoXmlHandler writer;
        ASSERT_EQ(writer.WriteElements(16, list, 7, c.adminSwitch), 1);
        ASSERT_EQ(writer.WriteElements(16, list, 9, c.adminSwitch), 1); // rewrites the entry
        // The second write passed 9, yet the version stays at the 7 that the first write gave the
        // new document. The single id read back below also shows that the entry was replaced, not
        // added to.
        EXPECT_EQ(writer.GetVersion(), 7u);
        const auto path = dir.path() / "user.xml";
        ASSERT_EQ(writer.SaveFile(zq::Utf8ToWide(path.string()).c_str()), 1);

        // A separate reader makes the checks depend on what reached the file, not on what the
        // writer still holds in memory.
        CModelInfoXmlHandler reader;
        ASSERT_EQ(reader.LoadFile(zq::Utf8ToWide(path.string()).c_str()), S_OK);
        FunctionMap map;
        ASSERT_EQ(reader.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
        NodeList back;
        ASSERT_EQ(reader.GetElementList(16, &back), 1);
        EXPECT_EQ(Eids(back), c.expected);
        std::u16string text;
        ASSERT_EQ(back.front()->GetStringChildText(&text), 1);
        EXPECT_EQ(text, c.adminSwitch ? u"Custom 1" : u"Custom 2");
        EXPECT_TRUE(IsUserDefinedNode(back.front().get()));
    }
}

TEST(ModelInfoXmlSourceTest, UserDocumentLayersOverModel)
{
    NodeList userList;
    auto userLetter = std::make_unique<CCoreItemInfo>();
    userLetter->SetKind(NodeKind::Element);
    userLetter->SetAttributeInt(kSelfKind, NodeAttr::Eid, 2);
    // WriteElements goes by this flag and not by the size of the id: 2 is written although it is
    // below 10000, whereas element 3 in the test above, with the flag false, is left out.
    userLetter->SetAttributeBool(NodeAttr::UserDef, Keyword::True);
    userList.push_back(std::move(userLetter));
    auto userMade = std::make_unique<CCoreItemInfo>();
    userMade->SetKind(NodeKind::Element);
    userMade->SetAttributeInt(kSelfKind, NodeAttr::Eid, 10005);
    userMade->SetAttributeBool(NodeAttr::UserDef, Keyword::True);
    userList.push_back(std::move(userMade));
    auto user = std::make_unique<CModelInfoXmlHandler>();
    // The switch is 0 because neither element carries the lock; with 1 both would be left out.
    ASSERT_EQ(user->WriteElements(16, userList, 3, 0), 1);

    CModelInfo info;
    info.AdoptSources(LoadModel("ink_model.xml"), std::move(user), nullptr);
    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    ASSERT_TRUE(map[16]->EnsureElements());
    // The user's element 2 takes the place of the model's, so the id appears once and in its old
    // position, while 10005, which the model lacks, goes to the end.
    EXPECT_EQ(Eids(map[16]->Elements()), (std::vector<DWORD>{1, 2, 3, 4, 10005}));
    // Both documents have an element 2, so the id can't tell which one was kept; the user-defined
    // flag can.
    EXPECT_TRUE(IsUserDefinedNode(map[16]->FindElement(2)));
    EXPECT_FALSE(IsUserDefinedNode(map[16]->FindElement(1)));
}
