// Real values in a compiled model image: a model read from its image must
// hold the very numbers its XML gives, so that compiling the cache changes
// no default or limit behind the user's back.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "settings/ConfigNamespace.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CoreItemInfo.h"
#include "settings/ModelInfoBinHandler.h"
#include "settings/ModelInfoXmlHandler.h"
#include "settings/ValueContent.h"
#include "tests/settings/CompiledDocument.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::Compile;
using zq::test::LoadText;
using zq::test::WithDocument;

namespace {

// What a reader can ask of an element's value holder.
struct ValueView {
    bool hasDouble = false;
    double real = 0;
    bool hasInteger = false;
    LONG whole = 0;
    double minimum = 0;
    double maximum = 0;
    LONG minimumWhole = 0;
    LONG maximumWhole = 0;
};

ValueView ViewOf(IModelInfoHandler& source, DWORD fid)
{
    ValueView view;
    std::unique_ptr<CCoreItemInfo> element(source.GetElement(fid, 0));
    if (!element)
        return view;
    view.hasDouble = ReadValueDouble(element.get(), &view.real);
    const CCoreBaseInfo* value = element->FirstChildOfKind(NodeKind::Value);
    if (!value)
        return view;
    view.hasInteger = value->GetIntValue(kSelfKind, &view.whole) != 0;
    value->GetAttributeDouble(kSelfKind, NodeAttr::Min, &view.minimum);
    value->GetAttributeDouble(kSelfKind, NodeAttr::Max, &view.maximum);
    value->GetAttribute(kSelfKind, NodeAttr::Min, &view.minimumWhole);
    value->GetAttribute(kSelfKind, NodeAttr::Max, &view.maximumWhole);
    return view;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

struct RealCase {
    DWORD fid;
    const char16_t* value; // the XML's text of the Value
    const char16_t* minimum;
    const char16_t* maximum;
    double real;
    double low;
    double high;
};

// Numbers no float holds exactly, numbers with exponents and whole numbers
// beside them.
const RealCase kRealCases[] = {
    {482, u"2.5", u"0", u"10", 2.5, 0, 10},
    {483, u"3.7", u"0.5", u"10.25", 3.7, 0.5, 10.25},
    {484, u"0.1", u"-1e3", u"1e-3", 0.1, -1e3, 1e-3},
    {485, u"-0.125", u"-2.75", u"0.3333333333333333", -0.125, -2.75, 0.3333333333333333},
    {486, u"16777217.5", u"1", u"33554433.25", 16777217.5, 1, 33554433.25},
};

std::u16string RealModel()
{
    std::u16string body = u"<f>";
    for (const RealCase& c : kRealCases) {
        body += u"<F f=\"" + zq::Utf8ToWide(std::to_string(c.fid)) + u"\" t=\"3\"><E e=\"0\" D=\"t\"><V n=\"" +
                c.minimum + u"\" x=\"" + c.maximum + u"\">" + c.value + u"</V></E></F>";
    }
    // An integer function beside them keeps its integer records.
    body += u"<F f=\"9\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"-7\" x=\"31\">15</V></E></F></f>";
    return WithDocument(body);
}

} // namespace

TEST(ModelImageRealValuesTest, EveryValueReadsTheSameFromTheXmlAndFromItsImage)
{
    CModelInfoXmlHandler xml;
    ASSERT_EQ(LoadText(RealModel(), xml), S_OK);
    CModelInfoBinHandler image;
    ASSERT_EQ(Compile(RealModel(), image), S_OK);
    // The image as the cache is read back from its bytes.
    const std::vector<uint8_t> bytes = image.ImageBytes();
    CModelInfoBinHandler cache;
    ASSERT_EQ(cache.LoadFromBytes(bytes.data(), bytes.size(), ModelLoadFlags::CacheImage), S_OK);

    for (const RealCase& c : kRealCases) {
        const ValueView fromXml = ViewOf(xml, c.fid);
        const ValueView fromImage = ViewOf(cache, c.fid);
        SCOPED_TRACE("function " + std::to_string(c.fid) + " = " + zq::WideToUtf8(c.value));
        ASSERT_TRUE(fromXml.hasDouble);
        ASSERT_TRUE(fromImage.hasDouble);
        EXPECT_TRUE(SameBits(fromXml.real, c.real)) << fromXml.real;
        EXPECT_TRUE(SameBits(fromImage.real, c.real)) << fromImage.real;
        EXPECT_TRUE(SameBits(fromXml.minimum, c.low)) << fromXml.minimum;
        EXPECT_TRUE(SameBits(fromImage.minimum, c.low)) << fromImage.minimum;
        EXPECT_TRUE(SameBits(fromXml.maximum, c.high)) << fromXml.maximum;
        EXPECT_TRUE(SameBits(fromImage.maximum, c.high)) << fromImage.maximum;
        // The integer view of the value is the same from both sources too.
        EXPECT_EQ(fromXml.hasInteger, fromImage.hasInteger);
        EXPECT_EQ(fromXml.whole, fromImage.whole);
    }
    const ValueView integerXml = ViewOf(xml, 9);
    const ValueView integerImage = ViewOf(cache, 9);
    EXPECT_TRUE(integerImage.hasInteger);
    EXPECT_EQ(integerImage.whole, 15);
    EXPECT_EQ(integerXml.whole, integerImage.whole);
    EXPECT_EQ(integerImage.minimumWhole, -7);
    EXPECT_EQ(integerImage.maximumWhole, 31);
    EXPECT_EQ(integerXml.minimumWhole, integerImage.minimumWhole);
    EXPECT_EQ(integerXml.maximumWhole, integerImage.maximumWhole);
}

TEST(ModelImageRealValuesTest, TheImageWrittenBackAsXmlCompilesToTheSameBytes)
{
    CModelInfoBinHandler image;
    ASSERT_EQ(Compile(RealModel(), image), S_OK);
    CModelInfoXmlHandler back;
    ASSERT_EQ(image.ConvertToXml(&back), S_OK);
    const std::u16string text = back.Document()->xml();
    EXPECT_NE(text.find(u"<V n=\"0.5\" x=\"10.25\">3.7</V>"), std::u16string::npos) << zq::WideToUtf8(text);
    CModelInfoBinHandler again;
    ASSERT_EQ(again.BuildFromXml(&back), S_OK);
    EXPECT_TRUE(again.ImageBytes() == image.ImageBytes()) << zq::WideToUtf8(text);
}

// A cache of the older format cut such numbers to integers: it is refused so
// that the model is compiled again, while user data of that format is read.
TEST(ModelImageRealValuesTest, ACacheOfTheOlderFormatIsCompiledAgainAndUserDataIsRead)
{
    CModelInfoBinHandler image;
    ASSERT_EQ(Compile(WithDocument(u"<f><F f=\"9\" t=\"2\"><E e=\"0\"><V>15</V></E></F></f>"), image), S_OK);
    std::vector<uint8_t> bytes = image.ImageBytes();
    constexpr std::size_t kFormatVersionAt = 6;
    constexpr std::size_t kChecksumAt = 52;
    const uint16_t older = ModelImageFormat::kFormatVersionFloat32;
    std::memcpy(bytes.data() + kFormatVersionAt, &older, sizeof older);
    std::memset(bytes.data() + kChecksumAt, 0, 8);
    // Read as data without a checksum, then written again with one that holds.
    CModelInfoBinHandler data;
    ASSERT_EQ(data.LoadFromBytes(bytes.data(), bytes.size(), 0), S_OK);
    const std::vector<uint8_t> olderImage = data.ImageBytes();
    ASSERT_EQ(olderImage[kFormatVersionAt], older);

    CModelInfoBinHandler asData;
    EXPECT_EQ(asData.LoadFromBytes(olderImage.data(), olderImage.size(), 0), S_OK);
    std::unique_ptr<CCoreItemInfo> element(asData.GetElement(9, 0));
    ASSERT_NE(element, nullptr);
    CModelInfoBinHandler asCache;
    EXPECT_EQ(asCache.LoadFromBytes(olderImage.data(), olderImage.size(), ModelLoadFlags::CacheImage), S_FALSE);
    EXPECT_FALSE(asCache.IsLoaded());
}

namespace {

// A user data document (root d) around the given sections.
std::u16string UserDocument(const std::u16string& body)
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><d xmlns=\"" + std::u16string(kConfigNamespaceUri) +
           u"\" z=\"3\">" + body + u"</d>";
}

// Whether a reader of the first format takes the image: magic and format
// version 1, the sections packed as the header counts them, and only the
// record types of that format, each value record of the type its element's
// content asks for (or a float, for a number with a fraction under an
// integer element).
bool ReadsAsFormat1(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < sizeof(SModelImageHeader))
        return false;
    SModelImageHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::size_t records = std::size_t{header.nodeCount} + header.attrCount + header.stringCount;
    if (header.magic != ModelImageFormat::kMagic || header.formatVersion != 1 ||
        bytes.size() < sizeof header + 12 * records + header.dataSize)
        return false;
    std::vector<SModelImageNode> nodes(header.nodeCount);
    std::vector<SModelImageAttr> attrs(header.attrCount);
    std::memcpy(nodes.data(), bytes.data() + sizeof header, nodes.size() * 12);
    std::memcpy(attrs.data(), bytes.data() + sizeof header + nodes.size() * 12, attrs.size() * 12);
    for (const SModelImageAttr& record : attrs) {
        switch (record.type) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 6:
        case 11:
        case 12:
        case 13:
        case 15: break;
        default: return false;
        }
    }
    for (const SModelImageNode& node : nodes) {
        if (node.kind != 5)
            continue;
        if (node.attrList >= attrs.size() || node.parent >= nodes.size())
            return false;
        WORD content = ContentNone;
        ElementNameFromId(static_cast<SHORT>(nodes[node.parent].id), nullptr, nullptr, &content);
        const uint16_t expected = content == ContentInteger  ? 1
                                  : content == ContentDouble ? 2
                                  : content == ContentBinary ? 4
                                                             : 3;
        // A number with a fraction under an integer element: a float.
        const uint16_t type = attrs[node.attrList].type;
        if (type != expected && !(content == ContentInteger && type == 2))
            return false;
    }
    return true;
}

} // namespace

