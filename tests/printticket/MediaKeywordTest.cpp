// The paper keywords over a small model: paper sizes with user papers and
// the user-defined size, media types steering the paper source, paper
// sources, and the imageable area with its borderless widening on the ink
// line.
#include <gtest/gtest.h>

#include <algorithm>

#include "datamgr/LogPrinterInk.h"
#include "printticket/KeywordFactory.h"
#include "printticket/PageImageableSizeInk.h"
#include "printticket/PageInputBinCommon.h"
#include "printticket/PageMediaSizeCommon.h"
#include "printticket/PageMediaTypeCommon.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

// These are function ids of the model. Functions 1, 3, 7 and 9 are written out again as literal f
// numbers in kMediaFunctions, and 16 in kPriority, so changing a constant means changing those
// strings too.
constexpr DWORD kMediaType = 1;
constexpr DWORD kQuality = 3;
constexpr DWORD kInputBin = 7;
constexpr DWORD kPaper = 9;
constexpr DWORD kWidth = 10;
constexpr DWORD kLength = 11;
constexpr DWORD kWidthInch = 12;
constexpr DWORD kLengthInch = 13;
constexpr DWORD kMediaKeywordOrientation = 16;
constexpr DWORD kMarginSide = 18;
constexpr DWORD kBorderless = 213;
constexpr DWORD kExpansionLevel = 214;
constexpr DWORD kExpansion = 215;
// This one is an entry of function 9, not a function id: the paper whose lengths come from
// functions 10 to 13 instead of from w and l attributes.
constexpr DWORD kUserSize = 256;

// Paper 9 is A4 with margins of 30 on every side and expansion id 7; paper 5
// has margins 30, 50, 10, 20; paper 42 has no mapping entry; 10003 is a
// user paper. Bin 1 carries
// the flag bit that media type 2 switches away from (it recommends bin 2);
// media type 3 is forbidden while quality 2 is on.
const std::string kMediaFunctions =
    "<F f=\"1\" t=\"0\" F=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/><E e=\"2\"><R><E f=\"7\" e=\"2\"/></R></E>"
    "<E e=\"3\"/></F>"
    "<F f=\"3\" t=\"0\" F=\"0\"><E e=\"0\"/><E e=\"1\" D=\"t\"/><E e=\"2\"/></F>"
    "<F f=\"7\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\" F=\"0x20000000\"/><E e=\"2\"/><E e=\"12\"/></F>"
    "<F f=\"9\" t=\"0\" F=\"0\" MD=\"0\">"
    "<E e=\"9\" D=\"t\" w=\"2100\" l=\"2970\" W=\"30\" X=\"30\" Y=\"30\" Z=\"30\" P=\"7\"/>"
    "<E e=\"5\" w=\"2159\" l=\"3556\" W=\"30\" X=\"50\" Y=\"10\" Z=\"20\"/>"
    "<E e=\"42\" w=\"1000\" l=\"1500\"/><E e=\"256\"/><E e=\"10003\" w=\"2000\" l=\"3000\"/></F>" +
    zq::test::IntFunction(kWidth, 0, 40000, 2159) + zq::test::IntFunction(kLength, 0, 40000, 2794) +
    zq::test::IntFunction(kWidthInch, 0, 20000, 850) + zq::test::IntFunction(kLengthInch, 0, 20000, 1100) +
    zq::test::ListFunction(kMediaKeywordOrientation, {1, 2}, 1) + zq::test::ListFunction(kMarginSide, {0, 1}, 0) +
    zq::test::ListFunction(kBorderless, {0, 1}, 0) + zq::test::ListFunction(kExpansionLevel, {0, 1, 2}, 2) +
    zq::test::ListFunction(kExpansion, {0, 1}, 0);

// Open appends this to every model as the last section. It lists media type before quality, paper
// source, paper and orientation; the length, margin side and borderless functions are not in it.
const std::string kPriority = "<y><F f=\"1\"/><F f=\"3\"/><F f=\"7\"/><F f=\"9\"/><F f=\"16\"/></y>";

// Expansion entries: id 7 at level 2 with 30 + 30 dots across and 20 + 20
// down; id 7 at level 1 with other amounts.
std::string InkItems(const std::string& resolution = "600", const std::string& unit = "0")
{
    // The e attribute matches the P="7" of paper 9, and o matches the value of function 214. W and
    // Y add up across the page, X and Z down it. The resolution turns the dots into a length, and
    // both it and the unit can be replaced to test the cases where no expansion applies.
    return "<i><l><BR v=\"" + resolution + "\"/><BE T=\"1\" N=\"2\" U=\"" + unit +
           "\"/>"
           "<BD i=\"1\" e=\"7\" o=\"2\" W=\"30\" X=\"20\" Y=\"30\" Z=\"20\" di=\"0\"/>"
           "<BD i=\"2\" e=\"7\" o=\"1\" W=\"300\" X=\"300\" Y=\"300\" Z=\"300\" di=\"0\"/></l></i>";
}

