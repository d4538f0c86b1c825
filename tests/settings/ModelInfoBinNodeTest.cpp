// Nodes built straight from the records of a compiled image: the same model
// as the XML source gives, the load options that leave nodes out, the stored
// forms of values, and damaged records that stop a build inside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "settings/ConfigVocabulary.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/CompiledDocument.h"
#include "tests/support/ByteCompare.h"

using namespace UICore;
using zq::test::Compile;
using zq::test::WithDocument;
namespace F = ModelImageFormat;

namespace {

// The kind number that a D node carries at function, element and rule level alike; the filters and
// counts below compare against it.
constexpr SHORT kDisable = 13;
constexpr DWORD kAllSkips = ModelLoadFlags::SkipDisable | ModelLoadFlags::SkipRecommend | ModelLoadFlags::SkipProhibit;

// Disable and Recommend nodes at function and element level, values with a
// sign, a reserved string slot, a text longer than a path buffer and a rule
// with a Disable node of its own.
const std::u16string kFlagsModel = WithDocument(
    u"<i><l><PC v=\"5\"/></l><u><I v=\"-3\"/><CM>Flag Model</CM></u></i>"
    u"<f>"
    u"<F f=\"1\" t=\"0\" F=\"0x80\" cF=\"2\"><N li=\"1033\">One</N>"
    u"<D><C><E f=\"2\" e=\"1\"/></C></D><R><E f=\"2\" e=\"2\"/></R>"
    u"<E e=\"1\" D=\"t\"><N li=\"1033\">a</N><D><C><E f=\"2\" e=\"2\"/></C></D><R><E f=\"3\" e=\"1\"/></R></E>"
    u"<E e=\"2\" sd=\"second\"><N li=\"1033\">b</N><V n=\"-5\" x=\"10\">-5</V></E></F>"
    u"<F f=\"2\" t=\"2\"><E e=\"1\"><V>7</V></E><E e=\"2\"><S g=\"10\">abc</S></E></F>"
    u"<F f=\"3\" t=\"4\"><E e=\"1\" vendor=\"x\"><S>text</S></E><E e=\"2\"><S>" +
    std::u16string(500, u'L') +
    u"</S></E></F>"
    u"</f>"
    u"<p><P F=\"1\" m=\"3\"><E f=\"1\" e=\"1\"/><E f=\"2\" e=\"2\" I=\"t\"/></P><P m=\"4\"><E f=\"3\" "
    u"e=\"1\"/><D/></P></p>"
    u"<y><F f=\"2\"/><F f=\"1\"/></y>");

using KeepChild = std::function<bool(const CCoreBaseInfo& parent, const CCoreBaseInfo& child)>;

// Used on the image side, where the load options have already left nodes out. Filtering there as
// well would hide a node that the loader did not drop.
bool KeepAll(const CCoreBaseInfo&, const CCoreBaseInfo&) { return true; }

// What the load options leave out, stated on built nodes.
KeepChild KeepFor(DWORD options)
{
    // The parent decides for Recommend: one directly under a function stays even with
    // SkipRecommend, one inside an element goes. Disable goes at every level. SkipProhibit has no
    // branch here, because rules are a list of their own that DescribeSource leaves out through
    // withRules.
    return [options](const CCoreBaseInfo& parent, const CCoreBaseInfo& child) {
        if ((options & ModelLoadFlags::SkipDisable) && child.Kind() == kDisable)
            return false;
        return !((options & ModelLoadFlags::SkipRecommend) && child.Kind() == NodeKind::Recommend &&
                 parent.Kind() != NodeKind::Function);
    };
}

bool IsCustomNamed(const CCoreBaseInfo& node)
{
    // A node of kind -1 without a name is not a custom one: text placed directly under a container
    // is built as such an empty node and has to be described in full.
    return (node.Kind() == -1 || node.Kind() == kVocabularyCustomId) && !node.Name().empty();
}

// A node as the settings engine reads it: kind, content, attributes in order
// and children. Doubles are shown in single precision, as images store them.
// A name outside the vocabulary is shown by that name alone: the XML source
// names such a node by kind -1, an image by kind 9.
void Describe(const CCoreBaseInfo& node, const KeepChild& keep, std::ostringstream& out)
{
    // Stops at the name, so attributes and children of a custom node do not enter the comparison.
    // CustomNamesAndLooseTextBecomeTheirOwnNodes checks those for an image.
    if (IsCustomNamed(node)) {
        out << "custom(" << zq::WideToUtf8(node.Name()) << ")";
        return;
    }
    out << "[" << node.Kind() << "/" << node.ContentType();
    LONG number = 0;
    double real = 0;
    // A number is written only when the getter reports one, so a value present in one source and
    // absent in the other changes the text.
    if (node.GetIntValue(kSelfKind, &number))
        out << " int=" << number;
    if (node.GetDoubleValue(kSelfKind, &real))
        out << " double=" << static_cast<float>(real);
    if (node.ContentType() == ContentText)
        out << " text=" << zq::WideToUtf8(node.TextContent());
    for (const CoreAttributeItem& item : node.Items()) {
        out << " @" << item.id << ":" << item.type << "=";
        if (item.type == ItemType::Double)
            out << static_cast<float>(item.doubleValue);
        else if (item.type == ItemType::Text)
            out << zq::WideToUtf8(item.name) << "'" << zq::WideToUtf8(item.text) << "'";
        else
            out << item.intValue;
    }
    // The filter sees the direct parent with each child, and a rejected child takes its whole
    // subtree with it.
    for (const auto& child : node.Children()) {
        if (!keep(node, *child))
            continue;
        out << " ";
        Describe(*child, keep, out);
    }
    out << "]";
}

// Turns a missing node into the word null, so an element that one source finds and the other does
// not ends in a readable difference, not in a crash.
std::string Describe(const CCoreBaseInfo* node, const KeepChild& keep)
{
    if (node == nullptr)
        return "null";
    std::ostringstream out;
    Describe(*node, keep, out);
    return out.str();
}

// Every answer of a source for its own model, element by element.
std::string DescribeSource(IModelInfoHandler& source, const KeepChild& keep, bool withRules)
{
    // Return codes are written beside the contents, because two sources that build equal nodes but
    // answer with different codes cannot stand in for each other.
    std::ostringstream out;
    FunctionMap map;
    out << "map=" << source.BuildFunctionMap(&map, nullptr, 10, 20, u'W', nullptr) << "\n";
    for (auto& [fid, function] : map) {
        out << "F" << fid << " type=" << function->ValueType() << " flags=" << function->Flags()
            << " cflags=" << function->CustomizeFlags() << " unit=" << function->UnitSelector() << " "
            << Describe(function.get(), keep) << "\n";
        NodeList elements;
        out << " list=" << source.GetElementList(fid, &elements) << "\n";
        for (const auto& element : elements) {
            out << "  " << Describe(element.get(), keep) << "\n";
            // Asks again for each listed element by its own eid, since the single lookup is a
            // separate call that could differ from the list. GetElement hands the node over to the
            // caller, hence the unique_ptr.
            std::unique_ptr<CCoreItemInfo> single(source.GetElement(fid, GetNodeEid(element.get())));
            out << "  single " << Describe(single.get(), keep) << "\n";
        }
    }
    // The XML source knows no load options and would still list its rules, so this part is asked
    // for only when the image was loaded with them.
    if (withRules) {
        ProhibitList rules;
        out << "rules=" << source.GetProhibitList(&rules) << "\n";
        for (const auto& rule : rules) {
            out << " " << Describe(rule.get(), keep) << " entries:";
            for (const auto& [key, entry] : rule->Entries())
                out << " " << key.first << "/" << key.second << "/" << entry.inversion;
            out << "\n";
        }
    }
    std::vector<DWORD> order;
    out << "priority=" << source.GetPriorityList(&order) << ":";
    for (DWORD fid : order)
        out << " " << fid;
    std::unique_ptr<CCoreBaseInfo> info(source.GetModelInfoNode());
    out << "\ninfo " << Describe(info.get(), keep) << "\n";
    out << "versions " << source.GetVersion() << " " << source.GetCustomVersion() << " " << source.GetPrinterCategory();
    return out.str();
}

std::u16string FixtureText(const char* name)
{
    return zq::Utf8ToWide(zq::test::ReadFileBytes(std::filesystem::path(ZQ_TEST_DATA_DIR) / "models" / name));
}

// The image of a document, loaded back from its bytes with the options.
std::unique_ptr<CModelInfoBinHandler> ImageOf(const std::u16string& text, DWORD options)
{
    // The options act when the bytes are loaded, not when the document is compiled, so the text is
    // compiled in full and then read back. Failures are recorded with EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    CModelInfoBinHandler compiled;
    EXPECT_EQ(Compile(text, compiled), S_OK);
    const std::vector<uint8_t> bytes = compiled.ImageBytes();
    auto image = std::make_unique<CModelInfoBinHandler>();
    EXPECT_EQ(image->LoadFromBytes(bytes.data(), bytes.size(), options), S_OK);
    return image;
}

// The index of the first node record with that element id.
WORD FirstRecordOf(const CModelInfoBinHandler& image, SHORT elementId)
{
    // The record kind is tested before the id, so a record that is not an element cannot match by
    // chance. kNone means no match, and a caller has to rule it out before using the result as an
    // index.
    const auto& nodes = image.Tables().nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if ((nodes[i].kind == F::kNodeElement || nodes[i].kind == F::kNodeElementWithAttributes) &&
            static_cast<SHORT>(nodes[i].id) == elementId)
            return static_cast<WORD>(i);
    }
    return F::kNone;
}

