/*
 * Tests how CStandardFeatureKeyword carries one feature between the settings engine, the option
 * names of a ticket and the capabilities. The fixture opens a model whose function 7 has elements
 * 1, 2 and 12, and supplies names and a mapping table that covers only 1 and 2, so element 12
 * exercises the fallback names. A keyword is built from a row, which selects its variant, and a
 * holder, which gives it the ticket and the settings. The holder must therefore be made before the
 * keyword.
 */
#include <gtest/gtest.h>

#include "printticket/StandardFeatureKeyword.h"
#include "tests/printticket/PrintTicketFixture.h"

using namespace PTProvider;
using zq::ComPtr;

namespace {

// Must agree with the f attribute of the model opened in SetUp, and it is also the key of the
// display names there.
constexpr DWORD kBinFunction = 7;
constexpr WORD kStandardFeatureKeywordTable = 19002;

// A standard keyword whose own read and write can be made to fail, to see
// which of them each validate form calls and what it answers.
class ScriptedKeyword : public CStandardFeatureKeyword {
public:
    using CStandardFeatureKeyword::CStandardFeatureKeyword;

    // A scripted result returns before the base class runs, so a read made to fail leaves the
    // setting untouched. The count rises either way.
    HRESULT ReadFromTicket() override
    {
        ++reads;
        return readResult ? *readResult : CStandardFeatureKeyword::ReadFromTicket();
    }
    HRESULT WriteToTicket(IXMLDOMDocument2* ticket) override
    {
        ++writes;
        return writeResult ? *writeResult : CStandardFeatureKeyword::WriteToTicket(ticket);
    }

    // Empty means the real operation runs; a value replaces it and becomes the answer.
    std::optional<HRESULT> readResult;
    std::optional<HRESULT> writeResult;
    // These count only calls that arrive through the virtual methods. A form that does its work
    // another way leaves them at 0.
    int reads = 0;
    int writes = 0;
};

// The defaults give the common variant. A null prefix turns custom names off, so that only the
// mapping table can name an option.
FeatureKeywordRow BinRow(ValidateForm form = ValidateForm::ReadThenWrite,
                         MissingListAnswer missing = MissingListAnswer::InvalidArgument,
                         const WCHAR* prefix = u"ZQCustomInputBin")
{
    return FeatureKeywordRow{
        u"PageInputBin", kKeywordsNamespace, kBinFunction, kStandardFeatureKeywordTable, form, missing, prefix};
}

class StandardFeatureKeywordTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        // Element 12 has no mapping entry; element 4 is prohibited.
        OpenModel("<F f=\"7\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\"/><E e=\"2\"/><E e=\"12\"/></F>");
        // Strings 1 and 2 are the public names and 3 and 4 the private ones. The entry {2, 2, 4,
        // 0} below thus ties element 2 to Manual and ZQManual, with no display string.
        resources.ptStrings = {{1, u"AutoSelect"}, {2, u"Manual"}, {3, u"ZQAuto"}, {4, u"ZQManual"}};
        resources.SetTable(kStandardFeatureKeywordTable, {{1, 1, 3, 0}, {2, 2, 4, 0}});
        resources.functionNames = {{kBinFunction, u"Paper source"}};
        // Element 12 has a display name although it has no mapping entry, so it can still be
        // listed as an option.
        resources.elementNames = {
            {{kBinFunction, 1}, u"Automatic"}, {{kBinFunction, 2}, u"Bypass"}, {{kBinFunction, 12}, u"Tray 12"}};
    }
    // Replaces the fixture's holder with one over this ticket. The keyword gets a plain pointer to
    // it, so a keyword must not be used after the next call.
    std::unique_ptr<ScriptedKeyword> Bound(const ComPtr<IXMLDOMDocument2>& ticket, const FeatureKeywordRow& row)
    {
        MakeHolder(ticket.get());
        return std::make_unique<ScriptedKeyword>(row, holder.get());
    }
    // The option is passed with its prefix, as in psk:Manual or ns0000:ZQCustomInputBin12, because
    // it goes into the XML as it stands.
    static ComPtr<IXMLDOMDocument2> BinTicket(const std::u16string& option)
    {
        return zq::test::LoadDocument(zq::test::Ticket(u"<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"" +
                                                       option + u"\"/></psf:Feature>"));
    }
};

