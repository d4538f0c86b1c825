// The colour, resolution and quality keywords over the tests' small model:
// what they offer, how they read a ticket and what they leave to the engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "printticket/KeywordFactory.h"
#include "printticket/PTXmlHandler.h"
#include "printticket/PageBorderlessCommon.h"
#include "printticket/PageColorManagementCommon.h"
#include "printticket/PageDestinationColorProfileInk.h"
#include "printticket/PageFixRedEyeCommon.h"
#include "printticket/PageICMRenderingIntentCommon.h"
#include "printticket/PageOutputColorCommon.h"
#include "printticket/PageOutputQualityCommon.h"
#include "printticket/PageResolutionCommon.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

// These numbers tie the model text, the arranged selections and the assertions together. Those for
// quality, resolution, colour mode and management must also equal the function ids that the
// keywords report in the factory test.
constexpr DWORD kQualityFunction = 3;
constexpr DWORD kResolutionFunction = 5;
constexpr DWORD kColourKeywordsColorModeFunction = 6;
constexpr DWORD kAdjustmentModeFunction = 81;
constexpr DWORD kAdjustmentFunction = 82;
constexpr DWORD kManagementFunction = 100;
constexpr DWORD kSimulationFunction = 227;

// Resolution 1 and 2 carry their dots per inch; 7 is a resolution the
// mapping table does not name.
const std::string kColourModel =
    zq::test::ListFunction(kQualityFunction, {0, 1, 2, 3}, 2) +
    "<F f=\"5\" t=\"0\"><E e=\"1\" H=\"300\" V=\"300\"/><E e=\"2\" D=\"t\" H=\"600\" V=\"1200\"/>"
    "<E e=\"7\" H=\"150\" V=\"75\"/></F>" +
    zq::test::ListFunction(kColourKeywordsColorModeFunction, {1, 2, 3}, 2) +
    zq::test::ListFunction(kAdjustmentModeFunction, {1, 2}, 1) +
    zq::test::ListFunction(kAdjustmentFunction, {0, 2, 4}, 0) +
    zq::test::ListFunction(kManagementFunction, {1, 2, 3, 4}, 3) +
    zq::test::ListFunction(kSimulationFunction, {1, 2}, 1);

// Gives the tests a model and resource tables small enough to trace by hand. The usual path is to
// arrange engine selections, make a keyword over the holder, call it, and then look at the engine,
// the holder's state or the written XML.
class ColourKeywordsTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel(kColourModel);
        // clang-format off
        resources.ptStrings = {
            {300, u"None"}, {301, u"System"}, {302, u"Driver"}, {303, u"Device"},
            {310, u"ZQCmOff"}, {311, u"ZQCmSystem"}, {312, u"ZQCmDriver"}, {313, u"ZQCmDevice"},
            {320, u"Grayscale"}, {321, u"Color"}, {330, u"ZQGray"}, {331, u"ZQColor"}, {332, u"ZQAuto"},
            {340, u"ZQRes300"}, {341, u"ZQRes600"},
            {350, u"Draft"}, {351, u"Normal"}, {352, u"High"}, {360, u"ZQQAuto"}, {361, u"ZQQDraft"},
            {362, u"ZQQNormal"}, {363, u"ZQQHigh"},
            {370, u"DriverConfiguration"}, {371, u"Application"}, {380, u"ZQProfDriver"}, {381, u"ZQProfApp"},
        };
        // A row begins with an element id, then the string id of the standard name and that of the
        // vendor name. Element 1 here leads to "None" through 300 and to "ZQCmOff" through 310.
        resources.SetTable(19006, {{1, 300, 310, 0}, {2, 301, 311, 0}, {3, 302, 312, 0}, {4, 303, 313, 0}});
        resources.SetTable(19012, {{1, 320, 330, 0}, {2, 321, 331, 0}, {3, 0, 332, 0}});
        // A 0 in the standard column leaves the vendor name, so element 1 is written as
        // ns0000:ZQRes300. Element 7 of the model has no row here on purpose, which makes it a
        // custom resolution.
        resources.SetTable(19003, {{1, 0, 340, 0}, {2, 0, 341, 0}});
        resources.SetTable(19013, {{0, 0, 360, 0}, {1, 350, 361, 0}, {2, 351, 362, 0}, {3, 352, 363, 0}});
        resources.SetTable(19010, {{1, 370, 380, 0}, {2, 371, 381, 0}});
        // clang-format on
        resources.strings = {{20135, u"Colour profile"}};
    }

    // Reuses the current holder, with its ticket and state, unless none exists or a ticket is
    // passed. The keyword gets the holder as a raw pointer, so don't go on using an older keyword
    // once a call with a ticket has made a new holder.
    template <class Keyword>
    std::unique_ptr<Keyword> Make(IXMLDOMDocument2* ticket = nullptr)
    {
        if (!holder || ticket)
            MakeHolder(ticket);
        return std::make_unique<Keyword>(holder.get());
    }

    // Keeps the order in which the keyword lists its options, since callers compare it too. The
    // checks are EXPECT because googletest's ASSERT macros work only in functions that return
    // void.
    std::vector<LONG> OfferedValues(CPTKeywordManagerBase& keyword)
    {
        std::vector<OptionRecord> options;
        EXPECT_EQ(keyword.BuildOptions(), S_OK);
        EXPECT_EQ(keyword.GetOptions(&options), S_OK);
        std::vector<LONG> values;
        for (const OptionRecord& option : options)
            values.push_back(option.value);
        return values;
    }

    // The capabilities document the keyword writes into.
    std::string Capabilities(IPrintCapabilitiesKeyword& keyword)
    {
        ComPtr<IXMLDOMDocument2> document;
        EXPECT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(document.put()), S_OK);
        EXPECT_EQ(keyword.WriteToCapabilities(document.get()), S_OK);
        return zq::test::DocumentXml(document.get());
    }
};

