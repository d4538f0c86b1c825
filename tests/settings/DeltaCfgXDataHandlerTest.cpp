/*
 * Checks the delta document reader through its queries by function id, element id, rule index and
 * section name. Each test opens a document, a sample or one written to a temporary folder, and
 * then compares both the 1 or 0 result and the output parameters, since some outputs change even
 * on a 0. Outputs are often preset to a value no answer gives, so that an unwritten one shows.
 * ConversionFailed() reports on the queries made before it, so its place in a test matters. The
 * last test builds a large document with repeated ids to pin down which entry answers.
 */
#include <gtest/gtest.h>

#include "settings/DeltaCfgXDataHandler.h"
#include "tests/settings/SettingsTestData.h"
#include "tests/support/TestSupport.h"

using namespace UICore;
using zq::test::SettingsData;
using zq::test::WidePath;

namespace {

// GoogleTest builds a new fixture object for each test, so reader_ starts unopened and carries
// nothing over from another test.
class DeltaReaderTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, not the calling test, so a sample that does
    // not open is followed by further failures in the test body.
    void OpenFixture(const char* name) { ASSERT_EQ(reader_.Open(WidePath(SettingsData(name)).c_str()), 1); }
    CDeltaCfgXDataHandler reader_;
};

} // namespace

TEST_F(DeltaReaderTest, HeaderPrefersShortTypeAndReadsNumberForms)
{
    OpenFixture("delta_settings.xml");
    DWORD type = 99;
    DWORD version = 99;
    ASSERT_EQ(reader_.GetHeader(&type, &version), 1);
    EXPECT_EQ(type, 1u) << "T wins over type";
    EXPECT_EQ(version, 0x1Au);

    // A second reader with its own document. The variables still hold the first header's values,
    // so version must be rewritten from 0x1A (26) to 3.
    CDeltaCfgXDataHandler capability;
    ASSERT_EQ(capability.Open(WidePath(SettingsData("delta_capability.xml")).c_str()), 1);
    ASSERT_EQ(capability.GetHeader(&type, &version), 1);
    EXPECT_EQ(type, kDeltaTypeCapability) << "type read when T is missing";
    EXPECT_EQ(version, 3u);
}

TEST_F(DeltaReaderTest, OpenFailsForMissingBareOrNullFiles)
{
    zq::test::ScopedTempDir dir;
    // Function 1 has a status in this document, so the 0 from GetFunctionStatus below comes from
    // the refused Open and not from an absent entry.
    zq::test::WriteFileBytes(dir.path() / "bare.xml", "<z><FS><F f=\"1\" st=\"1\"/></FS></z>");
    CDeltaCfgXDataHandler bare;
    EXPECT_EQ(bare.Open(WidePath(dir.path() / "bare.xml").c_str()), 0) << "a root without attributes";
    DWORD status = 0;
    EXPECT_EQ(bare.GetFunctionStatus(1, &status), 0) << "not open";
    CDeltaCfgXDataHandler missing;
    EXPECT_EQ(missing.Open(WidePath(dir.path() / "none.xml").c_str()), 0);
    EXPECT_EQ(missing.Open(nullptr), 0);
}

TEST_F(DeltaReaderTest, FunctionDefaultsByValueType)
{
    OpenFixture("delta_settings.xml");
    std::vector<DWORD> ids;
    ASSERT_EQ(reader_.GetFunctionIdList(u"FD", &ids), 1);
    // Comparing whole vectors also fixes the order of the ids.
    EXPECT_EQ(ids, (std::vector<DWORD>{10, 11, 12, 13, 14, 15})) << "the entry without fid is left out";

    DWORD eid = 77;
    ASSERT_EQ(reader_.HasFunctionElements(u"FD", 10, &eid), 1);
    EXPECT_EQ(eid, 3u);
    EXPECT_EQ(reader_.HasFunctionElements(u"FD", 99, &eid), 0);

    struct IntCase {
        DWORD fid;
        int result;
        LONG value;
    };
    // A row with result 0 has no integer default, so its value is only a filler that is not
    // compared. Function 15 is different: it succeeds with a real 0, which the preset of -1 tells
    // apart from an unwritten output.
    const IntCase ints[] = {{11, 1, 8}, {12, 1, 16}, {15, 1, 0}, {10, 0, 0}};
    for (const IntCase& c : ints) {
        LONG value = -1;
        EXPECT_EQ(reader_.GetFunctionDefaultInt(c.fid, &eid, &value), c.result) << c.fid;
        if (c.result) {
            EXPECT_EQ(value, c.value) << c.fid;
        }
    }
    double d = 0;
    ASSERT_EQ(reader_.GetFunctionDefaultDouble(14, &eid, &d), 1);
    EXPECT_DOUBLE_EQ(d, 2.5);

    WCHAR small[4];
    // The size goes in as the buffer's capacity in characters and comes back as the length needed.
    // "Department A" has 12 characters, 13 with the terminator, so 4 is refused and exactly 13
    // below is enough.
    DWORD size = 4;
    EXPECT_EQ(reader_.GetFunctionDefaultString(13, &eid, small, &size), 0);
    EXPECT_EQ(size, 13u) << "the size needed, terminator included";
    WCHAR text[13];
    size = 13;
    ASSERT_EQ(reader_.GetFunctionDefaultString(13, &eid, text, &size), 1);
    EXPECT_EQ(std::u16string(text), u"Department A");
}

