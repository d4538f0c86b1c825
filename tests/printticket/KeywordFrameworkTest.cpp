/*
 * Tests the keyword table lookups, the factory that turns a name and namespace into a keyword
 * object, and the mapping between setting values and option names that feature keywords share. The
 * table test needs no printer model, while the other tests run on the fixture, which opens a small
 * model and fills in the name strings. A test stores its mapping rows in the resources first and
 * then builds its keyword, since the rows give the names for both ValueToOption and OptionToValue.
 * The later tests also go through the engine, for setting a value, listing options and asking
 * about duplex.
 */
#include <gtest/gtest.h>

#include "printticket/FeatureKeyword.h"
#include "printticket/KeywordFactory.h"
#include "printticket/KeywordTable.h"
#include "printticket/ParameterDefKeyword.h"
#include "printticket/ParameterInitKeyword.h"
#include "tests/printticket/PrintTicketFixture.h"
#include "tests/printticket/TestFeatureKeyword.h"

using namespace PTProvider;

namespace {

constexpr DWORD kPrivateKeysFunction = 9;
constexpr DWORD kPlainFunction = 16;
// Resource id under which the tests store their mapping rows. Keyword() hands the same id to the
// keyword, so rows stored under another id would not be found.
constexpr WORD kKeywordFrameworkTable = 19000;

// Function 9 lets elements carry private keys (element 1 does); function 16
// does not, although its element 1 carries the attribute too.
const char kMappingModel[] =
    "<F f=\"9\" t=\"0\" F=\"0x80000\"><E e=\"1\" D=\"t\" up=\"t\"/><E e=\"2\"/><E e=\"3\"/></F>"
    "<F f=\"16\" t=\"0\" F=\"0\"><E e=\"1\" D=\"t\" up=\"t\"/><E e=\"2\"/></F>";

TEST(KeywordTableTest, RowsVersionsAndNamespaces)
{
    // Row numbers start at 1, and -1 stands for no row. The name and the namespace are matched
    // together, so JobUserName has row 24 in the private namespace and none in the keywords
    // namespace.
    EXPECT_EQ(FindKeywordIndex(u"PageDevmodeSnapshot", kPrivateNamespace), 1);
    EXPECT_EQ(FindKeywordIndex(u"JobBindAllDocuments", kKeywordsNamespace), 16);
    EXPECT_EQ(FindKeywordIndex(u"JobUserName", kPrivateNamespace), 24);
    EXPECT_EQ(FindKeywordIndex(u"JobUserName", kKeywordsNamespace), -1);
    EXPECT_EQ(FindKeywordIndex(u"PageBorderless", kKeywordsNamespace), -1) << "made by tickets, not a row";
    EXPECT_EQ(FindKeywordIndex(nullptr, kKeywordsNamespace), -1);

    KeywordName pair;
    // Rows run from 1 to 24, so 0 and 25 are the nearest numbers outside on either side.
    EXPECT_EQ(GetKeywordByIndex(0, &pair), E_FAIL);
    EXPECT_EQ(GetKeywordByIndex(25, &pair), E_FAIL);
    ASSERT_EQ(GetKeywordByIndex(19, &pair), S_OK);
    EXPECT_EQ(pair, (KeywordName{u"JobBPECalibrationDue", kBpeNamespace}));

    // The list starts with a leftover entry to prove that GetKeywordList replaces the contents. If
    // it appended, the size would be 25 and the first name u"stale".
    KeywordList list{{u"stale", u""}};
    ASSERT_EQ(GetKeywordList(&list), S_OK);
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(list.front().name, u"PageDevmodeSnapshot");
    // The list counts from 0 and the rows from 1, so list[21] is row 22.
    EXPECT_EQ(list[21].name, u"JobCopiesAllDocuments");
    EXPECT_EQ(list[22].name, u"PageImageableSize");

    EXPECT_EQ(GetVersionCount(), 1);
    EXPECT_EQ(GetVersion(0), 1);
    // Version and namespace positions count from 0. Past the end the version lookup gives -1 and
    // the namespace lookup a null pointer, so callers have to check before using the result.
    EXPECT_EQ(GetVersion(1), -1);
    EXPECT_EQ(GetVersion(-1), -1);
    EXPECT_EQ(GetMaxVersion(), 1);
    EXPECT_EQ(GetNamespaceCount(), 2);
    // Wrapping the result in a u16string makes the comparison go by characters instead of by
    // pointer address.
    EXPECT_EQ(std::u16string(GetNamespace(0)), kPrivateNamespace);
    EXPECT_EQ(std::u16string(GetNamespace(1)), kBpeNamespace);
    EXPECT_EQ(GetNamespace(2), nullptr);
    EXPECT_EQ(std::u16string(GetDeviceNamespace()), kPrivateNamespace);
}

// Works on two functions with the same marked element 1, of which just one has the flag that makes
// the mark count. Running the same rows against both shows what the flag changes.
class KeywordFrameworkTest : public zq::test::PrintTicketFixture {
protected:
    void SetUp() override
    {
        PrintTicketFixture::SetUp();
        OpenModel(kMappingModel);
        // The tests write a row as value, public name id, private name id and display name id. Ids
        // 100 to 102 are the public names and 200 to 203 the private ones. Id 999, used in one row
        // further down, has no string here.
        resources.ptStrings = {{100, u"PubOne"},  {101, u"PubTwo"},    {102, u"PubSeven"}, {200, u"PrivOne"},
                               {201, u"PrivTwo"}, {203, u"PrivThree"}, {202, u"PrivSeven"}};
    }
    // The holder is made on the first call and shared by the keywords a test builds after that.
    // Set the mapping table, and open any other model, before calling this.
    std::unique_ptr<zq::test::TestFeatureKeyword> Keyword(DWORD functionId)
    {
        if (!holder)
            MakeHolder();
        return std::make_unique<zq::test::TestFeatureKeyword>(holder.get(), functionId, kKeywordFrameworkTable);
    }
    // Checks the result code itself and returns the option in either case, so a test that expects
    // a failure passes E_FAIL and ignores what comes back.
    KeywordName Option(zq::test::TestFeatureKeyword& keyword, LONG value, HRESULT expected = S_OK)
    {
        KeywordName option;
        EXPECT_EQ(keyword.ValueToOption(value, &option), expected) << "value " << value;
        return option;
    }
    // Unlike Option(), this leaves the result code to the caller, because many tests look for a
    // failure here.
    HRESULT Value(zq::test::TestFeatureKeyword& keyword, const KeywordName& option, LONG* value)
    {
        return keyword.OptionToValue(&option, value);
    }
};

// PageBorderless is created although KeywordTable has no row for it, so the factory's set of names
// is not the table's. JobUserName in the wrong namespace fails just like a name nobody knows.
TEST_F(KeywordFrameworkTest, CreateKeywordMakesTheKeywordsOfTheModuleAndFailsTheOthersAsUnknown)
{
    MakeHolder();
    struct Case {
        const char16_t* name;
        const char16_t* uri;
        bool made;
    };
    // clang-format off
    const Case cases[] = {
        {u"PageDevmodeSnapshot", kPrivateNamespace, true},
        {u"JobCopiesAllDocuments", kKeywordsNamespace, true},
        {u"JobUserName", kPrivateNamespace, true},
        {u"JobBPECalibrationDue", kBpeNamespace, true},
        {u"JobBPELastCalibration", kBpeNamespace, true},
        {u"JobAPPrinterUtilityPath", kBpeNamespace, true},
        {u"PageMediaSize", kKeywordsNamespace, true},
        {u"PageMediaType", kKeywordsNamespace, true},
        {u"PageInputBin", kKeywordsNamespace, true},
        {u"PageImageableSize", kKeywordsNamespace, true},
        {u"PageBorderless", kKeywordsNamespace, true},
        {u"PageFixRedEye", kPrivateNamespace, true},
        {u"JobSorting", kPrivateNamespace, true},
        {u"JobUserName", kKeywordsNamespace, false},
        {u"NoSuchKeyword", kKeywordsNamespace, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new empty pointer for each case, so a keyword found in it can only come from this call
        // and a failed call must leave it null.
        std::unique_ptr<IKeywordRoot> keyword;
        EXPECT_EQ(CreateKeyword(c.name, c.uri, holder.get(), &keyword), c.made ? S_OK : E_FAIL)
            << zq::WideToUtf8(c.name);
        EXPECT_EQ(keyword != nullptr, c.made) << zq::WideToUtf8(c.name);
    }
    std::unique_ptr<IKeywordRoot> snapshot;
    ASSERT_EQ(CreateKeyword(u"PageDevmodeSnapshot", kPrivateNamespace, holder.get(), &snapshot), S_OK);
    // The snapshot keyword is a parameter, with a definition and an initial value, and not a
    // feature. Callers find out which interfaces a keyword has by dynamic_cast from IKeywordRoot,
    // so the casts here stand for that use.
    EXPECT_NE(dynamic_cast<IParameterDefKeyword*>(snapshot.get()), nullptr);
    EXPECT_NE(dynamic_cast<IParameterInitKeyword*>(snapshot.get()), nullptr);
    EXPECT_EQ(dynamic_cast<IFeatureKeyword*>(snapshot.get()), nullptr);
    std::unique_ptr<IKeywordRoot> bpe;
    ASSERT_EQ(CreateKeyword(u"JobBPECalibrationDue", kBpeNamespace, holder.get(), &bpe), S_OK);
    EXPECT_NE(dynamic_cast<IFeatureKeyword*>(bpe.get()), nullptr);
    // The name is a valid one, so the missing output pointer alone causes the failure, and it
    // gives E_INVALIDARG where an unknown name gives E_FAIL.
    EXPECT_EQ(CreateKeyword(u"JobUserName", kPrivateNamespace, holder.get(), nullptr), E_INVALIDARG);
}

TEST_F(KeywordFrameworkTest, PublicIdZeroAlwaysMapsToThePrivateName)
{
    // Public id 0 means that the row has no public name, so string 203 is used with the private
    // namespace. Function 16 has no element 3 and still gets the name, because ValueToOption needs
    // just the row.
    resources.SetTable(kKeywordFrameworkTable, {{3, 0, 203, 0}});
    for (DWORD function : {kPrivateKeysFunction, kPlainFunction}) {
        auto keyword = Keyword(function);
        EXPECT_EQ(Option(*keyword, 3), (KeywordName{u"PrivThree", kPrivateNamespace})) << function;
    }
}

TEST_F(KeywordFrameworkTest, PrivateKeysOfAnElementNameItsOptionBothWays)
{
    // Value 7 has a row but is an element of neither function. Value 5 has no row at all.
    resources.SetTable(kKeywordFrameworkTable, {{1, 100, 200, 0}, {2, 101, 201, 0}, {7, 102, 202, 0}});
    auto keyword = Keyword(kPrivateKeysFunction);
    // Element 1 carries the private key mark and function 9 has the flag, so string 200 is chosen
    // over 100. Element 2 has no mark and keeps its public name, string 101.
    EXPECT_EQ(Option(*keyword, 1), (KeywordName{u"PrivOne", kPrivateNamespace}));
    EXPECT_EQ(Option(*keyword, 2), (KeywordName{u"PubTwo", kKeywordsNamespace}));
    Option(*keyword, 5, E_FAIL);

    LONG value = 0;
    ASSERT_EQ(Value(*keyword, {u"PrivOne", kPrivateNamespace}, &value), S_OK);
    EXPECT_EQ(value, 1);
    // Reading follows the same choice as writing: an option is recognised just by the name that
    // ValueToOption would give it.
    EXPECT_EQ(Value(*keyword, {u"PubOne", kKeywordsNamespace}, &value), E_FAIL)
        << "the public name of a privately keyed element is not recognised";
    EXPECT_EQ(Value(*keyword, {u"PubSeven", kKeywordsNamespace}, &value), E_FAIL)
        << "a value that is no element of the function is never read";
    EXPECT_EQ(Value(*keyword, {u"pubtwo", kKeywordsNamespace}, &value), E_FAIL) << "names compare exactly";

    auto plain = Keyword(kPlainFunction);
    EXPECT_EQ(Option(*plain, 1), (KeywordName{u"PubOne", kKeywordsNamespace})) << "without the flag bit";
    // Without the flag the row alone decides, so 7 comes back although function 16 has only
    // elements 1 and 2. On function 9 the same name was refused above.
    ASSERT_EQ(Value(*plain, {u"PubSeven", kKeywordsNamespace}, &value), S_OK);
    EXPECT_EQ(value, 7);
}

TEST_F(KeywordFrameworkTest, FirstEntryWinsAndAMissingNameStaysEmpty)
{
    // Both directions take the first matching row. Value 2 is in two rows and gets string 101 from
    // the first. String 101 is also in the rows for 2 and 3, and reading it gives 2.
    resources.SetTable(kKeywordFrameworkTable,
                       {{2, 101, 201, 0}, {2, 100, 200, 0}, {3, 101, 203, 0}, {4, 999, 204, 0}});
    auto keyword = Keyword(kPlainFunction);
    EXPECT_EQ(Option(*keyword, 2).name, u"PubTwo");
    LONG value = 0;
    ASSERT_EQ(Value(*keyword, {u"PubTwo", kKeywordsNamespace}, &value), S_OK);
    EXPECT_EQ(value, 2);
    // The row for value 4 points to string 999, which does not exist. The lookup still succeeds
    // and keeps the public namespace, so S_OK does not promise a usable name.
    EXPECT_EQ(Option(*keyword, 4), (KeywordName{u"", kKeywordsNamespace}));
}

TEST_F(KeywordFrameworkTest, TrailingBytesOfATableAreNotAnEntry)
{
    resources.SetTable(kKeywordFrameworkTable, {{1, 100, 200, 0}, {2, 101, 201, 0}});
    // A row is four WORDs, eight bytes. The four bytes added here read as the WORDs 3 and 101,
    // half a row, and they must not turn into a mapping for value 3.
    resources.tables[kKeywordFrameworkTable].insert(resources.tables[kKeywordFrameworkTable].end(), {3, 0, 0x65, 0});
    auto keyword = Keyword(kPlainFunction);
    EXPECT_EQ(keyword->Mapping().size(), 2u);
    Option(*keyword, 3, E_FAIL);
    // Nothing is stored under 19005 in this fixture. The keyword still initializes, with an empty
    // mapping, so a keyword can work without a table.
    auto none = std::make_unique<zq::test::TestFeatureKeyword>(holder.get(), kPlainFunction, 19005);
    EXPECT_EQ(none->initializeResult, S_OK) << "a missing table is no failure";
    EXPECT_TRUE(none->Mapping().empty());
}

TEST_F(KeywordFrameworkTest, CustomOptionNames)
{
    auto keyword = Keyword(kPlainFunction);
    struct Case {
        const char16_t* text;
        HRESULT expected;
        LONG number;
    };
    // The prefix need not be there as a whole: a bare 12 parses, and so does PaperZ7, whose
    // letters all occur in the prefix. A text without digits fails, while an explicit 0 is a valid
    // number. The lowest LONG is written as -2147483647 - 1 because 2147483648 does not fit in an
    // int.
    const Case cases[] = {
        {u"ZQCustomPaperSize12", S_OK, 12},
        {u"ZQCustomPaperSize", E_FAIL, 0},
        {u"ZQCustomPaperSize0", S_OK, 0},
        {u"ZQCustomPaperSizeX", E_FAIL, 0},
        {u"12", S_OK, 12},
        {u"PaperZ7", S_OK, 7},
        {u"ZQCustomPaperSize-3", S_OK, -3},
        // Beyond 32 bits the number is held at the range's end; 2^32 would
        // wrap to 0 (no number) and 2^32 + 7 to 7.
        {u"ZQCustomPaperSize4294967296", S_OK, 2147483647},
        {u"ZQCustomPaperSize4294967303", S_OK, 2147483647},
        {u"ZQCustomPaperSize-4294967303", S_OK, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        // Starts at a number that no case expects, so a successful call that forgets to write its
        // result is noticed.
        LONG number = -99;
        EXPECT_EQ(keyword->ParseCustomOptionName(c.text, &number), c.expected) << zq::WideToUtf8(c.text);
        // After a failure the number is not checked, so callers must not rely on it then.
        if (c.expected == S_OK) {
            EXPECT_EQ(number, c.number) << zq::WideToUtf8(c.text);
        }
    }
    std::u16string name;
    ASSERT_EQ(keyword->MakeCustomOptionName(42, &name), S_OK);
    EXPECT_EQ(name, u"ZQCustomPaperSize42");
    keyword->prefix = u"";
    LONG number = 0;
    EXPECT_EQ(keyword->ParseCustomOptionName(u"12", &number), E_FAIL);
    EXPECT_EQ(keyword->MakeCustomOptionName(1, &name), E_FAIL);
}

TEST_F(KeywordFrameworkTest, SettingTheCurrentValueChangesNothing)
{
    auto keyword = Keyword(kPlainFunction);
    LONG changed = -1;
    // The model starts function 16 on element 1, so setting 1 reports 0 changes and setting 2
    // reports 1. The start value -1 shows that the count is written even when nothing changes.
    ASSERT_EQ(keyword->SetSettingValue(1, &changed, 0), S_OK);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(keyword->SetSettingValue(2, &changed, 0), S_OK);
    EXPECT_EQ(changed, 1);
    LONG value = 0;
    ASSERT_EQ(keyword->GetSettingValue(&value), S_OK);
    EXPECT_EQ(value, 2);
    // Reads the element from the engine as well, to show that the keyword passed the value on
    // instead of just remembering it.
    EXPECT_EQ(CurrentEid(kPlainFunction), 2u);
}

TEST_F(KeywordFrameworkTest, OptionListHoldsSelectableElementsWithTheirDisplayNames)
{
    // Three sources of a name: row 1 has display string 7, row 2 has display id 0 and falls back
    // to the element's own name, and element 3 has no row and is listed with its element name all
    // the same.
    resources.SetTable(kKeywordFrameworkTable, {{1, 100, 200, 7}, {2, 101, 201, 0}});
    resources.strings = {{7, u"From the table"}};
    resources.elementNames = {{{kPrivateKeysFunction, 2}, u"Element two"},
                              {{kPrivateKeysFunction, 3}, u"Element three"}};
    auto keyword = Keyword(kPrivateKeysFunction);
    std::vector<OptionRecord> options;
    ASSERT_EQ(keyword->GetOptions(&options), S_OK);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].displayName, u"From the table");
    EXPECT_EQ(options[1].displayName, u"Element two");
    EXPECT_EQ(options[2].displayName, u"Element three");
    for (const OptionRecord& option : options)
        EXPECT_EQ(option.constraint, kConstraintNone);
    std::u16string text;
    // Element 9 has no name in the resources, so the row decides the result. Value 9 has no row
    // and fails, while value 2 has one and succeeds even though no text can be found for it.
    EXPECT_EQ(keyword->GetOptionDisplayName(9, &text, kPrivateKeysFunction, 9), E_FAIL) << "no entry, no name";
    EXPECT_EQ(keyword->GetOptionDisplayName(2, &text, kPrivateKeysFunction, 9), S_OK) << "entry without display id";
}

TEST_F(KeywordFrameworkTest, DuplexIsOnOnlyWhenItsUnitIsSelectableAndSwitchedOn)
{
    // Adds functions 26 and 164 to the usual model, both starting on element 0. The model is
    // replaced before Keyword() makes the holder, so the keyword sees the new functions.
    OpenModel(std::string(kMappingModel) + "<F f=\"26\" t=\"0\" F=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>"
                                           "<F f=\"164\" t=\"0\" F=\"0\"><E e=\"0\" D=\"t\"/><E e=\"1\"/></F>");
    auto keyword = Keyword(kPlainFunction);
    EXPECT_FALSE(keyword->IsDuplexSelectableAndOn());
    // This one selection is enough to turn the answer from false to true.
    Select(164, 1);
    EXPECT_TRUE(keyword->IsDuplexSelectableAndOn());
}

} // namespace