std::u16string ColourKeywordsFeatureText(const std::u16string& keyword, const std::u16string& option,
                                         const std::u16string& inner = u"")
{
    return u"<psf:Feature name=\"" + keyword + u"\"><psf:Option name=\"" + option + u"\">" + inner +
           u"</psf:Option></psf:Feature>";
}

// Builds both halves of a profile choice: the option refers to a parameter by name, and a separate
// ParameterInit under the root holds the URI. The URI goes in unescaped, so it must not contain
// characters such as '&' or '<'.
std::u16string ColourKeywordsProfileTicket(const std::u16string& option, const std::u16string& uri)
{
    const std::u16string reference = u"<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\">"
                                     u"<psf:ParameterRef name=\"psk:PageDestinationColorProfileURI\"/>"
                                     u"</psf:ScoredProperty>";
    return zq::test::Ticket(ColourKeywordsFeatureText(u"psk:PageDestinationColorProfile", option, reference) +
                            u"<psf:ParameterInit name=\"psk:PageDestinationColorProfileURI\">"
                            u"<psf:Value xsi:type=\"xsd:string\">" +
                            uri + u"</psf:Value></psf:ParameterInit>");
}

// The Option element of that name, from its start tag to its end; empty
// when the text has none.
std::string OptionXml(const std::string& xml, const std::string& name)
{
    // The closing quote belongs to the pattern, so looking for ZQRes300 can't stop at a longer
    // name that starts the same way. Further attributes may follow the name.
    const std::size_t start = xml.find("<psf:Option name=\"" + name + "\"");
    if (start == std::string::npos)
        return "";
    const std::size_t tagEnd = xml.find('>', start);
    // An option without content may be written as a single self-closing tag. Without this branch
    // the search below would run on to the end tag of a later option and return that one's content
    // as well.
    if (tagEnd != std::string::npos && xml[tagEnd - 1] == '/')
        return xml.substr(start, tagEnd + 1 - start);
    const std::size_t end = xml.find("</psf:Option>", start);
    // 13 is the length of "</psf:Option>", so the end tag is included in the result.
    return end == std::string::npos ? "" : xml.substr(start, end + 13 - start);
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Moves on by one character after a match, so overlapping matches would count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(ColourKeywordsTest, ValueConversionsOfEachClass)
{
    MakeHolder();
    struct Case {
        std::unique_ptr<CPTKeywordManagerBase> keyword;
        std::vector<std::pair<LONG, LONG>> conversions;
    };
    // A pair holds an input and its expected result. The first five classes fold unknown numbers
    // into a default: 2 for output colour and rendering intent, 3 for colour management, 0 for
    // borderless and red-eye. The last three pass numbers through, so resolution keeps even 600,
    // which the model doesn't list.
    Case cases[] = {
        {Make<CPageOutputColorCommon>(), {{1, 1}, {3, 3}, {2, 2}, {0, 2}, {4, 2}, {-1, 2}}},
        {Make<CPageColorManagementCommon>(), {{1, 1}, {2, 2}, {4, 4}, {3, 3}, {0, 3}, {5, 3}}},
        {Make<CPageICMRenderingIntentCommon>(), {{1, 1}, {3, 3}, {4, 4}, {2, 2}, {0, 2}, {5, 2}}},
        {Make<CPageBorderlessCommon>(), {{1, 1}, {0, 0}, {2, 0}, {-1, 0}}},
        {Make<CPageFixRedEyeCommon>(), {{1, 1}, {0, 0}, {7, 0}}},
        {Make<CPageResolutionCommon>(), {{1, 1}, {7, 7}, {600, 600}}},
        {Make<CPageOutputQualityCommon>(), {{0, 0}, {9, 9}}},
        {Make<CPageDestinationColorProfileCommon>(), {{1, 1}, {2, 2}, {5, 5}}},
    };
    for (Case& c : cases) {
        for (auto [value, converted] : c.conversions) {
            // The same pairs serve both directions, because these conversions are symmetric for
            // the numbers listed.
            EXPECT_EQ(c.keyword->ToSettingValue(value), converted) << zq::WideToUtf8(c.keyword->KeywordNameText());
            EXPECT_EQ(c.keyword->FromSettingValue(value), converted) << zq::WideToUtf8(c.keyword->KeywordNameText());
        }
    }
}

TEST_F(ColourKeywordsTest, CreateKeywordMakesEveryColourKeyword)
{
    MakeHolder();
    struct Case {
        const char16_t* name;
        const char16_t* uri;
        // The destination profile reports 0 here, while the other keywords report a nonzero
        // function id. PageFixRedEye is the one row in the private namespace.
        DWORD functionId;
    } cases[] = {
        {u"PageOutputColor", kKeywordsNamespace, 6},          {u"PageColorManagement", kKeywordsNamespace, 100},
        {u"PageICMRenderingIntent", kKeywordsNamespace, 102}, {u"PageDestinationColorProfile", kKeywordsNamespace, 0},
        {u"PageResolution", kKeywordsNamespace, 5},           {u"PageOutputQuality", kKeywordsNamespace, 3},
        {u"PageBorderless", kKeywordsNamespace, 213},         {u"PageFixRedEye", kPrivateNamespace, 212},
    };
    for (const auto& c : cases) {
        std::unique_ptr<IKeywordRoot> made;
        ASSERT_EQ(CreateKeyword(c.name, c.uri, holder.get(), &made), S_OK) << zq::WideToUtf8(c.name);
        // The factory hands back the root interface, so both casts check the object's real type.
        // The first has to succeed before the calls below can use it.
        auto* keyword = dynamic_cast<CPTKeywordManagerBase*>(made.get());
        ASSERT_NE(keyword, nullptr);
        EXPECT_NE(dynamic_cast<IFeatureKeyword*>(made.get()), nullptr);
        EXPECT_EQ(keyword->KeywordNameText(), c.name);
        EXPECT_EQ(keyword->NamespaceUri(), c.uri);
        EXPECT_EQ(keyword->FunctionId(), c.functionId);
    }
}

TEST_F(ColourKeywordsTest, ColourManagementOffersWhatTheColourModeAndAdjustmentAllow)
{
    struct Case {
        DWORD colourMode;
        DWORD adjustment;
        // The expected lists follow from two conditions. Colour mode 2 allows 1, 3 and 2, in that
        // order, but adjustment 4 takes 3 away. In modes 1 and 3 only 3 is offered, so mode 1 with
        // adjustment 4 leaves nothing. Value 4 is in the model but appears in no list.
        std::vector<LONG> offered;
    } cases[] = {
        {2, 0, {1, 3, 2}}, {2, 2, {1, 3, 2}}, {2, 4, {1, 2}}, {1, 0, {3}}, {3, 2, {3}}, {1, 4, {}},
    };
    for (const Case& c : cases) {
        Arrange(kColourKeywordsColorModeFunction, c.colourMode);
        Arrange(kAdjustmentFunction, c.adjustment);
        auto keyword = Make<CPageColorManagementCommon>();
        EXPECT_EQ(OfferedValues(*keyword), c.offered) << "colour " << c.colourMode << " adjustment " << c.adjustment;
    }
}

TEST_F(ColourKeywordsTest, ColourManagementReadsNoneWheneverTheDeviceAdjusts)
{
    auto keyword = Make<CPageColorManagementCommon>();
    // One keyword is used throughout while the engine's selections change beneath it, so the value
    // has to be worked out anew on each call. With management 3, adjustment 4 gives 1 and
    // adjustment 2 gives 3 again.
    for (DWORD management : {1u, 2u, 3u, 4u}) {
        Arrange(kManagementFunction, management);
        Arrange(kAdjustmentFunction, 4);
        LONG value = 0;
        ASSERT_EQ(keyword->GetValue(&value, nullptr), S_OK);
        EXPECT_EQ(value, 1) << "management " << management;
        Arrange(kAdjustmentFunction, 2);
        ASSERT_EQ(keyword->GetValue(&value, nullptr), S_OK);
        EXPECT_EQ(value, static_cast<LONG>(management));
    }
    EXPECT_EQ(keyword->GetValue(nullptr, nullptr), E_INVALIDARG);
}

// The engine derives the management from the adjustment and the simulation
// once they change, so the management itself is looked at only where the
// keyword changes nothing else.
TEST_F(ColourKeywordsTest, ColourManagementSelectsTheAdjustmentItNeeds)
{
    // The simulation and the colour mode are starting selections, while the adjustment mode and
    // the adjustment are the results expected after the call.
    struct Case {
        const char* what;
        LONG value;
        DWORD simulation;
        DWORD colourMode;
        DWORD adjustmentMode;
        DWORD adjustment;
        bool onlyManagement;
    } cases[] = {
        {"none without simulation changes only the management", 1, 1, 2, 1, 0, true},
        {"none with simulation in colour: manual, device", 1, 2, 2, 2, 4, false},
        {"none with simulation in grey: nothing else", 1, 2, 1, 1, 0, false},
        {"system in colour: manual, system", 2, 1, 2, 2, 2, false},
        {"system in grey: manual only", 2, 1, 1, 2, 0, false},
        {"driver: nothing else", 3, 2, 2, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opens the model afresh, so selections the engine derived in one case can't carry over
        // into the next.
        OpenModel(kColourModel);
        MakeHolder();
        Arrange(kSimulationFunction, c.simulation);
        Arrange(kColourKeywordsColorModeFunction, c.colourMode);
        // Both adjustment functions start from 1 and 0 in all cases, so a 2 or a 4 found
        // afterwards came from the call. In the second row the mode goes from 1 to 2 and the
        // adjustment from 0 to 4.
        Arrange(kAdjustmentModeFunction, 1);
        Arrange(kAdjustmentFunction, 0);
        // Starts from a management other than the one requested, 3 as a rule and 4 when 3 is
        // requested. Otherwise a call that did nothing would pass.
        Arrange(kManagementFunction, c.value == 3 ? 4 : 3);
        auto keyword = Make<CPageColorManagementCommon>();
        EXPECT_EQ(keyword->SetValue(c.value, nullptr), S_OK);
        if (c.onlyManagement) {
            EXPECT_EQ(CurrentEid(kManagementFunction), static_cast<DWORD>(c.value));
        }
        EXPECT_EQ(CurrentEid(kAdjustmentModeFunction), c.adjustmentMode);
        EXPECT_EQ(CurrentEid(kAdjustmentFunction), c.adjustment);
    }
}

TEST_F(ColourKeywordsTest, EveryColourOptionCarriesTheBitDepths)
{
    auto keyword = Make<CPageOutputColorCommon>();
    EXPECT_EQ(OfferedValues(*keyword), (std::vector<LONG>{1, 2, 3}));
    std::vector<OptionRecordEx> extended;
    ASSERT_EQ(keyword->GetOptionsEx(&extended), S_OK);
    ASSERT_EQ(extended.size(), 3u);
    for (const OptionRecordEx& record : extended) {
        EXPECT_EQ(record.word1, 0u);
        EXPECT_EQ(record.word2, 0u);
    }
    const std::string xml = Capabilities(*keyword);
    EXPECT_EQ(Count(xml, "<psf:Option "), 3u) << xml;
    // The '<' after the number closes the value, so 0 and 24 have to be the whole text. A count of
    // 3 means that all three options carry the same depths, whatever colour they stand for.
    EXPECT_EQ(Count(xml, "<psf:ScoredProperty name=\"psk:DeviceBitsPerPixel\"><psf:Value xsi:type=\"xsd:integer\">0<"),
              3u)
        << xml;
    EXPECT_EQ(Count(xml, "<psf:ScoredProperty name=\"psk:DriverBitsPerPixel\"><psf:Value xsi:type=\"xsd:integer\">24<"),
              3u)
        << xml;
    EXPECT_EQ(keyword->AddOptionProperties(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ColourKeywordsTest, ResolutionIsLeftToTheEngineAfterAMediaTypeOrQualityChange)
{
    struct Case {
        LONG mediaTypeChanged;
        LONG qualityChanged;
        DWORD expected;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 2}};
    // The engine starts at resolution 2 and the keyword asks for 1. The request goes through only
    // when both flags are 0; with either one set the engine stays at 2, and the call still returns
    // S_OK.
    for (const Case& c : cases) {
        Arrange(kResolutionFunction, 2);
        auto keyword = Make<CPageResolutionCommon>();
        // Both flags are set in every round because the holder is reused, and a flag left from the
        // previous case would change the outcome.
        holder->SetState(KeywordState::MediaTypeChanged, c.mediaTypeChanged);
        holder->SetState(KeywordState::QualityChanged, c.qualityChanged);
        EXPECT_EQ(keyword->SetValue(1, nullptr), S_OK);
        EXPECT_EQ(CurrentEid(kResolutionFunction), c.expected)
            << "media type " << c.mediaTypeChanged << " quality " << c.qualityChanged;
    }
}

TEST_F(ColourKeywordsTest, ResolutionOptionsCarryTheirDotsPerInchExceptCustomOnesInCapabilities)
{
    auto keyword = Make<CPageResolutionCommon>();
    const std::string xml = Capabilities(*keyword);
    const std::string integer = "<psf:Value xsi:type=\"xsd:integer\">";
    const std::string low = OptionXml(xml, "ns0000:ZQRes300");
    EXPECT_NE(low.find("<psf:ScoredProperty name=\"psk:ResolutionX\">" + integer + "300<"), std::string::npos) << xml;
    EXPECT_NE(low.find("<psf:ScoredProperty name=\"psk:ResolutionY\">" + integer + "300<"), std::string::npos) << xml;
    // Resolution 2 is 600 by 1200 in the model, so this option would show a mix-up of the two
    // directions, which the 300 by 300 one can't.
    const std::string high = OptionXml(xml, "ns0000:ZQRes600");
    EXPECT_NE(high.find("<psf:ScoredProperty name=\"psk:ResolutionX\">" + integer + "600<"), std::string::npos) << xml;
    EXPECT_NE(high.find("<psf:ScoredProperty name=\"psk:ResolutionY\">" + integer + "1200<"), std::string::npos) << xml;
    // The name is made from the element id, as 7 has no row in the resource table. In capabilities
    // it stands without its dots per inch, although the model gives 150 and 75.
    const std::string custom = OptionXml(xml, "ns0000:ZQCustomResolution7");
    ASSERT_FALSE(custom.empty()) << xml;
    EXPECT_EQ(custom.find("ScoredProperty"), std::string::npos) << custom;
    // Two of the three options carry the property, which confirms that the custom one is the
    // exception.
    EXPECT_EQ(Count(xml, "psk:ResolutionX"), 2u) << xml;
}

TEST_F(ColourKeywordsTest, ATicketsResolutionCarriesItsDotsPerInchCustomOnesToo)
{
    struct Case {
        DWORD element;
        std::string option;
        std::string horizontal;
    } cases[] = {{2, "ns0000:ZQRes600", "600"}, {7, "ns0000:ZQCustomResolution7", "150"}};
    for (const Case& c : cases) {
        // The selection is arranged first because the ticket receives the engine's current
        // resolution. Element 7 writes 150 here, unlike in the capabilities.
        Arrange(kResolutionFunction, c.element);
        ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
        auto keyword = Make<CPageResolutionCommon>(ticket.get());
        ASSERT_EQ(keyword->WriteToTicket(ticket.get()), S_OK);
        const std::string xml = zq::test::DocumentXml(ticket.get());
        const std::string option = OptionXml(xml, c.option);
        EXPECT_NE(option.find("<psf:ScoredProperty name=\"psk:ResolutionX\"><psf:Value xsi:type=\"xsd:integer\">" +
                              c.horizontal + "<"),
                  std::string::npos)
            << xml;
        // Checks that the vertical resolution appears exactly once in the option, but not which
        // number it holds.
        EXPECT_EQ(Count(option, "psk:ResolutionY"), 1u) << xml;
    }
    auto keyword = Make<CPageResolutionCommon>();
    EXPECT_EQ(keyword->WriteToTicket(nullptr), E_INVALIDARG);
}

TEST_F(ColourKeywordsTest, QualityKeptFromBeforeTheMediaTypeChangeLeavesTheEnginesChoice)
{
    struct Case {
        // The row says whether the media type changed, which quality was recorded before that (-1
        // for none) and which one is requested. The last two fields are the engine's quality and
        // the change flag afterwards.
        const char* what;
        LONG mediaTypeChanged;
        LONG before;
        LONG value;
        DWORD expected;
        LONG qualityChanged;
    } cases[] = {
        {"the old quality after a media change", 1, 2, 2, 1, 0},
        {"another quality after a media change", 1, 2, 3, 3, 1},
        {"automatic after a media change", 1, 2, 0, 0, 0},
        {"no media change", 0, 2, 2, 2, 1},
        {"no quality recorded", 1, -1, 2, 2, 1},
        {"the current quality", 0, -1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrange(kQualityFunction, 1); // what the engine chose for the new media type
        auto keyword = Make<CPageOutputQualityCommon>();
        holder->SetState(KeywordState::MediaTypeChanged, c.mediaTypeChanged);
        holder->SetState(KeywordState::QualityBeforeMediaType, c.before);
        // 7 is a marker that the keyword doesn't write itself, so a flag that was never touched
        // can be told from one set to 0 or 1.
        holder->SetState(KeywordState::QualityChanged, 7);
        EXPECT_EQ(keyword->SetValue(c.value, nullptr), S_OK);
        // Quality 2 recorded before a media change and requested again leaves the engine at 1.
        // Requesting 3 instead goes through and sets the flag to 1. Automatic, 0, is also applied,
        // but the flag becomes 0.
        EXPECT_EQ(CurrentEid(kQualityFunction), c.expected);
        // Where the keyword steps back in favour of the engine it returns before writing the flag,
        // so the marker remains. The 0 in the table's first row is therefore not used.
        const LONG untouched = c.mediaTypeChanged == 1 && c.before == c.value ? 7 : c.qualityChanged;
        EXPECT_EQ(holder->GetState(KeywordState::QualityChanged), untouched);
    }
}

TEST_F(ColourKeywordsTest, AnApplicationProfileFromAFileUrlIsNamedByItsFileName)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        ColourKeywordsProfileTicket(u"psk:Application", u"file:///C:/Colors/photo.icm"));
    auto keyword = Make<CPageDestinationColorProfileCommon>(ticket.get());
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    // The profile choice and the name are kept apart from the keyword's value, which stays at 1
    // below although the ticket asks for the application's profile.
    EXPECT_TRUE(keyword->ApplicationProfile());
    EXPECT_EQ(keyword->ProfileName(), u"photo.icm");
    LONG value = 0;
    ASSERT_EQ(keyword->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 1) << "the keyword always reports the driver's choice";
}

TEST_F(ColourKeywordsTest, ProfileUrisWithoutDriveKeepThePreviousName)
{
    // The first two rows name a server and no drive: the application choice is taken, but the name
    // stays empty. A drive path works with slashes or backslashes and without an extension. The
    // driver's option ignores the URI completely.
    struct Case {
        const char16_t* option;
        const char16_t* uri;
        bool application;
        const char16_t* name;
    } cases[] = {
        {u"psk:Application", u"file://server/share/photo.icm", true, u""},
        {u"psk:Application", u"\\\\server\\share\\photo.icm", true, u""},
        {u"psk:Application", u"C:\\Colors\\direct.icc", true, u"direct.icc"},
        {u"psk:Application", u"file:///D:/deep/er/name", true, u"name"},
        {u"psk:DriverConfiguration", u"file:///C:/Colors/photo.icm", false, u""},
    };
    for (const Case& c : cases) {
        ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(ColourKeywordsProfileTicket(c.option, c.uri));
        auto keyword = Make<CPageDestinationColorProfileCommon>(ticket.get());
        ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
        EXPECT_EQ(keyword->ApplicationProfile(), c.application) << zq::WideToUtf8(c.uri);
        EXPECT_EQ(keyword->ProfileName(), c.name) << zq::WideToUtf8(c.uri);
    }
    // Made without a ticket and without reading one, so the name starts empty and changes only
    // through the SetValue calls that follow.
    auto keyword = Make<CPageDestinationColorProfileCommon>();
    KeywordExtra extra;
    extra.text = u"file:///C:/Colors/first.icm";
    // Value 2 is the application's row in the profile table, and the extra text carries the URI
    // that a ticket would hold in its parameter.
    ASSERT_EQ(keyword->SetValue(2, &extra), S_OK);
    extra.text = u"file://server/share/second.icm";
    ASSERT_EQ(keyword->SetValue(2, &extra), S_OK);
    EXPECT_EQ(keyword->ProfileName(), u"first.icm");
    // The file name alone has 304 characters, more than the 260 the keyword announces as its
    // limit. The call still returns S_OK and the earlier name stays.
    extra.text = u"C:\\" + std::u16string(300, u'x') + u".icm";
    ASSERT_EQ(keyword->SetValue(2, &extra), S_OK);
    EXPECT_EQ(keyword->ProfileName(), u"first.icm") << "a name too long for the field is not cut";
}

TEST_F(ColourKeywordsTest, AnApplicationOptionWithoutItsParameterChangesNothing)
{
    // The option points to a parameter that is never given a value. The second text goes further
    // and lacks the reference as well.
    const std::u16string withoutInit = zq::test::Ticket(
        ColourKeywordsFeatureText(u"psk:PageDestinationColorProfile", u"psk:Application",
                                  u"<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
                                  u"name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty>"));
    const std::u16string withoutReference = zq::test::Ticket(
        ColourKeywordsFeatureText(u"psk:PageDestinationColorProfile", u"psk:Application"));
    for (const std::u16string& text : {withoutInit, withoutReference}) {
        ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(text);
        auto keyword = Make<CPageDestinationColorProfileCommon>(ticket.get());
        // An incomplete choice is not an error: reading succeeds and the application flag stays
        // false. A URI without a drive differs, since there the flag is set and just the name is
        // missing.
        ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
        EXPECT_FALSE(keyword->ApplicationProfile());
        EXPECT_TRUE(keyword->ProfileName().empty());
    }
}

TEST_F(ColourKeywordsTest, ProfileCapabilitiesDefineTheUriParameter)
{
    auto keyword = Make<CPageDestinationColorProfileCommon>();
    const std::string xml = Capabilities(*keyword);
    EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageDestinationColorProfile\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Colour profile<"),
              std::string::npos)
        << xml;
    // The driver's option needs no URI, so it must not refer to the parameter as the application's
    // option does.
    const std::string driver = OptionXml(xml, "psk:DriverConfiguration");
    ASSERT_FALSE(driver.empty()) << xml;
    EXPECT_EQ(driver.find("ScoredProperty"), std::string::npos) << driver;
    EXPECT_NE(OptionXml(xml, "psk:Application")
                  .find("<psf:ScoredProperty name=\"psk:DestinationColorProfileURI\"><psf:ParameterRef "
                        "name=\"psk:PageDestinationColorProfileURI\"/></psf:ScoredProperty>"),
              std::string::npos)
        << xml;
    const std::size_t definition = xml.find("<psf:ParameterDef name=\"psk:PageDestinationColorProfileURI\">");
    ASSERT_NE(definition, std::string::npos) << xml;
    std::size_t at = definition;
    // Each search starts where the previous part was found, which checks the order as well as the
    // presence. After a miss the position stays put, so one absent part doesn't make the later
    // ones fail too.
    for (const char* part : {"psk:DataType", "xsd:string", "psk:UnitType", ">characters<", "psk:MaxLength", ">260<",
                             "psk:MinLength", ">0<", "psk:DefaultValue", "psk:Mandatory", "psk:Conditional"}) {
        const std::size_t next = xml.find(part, at);
        EXPECT_NE(next, std::string::npos) << part << " in order in " << xml;
        at = next == std::string::npos ? at : next;
    }
    StringLimits limits;
    ASSERT_EQ(keyword->GetStringLimits(&limits), S_OK);
    // Must agree with the psk:MaxLength written into the capabilities, which is also 260.
    EXPECT_EQ(limits.maxLength, 260);
    EXPECT_EQ(keyword->WriteToCapabilities(nullptr), E_INVALIDARG);
    // A null list gives E_FAIL here, whereas the null document above gives E_INVALIDARG.
    EXPECT_EQ(keyword->GetOptions(nullptr), E_FAIL);
}

TEST_F(ColourKeywordsTest, ValidationKeepsAnExistingProfileFeatureAndAddsAMissingOne)
{
    const std::u16string text = ColourKeywordsProfileTicket(u"psk:Application", u"file:///C:/Colors/photo.icm");
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(text);
    auto keyword = Make<CPageDestinationColorProfileCommon>(ticket.get());
    // Binding the ticket declares the preset namespaces; what follows the
    // root's start tag stays as it was.
    const std::string before = zq::test::DocumentXml(ticket.get());
    // The feature is already there, so validation leaves the document exactly as it was, including
    // the application option and its parameter.
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(zq::test::DocumentXml(ticket.get()), before);
    EXPECT_FALSE(keyword->ApplicationProfile()) << "nothing is read";

    // The keyword was made over the first ticket, yet validation works on the document passed in.
    // An empty ticket gains the feature with the driver's option, not the application's.
    ComPtr<IXMLDOMDocument2> empty = zq::test::LoadDocument(zq::test::Ticket(u""));
    ASSERT_EQ(keyword->ValidateTicket(empty.get()), S_OK);
    const std::string xml = zq::test::DocumentXml(empty.get());
    EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageDestinationColorProfile\">"), std::string::npos) << xml;
    EXPECT_FALSE(OptionXml(xml, "psk:DriverConfiguration").empty()) << xml;
    EXPECT_TRUE(OptionXml(xml, "psk:Application").empty()) << xml;
    EXPECT_EQ(keyword->ValidateTicket(nullptr), E_INVALIDARG);
}

TEST_F(ColourKeywordsTest, ProfileOperationsWithoutTheirPartsFail)
{
    auto keyword = Make<CPageDestinationColorProfileCommon>();
    std::vector<BYTE> record = zq::test::TestRecord(1);
    // A null record and a zero size are refused one at a time, with the other argument valid, so
    // that one check can't hide the other.
    EXPECT_EQ(keyword->UpdateDevMode(nullptr, 4080), E_INVALIDARG);
    EXPECT_EQ(keyword->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), 0), E_INVALIDARG);
    // The converter is removed after the keyword was made, and the next call passes a record and a
    // nonzero size. The result is then E_FAIL, which sets a missing part apart from a bad
    // argument.
    parts.converter = nullptr;
    EXPECT_EQ(keyword->UpdateDevMode(reinterpret_cast<DEVMODEW*>(record.data()), 4080), E_FAIL);
    EXPECT_EQ(keyword->AddOptionExtras(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(keyword->GetStringLimits(nullptr), E_INVALIDARG);
}

} // namespace
