/*
 * Runs the layout and finishing keywords against a model engine and checks what they read from a
 * ticket, select in the engine and write back as ticket or capabilities XML. ReadFromTicket turns
 * an option name into a value and SetValue turns the value into an element, and the tests then
 * look at the engine for the outcome. Keywords made on one holder share its state, so a duplex
 * change or a chosen saddle stitch affects the binding keyword that runs later. For that reason
 * duplex and stapling are read before binding wherever a test combines them.
 */
#include <gtest/gtest.h>

#include "printticket/DocumentCollateCommon.h"
#include "printticket/JobBindAllDocumentsCommon.h"
#include "printticket/JobDuplexAllDocumentsContiguouslyCommon.h"
#include "printticket/JobHolePunchCommon.h"
#include "printticket/JobNUpAllDocumentsContiguouslyCommon.h"
#include "printticket/JobSortingCommon.h"
#include "printticket/JobStapleAllDocumentsCommon.h"
#include "printticket/PageOrientationCommon.h"
#include "tests/printticket/LayoutKeywordFixture.h"

using namespace PTProvider;
using zq::ComPtr;
using zq::test::FeatureXml;
using zq::test::FullLayoutModel;
using zq::test::IntegerProperty;
using zq::test::LoadDocument;
using zq::test::Ticket;
using zq::test::With;
using zq::test::Without;