TEST_F(StandardFeatureKeywordTest, StandardFormsOfTheSimpleOperations)
{
    MakeHolder();
    CStandardFeatureKeyword keyword(BinRow(), holder.get());
    EXPECT_TRUE(keyword.IsInitialized());
    EXPECT_EQ(keyword.FunctionId(), kBinFunction);
    EXPECT_EQ(keyword.Mapping().size(), 2u);
    EXPECT_EQ(keyword.GetSelectionType(), kSelectionPickOne);
    EXPECT_FALSE(keyword.IsHidden());
    // Setting values and option values are the same numbers in the standard form, negative ones
    // included.
    EXPECT_EQ(keyword.ToSettingValue(12), 12);
    EXPECT_EQ(keyword.FromSettingValue(-5), -5);
    std::u16string name;
    ASSERT_EQ(keyword.GetDisplayName(&name), S_OK);
    EXPECT_EQ(name, u"Paper source");
    // These steps have nothing to do in the standard form and answer S_OK even for null arguments.
    EXPECT_EQ(keyword.AddOptionProperties(nullptr, nullptr), S_OK);
    EXPECT_EQ(keyword.AddOptionExtras(nullptr, nullptr), S_OK);
    EXPECT_EQ(keyword.FinishFeature(nullptr), S_OK);
    EXPECT_EQ(keyword.UpdateDevMode(nullptr, 0), S_OK);

    KeywordExtra extra;
    // The size is extra data that the standard form accepts without complaint; the setting still
    // becomes plain element 12.
    extra.size = SIZE{2100, 2970};
    ASSERT_EQ(keyword.SetValue(12, &extra), S_OK);
    EXPECT_EQ(CurrentEid(kBinFunction), 12u);
    LONG value = 0;
    ASSERT_EQ(keyword.GetValue(&value, nullptr), S_OK);
    EXPECT_EQ(value, 12);
}

TEST_F(StandardFeatureKeywordTest, OptionsAreTheSelectableElementsAndAMissingListIsRefusedByVariant)
{
    MakeHolder();
    CStandardFeatureKeyword common(BinRow(), holder.get());
    std::vector<OptionRecord> options;
    ASSERT_EQ(common.GetOptions(&options), S_OK);
    // All three elements are offered, including 12, which the mapping table does not know. They
    // come in the order of the model.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].value, 1);
    EXPECT_EQ(options[2].value, 12);
    EXPECT_EQ(options[2].displayName, u"Tray 12");
    EXPECT_EQ(common.GetOptions(nullptr), E_INVALIDARG);

    // The two keywords differ only in the row's answer to a null list: E_INVALIDARG for the common
    // one, E_FAIL for this one.
    CStandardFeatureKeyword variant(BinRow(ValidateForm::ReadThenWrite, MissingListAnswer::Fail), holder.get());
    EXPECT_EQ(variant.GetOptions(nullptr), E_FAIL);
    ASSERT_EQ(variant.GetOptions(&options), S_OK);
    // The list still holds 3 options from the first keyword, so a count of 3 and not 6 shows that
    // it is replaced, not appended to.
    EXPECT_EQ(options.size(), 3u);
}

TEST_F(StandardFeatureKeywordTest, ValuesOutsideTheTableGetCustomNamesInThePrivateNamespace)
{
    MakeHolder();
    CStandardFeatureKeyword keyword(BinRow(), holder.get());
    KeywordName option;
    // Value 12 is not in the table, so its name is the row's prefix followed by the decimal value,
    // placed in the private namespace.
    ASSERT_EQ(keyword.ValueToOption(12, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"ZQCustomInputBin12", kPrivateNamespace}));
    ASSERT_EQ(keyword.ValueToOption(2, &option), S_OK);
    EXPECT_EQ(option, (KeywordName{u"Manual", kKeywordsNamespace})) << "the table comes first";
    EXPECT_EQ(keyword.ValueToOption(2, nullptr), E_INVALIDARG);

    struct Case {
        KeywordName option;
        HRESULT expected;
        LONG value;
    };
    // Reading is more lenient than writing: the custom name is accepted in either namespace, and
    // the number need not belong to an element, as 0 shows. The prefix without digits is refused.
    const Case cases[] = {
        {{u"AutoSelect", kKeywordsNamespace}, S_OK, 1},          {{u"ZQCustomInputBin12", kPrivateNamespace}, S_OK, 12},
        {{u"ZQCustomInputBin12", kKeywordsNamespace}, S_OK, 12}, {{u"ZQCustomInputBin0", kPrivateNamespace}, S_OK, 0},
        {{u"ZQCustomInputBin", kPrivateNamespace}, E_FAIL, 0},   {{u"Unknown", kKeywordsNamespace}, E_FAIL, 0},
    };
    for (const Case& c : cases) {
        // No case expects -99, so a success that left the value unwritten would be noticed.
        LONG value = -99;
        EXPECT_EQ(keyword.OptionToValue(&c.option, &value), c.expected) << zq::WideToUtf8(c.option.name);
        if (c.expected == S_OK) {
            EXPECT_EQ(value, c.value) << zq::WideToUtf8(c.option.name);
        }
    }
    LONG value = 0;
    EXPECT_EQ(keyword.OptionToValue(nullptr, &value), E_INVALIDARG);

    // Without a prefix only the table names options.
    CStandardFeatureKeyword plain(BinRow(ValidateForm::ReadThenWrite, MissingListAnswer::InvalidArgument, nullptr),
                                  holder.get());
    // The same value and name that worked above now fail in both directions, since the table has
    // no entry for 12.
    EXPECT_EQ(plain.ValueToOption(12, &option), E_FAIL);
    const KeywordName custom{u"ZQCustomInputBin12", kPrivateNamespace};
    EXPECT_EQ(plain.OptionToValue(&custom, &value), E_FAIL);
}