TEST_F(DeltaReaderTest, StatusesRulesAndAttributes)
{
    OpenFixture("delta_settings.xml");
    DWORD status = 0;
    ASSERT_EQ(reader_.GetFunctionStatus(20, &status), 1);
    EXPECT_EQ(status, 3u);
    EXPECT_EQ(reader_.GetFunctionStatus(21, &status), 0);

    std::vector<DeltaElementStatus> statuses;
    ASSERT_EQ(reader_.GetFunctionElementStatusList(30, &statuses), 1);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1].elementId, 3u);
    EXPECT_EQ(statuses[1].status, 1u);

    // The count includes the rule at index 2, which yields no elements and answers 0 below. A
    // caller looping up to the count must therefore accept a 0 for a single rule.
    EXPECT_EQ(reader_.GetAddProhibitCount(), 3u);
    EXPECT_EQ(reader_.GetDeleteProhibitCount(), 1u);
    std::vector<DeltaProhibitEntry> entries;
    DWORD mid = 0;
    ASSERT_EQ(reader_.GetAddProhibitRule(0, &entries, &mid), 1);
    EXPECT_EQ(mid, 500u);
    ASSERT_EQ(entries.size(), 2u) << "the entry without eid is left out";
    EXPECT_EQ(entries[0].inversion, 1);
    EXPECT_EQ(entries[1].inversion, 0) << "TRUE is not true";
    mid = 42;
    // The vector is reused on purpose: entries[0].inversion was 1 after the first rule and must be
    // 0 now, so results of the earlier call may not linger at the front.
    ASSERT_EQ(reader_.GetAddProhibitRule(1, &entries, &mid), 1);
    EXPECT_EQ(mid, 42u) << "unchanged without m";
    EXPECT_EQ(entries[0].inversion, 0) << "1 is not true";
    EXPECT_EQ(reader_.GetAddProhibitRule(2, &entries, &mid), 0) << "a rule without elements";
    EXPECT_EQ(reader_.GetAddProhibitRule(3, &entries, &mid), 0) << "beyond the count";
    ASSERT_EQ(reader_.GetDeleteProhibitRule(0, &entries), 1);
    EXPECT_EQ(entries[0].functionId, 8u);

    std::vector<DeltaLogPrinterItem> items;
    ASSERT_EQ(reader_.GetLogPrinterData(&items), 1);
    ASSERT_EQ(items.size(), 3u) << "the entry without value is skipped";
    EXPECT_EQ(items[0].value, 0x100);
    EXPECT_EQ(items[1].type, 0u);
    EXPECT_EQ(items[2].type, 3u);
    EXPECT_EQ(std::u16string(items[2].text), u"0123456789012345678901234567890");

    DWORD attribute = 0;
    LONG value = 0;
    ASSERT_EQ(reader_.GetFunctionAttributes(40, &attribute, &value), 1);
    EXPECT_EQ(attribute, 130u);
    EXPECT_EQ(value, 2);
    // Cleared so that the 27 can only come from the failing call. A caller may not assume that
    // outputs are untouched after a 0.
    attribute = 0;
    EXPECT_EQ(reader_.GetFunctionAttributes(41, &attribute, &value), 0);
    EXPECT_EQ(attribute, 27u) << "written although v is missing";

    std::vector<DeltaElementAttributeKey> keys;
    ASSERT_EQ(reader_.GetFunctionElementAttributeList(&keys), 1);
    ASSERT_EQ(keys.size(), 2u);
    // The keys from the list call are passed back unchanged, which ties the listing to the lookup
    // by function and element id.
    ASSERT_EQ(reader_.GetFunctionElementAttribute(keys[0], &attribute, &value), 1);
    EXPECT_EQ(attribute, 115u);
    EXPECT_EQ(value, -3);
    // Absent attributes and skipped entries, such as the missing v of function 41, do not count as
    // failed conversions.
    EXPECT_FALSE(reader_.ConversionFailed());
}