namespace {

// Element 1 is one-sided, 2 long edge and 3 short edge, the same numbers as the option values. The
// unit, function 26, is a separate switch with 0 for off and 1 for on.
constexpr DWORD kDuplexFunction = 117;
constexpr DWORD kDuplexUnitFunction = 26;
// Elements 0 to 6 stand for 1, 2, 4, 6, 8, 9 and 16 pages, so an element number is not a page
// count.
constexpr DWORD kPagesFunction = 20;
constexpr DWORD kDirectionFunction = 21;
// Element 0 is the left edge, 1 the right and 2 the top. Binding values from 4 upwards are not
// elements of this function but go to the finisher function.
constexpr DWORD kBindFunction = 27;
constexpr DWORD kGutterFunction = 28;
constexpr DWORD kSheetSideFunction = 150;
constexpr DWORD kStapleFunction = 463;
// Element 0 is no position, 1 the booklet and 2 saddle stitching, while 3 to 7 are the positions
// with binding values 5 to 9. Stapling and binding both write this function.
constexpr DWORD kFinisherFunction = 474;
// Sorting is element 2 here and grouping is element 1 of function 465, so the two functions
// together hold one three-way choice.
constexpr DWORD kSortFunction = 459;
constexpr DWORD kGroupFunction = 465;

class LayoutKeywordTest : public zq::test::LayoutKeywordFixture {
protected:
    ComPtr<IXMLDOMDocument2> TicketOf(const std::u16string& children) { return LoadDocument(Ticket(children)); }
};

// ---- value conversions ----------------------------------------------------

TEST_F(LayoutKeywordTest, ValueConversionsKeepOnlyTheValuesEachKeywordKnows)
{
    OpenLayoutModel(FullLayoutModel());
    MakeHolder();
    CPageOrientationCommon orientation(holder.get());
    CJobBindAllDocumentsCommon bind(holder.get());
    CJobStapleAllDocumentsCommon staple(holder.get());
    CJobHolePunchCommon punch(holder.get());
    CDocumentCollateCommon collate(holder.get());
    struct Case {
        CPTKeywordManagerBase* keyword;
        LONG value;
        LONG setting;
    };
    // What a keyword does not know becomes 0. Orientation keeps 1 and 2, binding 0 to 2, stapling
    // up to 7 and punching up to 9, while collation passes 5 through. Binding value 4 and staple
    // value 8 give 0 because the finisher function holds those choices.
    const Case cases[] = {
        {&orientation, 1, 1}, {&orientation, 2, 2}, {&orientation, 0, 0}, {&orientation, 3, 0},
        {&bind, 0, 0},        {&bind, 2, 2},        {&bind, 3, 0},        {&bind, 4, 0},
        {&staple, 1, 1},      {&staple, 7, 7},      {&staple, 8, 0},      {&staple, -1, 0},
        {&punch, 9, 9},       {&punch, 10, 0},      {&punch, 0, 0},       {&collate, 5, 5},
    };
    for (const Case& c : cases) {
        // For these keywords a value and its element have the same number, so one expected column
        // serves both directions.
        EXPECT_EQ(c.keyword->ToSettingValue(c.value), c.setting)
            << zq::WideToUtf8(c.keyword->KeywordNameText()) << " value " << c.value;
        EXPECT_EQ(c.keyword->FromSettingValue(c.value), c.setting)
            << zq::WideToUtf8(c.keyword->KeywordNameText()) << " element " << c.value;
    }
}

TEST_F(LayoutKeywordTest, PagesPerSheetAndDirectionsMapToTheirElements)
{
    OpenLayoutModel(FullLayoutModel());
    MakeHolder();
    CJobNUpAllDocumentsContiguouslyCommon nup(holder.get());
    // Elements outside 0 to 6 read as one page per sheet.
    const std::pair<LONG, LONG> pages[] = {{0, 1}, {1, 2}, {2, 4}, {3, 6}, {4, 8}, {5, 9}, {6, 16}, {7, 1}, {-1, 1}};
    for (const auto& [element, count] : pages) {
        EXPECT_EQ(nup.FromSettingValue(element), count) << "element " << element;
        // The way back is checked only for real elements. One page turns into element 0, so -1 and
        // 7 could not come back as themselves.
        if (element >= 0 && element <= 6) {
            EXPECT_EQ(nup.ToSettingValue(count), element) << count << " pages";
        }
    }
    // Directions by the pages-per-sheet element: the 2-up layout has its own.
    const std::tuple<DWORD, LONG, LONG> directions[] = {
        {0, 101, 0}, {0, 102, 2}, {0, 103, 1}, {0, 104, 3}, {1, 101, 4},
        {1, 102, 6}, {1, 103, 5}, {1, 104, 3}, {2, 105, 0}, {1, 3, 0},
    };
    for (const auto& [pagesElement, code, element] : directions) {
        // The same code means different elements depending on the current page count, so function
        // 20 has to be set first. Code 101 is element 0 as a rule and 4 for two pages, 102 is 2 or
        // 6, 103 is 1 or 5, and 104 is 3 in both. Codes with no meaning, such as 105, give 0.
        Arrange(kPagesFunction, pagesElement);
        EXPECT_EQ(nup.ToSettingValue(code), element) << "code " << code << " on pages element " << pagesElement;
    }
}

TEST_F(LayoutKeywordTest, FinisherElementsAndBindingValuesTranslateBothWays)
{
    OpenLayoutModel(FullLayoutModel());
    // Puts the binding edge on the top, so the checks for a finisher without a position have an
    // answer other than the default 0.
    Arrange(kBindFunction, 2);
    MakeHolder();
    CJobBindAllDocumentsCommon bind(holder.get());
    // Elements 1 and 2, booklet and saddle stitching, both read as value 4. Value 4 goes back to
    // element 1 alone, so saddle stitching does not survive the round trip through these two
    // functions.
    const std::pair<DWORD, LONG> rows[] = {{1, 4}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9}};
    for (const auto& [element, value] : rows)
        EXPECT_EQ(bind.FinisherToBindValue(element), value) << "finisher element " << element;
    EXPECT_EQ(bind.FinisherToBindValue(0), 2) << "no finisher position: the binding edge";
    EXPECT_EQ(bind.FinisherToBindValue(8), 2);
    // Plain edges, such as 0 and 3, ask for no finisher position and give element 0.
    const std::pair<LONG, DWORD> back[] = {{4, 1}, {5, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {3, 0}, {0, 0}};
    for (const auto& [value, element] : back)
        EXPECT_EQ(CJobBindAllDocumentsCommon::BindValueToFinisher(value), element) << "value " << value;
}

// ---- duplex -----------------------------------------------------------------

TEST_F(LayoutKeywordTest, WithoutTheDuplexUnitOnlyOneSidedIsOfferedAndATwoSidedTicketChangesNothing)
{
    // Two-sided printing is ruled out in two ways, with function 164 on 0 and with that function
    // absent, and the result has to be the same.
    for (const auto& model : {With(FullLayoutModel(), {164, {0, 1}, 0}), Without(FullLayoutModel(), {164})}) {
        // Without this, Make would go on with the holder of the first model and its ticket.
        holder.reset();
        OpenLayoutModel(model);
        ComPtr<IXMLDOMDocument2> ticket = TicketOf(
            FeatureXml(u"psk:JobDuplexAllDocumentsContiguously", u"psk:TwoSidedLongEdge"));
        auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>(ticket.get());
        // The refused option is not an error: reading succeeds and the engine stays one-sided. A
        // caller can tell only from the engine or from the DuplexChanged state.
        ASSERT_EQ(duplex->ReadFromTicket(), S_OK);
        EXPECT_EQ(Current(kDuplexFunction), 1u);
        EXPECT_EQ(Current(kDuplexUnitFunction), 0u);
        EXPECT_EQ(holder->GetState(KeywordState::DuplexChanged), 0);

        const std::string capabilities = Capabilities(*duplex);
        EXPECT_NE(capabilities.find("<psf:Option name=\"psk:OneSided\""), std::string::npos) << capabilities;
        // Searches for the bare word, so neither of the two-sided options may appear under
        // whatever prefix.
        EXPECT_EQ(capabilities.find("TwoSided"), std::string::npos) << capabilities;
        const std::string written = Written(*duplex);
        EXPECT_NE(written.find("<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option "
                               "name=\"psk:OneSided\"/></psf:Feature>"),
                  std::string::npos)
            << written;
    }
}

TEST_F(LayoutKeywordTest, TwoSidedTurnsTheUnitOnAndTellsTheLaterKeywords)
{
    OpenLayoutModel(FullLayoutModel());
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(
        FeatureXml(u"psk:JobDuplexAllDocumentsContiguously", u"psk:TwoSidedLongEdge"));
    auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>(ticket.get());
    ASSERT_EQ(duplex->ReadFromTicket(), S_OK);
    // One option sets two functions: 117 gets the edge and 26 the switch. The state checked below
    // is how the binding keyword learns of the change.
    EXPECT_EQ(Current(kDuplexFunction), 2u);
    EXPECT_EQ(Current(kDuplexUnitFunction), 1u);
    EXPECT_EQ(holder->GetState(KeywordState::DuplexChanged), 1);

    const std::string capabilities = Capabilities(*duplex);
    for (const char* option : {"psk:OneSided", "psk:TwoSidedLongEdge", "psk:TwoSidedShortEdge"})
        EXPECT_NE(capabilities.find(std::string("<psf:Option name=\"") + option + "\""), std::string::npos) << option;

    // Back to one side: the unit goes off.
    ASSERT_EQ(duplex->SetValue(1, nullptr), S_OK);
    EXPECT_EQ(Current(kDuplexFunction), 1u);
    EXPECT_EQ(Current(kDuplexUnitFunction), 0u);
    EXPECT_EQ(holder->GetState(KeywordState::DuplexChanged), 1);
    // A value the unit already has changes nothing and says so.
    ASSERT_EQ(duplex->SetValue(1, nullptr), S_OK);
    // The state tells about the latest SetValue only. It goes back to 0 here although an earlier
    // call did change duplex.
    EXPECT_EQ(holder->GetState(KeywordState::DuplexChanged), 0);
}

TEST_F(LayoutKeywordTest, ShortEdgeWhileTheUnitIsOnAndFunction31OnElement1ChangesNothing)
{
    OpenLayoutModel(FullLayoutModel());
    Arrange(kDuplexUnitFunction, 1);
    Arrange(kDuplexFunction, 2);
    // The unit is already on and function 31 stands on 1, which blocks the short edge. SetValue
    // still returns S_OK, so the refusal shows just in the engine.
    Arrange(31, 1);
    auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>();
    ASSERT_EQ(duplex->SetValue(3, nullptr), S_OK);
    EXPECT_EQ(Current(kDuplexFunction), 2u);

    Arrange(31, 0);
    // Same call and same starting point, with function 31 alone changed, so that function is what
    // blocked the short edge.
    ASSERT_EQ(duplex->SetValue(3, nullptr), S_OK);
    EXPECT_EQ(Current(kDuplexFunction), 3u) << "allowed once function 31 is off";
}

TEST_F(LayoutKeywordTest, AFixedLayoutKeepsTheSideItStandsOn)
{
    OpenLayoutModel(FullLayoutModel());
    // Function 181 stays on 1 through both halves, while 182 and the unit change. With 182 on 1
    // the two-sided setting is kept, and with 182 on 0 and the unit off the one-sided setting is
    // kept.
    Arrange(181, 1);
    Arrange(182, 1);
    Arrange(kDuplexUnitFunction, 1);
    Arrange(kDuplexFunction, 2);
    auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>();
    ASSERT_EQ(duplex->SetValue(1, nullptr), S_OK);
    EXPECT_EQ(Current(kDuplexFunction), 2u) << "one-sided refused while function 182 is not 0";

    // The second half starts from one-sided with the unit off. Arrange puts the engine there
    // directly, since the keyword has just refused to go there.
    Arrange(182, 0);
    Arrange(kDuplexUnitFunction, 0);
    Arrange(kDuplexFunction, 1);
    ASSERT_EQ(duplex->SetValue(2, nullptr), S_OK);
    EXPECT_EQ(Current(kDuplexFunction), 1u) << "two-sided refused while the unit is off";
}

TEST_F(LayoutKeywordTest, DuplexIsNamedAfterTheDuplexUnitAndFailsWithoutItsFunctions)
{
    OpenLayoutModel(Without(FullLayoutModel(), {31}));
    // Both functions have a name, so the test can tell which one the keyword shows: it is that of
    // function 26 and not that of 117, where the choice is stored.
    resources.functionNames = {{kDuplexFunction, u"Print style"}, {kDuplexUnitFunction, u"Duplex printing"}};
    auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>();
    std::u16string name;
    ASSERT_EQ(duplex->GetDisplayName(&name), S_OK);
    EXPECT_EQ(name, u"Duplex printing");
    EXPECT_EQ(duplex->GetDisplayName(nullptr), E_INVALIDARG);
    // The failure comes before anything is written, so function 117 keeps its one-sided element.
    EXPECT_EQ(duplex->SetValue(2, nullptr), E_FAIL) << "function 31 cannot be read";
    EXPECT_EQ(Current(kDuplexFunction), 1u);
}

// ---- pages per sheet --------------------------------------------------------

TEST_F(LayoutKeywordTest, FourPagesWithoutADirectionTakeTheFirstDirection)
{
    OpenLayoutModel(FullLayoutModel());
    // Starts on another direction to show that it is replaced. A ticket that gives a count and no
    // direction gets element 0, not the direction that was set before.
    Arrange(kDirectionFunction, 3);
    // The option name means nothing to the mapping. The count comes from the PagesPerSheet
    // property, and 4 pages are element 2.
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(u"psk:JobNUpAllDocumentsContiguously", u"ns0000:Anything",
                                                          IntegerProperty(u"ScoredProperty", u"psk:PagesPerSheet", 4)));
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>(ticket.get());
    ASSERT_EQ(nup->ReadFromTicket(), S_OK);
    EXPECT_EQ(Current(kPagesFunction), 2u);
    EXPECT_EQ(Current(kDirectionFunction), 0u);
}

