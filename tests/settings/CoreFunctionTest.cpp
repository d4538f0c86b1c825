// Function nodes: first load and default choice, setting and keeping the
// current element allowed, run-time elements, list replacement, and the
// layering of user and administrator elements over the model's.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "settings/CoreDevmode.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CorePriority.h"
#include "settings/CoreProhibit.h"
#include "settings/ModelInfo.h"

using namespace UICore;

namespace {

// Describes an element to be built. A negative keyword leaves the attribute out altogether, which
// differs from setting it to keyword 0: some checks ask only whether the attribute is there.
struct ElementSpec {
    LONG eid;
    LONG defaultKeyword = -1;
    LONG userdef = -1;
};

// The caller owns the node. Tests that pass it to PutElement release it first, since that method
// takes a raw pointer.
std::unique_ptr<CCoreBaseInfo> MakeElement(const ElementSpec& spec)
{
    auto node = std::make_unique<CCoreItemInfo>();
    node->SetKind(NodeKind::Element);
    node->SetAttributeInt(kSelfKind, NodeAttr::Eid, spec.eid);
    if (spec.defaultKeyword >= 0)
        node->SetAttributeBool(NodeAttr::Default, spec.defaultKeyword);
    if (spec.userdef >= 0)
        node->SetAttributeBool(NodeAttr::UserDef, spec.userdef);
    return node;
}

// An in-memory source: per fid a list of element specs; the tag text lets a
// test tell which source an element came from.
class FakeSource : public IModelInfoHandler {
public:
    FakeSource(std::u16string tag, std::map<DWORD, std::vector<ElementSpec>> lists)
        : tag_(std::move(tag)), lists_(std::move(lists))
    {
    }
    // Leaves a fid that is already in the map alone, so when several sources fill one map, the
    // first to offer a function makes its entry. Functions are created without elements; these
    // come later through GetElementList.
    int BuildFunctionMap(FunctionMap* map, const std::vector<DWORD>*, DWORD unitA, DWORD, WCHAR region,
                         CCoreDevmode** holder) override
    {
        for (const auto& [fid, specs] : lists_) {
            if (map->count(fid))
                continue;
            auto function = std::make_unique<CCoreFunction>();
            function->SetFunctionId(fid);
            function->SetUnitSelector(unitA);
            function->SetRegion(region);
            function->SetSnapshotHolder(holder);
            // The tag is kept in Mid so that a test can read from a map entry which source made
            // it.
            function->SetAttributeText(NodeAttr::Mid, tag_.c_str());
            (*map)[fid] = std::move(function);
        }
        return 1;
    }
    // Appends to the list and does not clear it. An unknown fid returns 0 and leaves the list as
    // it was.
    int GetElementList(DWORD fid, NodeList* list) override
    {
        auto it = lists_.find(fid);
        if (it == lists_.end())
            return 0;
        for (const auto& spec : it->second) {
            auto node = MakeElement(spec);
            node->SetText(NodeKind::String, tag_.c_str());
            list->push_back(std::move(node));
        }
        return 1;
    }
    CCoreItemInfo* GetElement(DWORD, DWORD) override { return nullptr; }
    int GetProhibitList(ProhibitList*) override { return 0; }
    int GetPriorityList(std::vector<DWORD>*) override { return 0; }
    CCoreBaseInfo* GetModelInfoNode() override { return nullptr; }
    // Records just the number of elements per fid, enough to tell which overlay was written to and
    // how much it received.
    int WriteElements(DWORD fid, const NodeList& list, DWORD, DWORD) override
    {
        written[fid] = list.size();
        return 1;
    }
    int SaveFile(LPCWSTR) override { return 0; }
    int SaveToPrinterData(HANDLE, LPCWSTR) override { return 0; }
    DWORD GetVersion() override { return 3; }
    DWORD GetCustomVersion() override { return 0; }
    WORD GetPrinterCategory() override { return 1; }