// The image bytes with one record changed, loaded back.
std::unique_ptr<CModelInfoBinHandler> Patched(const CModelInfoBinHandler& image,
                                              const std::function<void(SModelImageNode*, SModelImageAttr*)>& change)
{
    // Works on a copy, so the image passed in stays usable for the next change. The attribute
    // records start right after the last node record; the callback may rewrite records in place
    // but must not alter their number.
    std::vector<uint8_t> bytes = image.ImageBytes();
    const std::size_t nodes = image.Header().nodeCount;
    change(reinterpret_cast<SModelImageNode*>(bytes.data() + F::kHeaderSize),
           reinterpret_cast<SModelImageAttr*>(bytes.data() + F::kHeaderSize + F::kRecordSize * nodes));
    // As an image without the checksum (which would refuse the change at
    // once): the node builder itself must cope with the record.
    auto* header = reinterpret_cast<SModelImageHeader*>(bytes.data());
    header->checksum = 0;
    header->checksumMark = 0;
    auto patched = std::make_unique<CModelInfoBinHandler>();
    // The change must be one that the structure check at load lets through. A child link pointing
    // back, for example, would already be refused here and not reach the node builder.
    EXPECT_EQ(patched->LoadFromBytes(bytes.data(), bytes.size(), 0), S_OK);
    return patched;
}