TEST_F(LayoutKeywordTest, DirectionCodeTakesTheElementOfTheNewPageCount)
{
    // Landscape: the engine keeps the 2-up page order 6 only for a sheet
    // turned against its paper.
    OpenLayoutModel(FullLayoutModel());
    Arrange(16, 2);
    // The cases go back and forth between two pages and other counts, because the direction has to
    // follow the count being set. BottomRight is element 6 for two pages and 2 otherwise. If the
    // former count were used, the step from 2 to 4 pages would give 6 instead of 2.
    const std::tuple<LONG, DWORD, DWORD> cases[] = {{2, 1, 6}, {4, 2, 2}, {2, 1, 6}, {16, 6, 2}};
    for (const auto& [pages, pagesElement, directionElement] : cases) {
        // Each case needs a holder for its own ticket. The engine is not reopened, so a case
        // starts from the settings the one before it left.
        holder.reset();
        ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(
            u"psk:JobNUpAllDocumentsContiguously", u"psk:Any",
            IntegerProperty(u"ScoredProperty", u"psk:PagesPerSheet", pages),
            u"<psf:Feature name=\"psk:PresentationDirection\"><psf:Option name=\"psk:BottomRight\"/></psf:Feature>"));
        auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>(ticket.get());
        ASSERT_EQ(nup->ReadFromTicket(), S_OK);
        EXPECT_EQ(Current(kPagesFunction), pagesElement) << pages;
        EXPECT_EQ(Current(kDirectionFunction), directionElement) << pages;
    }
}

TEST_F(LayoutKeywordTest, APagesPerSheetOptionWithoutItsCountChangesNothing)
{
    OpenLayoutModel(FullLayoutModel());
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(
        FeatureXml(u"psk:JobNUpAllDocumentsContiguously", u"ns0000:ZQPagesPerSheet4"));
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>(ticket.get());
    // The option name does map to four pages, but the count is read from the property alone.
    // Without it the result is S_FALSE and the engine is left as it was.
    EXPECT_EQ(nup->ReadFromTicket(), S_FALSE);
    EXPECT_EQ(Current(kPagesFunction), 0u);

    ComPtr<IXMLDOMDocument2> none = TicketOf(u"");
    // Attaching another document to the handler changes what the same keyword reads, so no new
    // keyword is needed for the ticket that lacks the feature.
    ASSERT_EQ(holder->XmlHandler()->Attach(none.get()), S_OK);
    EXPECT_EQ(nup->ReadFromTicket(), S_FALSE);
    EXPECT_EQ(Current(kPagesFunction), 0u);
}

TEST_F(LayoutKeywordTest, CapabilitiesCarryPagesPerSheetAndEachDirectionOnce)
{
    // Direction elements 0 and 4 share code 101, one for most page counts and one for two pages.
    // Listing both would write the RightBottom option twice.
    OpenLayoutModel(With(FullLayoutModel(), {kDirectionFunction, {0, 4}, 0}));
    resources.functionNames = {{kDirectionFunction, u"Page order"}};
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>();
    const std::string capabilities = Capabilities(*nup);
    ASSERT_EQ(nup->Directions().size(), 1u) << "elements 0 and 4 are both right then down";
    EXPECT_EQ(nup->Directions().front().value, 101);
    EXPECT_NE(capabilities.find("<psf:Option name=\"ns0000:ZQPagesPerSheet4\" constrained=\"psk:None\">"
                                "<psf:ScoredProperty name=\"psk:PagesPerSheet\"><psf:Value xsi:type=\"xsd:integer\">4"
                                "</psf:Value></psf:ScoredProperty></psf:Option>"),
              std::string::npos)
        << capabilities;
    // The direction is a feature nested in the pages-per-sheet feature, and its caption is the
    // name of function 21.
    EXPECT_NE(capabilities.find("<psf:Feature name=\"psk:PresentationDirection\"><psf:Property "
                                "name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">psk:PickOne</psf:Value>"
                                "</psf:Property><psf:Property name=\"psk:DisplayName\"><psf:Value "
                                "xsi:type=\"xsd:string\">Page order</psf:Value></psf:Property><psf:Option "
                                "name=\"psk:RightBottom\" constrained=\"psk:None\"/></psf:Feature></psf:Feature>"),
              std::string::npos)
        << capabilities;
    std::vector<OptionRecord> list;
    // A missing list gives E_FAIL here, whereas a missing name in the duplex keyword's
    // GetDisplayName gives E_INVALIDARG.
    EXPECT_EQ(nup->GetOptions(nullptr), E_FAIL);
    ASSERT_EQ(nup->GetOptions(&list), S_OK);
    // Counts the seven page counts only; the directions are not options of the outer feature.
    EXPECT_EQ(list.size(), 7u);
}