    std::map<DWORD, std::size_t> written;

private:
    std::u16string tag_;
    std::map<DWORD, std::vector<ElementSpec>> lists_;
};

// Reads back the String child that GetElementList puts on its nodes.
std::u16string SourceTag(const CCoreBaseInfo* node)
{
    std::u16string tag;
    node->GetStringChildText(&tag);
    return tag;
}

// Reduces a list to pairs of eid and source tag in list order, so that one comparison covers
// content, origin and sequence.
std::vector<std::pair<DWORD, std::u16string>> Describe(const NodeList& list)
{
    std::vector<std::pair<DWORD, std::u16string>> out;
    for (const auto& node : list)
        out.emplace_back(GetNodeEid(node.get()), SourceTag(node.get()));
    return out;
}

// Nodes are held by unique_ptr, which cannot be moved out of an initializer list, so tests write
// specs and the nodes are made here.
NodeList ListOf(std::initializer_list<ElementSpec> specs)
{
    NodeList list;
    for (const auto& spec : specs)
        list.push_back(MakeElement(spec));
    return list;
}

// A function already holding elements, without a loader behind it, on the
// element a first load would pick.
std::unique_ptr<CCoreFunction> FunctionWith(DWORD fid, std::initializer_list<ElementSpec> specs)
{
    auto function = std::make_unique<CCoreFunction>();
    function->SetFunctionId(fid);
    function->ReplaceElementList(ListOf(specs), nullptr);
    // The default element wins, otherwise the last one is taken: {1}, {2}, {3} without a default
    // ends on 3. With an empty list chosen stays null, and SetCurrentElement refuses that.
    CCoreBaseInfo* chosen = function->GetDefaultElement();
    if (!chosen && !function->Elements().empty())
        chosen = function->Elements().back().get();
    function->SetCurrentElement(chosen, nullptr, nullptr, 1);
    return function;
}

} // namespace

TEST(CoreFunctionTest, FirstLoadTakesFirstDefaultOrLastElement)
{
    CModelInfo info;
    // The sources go in as model, user and administrator, in that order. Null stands for an absent
    // overlay.
    info.AdoptSources(std::make_unique<FakeSource>(u"model",
                                                   std::map<DWORD, std::vector<ElementSpec>>{
                                                       {1, {{1}, {2, Keyword::True}, {3, Keyword::True}}},
                                                       {2, {{1}, {2}, {3}}},
                                                       {3, {{1, Keyword::TrueInch}, {2, Keyword::TrueMili}}},
                                                   }),
                      nullptr, nullptr);
    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 1, u'W', nullptr), 1);
    ASSERT_EQ(map.size(), 3u);
    DWORD eid = 0;
    // This has to come before the next check: GetCurrentEid does not load the elements, whereas
    // GetCurrentElement does.
    EXPECT_EQ(map[1]->GetCurrentEid(&eid), 0); // nothing loaded yet
    // Elements 2 and 3 are both marked as default, and the first in the list is taken. Function 2
    // has no default, so its last element, 3, becomes current.
    EXPECT_EQ(GetNodeEid(map[1]->GetCurrentElement()), 2u);
    EXPECT_EQ(GetNodeEid(map[2]->GetCurrentElement()), 3u);
    // Falling back to the last element makes it current but does not turn it into a default.
    EXPECT_EQ(map[2]->GetDefaultElement(), nullptr);
    EXPECT_EQ(GetNodeEid(map[3]->GetCurrentElement()), 2u); // unit selector 0: millimetre default
    // The same call that returned 0 for function 1 succeeds here, because the line above has
    // loaded function 3.
    ASSERT_EQ(map[3]->GetCurrentEid(&eid), 1);
    EXPECT_EQ(eid, 2u);
    EXPECT_EQ(GetNodeEid(map[1]->FindElement(3)), 3u);
    EXPECT_EQ(map[1]->FindElement(9), nullptr);
}

TEST(CoreFunctionTest, FunctionWithoutSourceHasNoElements)
{
    CCoreFunction function;
    EXPECT_FALSE(function.EnsureElements());
    EXPECT_EQ(function.GetCurrentElement(), nullptr);
    // PutElement takes ownership only when it returns 1, hence the raw pointer that can still be
    // deleted after a refusal.
    auto element = MakeElement({1}).release();
    EXPECT_EQ(function.PutElement(element, 1, 0), 0);
    delete element; // refused, so still the caller's
}

