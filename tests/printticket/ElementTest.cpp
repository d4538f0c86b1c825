/*
 * Checks how a feature keyword carries one setting between a print ticket and the option model.
 * Reading finds the Feature and selects the element its Option names; writing turns the selected
 * element back into a Feature; validation reads first and writes afterwards, so a known option in
 * the ticket wins over the earlier selection. The fixture joins the two sides through a small
 * model, a table of option names and a list of display names. The XML is compared as text, which
 * makes the order of elements part of the check.
 */
#include <gtest/gtest.h>

#include "tests/printticket/PrintTicketFixture.h"
#include "tests/printticket/TestFeatureKeyword.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

// The function number has to match f="16" in the model below. The table number is the one under
// which SetUp registers the option names and which the keyword is given.
constexpr DWORD kElementOrientation = 16;
constexpr WORD kElementTable = 19004;

class ElementTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        // One function with three elements. Element 1 is the current one until a ticket or Select
        // changes it.
        OpenModel("<F f=\"16\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"3\"/></F>");
        resources.ptStrings = {
            {1, u"Portrait"}, {2, u"Landscape"}, {3, u"ZQPortrait"}, {4, u"ZQLandscape"}, {5, u"ZQUnnamed"}};
        // Element 3 names no option at all (its private name is missing).
        resources.SetTable(kElementTable, {{1, 1, 3, 0}, {2, 2, 4, 0}, {3, 0, 99, 0}});
        resources.functionNames = {{kElementOrientation, u"Orientation"}};
        // Element 3 is left out here too, so the capabilities test sees an option without a
        // display name.
        resources.elementNames = {{{kElementOrientation, 1}, u"Portrait view"},
                                  {{kElementOrientation, 2}, u"Landscape view"}};
    }
    // A keyword over a ticket bound to the holder.
    std::unique_ptr<zq::test::TestFeatureKeyword> Bound(const ComPtr<IXMLDOMDocument2>& ticket)
    {
        // The keyword is built on the fixture's holder, so MakeHolder must come first. Another
        // call replaces that holder, and keywords made before it must no longer be used.
        MakeHolder(ticket.get());
        return std::make_unique<zq::test::TestFeatureKeyword>(holder.get(), kElementOrientation, kElementTable,
                                                              u"PageOrientation");
    }
};

TEST_F(ElementTest, AbsentFeatureReadsAsOneAndValidationAppendsItLast)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        zq::test::Ticket(u"<psf:Feature name=\"ns0000:Foreign\"><psf:Option name=\"ns0000:X\"/>"
                         u"</psf:Feature>"));
    auto keyword = Bound(ticket);
    Select(kElementOrientation, 2);
    // S_FALSE reports that the ticket has no such Feature. Nothing is set, so the selected element
    // 2 stays and is what validation then writes as Landscape.
    EXPECT_EQ(keyword->ReadFromTicket(), S_FALSE);
    EXPECT_EQ(keyword->sets, 0);
    EXPECT_EQ(CurrentEid(kElementOrientation), 2u);
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    // The closing root tag in the expected text pins the new Feature to the end, behind the
    // foreign one, which is kept unchanged.
    EXPECT_NE(xml.find("<psf:Feature name=\"ns0000:Foreign\"><psf:Option name=\"ns0000:X\"/></psf:Feature>"
                       "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>"
                       "</psf:PrintTicket>"),
              std::string::npos)
        << xml;
}

TEST_F(ElementTest, AFeatureIsReadWhereverItIsButWrittenOnlyBelowTheRoot)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        zq::test::Ticket(u"<psf:Feature name=\"ns0000:Box\"><psf:Feature name=\"psk:PageOrientation\">"
                         u"<psf:Option name=\"psk:Landscape\"/></psf:Feature></psf:Feature>"));
    auto keyword = Bound(ticket);
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(CurrentEid(kElementOrientation), 2u);
    // Writing needs an existing Feature to be a child of the root. A nested one gives E_FAIL,
    // whereas an absent one is appended, as in the test above.
    EXPECT_EQ(keyword->WriteToTicket(ticket.get()), E_FAIL);
}

TEST_F(ElementTest, TheFirstNamedOptionDecidesAndAnUnknownOneChangesNothing)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        zq::test::Ticket(u"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Upside\"/>"
                         u"<psf:Option name=\"psk:Landscape\"/></psf:Feature>"));
    auto keyword = Bound(ticket);
    // Landscape would match, but the first Option decides: its unknown name makes the read fail,
    // and element 1 stays selected.
    EXPECT_EQ(keyword->ReadFromTicket(), E_FAIL);
    EXPECT_EQ(CurrentEid(kElementOrientation), 1u);
    // Validation rewrites the Feature with the current setting.
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), E_FAIL) << "the read's failure is returned";
    const std::string xml = zq::test::RootXml(ticket.get());
    // The failure code does not mean an untouched ticket. The Feature has been rewritten for
    // element 1, and both former options are gone from it.
    EXPECT_EQ(xml.find("psk:Upside"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"),
              std::string::npos)
        << xml;
}