// Fixture for the keyword tests: a model opened in the engine, the name tables that map entry
// numbers to option names, and helpers that bind a paper size keyword to a ticket.
class MediaKeywordTest : public zq::test::PrintTicketFixture {
protected:
    // Each table row holds an entry number, the string id of its public name and the string id of
    // its private name, as in 9, 1, 2 for ISOA4 and ZQPaperA4. Papers 42 and 10003, media types 2
    // and 3 and bins 2 and 12 have no row, and the tests of generated names depend on that.
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        Open();
        resources.ptStrings = {{1, u"ISOA4"},        {2, u"ZQPaperA4"},       {3, u"NorthAmericaLegal"},
                               {4, u"ZQPaperLegal"}, {5, u"CustomMediaSize"}, {6, u"ZQUserDefinedSize"},
                               {10, u"Plain"},       {11, u"ZQPlain"},        {12, u"PhotographicGlossy"},
                               {13, u"ZQGlossy"},    {20, u"AutoSelect"},     {21, u"ZQAuto"}};
        resources.SetTable(19000, {{9, 1, 2, 0}, {5, 3, 4, 0}, {256, 5, 6, 0}});
        resources.SetTable(19001, {{0, 10, 11, 0}, {1, 12, 13, 0}});
        resources.SetTable(19002, {{1, 20, 21, 0}});
    }
    // Opens a model, replacing the one from SetUp when a test calls it again. Call it before
    // MakeHolder, and select options after it, since parts.engine is a plain pointer that has to
    // be set again for the newly opened engine. The parameter more adds functions, while items and
    // after put whole sections before and after them.
    void Open(const std::string& items = "", const std::string& more = "", const std::string& after = "",
              const std::string& functions = kMediaFunctions)
    {
        ASSERT_EQ(OpenSections(items + zq::test::PrintTicketModelSections(functions + more) + after + kPriority), S_OK);
        parts.engine = engine.get();
    }
    // A failed read is reported but does not stop the test; the result is then whatever the engine
    // left in the value, which starts at 0.
    LONG Int(DWORD functionId)
    {
        LONG value = 0;
        EXPECT_EQ(engine->GetIntValue(functionId, &value, nullptr, nullptr, 0), S_OK);
        return value;
    }
    // Every call loads a new ticket and makes a new holder for it, so work with the keyword
    // returned last. The engine is left alone: the paper and lengths set through one ticket are
    // still there when the next one is read.
    std::unique_ptr<CPageMediaSizeCommon> BoundSize(const std::u16string& children)
    {
        ticket = zq::test::LoadDocument(zq::test::Ticket(children));
        MakeHolder(ticket.get());
        return std::make_unique<CPageMediaSizeCommon>(holder.get());
    }

    // Kept in the fixture because the holder is given a plain pointer to it, and because tests
    // pass the same document to WriteToTicket and ValidateTicket.
    ComPtr<IXMLDOMDocument2> ticket;
};

// A PageMediaSize Feature whose option has the given ScoredProperties.
std::u16string SizeFeature(const std::u16string& option, const std::u16string& properties)
{
    // The option name is written as given, so callers must include its prefix: psk for the public
    // keywords, ns0000 for the private ones.
    return u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"" + option + u"\">" + properties +
           u"</psf:Option></psf:Feature>";
}
std::u16string Length(const std::u16string& name, const std::u16string& microns)
{
    // The direct form of a length, with the number inside the option. Reference and Init together
    // make the indirect form.
    return u"<psf:ScoredProperty name=\"psk:" + name + u"\"><psf:Value xsi:type=\"xsd:integer\">" + microns +
           u"</psf:Value></psf:ScoredProperty>";
}
std::u16string Reference(const std::u16string& name)
{
    // The parameter's name is PageMediaSize followed by the property's name, so MediaSizeWidth
    // gives PageMediaSizeMediaSizeWidth. The doubled words are intended, and Init has to build the
    // same name for the reference to resolve.
    return u"<psf:ScoredProperty name=\"psk:" + name + u"\"><psf:ParameterRef name=\"psk:PageMediaSize" + name +
           u"\"/></psf:ScoredProperty>";
}
std::u16string Init(const std::u16string& name, const std::u16string& microns)
{
    // Goes next to the Feature at the top of the ticket, not inside its option.
    return u"<psf:ParameterInit name=\"psk:PageMediaSize" + name + u"\"><psf:Value xsi:type=\"xsd:integer\">" +
           microns + u"</psf:Value></psf:ParameterInit>";
}

// One ticket length feeds two functions. 210000 microns become 2100 tenths of a millimetre in
// function 10 and, as 8.268 inches, 827 hundredths of an inch in function 12. The inch value is
// rounded to the nearest: 826.77 gives 827 and 1169.29 gives 1169.
TEST_F(MediaKeywordTest, CustomMediaSizeTakesItsSizeFromTheParameterInits)
{
    auto keyword = BoundSize(
        SizeFeature(u"psk:CustomMediaSize", Reference(u"MediaSizeWidth") + Reference(u"MediaSizeHeight")) +
        Init(u"MediaSizeWidth", u"210000") + Init(u"MediaSizeHeight", u"297000"));
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), kUserSize);
    EXPECT_EQ(Int(kWidth), 2100);
    EXPECT_EQ(Int(kLength), 2970);
    EXPECT_EQ(Int(kWidthInch), 827);
    EXPECT_EQ(Int(kLengthInch), 1169);
}