TEST(CoreFunctionTest, SetCurrentElementChecksListAndProhibitions)
{
    auto function = FunctionWith(16, {{1}, {2, Keyword::True}});
    CCoreDevmode snapshot;
    CCorePriority priority;
    CCoreProhibit evaluator;
    evaluator.SetSnapshot(&snapshot);
    evaluator.SetPriority(&priority);
    // The snapshot is a record apart from the function, so slot 16 is filled by hand to start
    // with. Later a successful SetCurrentElement with the evaluator is expected to update it.
    snapshot.SetSlot(16, function->GetCurrentElement());
    std::vector<std::unique_ptr<CCoreProhibitInfo>> rules;
    // Forbids element 1 of function 16 and carries message 44. The attributes are set before
    // BuildEntries is called, and the rule is moved into the list only after that.
    auto rule = std::make_unique<CCoreProhibitInfo>();
    rule->SetText(NodeKind::Element, u"");
    rule->SetAttributeInt(NodeKind::Element, NodeAttr::Fid, 16);
    rule->SetAttributeInt(NodeKind::Element, NodeAttr::Eid, 1);
    rule->SetAttributeInt(kSelfKind, NodeAttr::Mid, 44);
    rule->BuildEntries();
    rules.push_back(std::move(rule));
    evaluator.SetRules(std::move(rules));

    CCoreBaseInfo* first = function->FindElement(1);
    std::vector<DWORD> messages;
    // The same element is tried twice. With 0 as the last argument the rule turns it down and its
    // message 44 is reported; with 1 it is accepted in spite of the rule, and both the function
    // and the snapshot slot change.
    EXPECT_EQ(function->SetCurrentElement(first, &evaluator, &messages, 0), 0);
    EXPECT_EQ(messages, std::vector<DWORD>{44});
    EXPECT_EQ(function->SetCurrentElement(first, &evaluator, nullptr, 1), 1);
    EXPECT_EQ(function->GetCurrentElement(), first);
    EXPECT_EQ(snapshot.GetSlot(16), first);
    EXPECT_EQ(function->SetCurrentElement(nullptr, nullptr, nullptr, 1), 0);

    // Is not in the function's list and has a userdef attribute, set by the last field of the
    // spec. That combination is what produces the message about a missing user element.
    auto stranger = MakeElement({10002, -1, 1});
    messages.clear();
    EXPECT_EQ(function->SetCurrentElement(stranger.get(), nullptr, &messages, 0), 0);
    EXPECT_EQ(messages, std::vector<DWORD>{kMessageUserElementMissing});
    // Has the eid of a listed element but is a different node, and it is refused. Membership thus
    // goes by node and not by eid, and without a userdef attribute no message is added.
    auto plain = MakeElement({2});
    messages.clear();
    EXPECT_EQ(function->SetCurrentElement(plain.get(), nullptr, &messages, 0), 0);
    EXPECT_TRUE(messages.empty());
}

TEST(CoreFunctionTest, FindAllowedElementOrder)
{
    struct Case {
        const char* name;
        // Flag 0 makes a firm rule. Flag 1 makes a soft one, which may be overridden when nothing
        // else is left.
        std::vector<std::pair<LONG, LONG>> prohibited; // (eid, flag)
        DWORD expected;                                // 0: fails
    };
    // List {1, 2 default, 3, 4}; the current element 1 is always prohibited.
    const Case cases[] = {
        {"default allowed", {{1, 0}}, 2},
        {"first allowed when default prohibited", {{1, 0}, {2, 0}}, 3},
        {"soft rule when all prohibited", {{1, 0}, {2, 0}, {3, 1}, {4, 1}}, 3},
        {"fails when no soft rule", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0},
    };
    // The search tries the default, then the first allowed element in list order, then the first
    // one barred only by a soft rule. With 1 and 2 forbidden the answer is 3. With all four
    // forbidden and 3 and 4 soft it is 3 again. With no soft rule the call fails and element 1
    // stays current.
    for (const auto& c : cases) {
        auto function = FunctionWith(8, {{1}, {2, Keyword::True}, {3}, {4}});
        CCoreBaseInfo* one = function->FindElement(1);
        // FunctionWith starts on the default, 2, so element 1 is made current first; otherwise the
        // forbidden current element would be missing from the setup.
        ASSERT_EQ(function->SetCurrentElement(one, nullptr, nullptr, 1), 1);
        CCoreDevmode snapshot;
        snapshot.SetSlot(8, one);
        CCoreProhibit evaluator;
        evaluator.SetSnapshot(&snapshot);
        std::vector<std::unique_ptr<CCoreProhibitInfo>> rules;
        for (auto [eid, flag] : c.prohibited) {
            auto rule = std::make_unique<CCoreProhibitInfo>();
            rule->SetText(NodeKind::Element, u"");
            rule->SetAttributeInt(NodeKind::Element, NodeAttr::Fid, 8);
            rule->SetAttributeInt(NodeKind::Element, NodeAttr::Eid, eid);
            rule->SetAttributeInt(kSelfKind, NodeAttr::Flag, flag);
            // The message number is 100 plus the eid, which tells from the number alone whose rule
            // was reported: 101 belongs to element 1.
            rule->SetAttributeInt(kSelfKind, NodeAttr::Mid, 100 + eid);
            rule->BuildEntries();
            rules.push_back(std::move(rule));
        }
        evaluator.SetRules(std::move(rules));
        CCoreBaseInfo* out = nullptr;
        std::vector<DWORD> messages;
        const int result = function->FindAllowedElement(&evaluator, &out, 0, &messages);
        EXPECT_EQ(messages, std::vector<DWORD>{101}) << c.name; // only the current element's rule
        if (c.expected == 0) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(function->GetCurrentElement(), one) << c.name;
            continue;
        }
        ASSERT_EQ(result, 1) << c.name;
        EXPECT_EQ(GetNodeEid(out), c.expected) << c.name;
        EXPECT_EQ(function->GetCurrentElement(), out) << c.name;
        EXPECT_EQ(snapshot.GetSlot(8), out) << c.name;
    }
}