TEST_F(DeltaReaderTest, CapabilitySectionsAndUnconvertibleNumbers)
{
    OpenFixture("delta_capability.xml");
    struct Case {
        const char16_t* name;
        int result;
        DWORD flag;
    };
    // The last row expects 9, the value flag starts with in each round, so a capability that is
    // not found must leave the output alone.
    const Case cases[] = {{u"DMFieldsPrintQuality", 1, 1},
                          {u"MonoPrint2BPP", 1, 0},
                          {u"FormOverLay", 1, 0},
                          {u"DuplexBinPosOldSpec", 0, 9}};
    for (const Case& c : cases) {
        DWORD flag = 9;
        EXPECT_EQ(reader_.GetCapabilityFlag(c.name, &flag), c.result);
        EXPECT_EQ(flag, c.flag);
    }
    std::vector<DWORD> eids;
    ASSERT_EQ(reader_.GetIsotopeFunctionList(u"InputBinElement", &eids), 1);
    EXPECT_EQ(eids, (std::vector<DWORD>{1, 2}));
    DWORD id = 0;
    ASSERT_EQ(reader_.GetIsotopeId(u"InputBinElement", 2, &id), 1);
    EXPECT_EQ(id, 102u);
    // Checked just before the bad query, so that the true value after it can only come from that
    // GetCamouflageId call.
    EXPECT_FALSE(reader_.ConversionFailed());
    EXPECT_EQ(reader_.GetCamouflageId(u"InputBinElement", 4, &id), 0);
    EXPECT_TRUE(reader_.ConversionFailed()) << "12x is not a number: the applier must fail";

    WCHAR small[5];
    // Same in and out use of the size as for string defaults: 5 goes in, the needed 14 comes back.
    DWORD size = 5;
    EXPECT_EQ(reader_.GetCustomDriverInfo(u"CustomDriverVersionString", small, &size), 0);
    EXPECT_EQ(size, 14u);
    // A name that would change the expression is refused, not evaluated.
    EXPECT_EQ(reader_.GetIsotopeFunctionList(u"InputBinElement[@eid='1']|//*", &eids), 0);
    EXPECT_EQ(reader_.GetCapabilityFlag(u"*", &id), 0);
}