TEST_F(MediaKeywordTest, TicketLengthsBecomeTenthsOfAMillimetreAndANegativeOneAppliesNoSize)
{
    struct Case {
        const char16_t* width;
        LONG expectedWidth; // function 10 afterwards
    };
    // Microns are divided by 100 and the rest is cut off, not rounded: 150 gives 1, 99 gives 0 and
    // 210049 gives 2100. Zero is still a length that gets applied, while -100 leaves function 10
    // at the 2159 set before the read.
    const Case cases[] = {{u"150", 1}, {u"99", 0}, {u"0", 0}, {u"-100", 2159}, {u"210049", 2100}};
    for (const Case& c : cases) {
        Select(kPaper, 9);
        // Set again for every case, so that a read which leaves the width alone shows up as 2159
        // and not as the result of the case before.
        engine->SetIntValue(kWidth, 2159, nullptr, 0);
        auto keyword = BoundSize(SizeFeature(u"psk:CustomMediaSize", Length(u"MediaSizeWidth", c.width) +
                                                                         Length(u"MediaSizeHeight", u"297000")));
        ASSERT_EQ(keyword->ReadFromTicket(), S_OK) << zq::WideToUtf8(c.width);
        EXPECT_EQ(CurrentEid(kPaper), kUserSize) << "the size is selected whatever its lengths";
        EXPECT_EQ(Int(kWidth), c.expectedWidth) << zq::WideToUtf8(c.width);
    }
    EXPECT_EQ(Int(kLength), 2970) << "the last case had a negative width: the length stays from the one before";
}

// The two lengths are not treated alike. A missing width means there is no size to read, which
// gives S_FALSE, while a width without its height is an error. In both cases paper 9 stays
// selected, even though the option name itself is known.
TEST_F(MediaKeywordTest, AnOptionWithoutWidthChangesNothingAndOneWithoutHeightFails)
{
    auto keyword = BoundSize(SizeFeature(u"psk:NorthAmericaLegal", Length(u"MediaSizeHeight", u"355600")));
    EXPECT_EQ(keyword->ReadFromTicket(), S_FALSE);
    EXPECT_EQ(CurrentEid(kPaper), 9u);

    keyword = BoundSize(SizeFeature(u"psk:NorthAmericaLegal", Length(u"MediaSizeWidth", u"215900")));
    EXPECT_EQ(keyword->ReadFromTicket(), E_FAIL);
    EXPECT_EQ(CurrentEid(kPaper), 9u);

    keyword = BoundSize(SizeFeature(u"psk:NorthAmericaLegal",
                                    Length(u"MediaSizeWidth", u"215900") + Length(u"MediaSizeHeight", u"355600")));
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), 5u);
    EXPECT_EQ(Int(kWidth), 2159) << "only the user-defined size takes the lengths";

    keyword = BoundSize(u"");
    EXPECT_EQ(keyword->ReadFromTicket(), S_FALSE) << "no Feature";
    // The height is given directly and is valid, but the width points to a parameter the ticket
    // does not define. That is a failure, unlike a width that is absent altogether.
    keyword = BoundSize(
        SizeFeature(u"psk:CustomMediaSize", Reference(u"MediaSizeWidth") + Length(u"MediaSizeHeight", u"297000")));
    EXPECT_EQ(keyword->ReadFromTicket(), E_FAIL) << "a reference without its ParameterInit";
}

TEST_F(MediaKeywordTest, AnInputBinChangeOfTheSamePassKeepsTheCustomSizeFunctions)
{
    auto keyword = BoundSize(SizeFeature(u"psk:CustomMediaSize",
                                         Length(u"MediaSizeWidth", u"100000") + Length(u"MediaSizeHeight", u"150000")));
    // Sets by hand the state that the media type keyword leaves behind when its change moves the
    // paper source to a bin with a different flag bit.
    holder->SetState(KeywordState::InputBinFlagChanged, 1);
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), kUserSize);
    // The custom paper is selected, but its lengths are not applied: 100000 microns would have
    // given 1000 here, and the function still has the model's default of 2159.
    EXPECT_EQ(Int(kWidth), 2159);
    EXPECT_EQ(Int(kLength), 2794);
    EXPECT_EQ(keyword->SetValue(kUserSize, nullptr), E_INVALIDARG) << "the size pair is required";
}