TEST(CoreFunctionTest, FindAllowedElementReportsAllowedCurrentOnRequest)
{
    auto function = FunctionWith(8, {{1}, {2}});
    CCoreProhibit evaluator;
    CCoreBaseInfo* out = nullptr;
    // The evaluator has no rules, so the current element is allowed and the call succeeds either
    // way. The third argument decides whether it is also handed out: out stays null with 0 and
    // receives the current element with 1.
    ASSERT_EQ(function->FindAllowedElement(&evaluator, &out, 0, nullptr), 1);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(function->FindAllowedElement(&evaluator, &out, 1, nullptr), 1);
    EXPECT_EQ(out, function->GetCurrentElement());
    // Without an evaluator the search fails outright, even though nothing is forbidden.
    EXPECT_EQ(function->FindAllowedElement(nullptr, &out, 1, nullptr), 0);
}

TEST(CoreFunctionTest, PutAndRemoveUserElements)
{
    auto function = FunctionWith(5, {{1}, {2, Keyword::True}});
    CCoreBaseInfo* oldCurrent = function->GetCurrentElement();
    ASSERT_EQ(GetNodeEid(oldCurrent), 2u);
    auto* replacement = MakeElement({2}).release();
    replacement->SetAttributeInt(kSelfKind, NodeAttr::UserDef, 7); // an integer item gets retyped
    // Eid 2 is already in the list, so the new node takes the place of the old one, and because
    // the old one was current, the new one becomes current too. The 1 passed last shows up again
    // as attribute 94.
    ASSERT_EQ(function->PutElement(replacement, 1, 1), 1);
    EXPECT_EQ(function->GetCurrentElement(), replacement);
    EXPECT_TRUE(IsUserDefinedNode(replacement));
    LONG adminLock = 0;
    EXPECT_EQ(replacement->GetAttribute(kSelfKind, 94, &adminLock), 1);
    EXPECT_EQ(adminLock, 1);
    // No listed element has eid 10001, so this one is appended and the count goes from 2 to 3.
    ASSERT_EQ(function->PutElement(MakeElement({10001}).release(), 1, 0), 1);
    ASSERT_EQ(function->Elements().size(), 3u);
    EXPECT_EQ(GetNodeEid(function->Elements().back().get()), 10001u);

    // The probe never enters the list: removal looks for its eid, not for the node itself. The
    // probe must have a userdef attribute, but the value does not matter, since False is enough.
    auto probe = MakeElement({10001});
    EXPECT_EQ(function->RemoveUserElement(probe.get()), 0); // no userdef attribute
    probe->SetAttributeBool(NodeAttr::UserDef, Keyword::False);
    EXPECT_EQ(function->RemoveUserElement(probe.get()), 1);
    EXPECT_EQ(function->Elements().size(), 2u);
    // The same probe finds nothing the second time, so the first call removed the only match.
    EXPECT_EQ(function->RemoveUserElement(probe.get()), 0);
    // Here the current element itself is removed. Element 1 is still in the list, yet it is not
    // chosen in its place: the function is left without a current element.
    ASSERT_EQ(function->RemoveUserElement(replacement), 1);
    EXPECT_EQ(function->GetCurrentElement(), nullptr);
}