// A file of some thousand entries per section, with function ids given twice,
// written in other forms, and rules spread over two sections: every query
// answers what the first matching entry (or, for lists, every matching entry
// in document order) says.
TEST_F(DeltaReaderTest, ManyEntriesAnswerFromTheEntriesOfTheirIds)
{
    constexpr int kCount = 3000;
    std::string fd, fs, es, fa, ea, ap, isotope;
    // Each section derives its numbers from i in its own way, so an answer from the wrong entry
    // shows. For i = 7, FD gives element 8 with value 14, FS status 2, the first ES element status
    // 1, and FA attribute 107 with value -7.
    for (int i = 1; i <= kCount; ++i) {
        const std::string n = std::to_string(i);
        fd += "<F f=\"" + n + "\"><E e=\"" + std::to_string(i + 1) + "\"><V>" + std::to_string(i * 2) + "</V></E></F>";
        fs += "<F f=\"" + n + "\" st=\"" + std::to_string(i % 5) + "\"/>";
        es += "<F f=\"" + n + "\"><E e=\"1\" st=\"" + std::to_string(i % 3) + "\"/><E e=\"2\" st=\"4\"/></F>";
        fa += "<F f=\"" + n + "\" i=\"" + std::to_string(100 + i) + "\" v=\"" + std::to_string(-i) + "\"/>";
        ea += "<E f=\"" + n + "\" e=\"" + std::to_string(i + 7) + "\" i=\"115\" v=\"" + n + "\"/>";
        ap += "<P m=\"" + n + "\"><E f=\"" + n + "\" e=\"1\"/></P>";
        isotope += "<InputBinElement eid=\"" + n + "\" isotope_eid=\"" + std::to_string(i + 1000) + "\"/>";
    }
    // Later entries of an id already given, and ids written another way.
    fd += "<F f=\"5\"><E e=\"999\"><V>999</V></E></F><F f=\"05\"><E e=\"998\"><V>1</V></E></F>";
    // Function 4001 comes first without an element and last with element 44, so the default lookup
    // must go on past an entry of the id that has none.
    fd = "<F f=\"4001\"/>" + fd + "<F f=\"4001\"><E e=\"44\"><V>4</V></E></F>";
    // The later statuses differ from the first ones, which are 7 % 5 = 2 and 8 % 5 = 3, so taking
    // a 4 from here would fail the loop below.
    fs += "<F f=\"7\" st=\"4\"/><F f=\" 8\" st=\"4\"/>";
    // Unlike the single-value queries, the status list gathers from repeated entries, so function
    // 9 ends up with three elements.
    es += "<F f=\"9\"><E e=\"3\" st=\"2\"/></F>";
    fa += "<F f=\"10\" i=\"1\" v=\"1\"/>";
    // Repeats the whole key, since function 11 already has element 11 + 7 = 18. The first value,
    // 11, must win over this 1.
    ea += "<E f=\"11\" e=\"18\" i=\"1\" v=\"1\"/>";
    isotope += "<InputBinElement eid=\"12\" isotope_eid=\"1\"/>";
    const std::string secondRules = "<P m=\"77\"><E f=\"900\" e=\"9\"/></P>";
    const std::string text = "<z T=\"1\" ctmver=\"2\"><FD>" + fd + "</FD><FS>" + fs + "</FS><ES>" + es + "</ES><FA>" +
                             fa + "</FA><EA>" + ea + "</EA><AP>" + ap + "</AP><AP>" + secondRules +
                             "</AP><SetIsotopeIDToFunctionElement>" + isotope + "</SetIsotopeIDToFunctionElement></z>";
    zq::test::ScopedTempDir dir;
    zq::test::WriteFileBytes(dir.path() / "many.xml", text);
    ASSERT_EQ(reader_.Open(WidePath(dir.path() / "many.xml").c_str()), 1);

    for (DWORD fid = 1; fid <= kCount; ++fid) {
        SCOPED_TRACE(fid);
        DWORD eid = 0;
        LONG value = 0;
        ASSERT_EQ(reader_.GetFunctionDefaultInt(fid, &eid, &value), 1);
        EXPECT_EQ(eid, fid + 1);
        EXPECT_EQ(value, static_cast<LONG>(fid * 2)) << "the first entry of the id counts";
        DWORD status = 0;
        ASSERT_EQ(reader_.GetFunctionStatus(fid, &status), 1);
        EXPECT_EQ(status, fid % 5);
        std::vector<DeltaElementStatus> statuses;
        ASSERT_EQ(reader_.GetFunctionElementStatusList(fid, &statuses), 1);
        ASSERT_EQ(statuses.size(), fid == 9 ? 3u : 2u) << "the elements of every entry of the id";
        EXPECT_EQ(statuses[0].status, fid % 3);
        DWORD attribute = 0;
        ASSERT_EQ(reader_.GetFunctionAttributes(fid, &attribute, &value), 1);
        EXPECT_EQ(attribute, 100 + fid);
        EXPECT_EQ(value, -static_cast<LONG>(fid));
        ASSERT_EQ(reader_.GetFunctionElementAttribute({fid, fid + 7}, &attribute, &value), 1);
        EXPECT_EQ(value, static_cast<LONG>(fid));
        // Both halves of the key must match in one entry: for fid 1 the key {1, 9} fails, although
        // function 1 exists with element 8 and element 9 exists under function 2.
        EXPECT_EQ(reader_.GetFunctionElementAttribute({fid, fid + 8}, &attribute, &value), 0);
        DWORD isotopeId = 0;
        ASSERT_EQ(reader_.GetIsotopeId(u"InputBinElement", fid, &isotopeId), 1);
        EXPECT_EQ(isotopeId, fid + 1000);
        std::vector<DeltaProhibitEntry> entries;
        DWORD mid = 0;
        // Rule indexes start at 0 and apply within each AP section. Index 0 thus collects elements
        // from both sections, with m taken from the first, while later indexes find a rule only in
        // the long section.
        ASSERT_EQ(reader_.GetAddProhibitRule(fid - 1, &entries, &mid), 1);
        if (fid == 1) {
            EXPECT_EQ(mid, 1u);
            ASSERT_EQ(entries.size(), 2u) << "the first rule of each section";
            EXPECT_EQ(entries[1].functionId, 900u);
        } else {
            EXPECT_EQ(mid, fid);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].functionId, fid);
        }
    }
    // Rules of both sections are added up: 3000 + 1.
    EXPECT_EQ(reader_.GetAddProhibitCount(), static_cast<DWORD>(kCount + 1));
    DWORD eid = 0;
    LONG value = 0;
    ASSERT_EQ(reader_.GetFunctionDefaultInt(4001, &eid, &value), 1) << "the element of a later entry of the id";
    EXPECT_EQ(eid, 44u);
    EXPECT_EQ(value, 4);
    DWORD status = 0;
    EXPECT_EQ(reader_.GetFunctionStatus(kCount + 1, &status), 0);
    WCHAR text16[8];
    DWORD size = 8;
    EXPECT_EQ(reader_.GetFunctionElementText(u"FD", u"V", kCount + 1, text16, &size), 0);
    // Function 8 is present in FS, but its entries there have no child elements, so the answer is
    // 0.
    EXPECT_EQ(reader_.HasFunctionElements(u"FS", 8, &eid), 0);
    std::vector<DWORD> ids;
    ASSERT_EQ(reader_.GetFunctionIdList(u"FD", &ids), 1);
    // Repeated ids are listed again, not merged: 3000 generated entries plus 5, 05 and the two of
    // 4001.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCount + 4));
    // The forms "05" and " 8" leave no conversion failure behind.
    EXPECT_FALSE(reader_.ConversionFailed());
}