TEST_F(StandardFeatureKeywordTest, ACustomOptionOfATicketSelectsItsElementAndIsWrittenBack)
{
    // The option is in no table, so it can reach element 12 only through the number after the
    // prefix.
    ComPtr<IXMLDOMDocument2> ticket = BinTicket(u"ns0000:ZQCustomInputBin12");
    auto keyword = Bound(ticket, BinRow());
    ASSERT_EQ(keyword->ReadFromTicket(), S_OK);
    EXPECT_EQ(CurrentEid(kBinFunction), 12u);
    // Validation writes the Feature again from the setting, and 12 must turn back into the very
    // name it was read from.
    ASSERT_EQ(keyword->ValidateTicket(ticket.get()), S_OK);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_NE(xml.find("<psf:Feature name=\"psk:PageInputBin\"><psf:Option name=\"ns0000:ZQCustomInputBin12\"/>"
                       "</psf:Feature>"),
              std::string::npos)
        << xml;
}

TEST_F(StandardFeatureKeywordTest, CapabilitiesListEveryOfferedOptionByName)
{
    MakeHolder();
    CStandardFeatureKeyword keyword(BinRow(), holder.get());
    ComPtr<IXMLDOMDocument2> capabilities;
    ASSERT_EQ(holder->XmlHandler()->CreateCapabilitiesDocument(capabilities.put()), S_OK);
    ASSERT_EQ(keyword.WriteToCapabilities(capabilities.get()), S_OK);
    const std::string xml = zq::test::RootXml(capabilities.get());
    // The first two names come from the table and the third from the prefix. The pattern stops
    // after the name attribute, so an option matches with or without child elements.
    for (const char* option : {"psk:AutoSelect", "psk:Manual", "ns0000:ZQCustomInputBin12"})
        EXPECT_NE(xml.find(std::string("<psf:Option name=\"") + option + "\""), std::string::npos) << option << xml;
    EXPECT_NE(xml.find("Paper source"), std::string::npos) << xml;
}