TEST(CoreFunctionTest, ReplaceElementListKeepsCurrentByEid)
{
    auto function = FunctionWith(5, {{1}, {2, Keyword::True}, {3}});
    ASSERT_EQ(function->SetCurrentElement(function->FindElement(3), nullptr, nullptr, 1), 1);
    // The new list has its own node for eid 3, so the choice survives by eid and not by pointer.
    // The return value says whether a current element was found.
    EXPECT_EQ(function->ReplaceElementList(ListOf({{3}, {4}}), nullptr), 1);
    EXPECT_EQ(GetNodeEid(function->GetCurrentElement()), 3u);
    // eid gone: the new list's default takes over
    EXPECT_EQ(function->ReplaceElementList(ListOf({{5}, {6, Keyword::True}}), nullptr), 1);
    EXPECT_EQ(GetNodeEid(function->GetCurrentElement()), 6u);
    // no match and no default
    EXPECT_EQ(function->ReplaceElementList(ListOf({{7}}), nullptr), 0);
    // Element 7 is the last in the list and still not chosen: that fallback applies to a first
    // load, not to a replacement.
    EXPECT_EQ(function->GetCurrentElement(), nullptr);
}

TEST(ModelInfoLayeringTest, UserThenAdminReplaceByEidAndRestAppended)
{
    CModelInfo info;
    info.AdoptSources(
        std::make_unique<FakeSource>(u"model", std::map<DWORD, std::vector<ElementSpec>>{{4, {{1}, {2}, {3}}}}),
        std::make_unique<FakeSource>(u"user", std::map<DWORD, std::vector<ElementSpec>>{{4, {{3}}}, {70, {{1}}}}),
        std::make_unique<FakeSource>(u"admin",
                                     std::map<DWORD, std::vector<ElementSpec>>{{4, {{3}, {10001}}}, {71, {{1}}}}));
    NodeList list;
    ASSERT_EQ(info.LoadElements(4, &list), 1);
    // The user's 3 takes the place of the model's 3. The administrator's 3 does not displace the
    // user's: both stay in the list, and the administrator's elements follow at the end in their
    // own order.
    const std::vector<std::pair<DWORD, std::u16string>> expected{
        {1, u"model"}, {2, u"model"}, {3, u"user"}, {3, u"admin"}, {10001, u"admin"}};
    EXPECT_EQ(Describe(list), expected);

    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    ASSERT_EQ(map.size(), 3u); // 70 and 71 added by the overlays
    WCHAR tag[16];
    ASSERT_EQ(map[70]->GetAttributeText(kSelfKind, NodeAttr::Mid, tag, 16, nullptr), 1);
    // Function 70 exists only in the user source, and the tag confirms that this source made the
    // entry.
    EXPECT_EQ(std::u16string(tag), u"user");
    // Only the model decides whether a function has elements.
    NodeList none;
    EXPECT_EQ(info.LoadElements(70, &none), 0);
    EXPECT_TRUE(none.empty());
    // An entry in the map is therefore no promise of elements: function 70 is present but cannot
    // be loaded.
    EXPECT_FALSE(map[70]->EnsureElements());
}

TEST(ModelInfoLayeringTest, WithoutOverlaysTheModelListStands)
{
    CModelInfo info;
    info.AdoptSources(
        std::make_unique<FakeSource>(u"model", std::map<DWORD, std::vector<ElementSpec>>{{4, {{1}, {2}}}}), nullptr,
        nullptr);
    NodeList list;
    ASSERT_EQ(info.LoadElements(4, &list), 1);
    EXPECT_EQ(Describe(list), (std::vector<std::pair<DWORD, std::u16string>>{{1, u"model"}, {2, u"model"}}));
    // The last argument 0 selects the user overlay. It is null here, so there is nowhere to write
    // and the call returns 0.
    EXPECT_EQ(info.WriteElements(4, list, 0), 0);
    EXPECT_EQ(info.Version(), 3u);
    CModelInfo empty;
    // With no sources adopted, not even a model, loading and map building both return 0.
    EXPECT_EQ(empty.LoadElements(4, &list), 0);
    FunctionMap map;
    EXPECT_EQ(empty.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 0);
}