TEST_F(LayoutKeywordTest, AModelWithOnePagePerSheetWritesNoPresentationDirection)
{
    // Function 21 still has its seven elements here. With one page per sheet as the only choice a
    // direction has no meaning, so the nested feature is left out.
    OpenLayoutModel(With(FullLayoutModel(), {kPagesFunction, {0}, 0}));
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>();
    const std::string capabilities = Capabilities(*nup);
    EXPECT_NE(capabilities.find("psk:JobNUpAllDocumentsContiguously"), std::string::npos) << capabilities;
    EXPECT_EQ(capabilities.find("PresentationDirection"), std::string::npos) << capabilities;
    EXPECT_TRUE(nup->Directions().empty());
}

TEST_F(LayoutKeywordTest, WrittenTicketHoldsTheCountAndTheDirectionOfSeveralPages)
{
    OpenLayoutModel(FullLayoutModel());
    Arrange(kPagesFunction, 1);
    // Element 5 is code 103, LeftBottom, because function 20 stands on two pages. The direction is
    // translated back with the current count, just as it is when read.
    Arrange(kDirectionFunction, 5);
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>();
    std::string written = Written(*nup);
    EXPECT_NE(written.find("<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option "
                           "name=\"ns0000:ZQPagesPerSheet2\">" +
                           zq::WideToUtf8(IntegerProperty(u"ScoredProperty", u"psk:PagesPerSheet", 2)) +
                           "</psf:Option><psf:Feature name=\"psk:PresentationDirection\"><psf:Option "
                           "name=\"psk:LeftBottom\"/></psf:Feature></psf:Feature>"),
              std::string::npos)
        << written;

    // Function 21 is not touched, yet its direction disappears from the ticket, since a single
    // page per sheet has no page order.
    Arrange(kPagesFunction, 0);
    written = Written(*nup);
    EXPECT_NE(written.find("ZQPagesPerSheet1"), std::string::npos) << written;
    EXPECT_EQ(written.find("PresentationDirection"), std::string::npos) << written;
}

TEST_F(LayoutKeywordTest, PagesPerSheetValidationFailsWithAnUnreadableCount)
{
    OpenLayoutModel(FullLayoutModel());
    auto nup = Make<CJobNUpAllDocumentsContiguouslyCommon>();
    ComPtr<IXMLDOMDocument2> bad = TicketOf(
        FeatureXml(u"psk:JobNUpAllDocumentsContiguously", u"psk:Any",
                   u"<psf:ScoredProperty name=\"psk:PagesPerSheet\"><psf:Value xsi:type=\"xsd:string\">four</psf:Value>"
                   u"</psf:ScoredProperty>"));
    // The property is there but holds text instead of an integer. Validation reports E_FAIL, where
    // reading a ticket with no count at all gives just S_FALSE.
    EXPECT_EQ(nup->ValidateTicket(bad.get()), E_FAIL);
    EXPECT_EQ(Current(kPagesFunction), 0u);

    ComPtr<IXMLDOMDocument2> good = TicketOf(FeatureXml(u"psk:JobNUpAllDocumentsContiguously", u"psk:Any",
                                                        IntegerProperty(u"ScoredProperty", u"psk:PagesPerSheet", 9)));
    // Validation both applies and rewrites the ticket: 9 pages select element 5, and the option
    // psk:Any is replaced by the name of what was selected.
    ASSERT_EQ(nup->ValidateTicket(good.get()), S_OK);
    EXPECT_EQ(Current(kPagesFunction), 5u);
    EXPECT_NE(zq::test::RootXml(good.get()).find("ZQPagesPerSheet9"), std::string::npos);
}

// ---- binding ----------------------------------------------------------------

std::u16string BindTicket(const std::u16string& option, const std::u16string& gutterRef, LONG microns)
{
    // The gutter is stated in two places: a reference inside the option and a value beside the
    // feature. Each can be left out alone, the value by passing a negative number, so this helper
    // cannot write a negative gutter.
    std::u16string init;
    if (microns >= 0)
        init = IntegerProperty(u"ParameterInit", u"psk:JobBindAllDocumentsGutter", microns);
    std::u16string scored;
    if (!gutterRef.empty())
        scored = u"<psf:ScoredProperty name=\"psk:BindingGutter\"><psf:ParameterRef name=\"" + gutterRef +
                 u"\"/></psf:ScoredProperty>";
    return FeatureXml(u"psk:JobBindAllDocuments", option, scored) + init;
}

TEST_F(LayoutKeywordTest, AGutterOf10000MicronsSetsFunction28To100)
{
    OpenLayoutModel(FullLayoutModel(), zq::test::kCapsFollowsPosition | zq::test::kCapsBindingWithoutDuplex);
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(BindTicket(u"psk:BindTop", u"psk:JobBindAllDocumentsGutter", 10000));
    auto bind = Make<CJobBindAllDocumentsCommon>(ticket.get());
    ASSERT_EQ(bind->ReadFromTicket(), S_OK);
    EXPECT_EQ(Current(kBindFunction), 2u);
    // Microns are divided by 100 to get tenths of a millimetre, so 10000 becomes 100. The ticket
    // written below multiplies it back.
    EXPECT_EQ(IntValueOf(kGutterFunction), 100);

    const std::string written = Written(*bind);
    EXPECT_NE(written.find("<psf:Feature name=\"psk:JobBindAllDocuments\"><psf:Option name=\"psk:BindTop\">"
                           "<psf:ScoredProperty name=\"psk:BindingGutter\"><psf:ParameterRef "
                           "name=\"psk:JobBindAllDocumentsGutter\"/></psf:ScoredProperty></psf:Option></psf:Feature>" +
                           zq::WideToUtf8(IntegerProperty(u"ParameterInit", u"psk:JobBindAllDocumentsGutter", 10000))),
              std::string::npos)
        << written;
}