// Names are tried both ways. An entry with a table row gets its public name; one without gets a
// private name made of a prefix and its number, and the prefix depends on whether it is a user
// paper.
TEST_F(MediaKeywordTest, UserPapersAndCustomSizesAreNamedInThePrivateNamespace)
{
    MakeHolder();
    CPageMediaSizeCommon keyword(holder.get());
    KeywordName option;
    // Paper 10005 is not in the model at all, so the name comes from the number alone and does not
    // show that the paper can be selected.
    ASSERT_EQ(keyword.ValueToOption(10005, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"ZQUserDefinePaper10005", kPrivateNamespace}));
    ASSERT_EQ(keyword.ValueToOption(42, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"ZQCustomPaperSize42", kPrivateNamespace}));
    ASSERT_EQ(keyword.ValueToOption(9, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"ISOA4", kKeywordsNamespace}));
    EXPECT_EQ(keyword.ValueToOption(9, nullptr), E_INVALIDARG);

    struct Case {
        KeywordName option;
        HRESULT expected;
        LONG value;
    };
    // Generated names are read back by their prefix and the digits after it. A user paper name is
    // accepted in either namespace, and PaperUser is a second prefix for it. The number is not
    // checked against the model, as 0 shows, but a prefix without digits fails.
    const Case cases[] = {
        {{u"ZQUserDefinePaper10003", kPrivateNamespace}, S_OK, 10003},
        {{u"ZQUserDefinePaper10003", kKeywordsNamespace}, S_OK, 10003},
        {{u"ZQCustomPaperSize42", kPrivateNamespace}, S_OK, 42},
        // The function keeps no private keys: the table names its papers
        // by their public names only.
        {{u"ZQPaperA4", kPrivateNamespace}, E_FAIL, 0},
        {{u"ISOA4", kKeywordsNamespace}, S_OK, 9},
        {{u"CustomMediaSize", kKeywordsNamespace}, S_OK, 256},
        {{u"ZQUserDefinePaper0", kPrivateNamespace}, S_OK, 0},
        {{u"PaperUser0", kPrivateNamespace}, S_OK, 0},
        {{u"ZQUserDefinePaper", kPrivateNamespace}, E_FAIL, 0},
        {{u"ISOA3", kKeywordsNamespace}, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so that a success which leaves the output unset
        // cannot pass for the paper 0 that two cases expect.
        LONG value = -99;
        EXPECT_EQ(keyword.OptionToValue(&c.option, &value), c.expected) << zq::WideToUtf8(c.option.name);
        if (c.expected == S_OK) {
            EXPECT_EQ(value, c.value) << zq::WideToUtf8(c.option.name);
        }
    }
    LONG value = 0;
    EXPECT_EQ(keyword.OptionToValue(nullptr, &value), E_INVALIDARG);
}

// Validation reads the ticket into the engine and then writes the current paper back. A user paper
// has its own w and l, so its lengths are written as plain values, 2000 tenths of a millimetre as
// 200000 microns, and not as parameter references.
TEST_F(MediaKeywordTest, AUserPaperOfATicketIsWrittenBackUnderTheSameName)
{
    auto keyword = BoundSize(SizeFeature(u"ns0000:ZQUserDefinePaper10003",
                                         Length(u"MediaSizeWidth", u"200000") + Length(u"MediaSizeHeight", u"300000")));
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), 10003u);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"ns0000:ZQUserDefinePaper10003\">"
                       "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">200000"
                       "</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\">"
                       "<psf:Value xsi:type=\"xsd:integer\">300000</psf:Value></psf:ScoredProperty></psf:Option>"
                       "</psf:Feature>"),
              std::string::npos)
        << xml;
}

TEST_F(MediaKeywordTest, TheUserDefinedSizeIsWrittenWithParameterInitsWhichGoWithIt)
{
    auto keyword = BoundSize(SizeFeature(u"psk:CustomMediaSize",
                                         Length(u"MediaSizeWidth", u"100000") + Length(u"MediaSizeHeight", u"150000")));
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    // The ticket that was read held plain lengths. Writing replaces them with references and puts
    // the numbers into two ParameterInit elements outside the Feature.
    ASSERT_EQ(keyword->WriteToTicket(ticket.get()), S_OK);
    std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<psf:Option name=\"psk:CustomMediaSize\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\">"
                       "<psf:ParameterRef name=\"psk:PageMediaSizeMediaSizeWidth\"/></psf:ScoredProperty>"
                       "<psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:ParameterRef "
                       "name=\"psk:PageMediaSizeMediaSizeHeight\"/></psf:ScoredProperty></psf:Option>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Value "
                       "xsi:type=\"xsd:integer\">100000</psf:Value></psf:ParameterInit>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<psf:ParameterInit name=\"psk:PageMediaSizeMediaSizeHeight\"><psf:Value "
                       "xsi:type=\"xsd:integer\">150000</psf:Value></psf:ParameterInit>"),
              std::string::npos)
        << xml;

    // The ticket read back gives the same size; another paper takes the
    // parameters away.
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(Int(kWidth), 1000);
    // Leaving the custom size must also remove its ParameterInit elements, or the ticket would
    // keep lengths that no option refers to.
    Select(kPaper, 9);
    ASSERT_EQ(keyword->WriteToTicket(ticket.get()), S_OK);
    xml = zq::test::RootXml(ticket.get());
    EXPECT_EQ(xml.find("ParameterInit"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<psf:Option name=\"psk:ISOA4\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value "
                       "xsi:type=\"xsd:integer\">210000</psf:Value></psf:ScoredProperty>"),
              std::string::npos)
        << xml;
}

