/*
 * Runs three keywords of the bpe namespace against one shared holder and compares the XML they
 * produce. Two paths are covered: writing features into a new capabilities document, and
 * validating a ticket, which rewrites, adds or removes features in place. The documents are
 * compared as serialized text, so the order of elements and attributes counts. The keywords answer
 * with fixed values and take nothing from the ticket, which the last test checks through direct
 * calls.
 */
#include <gtest/gtest.h>

#include "printticket/JobAPPrinterUtilityPathCommon.h"
#include "printticket/JobBPECalibrationDueCommon.h"
#include "printticket/JobBPELastCalibrationCommon.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

class BpeKeywordTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel();
    }
};

// Declares the bpe prefix in attribute form, with a leading blank to set it apart from what comes
// before. A ticket that uses bpe names needs it to be well formed for a namespace-aware parser.
std::u16string Bpe() { return u" xmlns:bpe=\"" + std::u16string(kBpeNamespace) + u"\""; }

TEST_F(BpeKeywordTest, CapabilitiesAnnounceTheThreeFeatures)
{
    MakeHolder();
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    CJobBPECalibrationDueCommon due(holder.get());
    CJobBPELastCalibrationCommon last(holder.get());
    CJobAPPrinterUtilityPathCommon path(holder.get());
    ASSERT_EQ(due.WriteToCapabilities(capabilities.get()), S_OK);
    ASSERT_EQ(last.WriteToCapabilities(capabilities.get()), S_OK);
    ASSERT_EQ(path.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string selection = "<psf:Property name=\"psf:SelectionType\"><psf:Value xsi:type=\"xsd:QName\">"
                                  "psk:PickOne</psf:Value></psf:Property>";
    const auto timeStamp = [](const char* type, const char* value) {
        return std::string("<psf:ScoredProperty name=\"bpe:TimeStamp\"><psf:Value xsi:type=\"xsd:") + type + "\">" +
               value + "</psf:Value></psf:ScoredProperty>";
    };
    const std::string xml = zq::test::RootXml(capabilities.get());
    // One search covers all three features, so they must stand next to each other in the order of
    // the write calls above. The same property name carries a boolean in the first feature and an
    // integer in the second.
    EXPECT_NE(xml.find("<psf:Feature name=\"bpe:JobBPECalibrationDue\">" + selection +
                       "<psf:Option constrained=\"psk:DeviceSettings\">" + timeStamp("boolean", "true") +
                       "</psf:Option><psf:Option constrained=\"psk:None\">" + timeStamp("boolean", "false") +
                       "</psf:Option></psf:Feature>"
                       "<psf:Feature name=\"bpe:JobBPELastCalibration\">" +
                       selection + "<psf:Option constrained=\"psk:None\">" + timeStamp("integer", "0") +
                       "</psf:Option></psf:Feature>"
                       "<psf:Feature name=\"bpe:JobAPPrinterUtilityPath\">" +
                       selection +
                       "<psf:Option constrained=\"psk:None\"><psf:ScoredProperty name=\"bpe:FullyQualifiedPath\">"
                       "<psf:Value xsi:type=\"xsd:string\"></psf:Value></psf:ScoredProperty></psf:Option>"
                       "</psf:Feature>"),
              std::string::npos)
        << xml;
}

TEST_F(BpeKeywordTest, ValidationAnswersCalibrationDueFalseAndDropsTheUtilityPath)
{
    // Sets up three situations at once: a calibration feature with the value true, a utility path
    // to be removed, and no last calibration feature at all.
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:Feature name=\"bpe:JobBPECalibrationDue\"><psf:Option><psf:ScoredProperty name=\"bpe:TimeStamp\">"
        u"<psf:Value xsi:type=\"xsd:boolean\">true</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>"
        u"<psf:Feature name=\"bpe:JobAPPrinterUtilityPath\"><psf:Option/></psf:Feature>",
        Bpe()));
    MakeHolder(ticket.get());
    CJobBPECalibrationDueCommon due(holder.get());
    CJobBPELastCalibrationCommon last(holder.get());
    CJobAPPrinterUtilityPathCommon path(holder.get());
    EXPECT_EQ(due.ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(last.ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(path.ValidateTicket(ticket.get()), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    // The true from the ticket has become false, and the absent last calibration was added with 0.
    // The closing PrintTicket tag in the pattern pins both features to the end of the root.
    EXPECT_NE(xml.find("<psf:Feature name=\"bpe:JobBPECalibrationDue\"><psf:Option><psf:ScoredProperty "
                       "name=\"bpe:TimeStamp\"><psf:Value xsi:type=\"xsd:boolean\">false</psf:Value>"
                       "</psf:ScoredProperty></psf:Option></psf:Feature>"
                       "<psf:Feature name=\"bpe:JobBPELastCalibration\"><psf:Option><psf:ScoredProperty "
                       "name=\"bpe:TimeStamp\"><psf:Value xsi:type=\"xsd:integer\">0</psf:Value>"
                       "</psf:ScoredProperty></psf:Option></psf:Feature></psf:PrintTicket>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("JobAPPrinterUtilityPath"), std::string::npos) << xml;

    // A ticket without the utility path stays without it.
    EXPECT_EQ(path.ValidateTicket(ticket.get()), E_FAIL);
    // The first validation already removed the feature, so the second has nothing to remove and
    // fails. That failure must not leave a new feature behind.
    EXPECT_EQ(zq::test::RootXml(ticket.get()).find("JobAPPrinterUtilityPath"), std::string::npos);
}

TEST_F(BpeKeywordTest, TheKeywordsIgnoreWhatTheTicketSays)
{
    MakeHolder();
    CJobBPECalibrationDueCommon due(holder.get());
    EXPECT_EQ(due.ReadFromTicket(), S_OK);
    // Starts at 7 so that the 0 below proves the call wrote its result, even with a null option.
    LONG value = 7;
    EXPECT_EQ(due.OptionToValue(nullptr, &value), S_OK);
    EXPECT_EQ(value, 0);
    // Filled beforehand, because an empty name would pass the check below even if the call left it
    // alone.
    KeywordName option{u"x", u"y"};
    EXPECT_EQ(due.ValueToOption(1, &option), S_OK);
    EXPECT_EQ(option, KeywordName{});
    EXPECT_EQ(due.GetValue(nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(due.ValidateTicket(nullptr), E_INVALIDARG);
}

} // namespace