TEST_F(LayoutKeywordTest, ABindingTicketWithoutItsGutterChangesNothing)
{
    OpenLayoutModel(FullLayoutModel());
    // Any gutter other than the default would do. It has to be still there after each ticket,
    // which shows that the gutter was neither set nor reset.
    ArrangeInt(kGutterFunction, 20);
    // The four ways to lose the gutter: no reference, a reference without a value, a reference to
    // another name, and a reference whose prefix the ticket does not declare.
    const std::u16string tickets[] = {
        BindTicket(u"psk:BindTop", u"", 10000),
        BindTicket(u"psk:BindTop", u"psk:JobBindAllDocumentsGutter", -1),
        BindTicket(u"psk:BindTop", u"psk:OtherGutter", 10000),
        BindTicket(u"psk:BindTop", u"undeclared:JobBindAllDocumentsGutter", 10000),
    };
    for (const std::u16string& text : tickets) {
        holder.reset();
        ComPtr<IXMLDOMDocument2> ticket = TicketOf(text);
        auto bind = Make<CJobBindAllDocumentsCommon>(ticket.get());
        // The edge is valid in each ticket and is still not applied. Edge and gutter are taken
        // together or not at all.
        EXPECT_EQ(bind->ReadFromTicket(), S_FALSE) << zq::WideToUtf8(text);
        EXPECT_EQ(Current(kBindFunction), 0u);
        EXPECT_EQ(IntValueOf(kGutterFunction), 20);
    }
}

TEST_F(LayoutKeywordTest, AfterTwoSidedChangedOnAPrinterThatBindsOneSidedTheBindingStartsAgain)
{
    OpenLayoutModel(FullLayoutModel(), zq::test::kCapsFollowsPosition | zq::test::kCapsBindingWithoutDuplex);
    Arrange(kBindFunction, 1);
    ArrangeInt(kGutterFunction, 20);
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(
        FeatureXml(u"psk:JobDuplexAllDocumentsContiguously", u"psk:TwoSidedLongEdge") +
        BindTicket(u"psk:BindTop", u"psk:JobBindAllDocumentsGutter", 5000));
    // Both keywords share the holder, and duplex has to read first: its DuplexChanged state is
    // what makes the binding start again.
    auto duplex = Make<CJobDuplexAllDocumentsContiguouslyCommon>(ticket.get());
    CJobBindAllDocumentsCommon bind(holder.get());
    ASSERT_EQ(duplex->ReadFromTicket(), S_OK);
    ASSERT_EQ(bind.ReadFromTicket(), S_OK);
    // The ticket asks for the top edge and 5000 microns, which would be element 2 and 50. Both are
    // dropped in favour of the left edge and 0, and function 150 goes to 1.
    EXPECT_EQ(Current(kBindFunction), 0u);
    EXPECT_EQ(IntValueOf(kGutterFunction), 0);
    EXPECT_EQ(Current(kSheetSideFunction), 1u);

    // Without a duplex change the ticket's edge and gutter apply.
    holder.reset();
    ComPtr<IXMLDOMDocument2> again = TicketOf(BindTicket(u"psk:BindTop", u"psk:JobBindAllDocumentsGutter", 5000));
    auto rebind = Make<CJobBindAllDocumentsCommon>(again.get());
    ASSERT_EQ(rebind->ReadFromTicket(), S_OK);
    EXPECT_EQ(Current(kBindFunction), 2u);
    EXPECT_EQ(IntValueOf(kGutterFunction), 50);
}

TEST_F(LayoutKeywordTest, TheBindingRuleLooksAtTheShapeOfTheCurrentPaper)
{
    // Long-edge two-sided, one page per sheet, portrait: a sheet wider than
    // long binds at the top whatever the ticket asks.
    OpenLayoutModel(FullLayoutModel(), 0);
    Arrange(kDuplexUnitFunction, 1);
    Arrange(kDuplexFunction, 2);
    auto bind = Make<CJobBindAllDocumentsCommon>();
    // SetValue needs the gutter along with the edge, even where a test cares only about the edge.
    // Passing null is refused at the end of this test.
    KeywordExtra gutter;
    ASSERT_EQ(bind->SetValue(1, &gutter), S_OK);
    EXPECT_EQ(Current(kBindFunction), 1u) << "portrait A4 keeps the asked edge";
    // Element 300 is 4000 wide and 2100 long, so the rule overrides the request for the right
    // edge. Nothing else changes between the two calls.
    Arrange(9, zq::test::kLandscapeSheet);
    ASSERT_EQ(bind->SetValue(1, &gutter), S_OK);
    EXPECT_EQ(Current(kBindFunction), 2u) << "the landscape sheet binds at the top";

    // Printing on the output paper (function 34 on 1), the rule looks up
    // the document paper's element there, not the output paper's current one.
    Arrange(kBindFunction, 0);
    Arrange(34, 1);
    // Function 35 stands on its portrait element 1. Function 9 still stands on 300, and element
    // 300 of function 35 is the landscape sheet, hence the top edge.
    Arrange(35, 1);
    ASSERT_EQ(bind->SetValue(1, &gutter), S_OK);
    EXPECT_EQ(Current(kBindFunction), 2u);
    EXPECT_EQ(bind->SetValue(1, nullptr), E_INVALIDARG);
}

TEST_F(LayoutKeywordTest, BindingFailsWithoutTheFunctionsItReads)
{
    OpenLayoutModel(Without(FullLayoutModel(), {kDuplexFunction}));
    auto bind = Make<CJobBindAllDocumentsCommon>();
    KeywordExtra gutter;
    gutter.number = 3000;
    // The rule needs the duplex function and cannot read it. The gutter of 3000 microns would have
    // been 30, and neither it nor the edge is written after the failure.
    EXPECT_EQ(bind->SetValue(1, &gutter), E_FAIL);
    EXPECT_EQ(Current(kBindFunction), 0u);
    EXPECT_EQ(IntValueOf(kGutterFunction), 0);
}

