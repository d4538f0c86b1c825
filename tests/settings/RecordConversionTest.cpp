// Records written under an earlier version of a model: the steps the model's
// data gives rewrite such a record before it is read, each step for the
// records of its version and earlier ones, and a user preset of an earlier
// version's user data image is read converted once, not again after a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "services/UCFileManager.h"
#include "settings/EngineNodeUtil.h"
#include "settings/IRecordView.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/UICore.h"
#include "tests/settings/CompiledDocument.h"
#include "tests/settings/EngineFixture.h"
#include "tests/support/ByteCompare.h"

using namespace UICore;

namespace {

// A model of version 4 that renumbered two-sided printing (26) and the binding
// edge (27) as the sample models did, with a step of version 1 before it.
constexpr char kModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="4" ctmver="1" pc="1">
  <i>
    <l><PC v="0x0"/></l>
    <T z="3">
      <C><PC v="0x400"/></C>
      <C><E f="32"/></C>
      <R><C><E f="26" e="1"/><E f="30" e="0"/></C><E f="117" e="2"/></R>
      <R><C><E f="26" e="2"/><E f="30" e="0"/></C><E f="26" e="1"/><E f="117" e="3"/></R>
      <R><C><E f="26" e="1"/><E f="30" e="1"/></C><E f="26" e="2"/><E f="117" e="2"/></R>
      <R><C><E f="26" e="2"/><E f="30" e="1"/></C><E f="117" e="3"/></R>
      <R><C layout="upright"><E f="27" e="1"/></C><E f="27" e="2"/></R>
      <R><C layout="upright"><E f="27" e="2"/></C><E f="27" e="1"/></R>
      <R><C layout="turned"><E f="27" e="0"/></C><E f="27" e="2"/></R>
      <R><C layout="turned"><E f="27" e="2"/></C><E f="27" e="3"/></R>
      <R><C layout="turned"><E f="27" e="3"/></C><E f="27" e="0"/></R>
      <R><E f="150" e="0"/></R>
    </T>
    <T z="1">
      <R><C><E f="26" e="5"/></C><E f="26" e="2"/></R>
      <R><C><E f="33" e="1" I="t"/></C><E f="33" e="7"/></R>
      <R><C layout="sideways"/><E f="33" e="9"/></R>
    </T>
  </i>
  <f>
    <F f="9" t="0" F="0"><E e="1" D="t" w="2159" l="2794"/><E e="2" w="2970" l="2100"/><E e="3" w="2100" l="2100"/><E e="256"/></F>
    <F f="10" t="2" F="0"><E e="0" D="t"><V n="100" x="9000">2159</V></E></F>
    <F f="11" t="2" F="0"><E e="0" D="t"><V n="100" x="9000">2794</V></E></F>
    <F f="16" t="0" F="0"><E e="1" D="t"/><E e="2"/></F>
    <F f="20" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/></F>
    <F f="26" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="27" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/><E e="3"/></F>
    <F f="30" t="0" F="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="32" t="0" F="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="34" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
    <F f="35" t="0" F="0"><E e="1" D="t" w="2159" l="2794"/><E e="2" w="2970" l="2100"/></F>
    <F f="111" t="0" F="0"><E e="0" D="t"/></F>
    <F f="117" t="0" F="0"><E e="1" D="t"/><E e="2"/><E e="3"/></F>
    <F f="150" t="0" F="0"><E e="0" D="t"/><E e="1"/><E e="2"/></F>
  </f>
</c>
)";

using Values = std::map<DWORD, LONG>;

class FakeRecord : public IRecordView {
public:
    FakeRecord(Values values, std::optional<DWORD> capabilities) : values_(std::move(values)), caps_(capabilities) {}
    bool Get(DWORD functionId, LONG* value) const override
    {
        const auto found = values_.find(functionId);
        if (found == values_.end())
            return false;
        *value = found->second;
        return true;
    }
    void Set(DWORD functionId, LONG value) override { values_[functionId] = value; }
    bool Capabilities(DWORD* word) const override
    {
        if (caps_)
            *word = *caps_;
        return caps_.has_value();
    }
    const Values& values() const { return values_; }

private:
    Values values_;
    std::optional<DWORD> caps_;
};