// Counts descendants at any depth, but not the node itself. For a function with one D that holds a
// C with one E, this gives 1 for Disable and 1 for Element.
std::size_t CountKind(const CCoreBaseInfo& node, SHORT kind)
{
    std::size_t n = 0;
    for (const auto& child : node.Children())
        n += (child->Kind() == kind ? 1 : 0) + CountKind(*child, kind);
    return n;
}

// A source's function map and every element list, as built, before anything reads them.
struct BuiltModel {
    FunctionMap map;
    // Keyed by fid like the map. BuildModel makes an entry for each fid of the map, which the at()
    // call in Describe relies on.
    std::map<DWORD, NodeList> lists;
};

// Collects nodes without looking into them, so that a test can replace or destroy the handler, or
// start threads, before the first read of a node.
BuiltModel BuildModel(IModelInfoHandler& source)
{
    BuiltModel model;
    EXPECT_EQ(source.BuildFunctionMap(&model.map, nullptr, 10, 20, u'W', nullptr), 1);
    for (const auto& [fid, function] : model.map)
        EXPECT_EQ(source.GetElementList(fid, &model.lists[fid]), 1) << fid;
    return model;
}

std::string Describe(const BuiltModel& model)
{
    std::ostringstream out;
    for (const auto& [fid, function] : model.map) {
        out << "F" << fid << " " << Describe(function.get(), KeepAll) << "\n";
        for (const auto& element : model.lists.at(fid))
            out << "  " << Describe(element.get(), KeepAll) << "\n";
    }
    return out.str();
}

} // namespace

