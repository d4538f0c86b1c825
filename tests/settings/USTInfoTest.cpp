// Loading the UI style template from its XML or its compiled image, and the
// nodes each form hands out per section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CoreBaseInfo.h"
#include "settings/USTInfo.h"
#include "settings/USTInfoBinHandler.h"
#include "settings/USTInfoXmlHandler.h"
#include "tests/services/TestPrinter.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
namespace fs = std::filesystem;

namespace {

// Runs CUSTInfo::Load on a temporary folder that can hold a style XML, a driver's fallback XML and
// a compiled image, and checks which of them answers. Tests place files with WriteText, load, and
// then look at LoadedFromXml, the chosen source and the image left on disk. An image written by
// one load is the input of the next, so the order of loads and file removals within a test
// matters. The last two tests leave CUSTInfo out and compile images straight from an XML handler,
// to see the nodes an image gives back.
constexpr FileUtil::FilePathId kStyleXml = 3, kFallbackXml = 22, kStyleImage = 20;

// Takes the sample template and changes nothing but its ctmver, so two texts can differ in version
// alone. The sample must hold ctmver="4": without it, or without the file, find gives npos and
// replace throws std::out_of_range.
std::string StyleText(int customVersion)
{
    std::ifstream in(fs::path(ZQ_TEST_DATA_DIR) / "models" / "ui_style.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    // The 10 is the length of ctmver="4" with its quotes.
    s.replace(s.find("ctmver=\"4\""), 10, "ctmver=\"" + std::to_string(customVersion) + "\"");
    return s;
}

// Makes the parent folders first, since an ofstream does not create them and the tests delete the
// whole folder between rounds. Binary mode keeps the bytes of a damaged image as given. The stream
// is a temporary, closed before the function returns, so a following load reads the complete file.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The node names of one section query, in order.
std::vector<std::u16string> Names(IUSTInfoHandler& source, int (IUSTInfoHandler::*query)(NodeList*), int* result)
{
    // The names are copied out of the nodes, so the caller can compare them after this list is
    // gone.
    NodeList list;
    *result = (source.*query)(&list);
    std::vector<std::u16string> names;
    for (const auto& node : list)
        names.push_back(node->Name());
    return names;
}

// The order of the members matters: paths is built from dir.path(), so dir has to stand before it.
struct StyleFixture : ::testing::Test {
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
    zq::test::FolderPaths paths{
        dir.path(), {{kStyleXml, "style.xml"}, {kFallbackXml, "driver/style.xml"}, {kStyleImage, "cache/style.bin"}}};

    // Loads without a printer, so the image goes to the common cache path and not below a queue's
    // folder. A caller that does not ask for the source gets a local one in its place, so Load
    // receives a usable pointer either way.
    int Load(CUSTInfo& info, IUSTInfoHandler** source = nullptr)
    {
        IUSTInfoHandler* out = nullptr;
        const int loaded = info.Load(nullptr, &paths, source ? source : &out, kStyleXml, kFallbackXml, kStyleImage);
        return loaded;
    }
};

} // namespace

// With no style.xml present, the first load has to go on to the driver's XML and leave an image
// behind. The second runs with that XML still in place and must answer from the image all the
// same.
TEST_F(StyleFixture, FallbackXmlIsCompiledAndTheNextLoadUsesTheImage)
{
    WriteText(paths.File("driver/style.xml"), StyleText(4));
    CUSTInfo first;
    IUSTInfoHandler* source = nullptr;
    ASSERT_EQ(Load(first, &source), 1);
    EXPECT_TRUE(first.LoadedFromXml());
    EXPECT_EQ(source, first.StyleSource());
    ASSERT_TRUE(fs::exists(paths.File("cache/style.bin")));

    CUSTInfo second;
    ASSERT_EQ(Load(second), 1);
    EXPECT_FALSE(second.LoadedFromXml());
    // The cast gives null for an XML handler and for a missing source alike, so this shows that an
    // image handler really answers.
    EXPECT_NE(dynamic_cast<CUSTInfoBinHandler*>(second.StyleSource()), nullptr);
}

// Each case compiles an image from the driver's XML and then sets another style.xml against it.
// Image 4 against XML 4 keeps the image, XML 5 wins over image 4, and an XML without a version
// does not displace the image.
TEST_F(StyleFixture, CustomVersionDecidesBetweenImageAndXml)
{
    struct Case {
        std::string xml;
        int imageVersion;
        bool fromXml;
    };
    std::string unversioned = StyleText(4);
    unversioned.replace(unversioned.find("ctmver=\"4\""), 10, "");
    const Case cases[] = {{StyleText(4), 4, false}, {StyleText(5), 4, true}, {unversioned, 4, false}};
    for (const Case& c : cases) {
        // An image left by the case before would take part in the compile load; WriteText makes
        // the folder again.
        fs::remove_all(dir.path());
        WriteText(paths.File("driver/style.xml"), StyleText(c.imageVersion));
        CUSTInfo compile;
        ASSERT_EQ(Load(compile), 1);
        // With the driver's XML gone, style.xml is the one XML left to compare with the image.
        fs::remove(paths.File("driver/style.xml"));
        WriteText(paths.File("style.xml"), c.xml);
        CUSTInfo info;
        ASSERT_EQ(Load(info), 1);
        EXPECT_EQ(info.LoadedFromXml(), c.fromXml) << c.xml.size();
        // Reads the file itself, apart from info: version 5 can be there only if the XML load
        // compiled the image again.
        CUSTInfoBinHandler image;
        ASSERT_EQ(image.LoadFile(zq::Utf8ToWide(paths.File("cache/style.bin").string()).c_str(), 0), S_OK);
        EXPECT_EQ(image.GetCustomVersion(), c.fromXml ? 5u : 4u) << "image rewritten only after an XML load";
    }
}

// Goes from a zero-length image over a half-damaged one to plain garbage. As long as an XML is
// there the load succeeds; without one it gives 0 and keeps no source.
TEST_F(StyleFixture, EmptyImageIsAbsentAndBadImageIsDeleted)
{
    WriteText(paths.File("cache/style.bin"), "");
    WriteText(paths.File("style.xml"), StyleText(4));
    CUSTInfo info;
    ASSERT_EQ(Load(info), 1);
    EXPECT_TRUE(info.LoadedFromXml());

    // A damaged image is compiled again by the load that found it, from the
    // style XML or, without one, from the driver's.
    for (const char* xml : {"style.xml", "driver/style.xml"}) {
        // Leaves a single XML in place per round, so the second round can heal from nothing but
        // the driver's.
        fs::remove_all(dir.path());
        WriteText(paths.File(xml), StyleText(4));
        CUSTInfo compile;
        ASSERT_EQ(Load(compile), 1) << xml;
        std::string bytes = zq::test::ReadFileBytes(paths.File("cache/style.bin"));
        // Keeps the length and the first half, so the damage lies behind an intact beginning. Of
        // 201 bytes, 100 stay and 101 become zero.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
        WriteText(paths.File("cache/style.bin"), bytes);
        CUSTInfo healed;
        ASSERT_EQ(Load(healed), 1) << xml;
        EXPECT_TRUE(healed.LoadedFromXml()) << xml;
        NodeList dialogs;
        EXPECT_EQ(healed.GetDialogInfo(&dialogs), 1) << xml;
        EXPECT_FALSE(dialogs.empty()) << xml;
        // Opens the file apart from healed: a load that answered from the XML but left the damaged
        // bytes on disk would fail here.
        CUSTInfoBinHandler image;
        EXPECT_EQ(
            image.LoadFile(zq::Utf8ToWide(paths.File("cache/style.bin").string()).c_str(), ModelLoadFlags::CacheImage),
            S_OK)
            << xml << ": the image is whole again";
    }

    // With no XML at all a damaged image fails the load and is gone.
    fs::remove_all(dir.path());
    WriteText(paths.File("cache/style.bin"), std::string(200, 'x'));
    CUSTInfo broken;
    EXPECT_EQ(Load(broken), 0);
    EXPECT_EQ(broken.StyleSource(), nullptr);
    EXPECT_FALSE(fs::exists(paths.File("cache/style.bin")));
    NodeList list;
    EXPECT_EQ(broken.GetDialogInfo(&list), 0);

    // Unlike the case above there is no image to reject or delete, just an empty place.
    fs::remove_all(dir.path());
    CUSTInfo nothing;
    EXPECT_EQ(Load(nothing), 0);
}

TEST_F(StyleFixture, SectionsFromXmlAndFromImage)
{
    using Query = int (IUSTInfoHandler::*)(NodeList*);
    // The same section is described twice because the two forms identify nodes differently: XML
    // nodes by name, image nodes by kind. The counts may differ too: the document sheets give
    // three nodes from the XML and two from the image.
    struct Case {
        const char* what;
        Query query;
        int xmlResult;
        std::vector<std::u16string> xmlNames;
        int imageResult;
        std::vector<SHORT> imageKinds;
    };
    // The queries are members of the interface both handlers share, so one row can be put to
    // either.
    const Case cases[] = {
        {"document sheets", &IUSTInfoHandler::GetDocumentSheetsInfo, 1, {u"PS", u"PS", u"DG"}, 1, {530, 530}},
        {"device sheets", &IUSTInfoHandler::GetDeviceSheetsInfo, 1, {u"PS"}, 1, {530}},
        {"dialogs", &IUSTInfoHandler::GetDialogInfo, 1, {u"DG"}, 1, {531}},
        {"messages", &IUSTInfoHandler::GetMessageInfo, 0, {}, 0, {}},
    };
    WriteText(paths.File("style.xml"), StyleText(4));
    CUSTInfo fromXml;
    ASSERT_EQ(Load(fromXml), 1);
    ASSERT_TRUE(fromXml.LoadedFromXml());
    // Must come after the XML load, which writes the image this one reads.
    CUSTInfo fromImage;
    ASSERT_EQ(Load(fromImage), 1);
    ASSERT_FALSE(fromImage.LoadedFromXml());
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(Names(*fromXml.StyleSource(), c.query, &result), c.xmlNames) << c.what;
        EXPECT_EQ(result, c.xmlResult) << c.what;
        NodeList fromRecords;
        EXPECT_EQ((fromImage.StyleSource()->*c.query)(&fromRecords), c.imageResult) << c.what;
        std::vector<SHORT> kinds;
        for (const auto& node : fromRecords) {
            kinds.push_back(node->Kind());
            EXPECT_EQ(node->Name(), u"") << c.what << ": a node of the vocabulary is known by its kind alone";
        }
        EXPECT_EQ(kinds, c.imageKinds) << c.what;
    }
    NodeList dialogs;
    ASSERT_EQ(fromImage.GetDialogInfo(&dialogs), 1);
    ASSERT_EQ(dialogs.size(), 1u);
    LONG rscid = 0;
    // Attribute 13 is what the XML writes as r; the test of the indexed sections reads 300 from
    // r="300" in the same way.
    EXPECT_TRUE(dialogs.front()->GetAttribute(kSelfKind, 13, &rscid));
    EXPECT_EQ(rscid, 200) << "attributes survive the image";
    EXPECT_EQ(dialogs.front()->Children().size(), 2u) << "the controls come with their dialog";
}