// The model read from its XML, and from the compiled cache the load writes.
class RecordConversionTest : public zq::test::EngineFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        zq::test::EngineOpenOptions options;
        options.openFlags = GetParam() ? 0 : UICore::ModelLoadFlags::NoCacheWrite;
        ASSERT_EQ(OpenModelText(kModel, options), S_OK);
        const bool compiled = dynamic_cast<UICore::CModelInfoBinHandler*>(engine->ModelInformation()->ModelSource()) !=
                              nullptr;
        ASSERT_EQ(compiled, GetParam());
    }
};

// Portrait on Letter, one page a sheet: the page is upright on its sheet.
Values Upright(Values more)
{
    Values values{{9, 1}, {16, 1}, {20, 0}, {30, 0}};
    for (const auto& [fid, value] : more)
        values[fid] = value;
    return values;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(XmlAndCompiled, RecordConversionTest, ::testing::Bool());

TEST_P(RecordConversionTest, TheModelsVersionIsItsRootVersion) { EXPECT_EQ(engine->ModelVersion(), 4u); }

TEST_P(RecordConversionTest, EachRecordReadsAsTheStepsOfItsVersionAndLaterOnesSay)
{
    constexpr DWORD kEarlierModel = 0x04000D00; // the binding edge kept (0x400)
    constexpr DWORD kInterimModel = 0x04000900;
    struct Case {
        const char* name;
        DWORD version;
        Values record;
        std::optional<DWORD> capabilities;
        Values wanted; // what the functions named here read as after
        int steps;     // that took the record
    };
    const Case cases[] = {
        {"long edge", 3, Upright({{26, 1}, {27, 0}, {117, 2}}), kEarlierModel, {{26, 1}, {27, 0}, {117, 2}}, 1},
        {"short edge is two-sided on the short edge, not a booklet",
         3,
         Upright({{26, 2}, {27, 1}, {117, 3}}),
         kEarlierModel,
         {{26, 1}, {27, 2}, {117, 3}, {30, 0}},
         1},
        {"the long edge bound on the right stays on the right",
         3,
         Upright({{26, 1}, {27, 2}, {117, 2}}),
         kEarlierModel,
         {{26, 1}, {27, 1}, {117, 2}},
         1},
        // Weighed as it came: the booklet rule's change of 26 to 2 does not
        // make the short-edge booklet rule hold afterwards.
        {"a booklet on the long edge",
         3,
         Upright({{26, 1}, {30, 1}, {117, 2}}),
         kEarlierModel,
         {{26, 2}, {30, 1}, {117, 2}},
         1},
        {"a booklet on the short edge",
         3,
         Upright({{26, 2}, {30, 1}, {117, 3}}),
         kEarlierModel,
         {{26, 2}, {30, 1}, {117, 3}},
         1},
        {"one-sided: the paper thickness is no binding",
         3,
         Upright({{26, 0}, {27, 0}, {150, 2}}),
         kEarlierModel,
         {{26, 0}, {27, 0}, {150, 0}},
         1},
        {"landscape reads the paper's top as its right",
         3,
         Upright({{16, 2}, {26, 2}, {27, 1}}),
         kEarlierModel,
         {{26, 1}, {27, 1}, {117, 3}},
         1},
        {"landscape reads the paper's left as its top",
         3,
         Upright({{16, 2}, {26, 1}, {27, 0}}),
         kEarlierModel,
         {{27, 2}},
         1},
        {"landscape reads the paper's right as its bottom",
         3,
         Upright({{16, 2}, {27, 2}}),
         kEarlierModel,
         {{27, 3}},
         1},
        {"landscape reads the paper's bottom as its left", 3, Upright({{16, 2}, {27, 3}}), kEarlierModel, {{27, 0}}, 1},
        {"two pages a sheet turn a portrait page", 3, Upright({{20, 1}, {27, 0}}), kEarlierModel, {{27, 2}}, 1},
        {"three pages a sheet do not", 3, Upright({{20, 2}, {27, 0}}), kEarlierModel, {{27, 0}}, 1},
        {"two pages a sheet in landscape are upright again",
         3,
         Upright({{16, 2}, {20, 1}, {27, 2}}),
         kEarlierModel,
         {{27, 1}},
         1},
        {"a sheet wider than long turns a portrait page", 3, Upright({{9, 2}, {27, 0}}), kEarlierModel, {{27, 2}}, 1},
        // A square sheet is not wider than long: portrait on it is upright,
        // landscape turned.
        {"a portrait page on a square sheet", 3, Upright({{9, 3}, {27, 1}}), kEarlierModel, {{27, 2}}, 1},
        {"a landscape page on a square sheet", 3, Upright({{9, 3}, {16, 2}, {27, 0}}), kEarlierModel, {{27, 2}}, 1},
        {"a square user size", 3, Upright({{9, 256}, {10, 2100}, {11, 2100}, {27, 1}}), kEarlierModel, {{27, 2}}, 1},
        {"a user size wider than long",
         3,
         Upright({{9, 256}, {10, 2970}, {11, 2100}, {27, 0}}),
         kEarlierModel,
         {{27, 2}},
         1},
        {"a user size longer than wide",
         3,
         Upright({{9, 256}, {10, 2100}, {11, 2970}, {27, 0}}),
         kEarlierModel,
         {{27, 0}},
         1},
        {"fitted onto a wider output paper", 3, Upright({{34, 1}, {35, 2}, {27, 0}}), kEarlierModel, {{27, 2}}, 1},
        {"the document's paper counts while nothing is fitted",
         3,
         Upright({{34, 0}, {35, 2}, {27, 0}}),
         kEarlierModel,
         {{27, 0}},
         1},
        {"without a paper the default paper counts", 3, Values{{16, 1}, {27, 1}}, kEarlierModel, {{27, 2}}, 1},
        // The interim models of the same version numbered as this one.
        {"a DEVMODE of the interim models",
         3,
         Upright({{26, 2}, {27, 1}, {117, 2}}),
         kInterimModel,
         {{26, 2}, {27, 1}, {117, 2}},
         0},
        {"a preset with the rotation function",
         3,
         Upright({{26, 2}, {27, 1}, {32, 0}}),
         std::nullopt,
         {{26, 1}, {27, 2}, {117, 3}},
         1},
        {"a preset without it", 3, Upright({{26, 2}, {27, 1}}), std::nullopt, {{26, 2}, {27, 1}}, 0},
        {"a record of this version", 4, Upright({{26, 2}, {27, 1}}), kEarlierModel, {{26, 2}, {27, 1}}, 0},
        // Both steps, the earlier one first.
        {"version 0 goes through both steps",
         0,
         Upright({{26, 5}, {27, 1}, {33, 2}}),
         kEarlierModel,
         {{26, 1}, {117, 3}, {27, 2}, {33, 7}},
         2},
        {"version 2 only through the later one", 2, Upright({{26, 5}, {33, 2}}), kEarlierModel, {{26, 5}, {33, 2}}, 1},
        {"an inverted entry does not hold for its own element, an unknown frame never",
         0,
         Upright({{33, 1}}),
         kEarlierModel,
         {{33, 1}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRecord record(c.record, c.capabilities);
        EXPECT_EQ(engine->ConvertEarlierRecord(c.version, record), c.steps);
        for (const auto& [fid, value] : c.wanted) {
            const auto found = record.values().find(fid);
            ASSERT_NE(found, record.values().end()) << "function " << fid;
            EXPECT_EQ(found->second, value) << "function " << fid;
        }
    }
}

// A record is converted in the frame the engine reads the same settings in:
// each layout, made the engine's current settings, is the portrait layout
// or not as the row says, and a record of it bound on element 1 is read
// upright (moved to 2) exactly then. A square sheet is not wider than long.
TEST_P(RecordConversionTest, ARecordIsConvertedInTheFrameTheEngineReadsItsLayoutIn)
{
    constexpr DWORD kEarlierModel = 0x04000D00;
    struct Case {
        const char* name;
        Values layout; // sheet (9, or 35 with 34), user size (10, 11), orientation (16), pages per sheet (20)
        bool portrait;
    };
    const Case cases[] = {
        {"portrait on Letter", {{9, 1}, {16, 1}}, true},
        {"landscape on Letter", {{9, 1}, {16, 2}}, false},
        {"portrait on a sheet wider than long", {{9, 2}, {16, 1}}, false},
        {"landscape on a sheet wider than long", {{9, 2}, {16, 2}}, true},
        {"portrait on a square sheet", {{9, 3}, {16, 1}}, true},
        {"landscape on a square sheet", {{9, 3}, {16, 2}}, false},
        {"two pages a sheet on a square sheet", {{9, 3}, {16, 1}, {20, 1}}, false},
        {"portrait on a square user size", {{9, 256}, {10, 2100}, {11, 2100}, {16, 1}}, true},
        {"landscape on a square user size", {{9, 256}, {10, 2100}, {11, 2100}, {16, 2}}, false},
        {"fitted onto a wider output paper", {{9, 1}, {16, 1}, {34, 1}, {35, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same settings: one page a sheet, nothing
        // fitted, the user size of Letter.
        Values layout{{20, 0}, {34, 0}, {35, 1}, {10, 2159}, {11, 2794}};
        for (const auto& [fid, value] : c.layout)
            layout[fid] = value;
        for (const auto& [fid, value] : layout) {
            if (fid == 10 || fid == 11)
                ASSERT_EQ(engine->SetIntValue(fid, value, nullptr, 0), S_OK) << "function " << fid;
            else
                ASSERT_NO_FATAL_FAILURE(Select(fid, static_cast<DWORD>(value)));
        }
        EXPECT_EQ(engine->IsPortraitLayout(1), c.portrait ? 1 : 0) << "the engine";

        Values record = layout;
        record[27] = 1;
        FakeRecord converted(record, kEarlierModel);
        EXPECT_EQ(engine->ConvertEarlierRecord(3, converted), 1);
        EXPECT_EQ(converted.values().at(27), c.portrait ? 2 : 1) << "the conversion";
    }
}

namespace {

// A user data image of version 3 with a preset of the earlier numbering
// (short edge, bound at the paper's top, with the rotation function), one of
// the interim numbering (no rotation function), and one of the earlier
// numbering kept without the entries of the edge turned over on (117) and of
// the paper thickness (150), which the conversion sets.
constexpr char16_t kUserImage[] = uR"(<?xml version="1.0" encoding="UTF-8"?>
<d xmlns="http://schemas.orvix.example/vestra/business/v150" z="3"><f><F f="111">
<E e="10000" u="t"><N li="1033">Earlier</N><R><E f="9" e="1"/><E f="16" e="1"/><E f="20" e="0"/><E f="26" e="2"/><E f="27" e="1"/><E f="30" e="0"/><E f="32" e="0"/><E f="117" e="3"/><E f="150" e="2"/></R></E>
<E e="10001" u="t"><N li="1033">Interim</N><R><E f="9" e="1"/><E f="16" e="1"/><E f="20" e="0"/><E f="26" e="1"/><E f="27" e="2"/><E f="30" e="0"/><E f="117" e="3"/></R></E>
<E e="10002" u="t"><N li="1033">Lacking</N><R><E f="9" e="1"/><E f="16" e="1"/><E f="20" e="0"/><E f="26" e="2"/><E f="27" e="1"/><E f="30" e="0"/><E f="32" e="0"/></R></E>
</F></f></d>)";

class UserPresetConversionTest : public zq::test::EngineFixture {
protected:
    void SetUp() override
    {
        UICore::CModelInfoBinHandler image;
        ASSERT_EQ(zq::test::Compile(kUserImage, image), S_OK);
        ASSERT_EQ(image.SaveFile(zq::test::WidePath(paths.File("user.bin")).c_str()), 1);
        Reopen();
    }
    void Reopen()
    {
        zq::test::EngineOpenOptions options;
        options.userFiles = &files;
        ASSERT_EQ(OpenModelText(kModel, options), S_OK);
    }
    // The element a preset recommends for a function; -1 without an entry.
    LONG Recommended(DWORD preset, DWORD fid)
    {
        DWORD eid = 0;
        return engine->GetRecommendedElementId(CNodeDataAccessor::Element(111, preset), fid, &eid) == S_OK
                   ? static_cast<LONG>(eid)
                   : -1;
    }
    std::string UserImageBytes() { return zq::test::ReadFileBytes(paths.File("user.bin")); }

    FileUtil::CUCFileManager files;
};

} // namespace

TEST_F(UserPresetConversionTest, APresetOfTheEarlierNumberingReadsAsItWasChosenTheInterimOneAsItIs)
{
    const std::map<DWORD, LONG> earlier{{26, 1}, {27, 2}, {117, 3}, {30, 0}, {150, 0}};
    const std::map<DWORD, LONG> interim{{26, 1}, {27, 2}, {117, 3}, {30, 0}, {150, -1}};
    for (const auto& [fid, eid] : earlier)
        EXPECT_EQ(Recommended(10000, fid), eid) << "earlier preset, function " << fid;
    for (const auto& [fid, eid] : interim)
        EXPECT_EQ(Recommended(10001, fid), eid) << "interim preset, function " << fid;
}

// A rule that sets a function the preset kept no entry for gives the preset
// that entry: the short edge turned over on (117) and the paper thickness
// (150), beside the entries it rewrites.
TEST_F(UserPresetConversionTest, APresetWithoutAnEntryARuleSetsGetsTheEntry)
{
    const std::map<DWORD, LONG> lacking{{26, 1}, {27, 2}, {117, 3}, {30, 0}, {150, 0}};
    for (const auto& [fid, eid] : lacking)
        EXPECT_EQ(Recommended(10002, fid), eid) << "function " << fid;
}

TEST_F(UserPresetConversionTest, ASaveLeavesUnchangedPresetsInTheFileAndNothingIsConvertedTwice)
{
    const std::string before = UserImageBytes();
    ASSERT_EQ(engine->SaveUserData(111, 0), S_OK);
    EXPECT_TRUE(zq::test::SameBytes(UserImageBytes(), before)) << "nothing changed, nothing written";

    // A new preset of this version's numbering: a booklet bound on the right,
    // with the rotation function, which an unmarked element of the image's
    // version would be converted for.
    Select(26, 2);
    Select(27, 1);
    Select(30, 1);
    CNodeDataAccessor added;
    ASSERT_EQ(engine->AddCustomElement(111, 10003, &added), S_OK);
    ASSERT_EQ(engine->SetRecommendFromCurrent(added, {9, 16, 20, 26, 27, 30, 32, 117}, 0), S_OK);
    ASSERT_EQ(engine->SaveUserData(111, 0), S_OK);
    EXPECT_TRUE(zq::test::DifferentBytes(UserImageBytes(), before)) << "the new preset is written";

    Reopen();
    EXPECT_EQ(Recommended(10003, 26), 2);
    EXPECT_EQ(Recommended(10003, 27), 1);
    EXPECT_EQ(Recommended(10000, 26), 1) << "the earlier preset, converted once";
    EXPECT_EQ(Recommended(10000, 27), 2) << "the earlier preset, converted once";
    EXPECT_EQ(Recommended(10000, 117), 3);
    EXPECT_EQ(Recommended(10001, 27), 2);
    EXPECT_EQ(Recommended(10002, 26), 1) << "the preset without some entries, converted once";
    EXPECT_EQ(Recommended(10002, 27), 2) << "the preset without some entries, converted once";
    EXPECT_EQ(Recommended(10002, 117), 3) << "the entry the conversion gave it is written";
    EXPECT_EQ(Recommended(10002, 150), 0) << "the entry the conversion gave it is written";
    EXPECT_EQ(ListedEids(111, 1), (std::vector<DWORD>{10000, 10001, 10002, 10003}));
}
