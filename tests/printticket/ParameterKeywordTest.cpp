/*
 * Exercises three print ticket parameter keywords (the copy count, the DEVMODE snapshot and the
 * user name) against an engine and converter supplied by the fixture. A test arranges engine
 * values or a ticket document, calls MakeHolder, builds a keyword object on that holder, and then
 * checks both the XML and what the engine holds afterwards. A keyword object takes the raw pointer
 * that holder has at that moment, so a new MakeHolder call is followed by a new object. The
 * converter's list of loads shows which records a snapshot really delivered.
 */
#include <gtest/gtest.h>

#include "platform/spooler/Printers.h"
#include "printticket/Base64.h"
#include "printticket/JobCopiesAllDocumentsCommon.h"
#include "printticket/JobUserNameCommon.h"
#include "printticket/PageDevmodeSnapshotCommon.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

// The number is text and is inserted unescaped, so a test can also pass a count such as 5000 that
// the engine will not accept.
std::u16string CopiesInit(const std::u16string& number)
{
    return u"<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">" + number +
           u"</psf:Value></psf:ParameterInit>";
}

class ParameterKeywordTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel();
        // This name is what the capabilities test expects to find as the psk:DisplayName value.
        resources.functionNames = {{zq::test::kCopiesFunction, u"Copies"}};
    }
    LONG Copies() { return IntValueOf(zq::test::kCopiesFunction); }
    LONG IntValueOf(DWORD function)
    {
        // The result of GetIntValue is not checked here; a call that fails without storing
        // anything shows up as -1, which no test expects.
        LONG value = -1;
        engine->GetIntValue(function, &value, nullptr, nullptr, 0);
        return value;
    }
    std::u16string UserName()
    {
        // Zeroed so that a call that writes nothing yields an empty string instead of stray
        // characters.
        WCHAR buffer[100] = {};
        engine->GetStringValue(zq::test::kUserNameFunction, buffer, 100, nullptr, 0);
        return buffer;
    }
    // The Value text of the snapshot the ticket holds.
    std::u16string SnapshotText(IXMLDOMDocument2* ticket)
    {
        CPTXmlHandler handler;
        handler.SetPresetNamespaces(PresetNamespaceTable, kPresetNamespaceCount);
        // The checks in this helper are EXPECT rather than ASSERT because a fatal gtest assertion
        // can only be used in a function returning void. A failed lookup therefore carries on, and
        // the null test on init below keeps it from being dereferenced; the caller then gets an
        // empty text.
        EXPECT_EQ(handler.Attach(ticket), S_OK);
        ComPtr<IXMLDOMElement> init;
        EXPECT_EQ(handler.FindParameterInit(u"PageDevmodeSnapshot", kPrivateNamespace, init.put()), S_OK);
        std::u16string text;
        if (init) {
            EXPECT_EQ(handler.GetValueText(init.get(), text, nullptr), S_OK);
        }
        return text;
    }
};