// ISOA3 has no entry in the table, so the read cannot select anything. Validation still succeeds:
// it keeps the paper selected beforehand, here 5, and replaces the ticket's option with that
// paper's name.
TEST_F(MediaKeywordTest, ValidationWritesTheCurrentSizeEvenWhenTheTicketsOneIsUnknown)
{
    Select(kPaper, 5);
    auto keyword = BoundSize(
        SizeFeature(u"psk:ISOA3", Length(u"MediaSizeWidth", u"297000") + Length(u"MediaSizeHeight", u"420000")));
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(CurrentEid(kPaper), 5u);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<psf:Option name=\"psk:NorthAmericaLegal\">"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("ISOA3"), std::string::npos) << xml;
}

TEST_F(MediaKeywordTest, CapabilitiesGiveEverySizeItsLengthsAndDefineTheCustomSizeParameters)
{
    // A width different from the model's default shows that DefaultValue is the current setting:
    // 1500 tenths of a millimetre are written as 150000 microns.
    engine->SetIntValue(kWidth, 1500, nullptr, 0);
    MakeHolder();
    CPageMediaSizeCommon keyword(holder.get());
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    ASSERT_EQ(keyword.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    // Builds the whole text of one option, so a match also proves the order of width and height
    // and that nothing else stands inside the option.
    auto sized = [](const std::string& option, const std::string& width, const std::string& length) {
        return "<psf:Option name=\"" + option +
               "\" constrained=\"psk:None\"><psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value "
               "xsi:type=\"xsd:integer\">" +
               width +
               "</psf:Value></psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value "
               "xsi:type=\"xsd:integer\">" +
               length + "</psf:Value></psf:ScoredProperty></psf:Option>";
    };
    EXPECT_NE(xml.find(sized("psk:ISOA4", "210000", "297000")), std::string::npos) << xml;
    // Capabilities name by the table alone: the unmapped paper's Option
    // carries lengths under its custom name.
    EXPECT_NE(xml.find("<psf:Option name=\"ns0000:ZQCustomPaperSize42\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<psf:ParameterRef name=\"psk:PageMediaSizeMediaSizeWidth\"/>"), std::string::npos) << xml;
    // The limits come from function 10, whose range of 0 to 40000 tenths of a millimetre becomes 0
    // to 4000000 microns. The text ends with the opening tag of the height's definition, which
    // checks that it follows the width's directly.
    const std::string definition =
        "<psf:ParameterDef name=\"psk:PageMediaSizeMediaSizeWidth\"><psf:Property name=\"psf:DataType\"><psf:Value "
        "xsi:type=\"xsd:QName\">xsd:integer</psf:Value></psf:Property><psf:Property name=\"psf:UnitType\"><psf:Value "
        "xsi:type=\"xsd:string\">microns</psf:Value></psf:Property><psf:Property name=\"psf:Multiple\"><psf:Value "
        "xsi:type=\"xsd:integer\">1</psf:Value></psf:Property><psf:Property name=\"psf:MaxValue\"><psf:Value "
        "xsi:type=\"xsd:integer\">4000000</psf:Value></psf:Property><psf:Property name=\"psf:MinValue\"><psf:Value "
        "xsi:type=\"xsd:integer\">0</psf:Value></psf:Property><psf:Property name=\"psf:DefaultValue\"><psf:Value "
        "xsi:type=\"xsd:integer\">150000</psf:Value></psf:Property><psf:Property name=\"psf:Mandatory\"><psf:Value "
        "xsi:type=\"xsd:QName\">psk:Conditional</psf:Value></psf:Property></psf:ParameterDef>"
        "<psf:ParameterDef name=\"psk:PageMediaSizeMediaSizeHeight\">";
    EXPECT_NE(xml.find(definition), std::string::npos) << xml;
    EXPECT_EQ(keyword.WriteToCapabilities(nullptr), E_INVALIDARG);
}

TEST_F(MediaKeywordTest, WithoutTheUserDefinedSizeNoParametersAreDefined)
{
    // The user-defined size is hidden.
    std::string functions = kMediaFunctions;
    const std::string userSize = "<E e=\"256\"/>";
    // The search text must match kMediaFunctions exactly. If that string changes its form, find
    // returns npos and replace throws instead of quietly testing an unchanged model.
    functions.replace(functions.find(userSize), userSize.size(), "<E e=\"256\" S=\"f\"/>");
    Open("", "", "", functions);
    MakeHolder();
    CPageMediaSizeCommon keyword(holder.get());
    std::vector<OptionRecord> options;
    ASSERT_EQ(keyword.GetOptions(&options), S_OK);
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    ASSERT_EQ(keyword.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    // Checks first that the size really is gone from the options, so that the missing definitions
    // below can be put down to that.
    ASSERT_TRUE(std::none_of(options.begin(), options.end(), [](const OptionRecord& r) { return r.value == 256; }));
    EXPECT_NE(xml.find("psk:ISOA4"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("CustomMediaSize"), std::string::npos) << xml;
    // The definitions belong to the custom size option. Without it they would describe parameters
    // that no option refers to.
    EXPECT_EQ(xml.find("ParameterDef"), std::string::npos) << xml;
}

// A paper marked L="t" is offered or not depending on two functions. Without the flag, function 34
// decides, and 1 or 2 brings the paper in. With the flag, function 112 on 1 brings it in while 2
// does not. Function 112 on 1 has no effect when the flag is missing.
TEST_F(MediaKeywordTest, TheOfferedSizesFollowThePaperListFunctionsAndTheSecondListFlag)
{
    // Paper 42 is one the model's logical rule leaves out.
    std::string functions = kMediaFunctions;
    const std::string paper42 = "<E e=\"42\" ";
    functions.replace(functions.find(paper42), paper42.size(), "<E e=\"42\" L=\"t\" ");
    // Functions 34 and 112 are not part of the shared model, so they are added through Open's
    // second parameter.
    const std::string listFunctions = zq::test::ListFunction(34, {0, 1, 2}, 0) +
                                      zq::test::ListFunction(112, {0, 1, 2}, 0);
    struct Case {
        bool secondList;
        DWORD paperList; // function 34
        DWORD paperMode; // function 112
        bool offered;
    };
    // clang-format off
    const Case cases[] = {
        {false, 0, 0, false},
        {false, 1, 0, true},
        {false, 2, 0, true},
        {true, 0, 1, true},
        {false, 0, 1, false},
        {true, 0, 2, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The flag is part of the model text, so each case opens its own model, and with it the
        // selections start again from the defaults.
        Open(c.secondList ? zq::test::CapabilityItems("0x8000") : "", listFunctions, "", functions);
        Select(34, c.paperList);
        Select(112, c.paperMode);
        MakeHolder();
        CPageMediaSizeCommon keyword(holder.get());
        std::vector<OptionRecord> options;
        ASSERT_EQ(keyword.GetOptions(&options), S_OK);
        const bool offered = std::any_of(options.begin(), options.end(),
                                         [](const OptionRecord& r) { return r.value == 42; });
        EXPECT_EQ(offered, c.offered) << "second list " << c.secondList << ", 34 on " << c.paperList << ", 112 on "
                                      << c.paperMode;
        // Paper 9 has no mark and must be offered in every case. This keeps a list that came back
        // empty from passing as paper 42 being left out.
        EXPECT_TRUE(std::any_of(options.begin(), options.end(), [](const OptionRecord& r) { return r.value == 9; }));
    }
}

TEST_F(MediaKeywordTest, MediaTypeWinsWithPriorityAndReportsWhatItChanged)
{
    // The added rule names media type 3 and quality 2 as a pair that cannot be on together. It is
    // what the last step of this test has to resolve.
    Open("", "", "<p><P m=\"302\"><E f=\"1\" e=\"3\"/><E f=\"3\" e=\"2\"/></P></p>");
    MakeHolder();
    CPageMediaTypeCommon keyword(holder.get());
    // Already selected: nothing changed, nothing flipped.
    ASSERT_EQ(keyword.SetValue(0, nullptr), S_OK);
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::InputBinFlagChanged), 0);
    // The quality is noted even when the media type does not change; 1 is the model's default.
    EXPECT_EQ(holder->GetState(KeywordState::QualityBeforeMediaType), 1);

    // Media type 1 keeps the flagged bin.
    ASSERT_EQ(keyword.SetValue(1, nullptr), S_OK);
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 1);
    EXPECT_EQ(holder->GetState(KeywordState::InputBinFlagChanged), 0);

    // Media type 2 moves the paper source to the unflagged bin 2.
    Select(kQuality, 2);
    ASSERT_EQ(keyword.SetValue(2, nullptr), S_OK);
    EXPECT_EQ(CurrentEid(kInputBin), 2u);
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 1);
    // The state compares the flag bit of the paper source before and after the call. Bin 1 has the
    // bit and the recommended bin 2 does not, so it reads 1.
    EXPECT_EQ(holder->GetState(KeywordState::InputBinFlagChanged), 1);
    // This is the quality as it was when the call began, so a later keyword can still learn it if
    // the media type has changed it.
    EXPECT_EQ(holder->GetState(KeywordState::QualityBeforeMediaType), 2);

    // Another call starts its words afresh.
    ASSERT_EQ(keyword.SetValue(2, nullptr), S_OK);
    // Media type 2 and bin 2 are already selected, so both states go back to 0 instead of keeping
    // the result of the previous call.
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::InputBinFlagChanged), 0);

    // Quality 2 forbids media type 3: the media type wins.
    ASSERT_EQ(keyword.SetValue(3, nullptr), S_OK);
    EXPECT_EQ(CurrentEid(kMediaType), 3u);
    // Which quality takes over is left open; the test requires just that the forbidden one has
    // given way.
    EXPECT_NE(CurrentEid(kQuality), 2u);

    std::vector<OptionRecord> options;
    // A null list gives E_FAIL here, not the E_INVALIDARG that other null arguments in these tests
    // give.
    EXPECT_EQ(keyword.GetOptions(nullptr), E_FAIL);
    ASSERT_EQ(keyword.GetOptions(&options), S_OK);
    KeywordName option;
    ASSERT_EQ(keyword.ValueToOption(3, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"ZQCustomMediaType3", kPrivateNamespace}));
}