TEST_F(ElementTest, WritingReplacesTheFeatureInPlaceAndAnEmptyNameWritesAnUnnamedOption)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        zq::test::Ticket(u"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
                         u"<psf:ParameterInit name=\"psk:After\"/>"));
    auto keyword = Bound(ticket);
    // Selects the element without an option name, so the Option is written with no name attribute.
    Select(kElementOrientation, 3);
    ComPtr<IXMLDOMElement> option;
    ASSERT_EQ(keyword->WriteFeature(ticket.get(), option.put()), S_OK);
    ASSERT_TRUE(option);
    const std::string xml = zq::test::RootXml(ticket.get());
    // The leading "> closes the start tag of the root, so the match also shows that the Feature is
    // still the first child, in front of psk:After.
    EXPECT_NE(xml.find("\"><psf:Feature name=\"psk:PageOrientation\"><psf:Option/></psf:Feature>"
                       "<psf:ParameterInit name=\"psk:After\"/>"),
              std::string::npos)
        << xml;
}

TEST_F(ElementTest, ATicketsOwnPrefixesNameTheWrittenElements)
{
    // The prefixes f and k stand for the framework and keywords namespaces. Reading has to match
    // by namespace, and writing has to reuse the ticket's prefixes, because psf and psk are not
    // declared here.
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(
        u"<f:PrintTicket xmlns:f=\"" + std::u16string(kFrameworkNamespace) + u"\" xmlns:k=\"" + kKeywordsNamespace +
        u"\"><f:Feature name=\"k:PageOrientation\"><f:Option name=\"k:Portrait\"/></f:Feature></f:PrintTicket>");
    auto keyword = Bound(ticket);
    // This selection is meant to be overruled: ValidateTicket reads Portrait, which selects
    // element 1, and then writes that element. With no Feature to read, element 2 would have
    // survived, as in the first test.
    Select(kElementOrientation, 2);
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<f:Feature name=\"k:PageOrientation\"><f:Option name=\"k:Portrait\"/></f:Feature>"),
              std::string::npos)
        << "the ticket's Portrait is read first: " << xml;
    EXPECT_EQ(CurrentEid(kElementOrientation), 1u);
}

TEST_F(ElementTest, RemovingAFeatureNeedsOneBelowTheRoot)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"));
    auto keyword = Bound(ticket);
    ASSERT_EQ(keyword->RemoveFeature(ticket.get()), S_OK);
    EXPECT_EQ(zq::test::RootXml(ticket.get()).find("PageOrientation"), std::string::npos);
    // The first call took the Feature out, so this one finds none below the root. That is a
    // failure, not a silent success.
    EXPECT_EQ(keyword->RemoveFeature(ticket.get()), E_FAIL);
}

TEST_F(ElementTest, CapabilitiesFeatureHasSelectionTypeDisplayNamesAndUnconstrainedOptions)
{
    MakeHolder();
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    zq::test::TestFeatureKeyword keyword(holder.get(), kElementOrientation, kElementTable, u"PageOrientation");
    ASSERT_EQ(keyword.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    // One long match fixes the whole order: selection type, display name, then the options by
    // element, each marked as constrained by psk:None. Element 3 still gets an Option, but without
    // a name or a DisplayName property, since neither is defined for it.
    EXPECT_NE(xml.find("version=\"1\"><psf:Feature name=\"psk:PageOrientation\">"
                       "<psf:Property name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">psk:PickOne"
                       "</psf:Value></psf:Property>"
                       "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Orientation"
                       "</psf:Value></psf:Property>"
                       "<psf:Option name=\"psk:Portrait\" constrained=\"psk:None\"><psf:Property "
                       "name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Portrait view</psf:Value>"
                       "</psf:Property></psf:Option>"
                       "<psf:Option name=\"psk:Landscape\" constrained=\"psk:None\"><psf:Property "
                       "name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Landscape view</psf:Value>"
                       "</psf:Property></psf:Option>"
                       "<psf:Option constrained=\"psk:None\"/></psf:Feature>"),
              std::string::npos)
        << xml;
}

TEST_F(ElementTest, DocumentOperationsNeedAnInitialisedKeyword)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    // A null holder makes initialisation fail. Each document call on such a keyword then returns
    // E_FAIL, even though the ticket passed to it is usable.
    zq::test::TestFeatureKeyword lonely(nullptr, kElementOrientation, kElementTable);
    EXPECT_EQ(lonely.initializeResult, E_INVALIDARG);
    EXPECT_EQ(lonely.ReadFromTicket(), E_FAIL);
    EXPECT_EQ(lonely.WriteToTicket(ticket.get()), E_FAIL);
    EXPECT_EQ(lonely.ValidateTicket(ticket.get()), E_FAIL);
    EXPECT_EQ(lonely.WriteToCapabilities(ticket.get()), E_FAIL);
    auto keyword = Bound(ticket);
    // An initialised keyword reports a null document as E_INVALIDARG, which sets a bad argument
    // apart from the E_FAIL of a keyword that was never set up.
    EXPECT_EQ(keyword->ValidateTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(keyword->WriteFeature(nullptr, nullptr), E_INVALIDARG);
}

} // namespace