TEST(ModelInfoLayeringTest, WriteElementsGoesToTheChosenOverlay)
{
    auto user = std::make_unique<FakeSource>(u"user", std::map<DWORD, std::vector<ElementSpec>>{});
    auto admin = std::make_unique<FakeSource>(u"admin", std::map<DWORD, std::vector<ElementSpec>>{});
    // The raw pointers are taken before the moves, because the unique_ptrs are null afterwards.
    // They may be used only while info is alive.
    FakeSource* userRaw = user.get();
    FakeSource* adminRaw = admin.get();
    CModelInfo info;
    info.AdoptSources(std::make_unique<FakeSource>(u"model", std::map<DWORD, std::vector<ElementSpec>>{}),
                      std::move(user), std::move(admin));
    NodeList list = ListOf({{10001, -1, 1}, {10002, -1, 1}});
    ASSERT_EQ(info.WriteElements(9, list, 1), 1);
    EXPECT_EQ(adminRaw->written[9], 2u);
    // Must be checked before the second write, which fills the user overlay. empty() is used
    // because written[9] would itself insert an entry.
    EXPECT_TRUE(userRaw->written.empty());
    ASSERT_EQ(info.WriteElements(9, list, 0), 1);
    EXPECT_EQ(userRaw->written[9], 2u);
}

TEST(CoreFunctionTest, RulesThatPointBackAtEachOtherStillSettle)
{
    // 1 forbids every choice of 2 but one and 2 forbids every choice of 1 but
    // one, each rule naming the other: each search ends after one pass over
    // its list instead of following the rules round.
    auto first = FunctionWith(1, {{1, Keyword::True}, {2}});
    auto second = FunctionWith(2, {{1, Keyword::True}, {2}});
    CCoreDevmode snapshot;
    snapshot.SetSlot(1, first->GetCurrentElement());
    snapshot.SetSlot(2, second->GetCurrentElement());
    CCorePriority priority;
    // Function 1 is listed first and so ranks above function 2, which decides which of the two has
    // to give way.
    priority.SetOrder({1, 2});
    CCoreProhibit evaluator;
    evaluator.SetSnapshot(&snapshot);
    evaluator.SetPriority(&priority);
    std::vector<std::unique_ptr<CCoreProhibitInfo>> rules;
    // Each tuple reads fid, eid, fid, eid. The first two rules state the pair (1, 1) from either
    // side, and the third forbids (2, 2). That leaves (1, 2) and (2, 1) as allowed pairs, while
    // the test starts on the forbidden (1, 1).
    for (auto [a, ea, b, eb] : {std::tuple<LONG, LONG, LONG, LONG>{1, 1, 2, 1}, {2, 1, 1, 1}, {1, 2, 2, 2}}) {
        auto rule = std::make_unique<CCoreProhibitInfo>();
        for (auto [fid, eid] : {std::pair<LONG, LONG>{a, ea}, {b, eb}}) {
            auto entry = new CCoreBaseInfo;
            entry->SetKind(NodeKind::Element);
            entry->SetAttributeInt(kSelfKind, NodeAttr::Fid, fid);
            entry->SetAttributeInt(kSelfKind, NodeAttr::Eid, eid);
            // Nothing in the test deletes the entry; it belongs to the rule once it has been
            // added.
            rule->AddChild(entry);
        }
        rule->BuildEntries();
        rules.push_back(std::move(rule));
    }
    evaluator.SetRules(std::move(rules));
    // Several rounds give each function repeated chances to push the other off its element. Return
    // values are not looked at: what counts is that the calls end and which pair remains.
    for (int round = 0; round < 3; ++round) {
        for (CCoreFunction* function : {first.get(), second.get()}) {
            CCoreBaseInfo* out = nullptr;
            function->FindAllowedElement(&evaluator, &out, 1, nullptr);
        }
    }
    // Function 2 ranks lower, so it is the one that moved off the pair (1, 1).
    EXPECT_EQ(GetNodeEid(first->GetCurrentElement()), 1u);
    EXPECT_EQ(GetNodeEid(second->GetCurrentElement()), 2u);
    // Element 2 of function 2 is barred only together with element 2 of function 1. Function 1
    // stands on element 1, so no rule applies to the final pair.
    EXPECT_EQ(evaluator.IsProhibited(2, second->GetCurrentElement(), nullptr, nullptr), 0);
}