TEST_F(LayoutKeywordTest, BindingCapabilitiesOfferTheEdgesAndDefineTheGutter)
{
    // Without the finisher function the options are the plain edges alone, which keeps the
    // expected text short.
    OpenLayoutModel(Without(FullLayoutModel(), {kFinisherFunction}));
    // The current gutter differs from the default, to show that DefaultValue below comes from the
    // model and not from the present setting.
    ArrangeInt(kGutterFunction, 20);
    resources.functionNames = {{kGutterFunction, u"Gutter"}};
    auto bind = Make<CJobBindAllDocumentsCommon>();
    const std::string capabilities = Capabilities(*bind);
    for (const char* edge : {"BindLeft", "BindRight", "BindTop"})
        EXPECT_NE(capabilities.find(std::string("<psf:Option name=\"psk:") + edge +
                                    "\" constrained=\"psk:None\"><psf:ScoredProperty name=\"psk:BindingGutter\">"
                                    "<psf:ParameterRef name=\"psk:JobBindAllDocumentsGutter\"/>"),
                  std::string::npos)
            << edge << capabilities;
    EXPECT_EQ(capabilities.find("BindBottom"), std::string::npos) << "element 3 is never offered";
    const auto property = [](const char* name, const char* type, const char* value) {
        return std::string("<psf:Property name=\"psf:") + name + "\"><psf:Value xsi:type=\"xsd:" + type + "\">" +
               value + "</psf:Value></psf:Property>";
    };
    // The limits are function 28's -300 and 300 in microns. The whole definition is compared as
    // one text, so the order of the properties counts too.
    EXPECT_NE(capabilities.find("<psf:ParameterDef name=\"psk:JobBindAllDocumentsGutter\">" +
                                property("DataType", "QName", "xsd:integer") +
                                property("UnitType", "string", "microns") + property("Multiple", "integer", "1") +
                                property("MaxValue", "integer", "30000") + property("MinValue", "integer", "-30000") +
                                property("DefaultValue", "integer", "0") +
                                property("Mandatory", "QName", "psk:Conditional") +
                                "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Gutter"
                                "</psf:Value></psf:Property></psf:ParameterDef>"),
              std::string::npos)
        << capabilities;
}

TEST_F(LayoutKeywordTest, WithoutTwoSidedPrintingABindingPrinterOffersOnlyTheLeftEdge)
{
    // Three things together leave one option: function 164 on 0, no finisher positions, and the
    // default capability word, which lacks kCapsBindingWithoutDuplex.
    OpenLayoutModel(Without(With(FullLayoutModel(), {164, {0, 1}, 0}), {kFinisherFunction}));
    auto bind = Make<CJobBindAllDocumentsCommon>();
    std::vector<OptionRecord> options;
    ASSERT_EQ(bind->GetOptions(&options), S_OK);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.front().value, 0);
}

TEST_F(LayoutKeywordTest, FinisherPositionsAreBindingOptionsAndSaddleStitchingTakesTheBooklet)
{
    OpenLayoutModel(FullLayoutModel());
    auto bind = Make<CJobBindAllDocumentsCommon>();
    ASSERT_TRUE(bind->HasBindingFinisher());
    std::vector<OptionRecord> options;
    ASSERT_EQ(bind->GetOptions(&options), S_OK);
    std::vector<LONG> values;
    for (const OptionRecord& record : options)
        values.push_back(record.value);
    // The values 0 to 2 are edges, 4 is the booklet and 5 to 9 are finisher positions. Value 3,
    // the bottom edge, is left out although it has a row in the table.
    EXPECT_EQ(values, (std::vector<LONG>{0, 1, 2, 4, 5, 6, 7, 8, 9})) << "finisher element 2 is left to stapling";

    holder.reset();
    auto later = Make<CJobBindAllDocumentsCommon>();
    // Set by hand here; in normal use the stapling keyword sets it. It is read at each call, so
    // setting it after the keyword was made still works.
    holder->SetState(KeywordState::SaddleStitchSelected, 1);
    ASSERT_EQ(later->GetOptions(&options), S_OK);
    EXPECT_EQ(options.back().value, 4);
    EXPECT_EQ(options.back().displayName, u"Saddle stitch");

    KeywordExtra gutter;
    ASSERT_EQ(later->SetValue(6, &gutter), S_OK);
    // Value 6 by itself would be element 4. With saddle stitching selected it becomes element 2,
    // which reads back as value 4 and not as the 6 that was asked for.
    EXPECT_EQ(Current(kFinisherFunction), 2u) << "saddle stitching wins over the asked position";
    LONG value = -1;
    ASSERT_EQ(later->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 4);

    holder->SetState(KeywordState::SaddleStitchSelected, 0);
    // The same request once the state is cleared now reaches element 4 and reads back as 6.
    ASSERT_EQ(later->SetValue(6, &gutter), S_OK);
    EXPECT_EQ(Current(kFinisherFunction), 4u);
    EXPECT_EQ(Current(kBindFunction), 0u) << "a finisher position keeps the binding edge";
    ASSERT_EQ(later->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 6);
}

// ---- stapling ---------------------------------------------------------------

TEST_F(LayoutKeywordTest, SaddleStitchSelectsNoStapleAndFinisherElement2ThenBindingKeepsIt)
{
    OpenLayoutModel(FullLayoutModel());
    Arrange(kStapleFunction, 3);
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(u"psk:JobStapleAllDocuments", u"psk:SaddleStitch") +
                                               BindTicket(u"psk:BindLeft", u"psk:JobBindAllDocumentsGutter", 0));
    // Stapling is read before binding, so that SaddleStitchSelected is already set when the
    // binding keyword looks at it.
    auto staple = Make<CJobStapleAllDocumentsCommon>(ticket.get());
    CJobBindAllDocumentsCommon bind(holder.get());
    ASSERT_EQ(staple->ReadFromTicket(), S_OK);
    // The former staple position 3 is cleared, because saddle stitching is stored in the finisher
    // function. GetValue puts the two functions together again and gives 8.
    EXPECT_EQ(Current(kStapleFunction), 0u);
    EXPECT_EQ(Current(kFinisherFunction), 2u);
    EXPECT_EQ(holder->GetState(KeywordState::SaddleStitchSelected), 1);
    LONG value = -1;
    ASSERT_EQ(staple->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 8);

    ASSERT_EQ(bind.ReadFromTicket(), S_OK);
    // The ticket also asks for the left edge, which has no finisher position and would put the
    // finisher on 0. The state set by stapling prevents that.
    EXPECT_EQ(Current(kFinisherFunction), 2u);

    // Another position moves the finisher off saddle stitching.
    ASSERT_EQ(staple->SetValue(2, nullptr), S_OK);
    EXPECT_EQ(Current(kStapleFunction), 2u);
    EXPECT_EQ(Current(kFinisherFunction), 0u);
    EXPECT_EQ(holder->GetState(KeywordState::SaddleStitchSelected), 0);
}