// Bin 12 has no table row, so the number is taken from the end of the option name when reading and
// put there again when writing. Bin 1 has a row and uses its public name.
TEST_F(MediaKeywordTest, PaperSourcesOutsideTheTableTravelUnderCustomNames)
{
    ComPtr<IXMLDOMDocument2> document = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"ns0000:ZQCustomInputBin12\"/></psf:Feature>"));
    MakeHolder(document.get());
    CPageInputBinCommon keyword(holder.get());
    ASSERT_EQ(keyword.ValidateTicket(document.get()), S_OK);
    EXPECT_EQ(CurrentEid(kInputBin), 12u);
    EXPECT_NE(zq::test::RootXml(document.get()).find("<psf:Option name=\"ns0000:ZQCustomInputBin12\"/>"),
              std::string::npos);
    KeywordName option;
    ASSERT_EQ(keyword.ValueToOption(1, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"AutoSelect", kKeywordsNamespace}));
}

// --- imageable area -------------------------------------------------------------

struct AreaCase {
    const char* label;
    DWORD paper;
    DWORD orientation;
    DWORD marginSide;
    // In microns, in this order: page width and height, origin from the left and the top, then
    // width and height of the printable extent.
    ImageableArea expected;
};

// Adds the helpers for the imageable area. The area depends on the selected paper, orientation and
// margin side, and for the ink form also on the borderless and expansion functions.
class ImageableSizeTest : public MediaKeywordTest {
protected:
    // BuildOptions has to run before Area, since it works out the area from the current
    // selections. Calling this again after a Select therefore gives the new area from the same
    // keyword.
    ImageableArea AreaOf(CPageImageableSizeCommon& keyword)
    {
        EXPECT_EQ(keyword.BuildOptions(), S_OK);
        return keyword.Area();
    }
    void ExpectArea(const ImageableArea& area, const ImageableArea& expected, const char* label)
    {
        EXPECT_EQ(area.imageableWidth, expected.imageableWidth) << label;
        EXPECT_EQ(area.imageableHeight, expected.imageableHeight) << label;
        EXPECT_EQ(area.originWidth, expected.originWidth) << label;
        EXPECT_EQ(area.originHeight, expected.originHeight) << label;
        EXPECT_EQ(area.extentWidth, expected.extentWidth) << label;
        EXPECT_EQ(area.extentHeight, expected.extentHeight) << label;
    }
    // An ink summary over the engine, for the ink keyword.
    void UseInkSummary()
    {
        // Call this after Open, because the summary loads from the current engine, and before
        // MakeHolder, so that the holder is made with the logical printer in its parts. A test
        // that opens another model has to call it again.
        inkSummary = std::make_unique<DataMgr::CLogPrinterInk>();
        ASSERT_EQ(inkSummary->BindAndLoad(engine.get()), 1);
        parts.logPrinter = inkSummary.get();
    }