TEST_F(ParameterKeywordTest, CopiesParameterDefShowsTheModelDefaultNotTheCurrentCount)
{
    // The engine holds 5 while the expected DefaultValue is 1, so a definition that reported the
    // current count would fail the match.
    ArrangeInt(zq::test::kCopiesFunction, 5);
    MakeHolder();
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    CJobCopiesAllDocumentsCommon copies(holder.get());
    ASSERT_EQ(copies.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    const auto property = [](const char* name, const char* type, const char* value) {
        return std::string("<psf:Property name=\"psf:") + name + "\"><psf:Value xsi:type=\"xsd:" + type + "\">" +
               value + "</psf:Value></psf:Property>";
    };
    // The expected text is one unbroken string, so it fixes the order of the properties as well as
    // their values: inserting or moving one breaks the match.
    EXPECT_NE(xml.find("<psf:ParameterDef name=\"psk:JobCopiesAllDocuments\">" +
                       property("DataType", "QName", "xsd:integer") + property("UnitType", "string", "copies") +
                       property("Multiple", "integer", "1") + property("MaxValue", "integer", "999") +
                       property("MinValue", "integer", "1") + property("DefaultValue", "integer", "1") +
                       property("Mandatory", "QName", "psk:Unconditional") +
                       "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">Copies</psf:Value>"
                       "</psf:Property></psf:ParameterDef>"),
              std::string::npos)
        << xml;
}

TEST_F(ParameterKeywordTest, CopiesAreReadIntoTheEngineAndWrittenAsItHoldsThem)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(CopiesInit(u"7")));
    MakeHolder(ticket.get());
    CJobCopiesAllDocumentsCommon copies(holder.get());
    ASSERT_EQ(copies.ReadFromTicket(), S_OK);
    EXPECT_EQ(Copies(), 7);

    ComPtr<IXMLDOMDocument2> outOfRange = zq::test::LoadDocument(zq::test::Ticket(CopiesInit(u"5000")));
    // Validation works in both directions: it offers the ticket's 5000 to the engine, which keeps
    // its 7, and then writes the engine's value back into the same document.
    ASSERT_EQ(copies.ValidateTicket(outOfRange.get()), S_OK);
    EXPECT_EQ(Copies(), 7) << "the engine refuses a count beyond its limits";
    const std::string xml = zq::test::RootXml(outOfRange.get());
    // Ending the match with the closing PrintTicket tag shows the element is the last one in the
    // ticket. Together with the search for 5000 below, it proves that the old value is gone rather
    // than followed by a second entry.
    EXPECT_NE(xml.find("<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">7"
                       "</psf:Value></psf:ParameterInit></psf:PrintTicket>"),
              std::string::npos)
        << "replaced, not added: " << xml;
    EXPECT_EQ(xml.find("5000"), std::string::npos);
}

TEST_F(ParameterKeywordTest, SnapshotOfTheWholeRecordHas5440CharactersAndNoPadding)
{
    ArrangeInt(zq::test::kCopiesFunction, 5);
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(u""));
    MakeHolder(ticket.get());
    CPageDevmodeSnapshotCommon snapshot(holder.get());
    ASSERT_EQ(snapshot.WriteToTicket(ticket.get()), S_OK);
    const std::u16string text = SnapshotText(ticket.get());
    // Base64 turns 3 bytes into 4 characters, so 5440 characters without padding stand for 5440 /
    // 4 * 3 = 4080 bytes.
    EXPECT_EQ(text.size(), 5440u);
    EXPECT_EQ(text.find(u'='), std::u16string::npos);
    EXPECT_NE(
        zq::test::RootXml(ticket.get()).find("<psf:ParameterInit name=\"ns0000:PageDevmodeSnapshot\"><psf:Value>"),
        std::string::npos)
        << "a string Value has no type";
    std::vector<BYTE> record;
    ASSERT_TRUE(Base64Decode(text, record));
    EXPECT_EQ(record, zq::test::TestRecord(5));

    // Read by another operation, the snapshot loads that record.
    ArrangeInt(zq::test::kCopiesFunction, 1);
    // Cleared before MakeHolder, so the load made while the operation is set up is counted too.
    // That is why two loads are expected below, with the snapshot's record last.
    converter.loads.clear();
    MakeHolder(ticket.get());
    CPageDevmodeSnapshotCommon reader(holder.get());
    ASSERT_EQ(reader.ReadFromTicket(), S_OK);
    ASSERT_EQ(converter.loads.size(), 2u) << "the operation's own load, then the snapshot";
    EXPECT_EQ(converter.loads.back(), zq::test::TestRecord(5));
    EXPECT_EQ(Copies(), 5);
}