TEST_F(LayoutKeywordTest, SaddleStitchIsOfferedOnlyWhereTheFinisherCanSelectIt)
{
    OpenLayoutModel(FullLayoutModel());
    auto staple = Make<CJobStapleAllDocumentsCommon>();
    std::vector<OptionRecord> options;
    ASSERT_EQ(staple->GetOptions(&options), S_OK);
    // Eight options come from the elements 0 to 7 of the staple function, and the ninth, value 8,
    // from element 2 of the finisher.
    ASSERT_EQ(options.size(), 9u);
    EXPECT_EQ(options.back().value, 8);

    holder.reset();
    // The finisher function is still there but has no element 2, so it is the element that counts
    // and not the function.
    OpenLayoutModel(With(FullLayoutModel(), {kFinisherFunction, {0, 1, 3}, 0}));
    staple = Make<CJobStapleAllDocumentsCommon>();
    EXPECT_FALSE(staple->HasSaddleStitch());
    ASSERT_EQ(staple->GetOptions(&options), S_OK);
    EXPECT_EQ(options.size(), 8u);
    ASSERT_EQ(staple->SetValue(8, nullptr), S_OK);
    EXPECT_EQ(Current(kStapleFunction), 0u) << "without saddle stitching 8 only clears the staple";
    EXPECT_EQ(Current(kFinisherFunction), 0u);
}

TEST_F(LayoutKeywordTest, SheetCapacityGoesOnEveryOptionButTheOneWrittenPskNone)
{
    OpenLayoutModel(FullLayoutModel());
    auto staple = Make<CJobStapleAllDocumentsCommon>();
    const std::string capabilities = Capabilities(*staple);
    EXPECT_NE(capabilities.find("<psf:Option name=\"psk:None\" constrained=\"psk:None\"/>"), std::string::npos)
        << capabilities;
    // Function 35 gives index 2, and the second of the capacities 20, 50 and 70 is 50.
    EXPECT_NE(capabilities.find("<psf:Option name=\"psk:StapleTopLeft\" constrained=\"psk:None\">" +
                                zq::WideToUtf8(IntegerProperty(u"ScoredProperty", u"psk:SheetCapacity", 50)) +
                                "</psf:Option>"),
              std::string::npos)
        << "capacity 2 of the media type, by the paper feed's index: " << capabilities;

    // A ticket that binds the keywords namespace to another prefix.
    ComPtr<IXMLDOMDocument2> other = LoadDocument(
        u"<psf:PrintTicket xmlns:psf=\"" + std::u16string(kFrameworkNamespace) + u"\" xmlns:k=\"" + kKeywordsNamespace +
        u"\" xmlns:xsi=\"" + kXsiNamespace + u"\" xmlns:xsd=\"" + kXsdNamespace + u"\" version=\"1\"/>");
    ASSERT_EQ(holder->XmlHandler()->Attach(other.get()), S_OK);
    ASSERT_EQ(staple->WriteToTicket(other.get()), S_OK);
    const std::string written = zq::test::RootXml(other.get());
    // The exception goes by the written name, prefix included. Here None is written with the
    // prefix k, so it does get a capacity.
    EXPECT_NE(written.find("<psf:Option name=\"k:None\"><psf:ScoredProperty name=\"k:SheetCapacity\">"),
              std::string::npos)
        << written;
}

TEST_F(LayoutKeywordTest, NoSheetCapacityWithoutAStapleIndex)
{
    // Replaces function 35 by one without the spi attribute. With no index there is no capacity to
    // state, so the property is left out instead of being written as 0.
    OpenLayoutModel(With(FullLayoutModel(), {35, {1}, 1}));
    Arrange(kStapleFunction, 1);
    auto staple = Make<CJobStapleAllDocumentsCommon>();
    const std::string written = Written(*staple);
    EXPECT_NE(written.find("<psf:Option name=\"psk:StapleTopLeft\"/>"), std::string::npos) << written;

    holder.reset();
    // Here the index is present but out of range, and that is a different case: the property is
    // written, with 0 sheets.
    OpenLayoutModel(With(FullLayoutModel(), {35, {1}, 1, "spi=\"6\""}));
    Arrange(kStapleFunction, 1);
    staple = Make<CJobStapleAllDocumentsCommon>();
    EXPECT_NE(Written(*staple).find(zq::WideToUtf8(IntegerProperty(u"ScoredProperty", u"psk:SheetCapacity", 0))),
              std::string::npos)
        << "an index beyond the five capacities gives 0";
}

TEST_F(LayoutKeywordTest, AModelWithoutStaplingOrPunchingWritesNeitherAndSucceeds)
{
    // Function 473 is the punch function. Written() also checks for S_OK, so a model without these
    // functions must not make writing a whole ticket fail.
    OpenLayoutModel(Without(FullLayoutModel(), {kStapleFunction, 473}));
    auto staple = Make<CJobStapleAllDocumentsCommon>();
    CJobHolePunchCommon punch(holder.get());
    EXPECT_EQ(Written(*staple).find("JobStapleAllDocuments"), std::string::npos);
    EXPECT_EQ(Written(punch).find("JobHolePunch"), std::string::npos);

    holder.reset();
    OpenLayoutModel(FullLayoutModel());
    // Element 9 has no public name in the table, so the option is written with the private prefix.
    Arrange(473, 9);
    auto withPunch = Make<CJobHolePunchCommon>();
    EXPECT_NE(Written(*withPunch)
                  .find("<psf:Feature name=\"psk:JobHolePunch\"><psf:Option "
                        "name=\"ns0000:ZQPunchCenter\"/></psf:Feature>"),
              std::string::npos);
}

// ---- sorting ----------------------------------------------------------------

TEST_F(LayoutKeywordTest, SortingSpansTwoFunctions)
{
    OpenLayoutModel(FullLayoutModel());
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(u"ns0000:JobSorting", u"ns0000:ZQSort"));
    auto sorting = Make<CJobSortingCommon>(ticket.get());
    ASSERT_EQ(sorting->ReadFromTicket(), S_OK);
    // Value 1 is element 2 of the sort function, not element 1, so the value cannot be used as an
    // element number here.
    EXPECT_EQ(Current(kSortFunction), 2u);
    EXPECT_EQ(Current(kGroupFunction), 0u);
    LONG value = -1;
    ASSERT_EQ(sorting->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 1);

    // Choosing one function has to switch the other off, because both on at once would stand for
    // none of the three options.
    ASSERT_EQ(sorting->SetValue(2, nullptr), S_OK);
    EXPECT_EQ(Current(kSortFunction), 0u);
    EXPECT_EQ(Current(kGroupFunction), 1u);
    ASSERT_EQ(sorting->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 2);

    // A value the keyword does not know is accepted and switches both functions off, which then
    // reads as value 0.
    ASSERT_EQ(sorting->SetValue(7, nullptr), S_OK);
    EXPECT_EQ(Current(kSortFunction), 0u);
    EXPECT_EQ(Current(kGroupFunction), 0u);
    ASSERT_EQ(sorting->GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 0);

    const std::string capabilities = Capabilities(*sorting);
    EXPECT_NE(capabilities.find("<psf:Feature name=\"ns0000:JobSorting\">"), std::string::npos) << capabilities;
    EXPECT_NE(capabilities.find("Sorting</psf:Value>"), std::string::npos) << "named by string 57441";
    EXPECT_NE(capabilities.find("<psf:Option name=\"ns0000:ZQSortOff\" constrained=\"psk:None\"><psf:Property "
                                "name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Off</psf:Value>"),
              std::string::npos)
        << capabilities;
    EXPECT_NE(capabilities.find("ns0000:ZQGroup"), std::string::npos);
}