    // Owns the summary that parts.logPrinter points to.
    std::unique_ptr<DataMgr::CLogPrinterInk> inkSummary;
};

// W, X, Y and Z are the left, top, right and bottom margins. For paper 5 the origin is 30 and 50,
// and the extent is 2159 - 30 - 10 = 2119 by 3556 - 50 - 20 = 3486, all times 100 for microns.
// Margin side 1 starts from the opposite margins, 10 and 20, with the same extent. Landscape
// exchanges the two axes, so the origin becomes 50 and 30.
TEST_F(ImageableSizeTest, AreaOfPaperOrientationAndMarginSide)
{
    // clang-format off
    const AreaCase cases[] = {
        {"portrait A4", 9, 1, 0, {210000, 297000, 3000, 3000, 204000, 291000}},
        {"landscape A4", 9, 2, 0, {297000, 210000, 3000, 3000, 291000, 204000}},
        {"margins exchanged", 5, 1, 1, {215900, 355600, 1000, 2000, 211900, 348600}},
        {"margins as they are", 5, 1, 0, {215900, 355600, 3000, 5000, 211900, 348600}},
        {"landscape with margins 30, 50, 10, 20", 5, 2, 0, {355600, 215900, 5000, 3000, 348600, 211900}},
    };
    // clang-format on
    MakeHolder();
    for (const AreaCase& c : cases) {
        Select(kPaper, c.paper);
        Select(kMediaKeywordOrientation, c.orientation);
        Select(kMarginSide, c.marginSide);
        CPageImageableSizeCommon keyword(holder.get());
        ExpectArea(AreaOf(keyword), c.expected, c.label);
    }
}

