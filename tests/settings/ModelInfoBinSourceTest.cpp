// The compiled image as a model source: the same functions, elements, rules
// and priority order as the XML it was compiled from, and run-time elements
// written into a user image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/WideString.h"
#include "settings/CoreFunction.h"
#include "settings/CoreItemInfo.h"
#include "settings/CoreProhibitInfo.h"
#include "settings/ModelInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

using namespace UICore;

namespace {

std::u16string ModelPath(const char* name)
{
    return zq::Utf8ToWide((std::filesystem::path(ZQ_TEST_DATA_DIR) / "models" / name).string());
}

// Round-trips a model through the binary form: the XML is read, built into an image, flattened to
// bytes and loaded into a second handler. Tests therefore read an image that went through loading,
// not the one the builder still holds. The options apply to the load alone, so the bytes are the
// same whatever flags a test passes.
std::unique_ptr<CModelInfoBinHandler> Compile(const char* name, DWORD options = 0)
{
    CModelInfoXmlHandler xml;
    EXPECT_EQ(xml.LoadFile(ModelPath(name).c_str()), S_OK);
    CModelInfoBinHandler compiled;
    EXPECT_EQ(compiled.BuildFromXml(&xml), S_OK);
    // This buffer dies when the function returns while the image lives on, so the loaded handler
    // must not rely on it afterwards.
    const std::vector<uint8_t> bytes = compiled.ImageBytes();
    auto image = std::make_unique<CModelInfoBinHandler>();
    EXPECT_EQ(image->LoadFromBytes(bytes.data(), bytes.size(), options), S_OK);
    return image;
}

// Reduces a source to pairs of function id and element ids, so that two kinds of handler can be
// compared with ==. The ids stay in the order of the list, which makes a changed element order a
// difference too. Texts and attributes are not part of the result.
std::vector<std::pair<DWORD, std::vector<DWORD>>> Describe(IModelInfoHandler& source)
{
    FunctionMap map;
    EXPECT_EQ(source.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    std::vector<std::pair<DWORD, std::vector<DWORD>>> out;
    for (auto& [fid, function] : map) {
        NodeList list;
        source.GetElementList(fid, &list);
        std::vector<DWORD> eids;
        for (const auto& node : list)
            eids.push_back(GetNodeEid(node.get()));
        out.emplace_back(fid, eids);
    }
    return out;
}

// One run-time paper element as the user data writes it.
NodeList BannerElement()
{
    NodeList list;
    auto custom = std::make_unique<CCoreItemInfo>();
    custom->SetKind(NodeKind::Element);
    custom->SetAttributeInt(kSelfKind, NodeAttr::Eid, 10003);
    custom->SetAttributeBool(NodeAttr::UserDef, Keyword::True);
    custom->SetText(NodeKind::String, u"Banner");
    list.push_back(std::move(custom));
    return list;
}

} // namespace

TEST(ModelInfoBinSourceTest, ServesTheSameModelAsItsXml)
{
    for (const char* name : {"ink_model.xml", "page_model.xml"}) {
        CModelInfoXmlHandler xml;
        ASSERT_EQ(xml.LoadFile(ModelPath(name).c_str()), S_OK);
        auto image = Compile(name);
        EXPECT_EQ(Describe(*image), Describe(xml)) << name;
        EXPECT_EQ(image->GetCustomVersion(), xml.GetCustomVersion()) << name;
        EXPECT_EQ(image->GetPrinterCategory(), xml.GetPrinterCategory()) << name;
        ProhibitList fromXml, fromImage;
        ASSERT_EQ(xml.GetProhibitList(&fromXml), 1);
        ASSERT_EQ(image->GetProhibitList(&fromImage), 1);
        // The loop below indexes both lists with the same i, so a size difference has to end the
        // test here.
        ASSERT_EQ(fromImage.size(), fromXml.size()) << name;
        for (std::size_t i = 0; i < fromXml.size(); ++i) {
            // Only the entry keys are gathered, in iteration order; a rule matches when both
            // sources give the same keys in the same sequence.
            std::vector<CCoreProhibitInfo::EntryKey> a, b;
            for (const auto& [key, entry] : fromXml[i]->Entries())
                a.push_back(key);
            for (const auto& [key, entry] : fromImage[i]->Entries())
                b.push_back(key);
            EXPECT_EQ(a, b) << name << " rule " << i;
        }
    }
}

// Leaving the rules out is not an error: the list call still returns 1 and the list is just empty.
// The priority order must not be affected by the flag.
TEST(ModelInfoBinSourceTest, SkipProhibitLeavesRulesOut)
{
    auto image = Compile("ink_model.xml", ModelLoadFlags::SkipProhibit);
    ProhibitList rules;
    EXPECT_EQ(image->GetProhibitList(&rules), 1);
    EXPECT_TRUE(rules.empty());
    std::vector<DWORD> order;
    EXPECT_EQ(image->GetPriorityList(&order), 1);
    // Taking begin() + 3 is valid only with three or more entries, hence the fatal check first.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<DWORD>(order.begin(), order.begin() + 3), (std::vector<DWORD>{26, 30, 16}));
}

TEST(ModelInfoBinSourceTest, SingleElementAndModelInfoFromImage)
{
    auto image = Compile("ink_model.xml");
    // GetElement and GetModelInfoNode hand back raw pointers that the caller owns, so each result
    // goes straight into a unique_ptr.
    std::unique_ptr<CCoreItemInfo> glossy(image->GetElement(26, 2));
    ASSERT_NE(glossy, nullptr);
    std::u16string text;
    ASSERT_EQ(glossy->GetStringChildText(&text), 1);
    EXPECT_EQ(text, u"glossy");
    std::unique_ptr<CCoreBaseInfo> info(image->GetModelInfoNode());
    ASSERT_NE(info, nullptr);
    // A handler that never loaded an image answers with null and 0, even for the pair (26, 2) that
    // was found above.
    CModelInfoBinHandler empty;
    EXPECT_EQ(empty.GetElement(26, 2), nullptr);
    FunctionMap map;
    EXPECT_EQ(empty.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 0);
}

TEST(ModelInfoBinSourceTest, UserImageTakesRunTimeElementsAndLayersAfterSave)
{
    zq::test::ScopedTempDir dir;
    const std::u16string userPath = zq::Utf8ToWide((dir.path() / "user.bin").string());
    {
        // Writing must work on a handler without an image, as this is how a user image first comes
        // into being.
        CModelInfoBinHandler user; // no image yet
        ASSERT_EQ(user.WriteElements(16, BannerElement(), 3, 0), 1);
        ASSERT_EQ(user.SaveFile(userPath.c_str()), 1);
    }
    // A second handler reads the file, so the banner can only come from what was saved to disk.
    auto user = std::make_unique<CModelInfoBinHandler>();
    ASSERT_EQ(user->LoadFile(userPath.c_str(), 0), S_OK);
    CModelInfo info;
    // The sources are passed as model, user and administrator, and a null one is allowed.
    // Ownership moves to info.
    info.AdoptSources(Compile("ink_model.xml"), std::move(user), nullptr);
    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    // This pointer is borrowed from the map, unlike the results of GetElement, and must not be
    // deleted or outlive it.
    CCoreBaseInfo* banner = map[16]->FindElement(10003);
    ASSERT_NE(banner, nullptr);
    std::u16string text;
    ASSERT_EQ(banner->GetStringChildText(&text), 1);
    EXPECT_EQ(text, u"Banner");
    // The user image holds just the banner, so the other four elements are the model's own and
    // were not displaced by it.
    EXPECT_EQ(map[16]->Elements().size(), 5u);
}

// All printers of a driver share one user image, which then holds run-time
// elements of functions that only another product line's model has; the
// administrator image may too. Such a function has no definition in either
// image: it is not added to this model's map, while the elements of the
// model's own functions still come through.
TEST(ModelInfoBinSourceTest, ImageElementsOfAFunctionTheModelLacksAddNoFunction)
{
    constexpr DWORD kUserOnly = 411, kAdminOnly = 412;
    ASSERT_EQ(Compile("ink_model.xml")->GetElement(kUserOnly, 10003), nullptr) << "the model lacks it";
    auto user = std::make_unique<CModelInfoBinHandler>();
    // Function 16 is one the model has. Writing it beside kUserOnly shows that skipping the
    // unknown function does not drop the rest of the same image.
    ASSERT_EQ(user->WriteElements(16, BannerElement(), 3, 0), 1);
    ASSERT_EQ(user->WriteElements(kUserOnly, BannerElement(), 3, 0), 1);
    auto admin = std::make_unique<CModelInfoBinHandler>();
    ASSERT_EQ(admin->WriteElements(kAdminOnly, BannerElement(), 3, 0), 1);
    CModelInfo info;
    info.AdoptSources(Compile("ink_model.xml"), std::move(user), std::move(admin));
    FunctionMap map;
    ASSERT_EQ(info.BuildFunctionMap(&map, nullptr, 0, 0, u'W', nullptr), 1);
    EXPECT_EQ(map.count(kUserOnly), 0u);
    EXPECT_EQ(map.count(kAdminOnly), 0u);
    // The count is checked before indexing because operator[] would insert an empty entry for a
    // missing key, and the next line would then dereference it.
    ASSERT_EQ(map.count(16), 1u);
    EXPECT_NE(map[16]->FindElement(10003), nullptr);
}

// A refused user image must not lend its header to the image written in its
// place, or every later load refuses the user's elements again.
TEST(ModelInfoBinSourceTest, RefusedUserImageIsReplacedByAReadableOne)
{
    struct Case {
        const char* label;
        uint32_t magic;
        uint16_t formatVersion;
    };
    // Each case spoils one header field: the first has the accepted magic with version 3, the
    // second has version 1 with a wrong magic.
    const Case cases[] = {
        {"a later format version", 0x10101010u, 3},
        {"foreign magic", 0xDEADBEEFu, 1},
    };
    for (const Case& c : cases) {
        zq::test::ScopedTempDir dir;
        const std::filesystem::path file = dir.path() / "user.bin";
        // Builds a 64-byte file that is zero except for the magic at offset 0 and the format
        // version at offset 6.
        std::string bad(64, '\0');
        std::memcpy(bad.data(), &c.magic, 4);
        std::memcpy(bad.data() + 6, &c.formatVersion, 2);
        zq::test::WriteFileBytes(file, bad);
        const std::u16string path = zq::test::WidePath(file);

        CModelInfoBinHandler user;
        // A refused file gives S_FALSE, not S_OK, and the same handler must then still accept
        // elements as if it had no image.
        ASSERT_EQ(user.LoadFile(path.c_str(), 0), S_FALSE) << c.label;
        ASSERT_EQ(user.WriteElements(16, BannerElement(), 3, 0), 1) << c.label;
        ASSERT_EQ(user.SaveFile(path.c_str()), 1) << c.label;

        // The header is read from the raw bytes, so this check does not depend on the loader
        // accepting the file.
        const std::string saved = zq::test::ReadFileBytes(file);
        ASSERT_GE(saved.size(), 64u) << c.label;
        uint32_t magic = 0;
        uint16_t formatVersion = 0;
        std::memcpy(&magic, saved.data(), 4);
        std::memcpy(&formatVersion, saved.data() + 6, 2);
        EXPECT_EQ(magic, 0x10101010u) << c.label;
        EXPECT_EQ(formatVersion, 1) << c.label << ": user data without a real value";

        // Loading the saved file in a new handler closes the loop: the element written after the
        // refusal can be read again.
        CModelInfoBinHandler again;
        ASSERT_EQ(again.LoadFile(path.c_str(), 0), S_OK) << c.label;
        std::unique_ptr<CCoreItemInfo> banner(again.GetElement(16, 10003));
        EXPECT_NE(banner, nullptr) << c.label;
    }
}