TEST_F(StandardFeatureKeywordTest, ValidateFormsReadAndWriteInTheirOwnWays)
{
    // The expected answer, the number of writes and the final element together tell the forms
    // apart. With a failed read, for example, OwnWriteOnly still writes once and answers S_OK
    // while the setting stays on 1, whereas OwnReadThenWrite also writes once but returns the
    // read's error.
    struct Case {
        const char* label;
        ValidateForm form;
        std::optional<HRESULT> read;
        std::optional<HRESULT> write;
        HRESULT expected;
        int writes;
        DWORD eid; // of the bin function afterwards
    };
    // The ticket asks for element 2; the settings start on 1.
    // clang-format off
    const Case cases[] = {
        {"A reads and writes", ValidateForm::ReadThenWrite, {}, {}, S_OK, 0, 2},
        {"B ignores a failed read", ValidateForm::OwnWriteOnly, E_FAIL, {}, S_OK, 1, 1},
        {"B reports a failed write as E_FAIL", ValidateForm::OwnWriteOnly, {}, E_OUTOFMEMORY, E_FAIL, 1, 2},
        {"B reads through the class", ValidateForm::OwnWriteOnly, {}, {}, S_OK, 1, 2},
        {"C writes the setting after a failed read", ValidateForm::OwnReadThenWrite, E_OUTOFMEMORY, {}, E_OUTOFMEMORY, 1, 1},
        {"C returns a failed write", ValidateForm::OwnReadThenWrite, {}, E_OUTOFMEMORY, E_OUTOFMEMORY, 1, 2},
        {"C reads and writes", ValidateForm::OwnReadThenWrite, {}, {}, S_OK, 1, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        ComPtr<IXMLDOMDocument2> ticket = BinTicket(u"psk:Manual");
        // Earlier cases can leave the setting on 2, so it is put back to 1 each time. Otherwise a
        // read that never happened would look like one that worked.
        Select(kBinFunction, 1);
        auto keyword = Bound(ticket, BinRow(c.form));
        keyword->readResult = c.read;
        keyword->writeResult = c.write;
        EXPECT_EQ(keyword->ValidateTicket(ticket.get()), c.expected) << c.label;
        EXPECT_EQ(keyword->writes, c.writes) << c.label;
        // ReadThenWrite does not go through the overridable read and write, so both counts stay 0
        // although the setting does move to 2.
        EXPECT_EQ(keyword->reads, c.form == ValidateForm::ReadThenWrite ? 0 : 1) << c.label;
        EXPECT_EQ(CurrentEid(kBinFunction), c.eid) << c.label;
    }
}

// An option the keyword cannot map does not stay in a validated ticket: the
// Feature is written with the current setting, and the read's failure is the
// answer.
TEST_F(StandardFeatureKeywordTest, FormAReturnsAFailedReadAndWritesTheSetting)
{
    ComPtr<IXMLDOMDocument2> ticket = BinTicket(u"psk:NoSuchBin");
    // With no prefix and no table entry for NoSuchBin, the option cannot be mapped and the read
    // has to fail.
    auto keyword = Bound(ticket, BinRow(ValidateForm::ReadThenWrite, MissingListAnswer::InvalidArgument, nullptr));
    EXPECT_EQ(keyword->ValidateTicket(ticket.get()), E_FAIL);
    const std::string xml = zq::test::RootXml(ticket.get());
    EXPECT_EQ(xml.find("psk:NoSuchBin"), std::string::npos) << xml;
    // Which option is written does not matter here, only that the Feature still has one after the
    // unknown name is gone.
    EXPECT_NE(xml.find("<psf:Option name="), std::string::npos) << xml;
}

TEST_F(StandardFeatureKeywordTest, EveryValidateFormNeedsADocumentAndAnInitialisedKeyword)
{
    for (ValidateForm form :
         {ValidateForm::ReadThenWrite, ValidateForm::OwnWriteOnly, ValidateForm::OwnReadThenWrite}) {
        ComPtr<IXMLDOMDocument2> ticket = BinTicket(u"psk:Manual");
        auto keyword = Bound(ticket, BinRow(form));
        EXPECT_EQ(keyword->ValidateTicket(nullptr), E_INVALIDARG);
        // Without a holder the keyword never becomes initialised. Validation then fails even with
        // a good document, and it fails before the write is tried.
        ScriptedKeyword loose(BinRow(form), nullptr);
        EXPECT_FALSE(loose.IsInitialized());
        EXPECT_EQ(loose.ValidateTicket(ticket.get()), E_FAIL);
        EXPECT_EQ(loose.writes, 0);
    }
}

TEST_F(StandardFeatureKeywordTest, EveryKeywordStateWordStartsFreshWithEachHolder)
{
    MakeHolder();
    // Fills every word with 7, which is none of the starting values expected below, so a word
    // carried over to the next holder would show.
    for (int word = 0; word < kKeywordStateCount; ++word)
        holder->SetState(static_cast<KeywordState>(word), 7);
    MakeHolder();
    EXPECT_EQ(holder->GetState(KeywordState::MediaTypeChanged), 0);
    // Starts at -1 where the other words start at 0, so clearing the whole state to zero would not
    // be a correct reset.
    EXPECT_EQ(holder->GetState(KeywordState::QualityBeforeMediaType), -1);
    EXPECT_EQ(holder->GetState(KeywordState::InputBinFlagChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::QualityChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::DuplexChanged), 0);
    EXPECT_EQ(holder->GetState(KeywordState::SaddleStitchSelected), 0);
}

} // namespace