TEST(ModelInfoBinNodeTest, ImageAnswersAsItsXmlUnderEveryLoadOption)
{
    struct Model {
        const char* label;
        std::u16string text;
    };
    const Model models[] = {
        {"ink", FixtureText("ink_model.xml")},
        {"page", FixtureText("page_model.xml")},
        {"flags", kFlagsModel},
    };
    const DWORD optionSets[] = {0, ModelLoadFlags::SkipDisable, ModelLoadFlags::SkipRecommend,
                                ModelLoadFlags::SkipProhibit, kAllSkips};
    for (const Model& model : models) {
        CModelInfoXmlHandler xml;
        ASSERT_EQ(zq::test::LoadText(model.text, xml), S_OK) << model.label;
        for (DWORD options : optionSets) {
            auto image = ImageOf(model.text, options);
            const bool withRules = !(options & ModelLoadFlags::SkipProhibit);
            // The XML side is filtered on built nodes by KeepFor, the image side by its loader, so
            // the effect of an option is worked out in two independent ways. A change to what an
            // option drops has to be made in KeepFor too.
            const std::string expected = DescribeSource(xml, KeepFor(options), withRules);
            EXPECT_EQ(DescribeSource(*image, KeepAll, withRules), expected)
                << model.label << " options 0x" << std::hex << options;
        }
    }
}