TEST_F(StyleFixture, PerQueueXmlMissingFallsBackToCommonXml)
{
    HANDLE printer = zq::test::InstallTestPrinter();
    ASSERT_NE(printer, nullptr);
    const std::u16string queue = u"{4B1D0C8A-0000-4000-8000-000000000002}";
    // Load is handed nothing but the printer handle, so the queue name has to be stored with the
    // printer beforehand.
    ASSERT_EQ(zq::test::StoreQueueName(printer, queue), static_cast<DWORD>(ERROR_SUCCESS));
    WriteText(paths.File("style.xml"), StyleText(4));
    CUSTInfo info;
    IUSTInfoHandler* source = nullptr;
    ASSERT_EQ(info.Load(printer, &paths, &source, kStyleXml, kFallbackXml, kStyleImage), 1);
    EXPECT_TRUE(info.LoadedFromXml());
    const std::string folder = zq::WideToUtf8(queue);
    EXPECT_TRUE(fs::exists(paths.File((folder + "/cache/style.bin").c_str()))) << "image under the per-queue name";
    EXPECT_FALSE(fs::exists(paths.File("cache/style.bin")));
    ClosePrinter(printer);
}

// One handler compiles two templates in turn, the second with a third control in the dialog. It is
// queried before the second build, so nodes kept from the first image would show up as a count of
// 2 instead of 3.
TEST_F(StyleFixture, ImageCompiledAgainAnswersFromTheNewImage)
{
    std::string moreControls = StyleText(4);
    moreControls.replace(moreControls.find("<CL i=\"22\" r=\"202\"/>"), 21,
                         "<CL i=\"22\" r=\"202\"/><CL i=\"23\" r=\"203\"/>");
    WriteText(paths.File("first.xml"), StyleText(4));
    WriteText(paths.File("second.xml"), moreControls);
    CUSTInfoXmlHandler first;
    ASSERT_EQ(first.LoadFile(zq::Utf8ToWide(paths.File("first.xml").string()).c_str()), S_OK);
    CUSTInfoXmlHandler second;
    ASSERT_EQ(second.LoadFile(zq::Utf8ToWide(paths.File("second.xml").string()).c_str()), S_OK);

    CUSTInfoBinHandler image;
    ASSERT_EQ(image.BuildFromXml(&first), S_OK);
    NodeList dialogs;
    ASSERT_EQ(image.GetDialogInfo(&dialogs), 1);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs.front()->Children().size(), 2u);
    NodeList sheets;
    ASSERT_EQ(image.GetDocumentSheetsInfo(&sheets), 1);
    EXPECT_EQ(sheets.size(), 2u) << "a second query of the same image";

    ASSERT_EQ(image.BuildFromXml(&second), S_OK);
    NodeList again;
    ASSERT_EQ(image.GetDialogInfo(&again), 1);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front()->Children().size(), 3u) << "the nodes come from the image compiled last";

    // A cleared handler may still be queried: it answers 0 and leaves the list empty.
    image.Clear();
    NodeList none;
    EXPECT_EQ(image.GetDialogInfo(&none), 0);
    EXPECT_TRUE(none.empty());
}