TEST_F(LayoutKeywordTest, AModelWithoutSortingWritesNoFeatureButValidationReadsAndWritesOne)
{
    OpenLayoutModel(Without(FullLayoutModel(), {kSortFunction, kGroupFunction}));
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(u"ns0000:JobSorting", u"ns0000:ZQGroup"));
    auto sorting = Make<CJobSortingCommon>(ticket.get());
    EXPECT_FALSE(sorting->IsAvailable());
    // Without its functions the keyword reports S_OK and does nothing, and the two write methods
    // add no feature.
    EXPECT_EQ(sorting->ReadFromTicket(), S_OK);
    EXPECT_EQ(Written(*sorting).find("JobSorting"), std::string::npos);
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    ASSERT_EQ(sorting->WriteToCapabilities(capabilities.get()), S_OK);
    EXPECT_EQ(zq::test::RootXml(capabilities.get()).find("JobSorting"), std::string::npos);

    ComPtr<IXMLDOMDocument2> validated = TicketOf(FeatureXml(u"ns0000:JobSorting", u"ns0000:ZQGroup"));
    // Validation does not stop for the absent functions. Grouping cannot be selected, so the
    // ticket comes back with ZQSortOff in place of the ZQGroup it asked for.
    EXPECT_EQ(sorting->ValidateTicket(validated.get()), S_OK);
    EXPECT_NE(zq::test::RootXml(validated.get())
                  .find("<psf:Feature name=\"ns0000:JobSorting\"><psf:Option name=\"ns0000:ZQSortOff\"/>"),
              std::string::npos)
        << zq::test::RootXml(validated.get());
}

TEST_F(LayoutKeywordTest, SortingWithoutItsNameStringHasAnEmptyName)
{
    OpenLayoutModel(FullLayoutModel());
    // The feature name comes from this string alone, not from the name of one of the two
    // functions.
    resources.strings.erase(57441);
    auto sorting = Make<CJobSortingCommon>();
    std::u16string name = u"stale";
    // A missing name is S_FALSE and not a failure. The old text must be cleared, or the caller
    // would show it as the name.
    EXPECT_EQ(sorting->GetDisplayName(&name), S_FALSE);
    EXPECT_TRUE(name.empty());
}

// ---- the keyword factory ----------------------------------------------------

TEST_F(LayoutKeywordTest, TheFactoryMakesEachLayoutKeyword)
{
    OpenLayoutModel(FullLayoutModel());
    MakeHolder();
    const std::pair<const char16_t*, const char16_t*> keywords[] = {
        {u"PageOrientation", kKeywordsNamespace},
        {u"DocumentCollate", kKeywordsNamespace},
        {u"JobDuplexAllDocumentsContiguously", kKeywordsNamespace},
        {u"JobNUpAllDocumentsContiguously", kKeywordsNamespace},
        {u"JobBindAllDocuments", kKeywordsNamespace},
        {u"JobStapleAllDocuments", kKeywordsNamespace},
        {u"JobHolePunch", kKeywordsNamespace},
        {u"JobSorting", kPrivateNamespace},
    };
    for (const auto& [name, uri] : keywords) {
        std::unique_ptr<IKeywordRoot> keyword;
        // Stops the test at the first keyword that cannot be made, because the lines below use the
        // pointer.
        ASSERT_EQ(CreateKeyword(name, uri, holder.get(), &keyword), S_OK) << zq::WideToUtf8(name);
        // CreateKeyword hands out the general interface. The cast reaches the common base class,
        // where the name, the namespace and the mapping can be checked.
        auto* base = dynamic_cast<CPTKeywordManagerBase*>(keyword.get());
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->KeywordNameText(), name);
        EXPECT_EQ(base->NamespaceUri(), uri);
        // FillMappings has one table for each of these eight keywords, so an empty mapping means
        // that the keyword asked for another table id.
        EXPECT_FALSE(base->Mapping().empty()) << "its mapping table is loaded: " << zq::WideToUtf8(name);
    }
    std::unique_ptr<IKeywordRoot> keyword;
    // JobSorting exists in the private namespace only, so the factory must not go by the name
    // alone.
    EXPECT_EQ(CreateKeyword(u"JobSorting", kKeywordsNamespace, holder.get(), &keyword), E_FAIL);
}

TEST_F(LayoutKeywordTest, OrientationAndCollationTakeTheStandardForms)
{
    OpenLayoutModel(FullLayoutModel());
    ComPtr<IXMLDOMDocument2> ticket = TicketOf(FeatureXml(u"psk:PageOrientation", u"psk:Landscape") +
                                               FeatureXml(u"psk:DocumentCollate", u"psk:Collated"));
    // Both keywords read the same ticket, and each picks out its own feature by name. Landscape
    // has value 2 and Collated value 1 in their tables, and the elements have the same numbers.
    auto orientation = Make<CPageOrientationCommon>(ticket.get());
    CDocumentCollateCommon collate(holder.get());
    ASSERT_EQ(orientation->ReadFromTicket(), S_OK);
    ASSERT_EQ(collate.ReadFromTicket(), S_OK);
    EXPECT_EQ(Current(16), 2u);
    EXPECT_EQ(Current(15), 1u);
    // Written() attaches an empty ticket, so the option found here comes from the engine's setting
    // and is not left over from the ticket that was read.
    EXPECT_NE(Written(*orientation).find("<psf:Option name=\"psk:Landscape\"/>"), std::string::npos);
    EXPECT_NE(Written(collate).find("<psf:Option name=\"psk:Collated\"/>"), std::string::npos);
}

} // namespace