// The area describes the device and is not a choice, so it is written to capabilities as nested
// properties. Reading, validating and writing a ticket succeed without touching it, which the
// comparison of the text before and after proves.
TEST_F(ImageableSizeTest, CapabilitiesCarryTheAreaAsAPropertyAndTicketsNever)
{
    ComPtr<IXMLDOMDocument2> document = zq::test::LoadDocument(zq::test::Ticket(u""));
    MakeHolder(document.get());
    CPageImageableSizeCommon keyword(holder.get());
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    ASSERT_EQ(keyword.WriteToCapabilities(capabilities.get()), S_OK);
    auto value = [](const char* name, const char* microns) {
        return std::string("<psf:Property name=\"psk:") + name + "\"><psf:Value xsi:type=\"xsd:integer\">" + microns +
               "</psf:Value></psf:Property>";
    };
    const std::string xml = zq::test::RootXml(capabilities.get());
    EXPECT_NE(xml.find("<psf:Property name=\"psk:PageImageableSize\">" + value("ImageableSizeWidth", "210000") +
                       value("ImageableSizeHeight", "297000") + "<psf:Property name=\"psk:ImageableArea\">" +
                       value("OriginWidth", "3000") + value("OriginHeight", "3000") + value("ExtentWidth", "204000") +
                       value("ExtentHeight", "291000") + "</psf:Property></psf:Property>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(keyword.WriteToCapabilities(nullptr), E_INVALIDARG);

    const std::string before = zq::test::RootXml(document.get());
    EXPECT_EQ(keyword.ValidateTicket(document.get()), S_OK);
    EXPECT_EQ(keyword.WriteToTicket(document.get()), S_OK);
    EXPECT_EQ(zq::test::RootXml(document.get()), before);
    EXPECT_EQ(keyword.GetSelectionType(), 0);
}

TEST_F(ImageableSizeTest, InkBorderlessPagesHaveNoMarginsAndGrowByTheExpansionEntry)
{
    Open(InkItems());
    UseInkSummary();
    MakeHolder();
    Select(kBorderless, 1);
    Select(kExpansion, 1);
    CPageImageableSizeInk keyword(holder.get());
    // Across, 60 dots at 600 to the inch are 2.54 mm, rounded to 25 tenths of a millimetre, so
    // 210000 becomes 212500. Down, 40 dots are 1.69 mm, rounded to 17 tenths, so 297000 becomes
    // 298700. The origin stays 0 and the extent equals the whole enlarged page.
    ExpectArea(AreaOf(keyword), {212500, 298700, 0, 0, 212500, 298700}, "portrait, level 2");
    Select(kMediaKeywordOrientation, 2);
    // The expansion belongs to the paper's own axes and is added before the page is turned, so the
    // landscape result is the portrait one with its sides exchanged.
    ExpectArea(AreaOf(keyword), {298700, 212500, 0, 0, 298700, 212500}, "landscape, level 2");
    Select(kMediaKeywordOrientation, 1);
    Select(kExpansionLevel, 0);
    // Without an entry for the level, the page stays borderless and simply does not grow.
    ExpectArea(AreaOf(keyword), {210000, 297000, 0, 0, 210000, 297000}, "no entry of level 0");
    Select(kExpansionLevel, 2);
    Select(kExpansion, 0);
    ExpectArea(AreaOf(keyword), {210000, 297000, 0, 0, 210000, 297000}, "expansion off: borderless margins only");
    Select(kBorderless, 0);
    Select(kExpansion, 1);
    // Expansion alone has no effect: with borderless off, the paper's margins of 30 return and
    // nothing is added.
    ExpectArea(AreaOf(keyword), {210000, 297000, 3000, 3000, 204000, 291000}, "bordered");
}

TEST_F(ImageableSizeTest, InkExpansionOfAnotherUnitOrWithoutResolutionAddsNothing)
{
    // A resolution of 0 gives no way to turn dots into a length, and unit 10 is not one the
    // expansion is applied for. Either way the margins still disappear, but the page keeps its A4
    // size.
    for (const auto& [resolution, unit] : {std::pair{"0", "0"}, std::pair{"600", "10"}}) {
        Open(InkItems(resolution, unit));
        UseInkSummary();
        MakeHolder();
        Select(kBorderless, 1);
        Select(kExpansion, 1);
        CPageImageableSizeInk keyword(holder.get());
        ExpectArea(AreaOf(keyword), {210000, 297000, 0, 0, 210000, 297000}, unit);
    }
}

TEST_F(ImageableSizeTest, TheInkFormNeedsTheLogicalPrinterAndTheLineChoosesTheForm)
{
    MakeHolder();
    CPageImageableSizeInk keyword(holder.get());
    // The keyword can be made without a logical printer; the failure comes when the area is built,
    // since this test never calls UseInkSummary.
    EXPECT_EQ(keyword.BuildOptions(), E_FAIL);

    std::unique_ptr<IKeywordRoot> made;
    ASSERT_EQ(CreateKeyword(u"PageImageableSize", kKeywordsNamespace, holder.get(), &made), S_OK);
    // The ink form derives from the common one, so the cast to the common class below would
    // succeed for both. This check is what tells them apart.
    EXPECT_EQ(dynamic_cast<CPageImageableSizeInk*>(made.get()), nullptr) << "a holder of the page line";
    EXPECT_NE(dynamic_cast<CPageImageableSizeCommon*>(made.get()), nullptr);
}

} // namespace