// The image hands out the section its index chose (the later of two of one
// kind), and an element outside the vocabulary keeps its name as kind 9.
TEST_F(StyleFixture, ImageNodesComeFromTheIndexedSectionRecords)
{
    // The two sections hold different dialogs, so taking the first would show as 200 without a
    // child, and merging them as two dialogs.
    WriteText(paths.File("two.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<s xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"4\" pc=\"1\">"
              "<DI><DG i=\"20\" r=\"200\"/></DI>"
              "<DI><DG i=\"30\" r=\"300\"><Frame r=\"301\"/></DG></DI>"
              "</s>");
    CUSTInfoXmlHandler xml;
    ASSERT_EQ(xml.LoadFile(zq::Utf8ToWide(paths.File("two.xml").string()).c_str()), S_OK);
    CUSTInfoBinHandler image;
    ASSERT_EQ(image.BuildFromXml(&xml), S_OK);

    NodeList dialogs;
    ASSERT_EQ(image.GetDialogInfo(&dialogs), 1);
    ASSERT_EQ(dialogs.size(), 1u);
    LONG rscid = 0;
    EXPECT_TRUE(dialogs.front()->GetAttribute(kSelfKind, 13, &rscid));
    EXPECT_EQ(rscid, 300) << "the later DI section, as indexed";
    ASSERT_EQ(dialogs.front()->Children().size(), 1u);
    // Borrowed from the dialog, so the dialogs list has to outlive it.
    const CCoreBaseInfo* frame = dialogs.front()->Children().front().get();
    EXPECT_EQ(frame->Kind(), kVocabularyCustomId);
    EXPECT_EQ(frame->Name(), u"Frame");
}