// User and administrator data hold a real value only now and then: an image
// whose every value the first format holds exactly (a real value a float
// holds exactly included) is written in that format, which a reader of that
// format takes; only a value it cannot hold needs the second. A model cache stays of the
// second format, since one of the first is compiled again.
TEST(ModelImageRealValuesTest, UserDataWithoutARealValueIsWrittenInTheFirstFormat)
{
    struct Case {
        const char* label;
        std::u16string body;
        uint16_t version;
        double real = 0; // the value of element 0 of function 482, where it has one
    };
    const Case cases[] = {
        {"whole numbers only", u"<f><F f=\"16\" t=\"2\"><E e=\"10003\" D=\"t\"><V n=\"0\" x=\"100\">15</V></E></F></f>",
         1},
        {"no value at all", u"<f><F f=\"16\"><E e=\"10003\" D=\"t\"/></F></f>", 1},
        {"a real value a float holds exactly", u"<f><F f=\"482\" t=\"3\"><E e=\"0\" D=\"t\"><V>2.5</V></E></F></f>", 1,
         2.5},
        {"real values of a preset", u"<f><F f=\"482\" t=\"3\"><E e=\"0\" D=\"t\"><V n=\"1.25\">2.5</V></E></F></f>", 1,
         2.5},
        {"a real value a float cannot hold", u"<f><F f=\"482\" t=\"3\"><E e=\"0\" D=\"t\"><V>0.1</V></E></F></f>", 2,
         0.1},
        {"a fraction a float holds where an integer is typed",
         u"<f><F f=\"9\" t=\"2\"><E e=\"0\" D=\"t\"><V>2.5</V></E></F></f>", 1},
        {"a fraction a float cannot hold where an integer is typed",
         u"<f><F f=\"9\" t=\"2\"><E e=\"0\" D=\"t\"><V>0.1</V></E></F></f>", 2},
        {"a real limit a float holds exactly",
         u"<f><F f=\"9\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0.5\">3</V></E></F></f>", 1},
        {"a real limit a float cannot hold", u"<f><F f=\"9\" t=\"2\"><E e=\"0\" D=\"t\"><V n=\"0.3\">3</V></E></F></f>",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CModelInfoBinHandler image;
        ASSERT_EQ(Compile(UserDocument(c.body), image), S_OK);
        ASSERT_EQ(image.Header().rootKind, static_cast<uint16_t>(ElementKind::UserData));
        const std::vector<uint8_t> bytes = image.ImageBytes();
        EXPECT_EQ(image.Header().formatVersion, c.version);
        EXPECT_EQ(ReadsAsFormat1(bytes), c.version == 1);
        // This reader takes both, as user data.
        CModelInfoBinHandler data;
        ASSERT_EQ(data.LoadFromBytes(bytes.data(), bytes.size(), 0), S_OK);
        EXPECT_TRUE(data.ImageBytes() == bytes) << "read and written again, it stays as it was";
        if (c.real != 0) {
            EXPECT_TRUE(SameBits(ViewOf(data, 482).real, c.real));
        }
        // Another function's list written beside it: the image is made anew
        // from its records, and the values and the format stay.
        ASSERT_EQ(data.WriteElements(16, NodeList{}, 3, 0), 1);
        EXPECT_EQ(data.Header().formatVersion, c.version);
        if (c.real != 0) {
            EXPECT_TRUE(SameBits(ViewOf(data, 482).real, c.real));
        }

        CModelInfoBinHandler cache;
        ASSERT_EQ(Compile(WithDocument(c.body), cache), S_OK);
        EXPECT_EQ(cache.Header().formatVersion, 2);
        const std::vector<uint8_t> cacheBytes = cache.ImageBytes();
        CModelInfoBinHandler asCache;
        EXPECT_EQ(asCache.LoadFromBytes(cacheBytes.data(), cacheBytes.size(), ModelLoadFlags::CacheImage), S_OK);
    }
}

TEST(ModelImageRealValuesTest, OnlyNumbersWithAFractionOrExponentAreKeptAsText)
{
    struct Case {
        const char16_t* text;
        bool fractional;
        double value;
    };
    const Case cases[] = {
        {u"2.5", true, 2.5}, {u"-0.125", true, -0.125}, {u"1e3", true, 1e3},  {u"2.5 ", true, 2.5},
        {u"15", false, 0},   {u"-7", false, 0},         {u"0x1E", false, 0},  {u"", false, 0},
        {u"2.5x", false, 0}, {u"abc.", false, 0},       {u"1e999", false, 0}, {u".", false, 0},
    };
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(IsFractionalNumberText(c.text, &value), c.fractional) << zq::WideToUtf8(c.text);
        if (c.fractional) {
            EXPECT_EQ(value, c.value) << zq::WideToUtf8(c.text);
        }
    }
}