// A ticket's snapshot is xsd:base64Binary: a text wrapped over lines or
// indented is the same record. A text that does not decode, or a record too
// short for itself, is refused and changes nothing.
TEST_F(ParameterKeywordTest, SnapshotsThatAreNoWholeRecordAreRefusedAndChangeNothing)
{
    std::vector<BYTE> whole = zq::test::TestRecord(5);
    const std::u16string good = Base64Encode(whole.data(), whole.size());
    std::vector<BYTE> publicOnly(whole.begin(), whole.begin() + ConvDev::kPublicDevModeSize);
    // With the private size set to zero, the record's own size fields agree with its shortened
    // length. The cut record keeps its original fields, which promise more than its 3000 bytes.
    reinterpret_cast<DEVMODEW*>(publicOnly.data())->dmDriverExtra = 0;
    std::vector<BYTE> cut(whole.begin(), whole.begin() + 3000);
    std::vector<BYTE> tiny(whole.begin(), whole.begin() + 100);
    std::u16string wrapped;
    // The 5440 characters make 71 full lines of 76 and a last one of 44, which substr shortens by
    // itself. The last line gets a line break as well, so trailing white space is covered.
    for (std::size_t at = 0; at < good.size(); at += 76)
        wrapped += good.substr(at, 76) + u"\r\n";
    // The loaded pointer refers to the local vectors above and is null for refused texts, so it
    // may be dereferenced only when S_OK is expected.
    struct Case {
        const char* label;
        std::u16string text;
        HRESULT expected;
        const std::vector<BYTE>* loaded; // what the converter gets on success
    };
    // The two bad-character cases replace the character at index 8 instead of inserting one. The
    // length stays a multiple of four, so the refusal is due to the character and not to the
    // length.
    const Case cases[] = {
        {"wrapped over lines", wrapped, S_OK, &whole},
        {"indented, with tabs and blanks", u"\n\t  " + good.substr(0, 100) + u" \t" + good.substr(100) + u"\n  ", S_OK,
         &whole},
        {"beyond ASCII", good.substr(0, 8) + u"\u0141" + good.substr(9), E_FAIL, nullptr},
        {"a character outside the alphabet", good.substr(0, 8) + u"-" + good.substr(9), E_FAIL, nullptr},
        {"shorter than its size fields", Base64Encode(cut.data(), cut.size()), E_FAIL, nullptr},
        {"shorter than a public DEVMODE", Base64Encode(tiny.data(), tiny.size()), E_FAIL, nullptr},
        {"empty", u"", E_FAIL, nullptr},
        {"blanks alone", u" \r\n ", E_FAIL, nullptr},
        {"public DEVMODE alone", Base64Encode(publicOnly.data(), publicOnly.size()), S_OK, &publicOnly},
    };
    for (const Case& c : cases) {
        // An accepted case leaves 5 in the engine, so the count goes back to 1 before the next
        // one; otherwise a refused text could not be told from a loaded one.
        ArrangeInt(zq::test::kCopiesFunction, 1);
        MakeHolder();
        // Cleared after MakeHolder, unlike in the test above, so that only loads caused by
        // SetValue are counted: one on success, none on refusal.
        converter.loads.clear();
        CPageDevmodeSnapshotCommon snapshot(holder.get());
        KeywordExtra extra;
        extra.text = c.text;
        EXPECT_EQ(snapshot.SetValue(0, &extra), c.expected) << c.label;
        if (c.expected == S_OK) {
            // Fatal on purpose, because the next line indexes the first load.
            ASSERT_EQ(converter.loads.size(), 1u) << c.label;
            EXPECT_EQ(converter.loads[0], *c.loaded) << c.label;
            // This holds for the public DEVMODE alone too, so the copy count does not depend on
            // the private part of the record.
            EXPECT_EQ(Copies(), 5) << c.label;
        } else {
            EXPECT_TRUE(converter.loads.empty()) << c.label;
            EXPECT_EQ(Copies(), 1) << c.label;
        }
    }
}