TEST(ModelInfoBinNodeTest, LoadOptionsLeaveOutDisableRecommendAndRules)
{
    struct Case {
        DWORD options;
        std::size_t functionDisable, functionRecommend, elementDisable, elementRecommend, ruleDisable, rules;
    };
    // The counts come from kFlagsModel: function 1 and its first element each have one D and one
    // R, and the second of the two rules has a D. SkipRecommend lowers the element column alone,
    // and SkipProhibit takes the rule's D away together with the rules.
    const Case cases[] = {
        {0, 1, 1, 1, 1, 1, 2},
        {ModelLoadFlags::SkipDisable, 0, 1, 0, 1, 0, 2},
        {ModelLoadFlags::SkipRecommend, 1, 1, 1, 0, 1, 2},
        {ModelLoadFlags::SkipProhibit, 1, 1, 1, 1, 0, 0},
        {kAllSkips, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto image = ImageOf(kFlagsModel, c.options);
        FunctionMap map;
        ASSERT_EQ(image->BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
        const CCoreFunction& function = *map.at(1);
        // A built function does not hold its elements, so the D inside element 1 is not counted
        // here and the result is 1, not 2.
        EXPECT_EQ(CountKind(function, kDisable), c.functionDisable) << c.options;
        EXPECT_EQ(CountKind(function, NodeKind::Recommend), c.functionRecommend) << c.options;
        NodeList elements;
        ASSERT_EQ(image->GetElementList(1, &elements), 1);
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(CountKind(*elements.front(), kDisable), c.elementDisable) << c.options;
        EXPECT_EQ(CountKind(*elements.front(), NodeKind::Recommend), c.elementRecommend) << c.options;
        // The single lookup has to follow the same load option as the list.
        std::unique_ptr<CCoreItemInfo> single(image->GetElement(1, 1));
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(CountKind(*single, NodeKind::Recommend), c.elementRecommend) << c.options;

        // A rule list is appended to: what it held stays, and the option adds nothing.
        ProhibitList rules;
        rules.push_back(std::make_unique<CCoreProhibitInfo>());
        EXPECT_EQ(image->GetProhibitList(&rules), 1) << c.options;
        // With the two rules of the model the size is 1 + 2 = 3, with SkipProhibit it stays 1.
        // GetProhibitList returns 1 either way, so its result does not tell whether a rule was
        // added.
        ASSERT_EQ(rules.size(), 1 + c.rules) << c.options;
        std::size_t ruleDisable = 0;
        for (const auto& rule : rules)
            ruleDisable += CountKind(*rule, kDisable);
        EXPECT_EQ(ruleDisable, c.ruleDisable) << c.options;
    }
}

TEST(ModelInfoBinNodeTest, FunctionRecordsNeverBuildTheirElements)
{
    auto image = ImageOf(kFlagsModel, 0);
    const WORD function = FirstRecordOf(*image, ElementKind::Function);
    ASSERT_NE(function, F::kNone);
    CCoreBaseInfo node;
    ASSERT_EQ(image->BuildNode(&node, function), 1);
    EXPECT_EQ(node.Kind(), ElementKind::Function);
    // The two are the E inside the D and C of function 1 and the E inside its R. The function's
    // own elements, 1 and 2, are left to GetElementList and GetElement.
    EXPECT_EQ(CountKind(node, ElementKind::Element), 2u) << "only the entries of its condition and recommendation";
    for (const auto& child : node.Children())
        EXPECT_NE(child->Kind(), ElementKind::Element);
    LONG fid = 0;
    ASSERT_EQ(node.GetAttribute(kSelfKind, NodeAttr::Fid, &fid), 1);
    EXPECT_EQ(fid, 1);
}

TEST(ModelInfoBinNodeTest, ValuesKeepTheFormTheImageStores)
{
    auto image = ImageOf(kFlagsModel, 0);
    std::unique_ptr<CCoreItemInfo> second(image->GetElement(1, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->Name().empty()) << "a vocabulary node is named by its kind";
    const CCoreBaseInfo* value = second->FirstChildOfKind(NodeKind::Value);
    ASSERT_NE(value, nullptr);
    LONG number = 0;
    ASSERT_EQ(value->GetIntValue(kSelfKind, &number), 1);
    EXPECT_EQ(number, -5) << "magnitude 5, sign -1";
    ASSERT_EQ(value->GetAttribute(kSelfKind, NodeAttr::Min, &number), 1);
    EXPECT_EQ(number, -5);
    WCHAR text[32] = {};
    ASSERT_EQ(second->GetAttributeText(kSelfKind, 136, text, 32, nullptr), 1);
    EXPECT_EQ(std::u16string(text), u"second");

    // The min attribute stored as a single-precision 0.1 comes back widened.
    auto floats = Patched(*image, [&](SModelImageNode*, SModelImageAttr* attrs) {
        // Rewrites the stored min from integer to float in place: the type changes, the four bytes
        // of the float go into first32 and second32 is cleared. The model has a single n
        // attribute, on the V of element 2, so one record is affected.
        for (std::size_t i = 0; i < image->Header().attrCount; ++i) {
            if (attrs[i].type == F::kAttrInteger && attrs[i].second == NodeAttr::Min) {
                attrs[i].type = F::kAttrFloat;
                const float tenth = 0.1f;
                std::memcpy(&attrs[i].first32, &tenth, sizeof tenth);
                attrs[i].second32 = 0;
            }
        }
    });
    std::unique_ptr<CCoreItemInfo> widened(floats->GetElement(1, 2));
    ASSERT_NE(widened, nullptr);
    double real = 0;
    ASSERT_EQ(widened->FirstChildOfKind(NodeKind::Value)->GetAttributeDouble(kSelfKind, NodeAttr::Min, &real), 1);
    // The float nearest to 0.1 is about 0.10000000149. Widening keeps that error, so the value
    // equals 0.1f as a double but not the double literal 0.1.
    EXPECT_EQ(real, static_cast<double>(0.1f));
    EXPECT_NE(real, 0.1);
}

TEST(ModelInfoBinNodeTest, CustomNamesAndLooseTextBecomeTheirOwnNodes)
{
    auto image = ImageOf(WithDocument(u"<f><F f=\"4\"><N>four</N>loose<Extra hint=\"1\"><N>inner</N></Extra></F></f>"),
                         0);
    FunctionMap map;
    ASSERT_EQ(image->BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    const auto& children = map.at(4)->Children();
    // The three children stand in document order: name, loose text, custom element. If the loose
    // text were dropped, Extra would move to the second place and positions would no longer match
    // the document.
    ASSERT_EQ(children.size(), 3u);
    auto it = children.begin();
    EXPECT_EQ((*it)->Kind(), NodeKind::Name);
    ++it;
    EXPECT_EQ((*it)->Kind(), -1) << "a text directly under a container is an empty node";
    EXPECT_TRUE((*it)->Items().empty() && (*it)->Children().empty() && (*it)->TextContent().empty());
    ++it;
    EXPECT_EQ((*it)->Kind(), kVocabularyCustomId);
    EXPECT_EQ((*it)->Name(), u"Extra");
    // An attribute of a custom element carries its own name in the item and keeps its value as the
    // text 1, not as a number.
    ASSERT_EQ((*it)->Items().size(), 1u);
    EXPECT_EQ((*it)->Items()[0].name, u"hint");
    EXPECT_EQ((*it)->Items()[0].text, u"1");
    ASSERT_EQ((*it)->Children().size(), 1u);
    EXPECT_EQ((*it)->Children().front()->TextContent(), u"inner");
}

TEST(ModelInfoBinNodeTest, RepeatedFidFirstEntryServesListsAnyEntryServesSingles)
{
    auto image = ImageOf(WithDocument(u"<f><F f=\"5\" F=\"1\"><E e=\"1\"/><E e=\"2\"/></F>"
                                      u"<F f=\"5\" F=\"2\"><E e=\"9\"/></F><F f=\"6\"><E e=\"1\"/></F></f>"),
                         0);
    FunctionMap map;
    ASSERT_EQ(image->BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    // Three F entries share two fids, so the second entry with fid 5 adds no function.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(5)->Flags(), 1u) << "the first entry makes the function";
    NodeList list;
    ASSERT_EQ(image->GetElementList(5, &list), 1);
    std::vector<DWORD> eids;
    for (const auto& node : list)
        eids.push_back(GetNodeEid(node.get()));
    EXPECT_EQ(eids, (std::vector<DWORD>{1, 2}));
    // Element 9 stands only under the second entry with fid 5. The list stops at the first entry,
    // but a single lookup goes on through later entries with the same fid, so it can find an eid
    // that the list does not show.
    std::unique_ptr<CCoreItemInfo> onlyInSecond(image->GetElement(5, 9));
    ASSERT_NE(onlyInSecond, nullptr);
    EXPECT_EQ(GetNodeEid(onlyInSecond.get()), 9u);
    // The lookup does not cross into another fid: 9 exists under 5, but not under 6.
    EXPECT_EQ(image->GetElement(6, 9), nullptr);
    EXPECT_EQ(image->GetElementList(7, &list), 0);

    // A filter leaves other fids out; a fid already in the map is not replaced.
    FunctionMap filtered;
    // This function has flags 0 while the first entry in the image has 1, so 0 at the end shows
    // that it was kept. A final size of 1 shows that fid 6 was filtered out.
    filtered[5] = std::make_unique<CCoreFunction>();
    const std::vector<DWORD> only{5};
    ASSERT_EQ(image->BuildFunctionMap(&filtered, &only, 0, 0, u'W', nullptr), 1);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered.at(5)->Flags(), 0u);
}

TEST(ModelInfoBinNodeTest, DamagedRecordsStopTheBuildInsideTheImage)
{
    auto image = ImageOf(WithDocument(u"<f><F f=\"1\"><E e=\"3\" sd=\"kept\"/><E e=\"4\"/></F></f>"), 0);
    const WORD element = FirstRecordOf(*image, ElementKind::Element);
    ASSERT_NE(element, F::kNone);
    // The record at list is the count record, list + 1 holds the eid and list + 2 the sd text.
    // Records are read in this order, which is why damage to the third leaves the eid readable.
    const WORD list = image->Tables().nodes[element].attrList;

    // A text attribute whose string lies outside the string table ends the
    // build; the node keeps the eid read before it and is still listed.
    auto badString = Patched(*image,
                             [&](SModelImageNode*, SModelImageAttr* attrs) { attrs[list + 2].first32 = 0x7FFFFFFF; });
    CCoreItemInfo node;
    EXPECT_EQ(badString->BuildNode(&node, element), 0);
    EXPECT_EQ(GetNodeEid(&node), 3u);
    NodeList elements;
    // A build that ended early does not take the element off the list or change the result of the
    // call. Whoever reads the list gets a node with fewer attributes and no sign of an error.
    ASSERT_EQ(badString->GetElementList(1, &elements), 1);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(GetNodeEid(elements.front().get()), 3u);
    EXPECT_EQ(Describe(elements.front().get(), KeepAll), Describe(&node, KeepAll)) << "listed as built";

    // An element id outside the vocabulary builds nothing (kind -1) but stays a child.
    auto badKind = Patched(*image, [&](SModelImageNode* nodes, SModelImageAttr*) { nodes[element].id = 999; });
    CCoreBaseInfo unknown;
    EXPECT_EQ(badKind->BuildNode(&unknown, element), 0);
    EXPECT_EQ(unknown.Kind(), -1);
    CCoreBaseInfo parent;
    // Building a function leaves out the children that carry the id of an element. With id 999
    // this record no longer counts as one, so it appears as a child of kind -1, while element 4 is
    // still left out.
    ASSERT_EQ(badKind->BuildNode(&parent, image->Tables().nodes[element].parent), 1);
    EXPECT_EQ(CountKind(parent, -1), 1u);

    // An attribute list that would run past the table counts as no list.
    auto longList = Patched(*image, [&](SModelImageNode*, SModelImageAttr* attrs) { attrs[list].second = 0x7FFF; });
    CCoreItemInfo noAttributes;
    // Unlike the bad string above, this build runs to its end and returns 1. The node is made
    // without attributes, and so without its eid.
    EXPECT_EQ(longList->BuildNode(&noAttributes, element), 1);
    EXPECT_TRUE(noAttributes.Items().empty());

    // Indexes outside the node table and handlers without an image.
    CCoreBaseInfo outside;
    // The last valid index is nodeCount - 1, so nodeCount itself is the first one past the table.
    EXPECT_EQ(image->BuildNode(&outside, image->Header().nodeCount), 0);
    EXPECT_EQ(image->BuildNode(&outside, F::kNone), 0);
    EXPECT_EQ(image->BuildNode(nullptr, 0), 0);
    CModelInfoBinHandler empty;
    EXPECT_EQ(empty.BuildNode(&outside, 0), 0);
    EXPECT_EQ(empty.GetModelInfoNode(), nullptr);
    ProhibitList rules;
    EXPECT_EQ(empty.GetProhibitList(&rules), 0);
    NodeList none;
    EXPECT_EQ(empty.GetElementList(1, &none), 0);
}

TEST(ModelInfoBinNodeTest, WrittenElementsThatDoNotCompileLeaveTheImageAsItWas)
{
    // Builds an element with one S child that holds the text. A maxLength of 0 sets no MaxLength
    // attribute at all, so the text is written without a limit; a positive one becomes the limit
    // that the compile enforces.
    auto element = [](DWORD eid, const char16_t* text, LONG maxLength) {
        auto node = std::make_unique<CCoreItemInfo>();
        node->SetKind(NodeKind::Element);
        node->SetAttributeInt(kSelfKind, NodeAttr::Eid, static_cast<LONG>(eid));
        node->SetAttributeBool(NodeAttr::UserDef, Keyword::True);
        auto string = new CCoreBaseInfo();
        string->SetKind(NodeKind::String);
        string->SetContentType(ContentText);
        string->SetText(kSelfKind, text);
        if (maxLength > 0)
            string->SetAttributeInt(kSelfKind, AttributeKind::MaxLength, maxLength);
        node->AddChild(string);
        return node;
    };
    CModelInfoBinHandler user;
    NodeList first;
    first.push_back(element(10003, u"Banner", 0));
    // The handler starts empty, so this first write also creates the image, with a root of kind
    // UserData and the version 3 passed in the call.
    ASSERT_EQ(user.WriteElements(16, first, 3, 0), 1);
    EXPECT_EQ(user.Header().rootKind, static_cast<uint16_t>(ElementKind::UserData));
    EXPECT_EQ(user.GetVersion(), 3u);

    NodeList tooLong;
    tooLong.push_back(element(10004, u"far beyond three", 3));
    // The text has 16 characters against a limit of 3. The write is refused as a whole and the
    // handler keeps its earlier image, whereas a failed Compile leaves the handler empty.
    EXPECT_EQ(user.WriteElements(26, tooLong, 3, 0), 0);
    ASSERT_TRUE(user.IsLoaded());
    NodeList kept;
    ASSERT_EQ(user.GetElementList(16, &kept), 1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(GetNodeEid(kept.front().get()), 10003u);
    EXPECT_EQ(user.GetElementList(26, &kept), 0);

    zq::test::ScopedTempDir dir;
    const std::u16string path = zq::test::WidePath(dir.path() / "user.bin");
    // The saved file must hold the image of the first write, with no trace of the refused elements
    // for fid 26.
    EXPECT_EQ(user.SaveFile(path.c_str()), 1);
    CModelInfoBinHandler reloaded;
    ASSERT_EQ(reloaded.LoadFile(path.c_str(), 0), S_OK);
    EXPECT_TRUE(zq::test::SameBytes(reloaded.ImageBytes(), user.ImageBytes()));
}

TEST(ModelInfoBinNodeTest, EntryMatchesUseTheMagnitudeAttributesKeepTheSign)
{
    // Lookup keys drop the sign and stored values keep it: f is found as 5 and e as 3, while the
    // attribute f, the flags and the V read -5, -2 and -7.
    auto image = ImageOf(WithDocument(u"<f><F f=\"-5\" F=\"-2\"><E e=\"-3\"><V>-7</V></E></F></f>"), 0);
    FunctionMap map;
    ASSERT_EQ(image->BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    ASSERT_EQ(map.size(), 1u);
    ASSERT_EQ(map.count(5), 1u) << "the fid is the magnitude";
    LONG value = 0;
    ASSERT_EQ(map.at(5)->GetAttribute(kSelfKind, NodeAttr::Fid, &value), 1);
    EXPECT_EQ(value, -5) << "the attribute itself keeps its sign";
    EXPECT_EQ(map.at(5)->Flags(), static_cast<DWORD>(-2));
    NodeList list;
    ASSERT_EQ(image->GetElementList(5, &list), 1);
    ASSERT_EQ(list.size(), 1u);
    std::unique_ptr<CCoreItemInfo> element(image->GetElement(5, 3));
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->FirstChildOfKind(NodeKind::Value)->GetIntValue(kSelfKind, &value), 1);
    EXPECT_EQ(value, -7);
    // As a DWORD, -5 is 4294967291. Entries are matched by the magnitude 5, so the converted
    // negative number finds nothing.
    EXPECT_EQ(image->GetElement(static_cast<DWORD>(-5), 3), nullptr);
}

TEST(ModelInfoBinNodeTest, ListedNodesReadTheirImageAfterItsHandlerMovedOnOrWentAway)
{
    CModelInfoXmlHandler xml;
    ASSERT_EQ(zq::test::LoadText(kFlagsModel, xml), S_OK);
    const std::string expected = Describe(BuildModel(xml));

    auto image = ImageOf(kFlagsModel, 0);
    const BuiltModel fromImage = BuildModel(*image);
    // The handler loads another model, then is gone, before any node is read.
    CModelInfoBinHandler other;
    ASSERT_EQ(Compile(FixtureText("ink_model.xml"), other), S_OK);
    const std::vector<uint8_t> otherBytes = other.ImageBytes();
    // Loading replaces the tables that the nodes came from, and reset then ends the handler. The
    // nodes must themselves keep alive what they still need of the first image; a pointer back to
    // the handler or its tables would dangle here.
    ASSERT_EQ(image->LoadFromBytes(otherBytes.data(), otherBytes.size(), 0), S_OK);
    image.reset();
    EXPECT_EQ(Describe(fromImage), expected);

    // A copy of a node nobody has read yet is the whole node.
    auto again = ImageOf(kFlagsModel, 0);
    const BuiltModel unread = BuildModel(*again);
    again.reset();
    for (const auto& [fid, list] : unread.lists) {
        for (const auto& element : list) {
            CCoreItemInfo copy;
            // The copy is taken before anything has read the source and after the handler is gone.
            // Copying only what the source has read so far would give an incomplete node.
            copy.CopyFrom(*element);
            EXPECT_EQ(Describe(&copy, KeepAll), Describe(element.get(), KeepAll)) << fid;
        }
    }
}

TEST(ModelInfoBinNodeTest, FirstReadsOfOneListFromSeveralThreadsAgree)
{
    auto image = ImageOf(kFlagsModel, 0);
    const std::string expected = Describe(BuildModel(*image));
    for (int round = 0; round < 20; ++round) {
        // A fresh model in each round gives the threads unread nodes again. The model described
        // for the expected text is a separate one, so its reads do not prepare these nodes.
        const BuiltModel shared = BuildModel(*image);
        // Sized before the threads start, so each thread writes to its own string and the vector
        // does not move while they run.
        std::vector<std::string> seen(4);
        std::vector<std::thread> readers;
        // The index is captured by value because the loop goes on changing it. The model and the
        // result vector are captured by reference and outlive the threads, which are joined within
        // the same round.
        for (std::size_t i = 0; i < seen.size(); ++i)
            readers.emplace_back([&, i] { seen[i] = Describe(shared); });
        // Joining comes before the ASSERT below: a failed ASSERT returns from the test at once,
        // and destroying a std::thread that is still joinable ends the program.
        for (auto& reader : readers)
            reader.join();
        for (const std::string& description : seen)
            ASSERT_EQ(description, expected) << "round " << round;
    }
}
