/*
 * Pins down the vocabulary that maps short names to ids and back, and the reader that fetches a
 * custom version from XML text or from a compiled image. The tables are checked row by row, and
 * the lookups are then probed at their edges: letter case, length limits, unknown names and null
 * outputs. The reader runs over files held in memory, some made up and some filled from the sample
 * driver's directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "settings/ConfigVocabulary.h"
#include "settings/CustomVersion.h"
#include "tests/settings/MemoryFile.h"

using namespace UICore;

namespace {

// Looks up a whole name. Null in the last place shows that the content type is an optional output.
int ElementId(std::u16string name, SHORT& id) { return ElementIdFromName(name.c_str(), name.size(), &id, nullptr); }

} // namespace

TEST(ConfigVocabularyTest, TablesHaveTheirSizesRangesAndUniqueKeys)
{
    std::set<SHORT> ids;
    std::set<std::u16string> names;
    for (const auto& row : SettingsVocabularyElements) {
        EXPECT_GE(row.id, 10);
        EXPECT_LE(row.id, 534);
        // insert reports false for a value already in the set, so a duplicate fails at the row
        // that repeats it.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(names.insert(row.shortName).second);
    }
    EXPECT_EQ(ids.size(), 84u);
    // Elements and attributes are numbered separately, so the same id may occur in both tables and
    // the sets must start empty again.
    ids.clear();
    names.clear();
    for (const auto& row : SettingsVocabularyAttributes) {
        EXPECT_GE(row.id, 10);
        EXPECT_LE(row.id, 533);
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(names.insert(row.shortName).second);
        EXPECT_NE(row.valueType, ValueDouble);
    }
    EXPECT_EQ(ids.size(), 242u);
    EXPECT_EQ(ids.count(kVocabularyCustomId), 0u);
}

TEST(ConfigVocabularyTest, ElementLookupsMatchShortNamesWithCaseOnly)
{
    struct Case {
        std::u16string name;
        int result;
        SHORT id;
    };
    // F and f are different elements, 42 and 31. An unknown name must overwrite the preset 77 with
    // -1.
    const Case cases[] = {
        {u"F", 1, 42},  {u"f", 1, 31},        {u"E", 1, 43},  {u"c", 1, 25},   {u"PC2", 1, 80},
        {u"cm", 1, 68}, {u"Function", 0, -1}, {u"FF", 0, -1}, {u"PC3", 0, -1},
    };
    for (const Case& c : cases) {
        SHORT id = 77;
        EXPECT_EQ(ElementId(c.name, id), c.result) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(id, c.id);
    }
    SHORT id = 77;
    EXPECT_EQ(ElementIdFromName(u"CAD", 2, &id, nullptr), 0) << "a length shorter than a short name never matches it";
    EXPECT_EQ(id, -1);
    EXPECT_EQ(ElementIdFromName(u"FD", 1, &id, nullptr), 1) << "the length bounds the name to F";
    EXPECT_EQ(id, 42);
    // The name ends at its terminator, so the whole of FD is found, id 50, where a length of 1
    // found F, id 42.
    EXPECT_EQ(ElementIdFromName(u"FD", 40, &id, nullptr), 1) << "a longer length is harmless";
    EXPECT_EQ(id, 50);
    id = 77;
    EXPECT_EQ(ElementIdFromName(u"F", 0, &id, nullptr), 0);
    EXPECT_EQ(id, 77) << "a zero length writes nothing";
    WORD content = 99;
    ASSERT_EQ(ElementIdFromName(u"B", 1, &id, &content), 1);
    EXPECT_EQ(content, ContentBinary);

    const WCHAR* name = nullptr;
    std::size_t length = 0;
    // 9 lies just below the lowest id a row may have and 534, further down, is the highest, so
    // both ends of the range are probed.
    EXPECT_EQ(ElementNameFromId(9, &name, &length, nullptr), 0);
    // Id 42 exists, so here it is the null outputs that cause the 0.
    EXPECT_EQ(ElementNameFromId(42, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ElementNameFromId(534, &name, &length, &content), 1);
    EXPECT_EQ(std::u16string(name), u"AF");
    EXPECT_EQ(length, 2u);
}

TEST(ConfigVocabularyTest, AttributeAndKeywordLookups)
{
    struct Case {
        std::u16string name;
        SHORT id;
        WORD type;
    };
    const Case cases[] = {
        {u"D", 20, ValueKeyword}, {u"S", 16, ValueKeyword},    {u"f", 10, ValueInteger},
        {u"sd", 136, ValueText},  {u"VSC", 533, ValueInteger}, {u"uk2", 217, ValueInteger},
    };
    for (const Case& c : cases) {
        SHORT id = 0;
        WORD type = 99;
        ASSERT_EQ(AttributeIdFromName(c.name.c_str(), c.name.size(), &id, &type), 1);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(type, c.type);
    }
    SHORT id = 0;
    EXPECT_EQ(AttributeIdFromName(u"default", 7, &id, nullptr), 0);
    EXPECT_EQ(id, -1);

    // Keyword attributes store keyword ids: the short texts only.
    struct Keyword {
        std::u16string text;
        int result;
        WORD id;
    };
    // 0 is a valid keyword id, that of f, so a failed lookup is marked with 0xFFFF instead.
    const Keyword keywords[] = {{u"t", 1, 1}, {u"i", 1, 3}, {u"f", 1, 0}, {u"a", 1, 13}, {u"true", 0, 0xFFFF}};
    for (const Keyword& k : keywords) {
        WORD value = 42;
        EXPECT_EQ(ValueKeywordIdFromName(k.text.c_str(), k.text.size(), &value), k.result);
        EXPECT_EQ(value, k.id);
    }
    const WCHAR* name = nullptr;
    EXPECT_EQ(ValueKeywordNameFromId(4, &name, nullptr), 0) << "there is no keyword 4";
    ASSERT_EQ(ValueKeywordNameFromId(12, &name, nullptr), 1);
    EXPECT_EQ(std::u16string(name), u"j");
}

TEST(ConfigVocabularyTest, CustomVersionOfXmlFiles)
{
    // Fills the text up to 300 bytes with spaces, because the reader refuses a file that is too
    // short. The short file case goes without it for that reason.
    auto padded = [](std::string head) {
        head.resize(300, ' ');
        return head;
    };
    struct Case {
        const char* label;
        std::string bytes;
        int result;
        DWORD version;
    };
    // The attribute is found as plain text, so cctmver matches too, and 0x10 gives 16. Fifteen
    // digits without a closing quote fail, while fourteen with one succeed and keep the low 32
    // bits. In the last case the attribute starts at offset 250 of 310 bytes and counts as absent,
    // which is a success with version 0.
    const Case cases[] = {
        {"decimal", padded("<?xml version=\"1.0\"?><c z=\"1\" ctmver=\"12\">"), 1, 12},
        {"hex", padded("<c cctmver=\"0x10\">"), 1, 16},
        {"absent", padded("<c z=\"1\">"), 1, 0},
        {"unterminated", padded("<c ctmver=\"123456789012345"), 0, 0},
        {"fourteen digits", padded("<c ctmver=\"12345678901234\""), 1, static_cast<DWORD>(12345678901234LL)},
        {"short file", "<c ctmver=\"5\"/>", 0, 0},
        {"beyond probe", std::string(250, ' ') + "ctmver=\"7\"" + std::string(50, ' '), 1, 0},
    };
    for (const Case& c : cases) {
        zq::test::MemoryFile file(c.bytes);
        DWORD version = 0xDEAD;
        int result = ReadCustomVersion(&file, 0, &version);
        EXPECT_EQ(result, c.result) << c.label;
        // After a failure the output is left unchecked; the 0 in those rows is only a filler.
        if (c.result == 1) {
            EXPECT_EQ(version, c.version) << c.label;
        }
    }
    zq::test::MemoryFile file(padded("x"));
    EXPECT_EQ(ReadCustomVersion(&file, 0, nullptr), 0);
}

// Each configuration XML of the sample driver (models and style template)
// carries its custom version where the reader looks for it, so that an
// edited file with a higher version replaces its compiled cache.
TEST(ConfigVocabularyTest, TheSampleDriversXmlFilesShowTheirCustomVersion)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZQ_SAMPLE_DRIVER_DIR)) {
        if (entry.path().extension() != ".XML")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The root element's start tag: the first tag that is not the
        // declaration or a comment.
        std::size_t at = 0;
        // The closing marks contain no '<', so the search can resume right at them. An unclosed
        // comment or declaration sets the position to npos, which ends the loop and fails the
        // assertion below.
        while ((at = bytes.find('<', at)) != std::string::npos) {
            if (bytes.compare(at, 4, "<!--") == 0)
                at = bytes.find("-->", at);
            else if (bytes.compare(at, 2, "<?") == 0)
                at = bytes.find("?>", at);
            else
                break;
        }
        ASSERT_NE(at, std::string::npos) << entry.path();
        const std::string tag = bytes.substr(at, bytes.find('>', at) - at);
        std::smatch attribute;
        // Files whose root tag has no decimal ctmver are passed over without being counted, so the
        // minimum at the end guards against a run that checks nothing.
        if (!std::regex_search(tag, attribute, std::regex("\\bctmver=\"([0-9]+)\"")))
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        zq::test::MemoryFile file(bytes);
        DWORD version = 0xDEAD;
        ASSERT_EQ(ReadCustomVersion(&file, kCustomVersionFormatXml, &version), 1);
        EXPECT_EQ(version, std::stoul(attribute[1].str()));
        EXPECT_NE(version, 0u);
        ++checked;
    }
    EXPECT_GE(checked, 2) << "the models and the style template carry a custom version";
}

TEST(ConfigVocabularyTest, CustomVersionOfCompiledImages)
{
    std::string header(64, '\0');
    // Bytes 44 to 47 hold the version, low byte first: 78 56 34 12 reads as 0x12345678.
    header[44] = 0x78;
    header[45] = 0x56;
    header[46] = 0x34;
    header[47] = 0x12;
    zq::test::MemoryFile image(header);
    DWORD version = 0;
    ASSERT_EQ(ReadCustomVersion(&image, kCustomVersionFormatImage, &version), 1);
    EXPECT_EQ(version, 0x12345678u);
    // One byte short of 64 is refused, although the version field is still complete.
    zq::test::MemoryFile shortImage(header.substr(0, 63));
    EXPECT_EQ(ReadCustomVersion(&shortImage, kCustomVersionFormatImage, &version), 0);
}