TEST_F(ParameterKeywordTest, SnapshotDefaultIsThePrintersOwnDevmode)
{
    std::vector<BYTE> printerRecord = zq::test::TestRecord(3);
    // Level 8 carries the printer-wide default DEVMODE as a pointer. It points into printerRecord,
    // which has to outlive the SetPrinterW call.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(printerRecord.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    MakeHolder();
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    CPageDevmodeSnapshotCommon snapshot(holder.get());
    ASSERT_EQ(snapshot.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    const std::string encoded = zq::WideToUtf8(Base64Encode(printerRecord.data(), printerRecord.size()));
    // The copy count of 3 in the printer's record sets it apart from the records used elsewhere.
    // The match runs from Mandatory straight to the end of the definition, so a display name in
    // between would break it.
    EXPECT_NE(xml.find("<psf:Property name=\"psf:UnitType\"><psf:Value xsi:type=\"xsd:string\">base64</psf:Value>"
                       "</psf:Property><psf:Property name=\"psf:DefaultValue\"><psf:Value xsi:type=\"xsd:string\">" +
                       encoded +
                       "</psf:Value></psf:Property><psf:Property name=\"psf:MinLength\"><psf:Value "
                       "xsi:type=\"xsd:integer\">0</psf:Value></psf:Property><psf:Property name=\"psf:MaxLength\">"
                       "<psf:Value xsi:type=\"xsd:integer\">174760</psf:Value></psf:Property><psf:Property "
                       "name=\"psf:Mandatory\"><psf:Value xsi:type=\"xsd:QName\">psk:Optional</psf:Value>"
                       "</psf:Property></psf:ParameterDef>"),
              std::string::npos)
        << "no display name after Mandatory: " << xml;
}

TEST_F(ParameterKeywordTest, UserNameKeepsItsFirst23Characters)
{
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:ParameterInit name=\"ns0000:JobUserName\"><psf:Value>abcdefghijklmnopqrstuvwxyz0123</psf:Value>"
        u"</psf:ParameterInit>"));
    MakeHolder(ticket.get());
    CJobUserNameCommon userName(holder.get());
    ASSERT_EQ(userName.ReadFromTicket(), S_OK);
    // The ticket's 30 characters are cut after the 23rd, "w", and the read still succeeds. The
    // maximum length reported below is 24, one more than the number of characters kept.
    EXPECT_EQ(UserName(), u"abcdefghijklmnopqrstuvw");
    StringLimits limits;
    ASSERT_EQ(userName.GetStringLimits(&limits), S_OK);
    EXPECT_EQ(limits.minLength, 0);
    EXPECT_EQ(limits.maxLength, 24);
}

TEST_F(ParameterKeywordTest, UserNameSwitchedOffIsNeitherOfferedNorReadNorWritten)
{
    parts.userNameEnabled = FALSE;
    ComPtr<IXMLDOMDocument2> ticket = zq::test::LoadDocument(zq::test::Ticket(
        u"<psf:ParameterInit name=\"ns0000:JobUserName\"><psf:Value>mallory</psf:Value></psf:ParameterInit>"));
    MakeHolder(ticket.get());
    CJobUserNameCommon userName(holder.get());
    EXPECT_FALSE(userName.IsAvailable());
    // Being switched off is not an error: reading and writing return S_OK and do nothing, so the
    // engine keeps "guest" and the documents get no JobUserName.
    EXPECT_EQ(userName.ReadFromTicket(), S_OK);
    EXPECT_EQ(UserName(), u"guest");
    ComPtr<IXMLDOMDocument2> fresh = zq::test::LoadDocument(zq::test::Ticket(u""));
    MakeHolder(fresh.get());
    CJobUserNameCommon writer(holder.get());
    EXPECT_EQ(writer.WriteToTicket(fresh.get()), S_OK);
    EXPECT_EQ(zq::test::RootXml(fresh.get()).find("JobUserName"), std::string::npos);

    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    EXPECT_EQ(writer.WriteToCapabilities(capabilities.get()), S_OK);
    EXPECT_EQ(zq::test::RootXml(capabilities.get()).find("JobUserName"), std::string::npos);

    // Validation reads and writes it all the same.
    MakeHolder(ticket.get());
    CJobUserNameCommon validator(holder.get());
    // The switch is still off here, yet the name reaches the engine, so ValidateTicket does not
    // depend on IsAvailable.
    ASSERT_EQ(validator.ValidateTicket(ticket.get()), S_OK);
    EXPECT_EQ(UserName(), u"mallory");
}

TEST_F(ParameterKeywordTest, UserNameNeedsTheFunctionInTheModel)
{
    // The model opened here has the copies function alone. The user name is not switched off in
    // this test, so its absence from the model is what makes it unavailable.
    ASSERT_EQ(OpenSections("<f>" + zq::test::IntFunction(zq::test::kCopiesFunction, 1, 9, 1) + "</f>"), S_OK);
    // parts has its own engine pointer, which must name the engine with the new model before
    // MakeHolder uses it.
    parts.engine = engine.get();
    MakeHolder();
    CJobUserNameCommon userName(holder.get());
    EXPECT_FALSE(userName.IsAvailable());
    StringLimits limits;
    EXPECT_EQ(userName.GetStringLimits(&limits), E_FAIL);
}

} // namespace
