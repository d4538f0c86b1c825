/*
 * Reads and writes INI files through the private-profile functions inside a scoped system root.
 * The parameterised fixture stores the same text as ANSI, UTF-16 and UTF-8, and each of its tests
 * runs once per encoding, so one set of expectations has to hold for all three. ReadValue wraps
 * the string query, while DecodeForTest reads the raw file back to see which lines a write left
 * alone. The second fixture starts without a prepared file and covers missing files, rewritten
 * files and writers on several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/FileApi.h"
#include "platform/Ini.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// Each line sets up a case: blanks around values, two kinds of quotes, an empty value, numbers,
// and a repeated section that differs only in case. The text is held as ANSI bytes, with \xe9 as
// the accented e, and the other encodings are derived from it.
const char kIniText[] = "; driver settings\r\n"
                        "[Paths]\r\n"
                        "Data = C:\\ProgramData\\ZQ \r\n"
                        "Quoted=\"  spaced  \"\r\n"
                        "Single='x'\r\n"
                        "Empty=\r\n"
                        "Number=  42\r\n"
                        "Hex=0x1F\r\n"
                        "Negative=-7\r\n"
                        "Word=abc\r\n"
                        "\r\n"
                        "[ Second ]\r\n"
                        "K\xe9y=caf\xe9\r\n"
                        "data=second section\r\n"
                        "[paths]\r\n"
                        "Data=duplicate section is ignored\r\n";

std::string Utf16File(const std::string& ansi)
{
    std::u16string wide = AnsiToWide(ansi);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : wide) {
        // The low byte goes first, as the mark FF FE announces: the letter A becomes 41 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::u16string DecodeForTest(const std::string& bytes)
{
    if (bytes.rfind("\xFF\xFE", 0) == 0) {
        std::u16string text;
        // Starts behind the two-byte mark and ignores an odd byte at the end. The casts to
        // unsigned char keep a byte such as E9 from being sign-extended and spoiling the upper
        // half of the character.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return Utf8ToWide(bytes.substr(3));
    return AnsiToWide(bytes);
}

std::u16string ReadValue(const char16_t* section, const char16_t* key, const char16_t* file, DWORD size = 256,
                         DWORD* result = nullptr, const char16_t* def = u"<default>")
{
    // The buffer is four characters longer than the size passed on and is filled with a marker
    // character. The returned string holds just the n characters reported, without the terminator.
    std::u16string buf(size + 4, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
    if (result)
        *result = n;
    return std::u16string(buf.data(), n);
}

// The bytes are a std::string because UTF-16 text contains zero bytes, at which a plain C string
// would end.
struct Encoded {
    const char* name;
    std::string bytes;
};

class Ini : public ::testing::TestWithParam<Encoded> {
protected:
    void SetUp() override
    {
        SystemRoot();
        fs::create_directories(MapWindowsPath(u"C:\\cfg"));
        // The file is written anew before each test, so changes made by the writing test do not
        // reach the others.
        test::WriteFileBytes(MapWindowsPath(u"C:\\cfg\\d.ini"), GetParam().bytes);
    }
    test::ScopedSystemRoot root_;
};

// The lambda makes the encoding's name part of the test name.
INSTANTIATE_TEST_SUITE_P(Encodings, Ini,
                         ::testing::Values(Encoded{"ansi", kIniText}, Encoded{"utf16", Utf16File(kIniText)},
                                           Encoded{"utf8", "\xEF\xBB\xBF" + WideToUtf8(AnsiToWide(kIniText))}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(Ini, ValuesAreTrimmedQuotesStrippedAndMatchedWithoutCase)
{
    const char16_t* f = u"C:\\cfg\\d.ini";
    struct Case {
        const char16_t* section;
        const char16_t* key;
        std::u16string expected;
    } cases[] = {
        {u"Paths", u"Data", u"C:\\ProgramData\\ZQ"},
        {u"PATHS", u"data", u"C:\\ProgramData\\ZQ"},
        {u"Paths", u"Quoted", u"  spaced  "},
        {u"Paths", u"Single", u"x"},
        {u"Paths", u"Empty", u""},
        {u"second", u"DATA", u"second section"},
        {u"Second", u"K\u00e9y", u"caf\u00e9"},
        {u"Paths", u"Missing", u"<default>"},
        {u"NoSection", u"Data", u"<default>"},
    };
    // "Paths" and "PATHS" must both find the first of the two matching sections; the value in the
    // repeated one at the end must not win.
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.key));
        EXPECT_EQ(ReadValue(c.section, c.key, f), c.expected);
    }
    // Trailing blanks are cut from the default as well, and a null default counts as an empty
    // string.
    EXPECT_EQ(ReadValue(u"Paths", u"Missing", f, 256, nullptr, u"dflt   "), u"dflt");
    EXPECT_EQ(ReadValue(u"Paths", u"Missing", f, 256, nullptr, nullptr), u"");
}

TEST_P(Ini, TruncationResults)
{
    const char16_t* f = u"C:\\cfg\\d.ini";
    DWORD n = 0;
    // "abc" needs 4 characters; with 3 it is cut to "ab" and size-1 comes back.
    EXPECT_EQ(ReadValue(u"Paths", u"Word", f, 4, &n), u"abc");
    EXPECT_EQ(n, 3u);
    std::u16string buf(8, u'#');
    n = GetPrivateProfileStringW(u"Paths", u"Word", u"", buf.data(), 3, f);
    EXPECT_EQ(n, 2u);
    // The expected strings carry an explicit length, because they contain zeros that would
    // otherwise end them early.
    EXPECT_EQ(buf.substr(0, 3), std::u16string(u"ab\0", 3));
    // A default is cut like a stored value: size 5 leaves four characters and the terminator.
    n = GetPrivateProfileStringW(u"Paths", u"Missing", u"long default", buf.data(), 5, f);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(buf.substr(0, 5), std::u16string(u"long\0", 5));

    // Lists: each name terminated, an extra terminator at the end; cut lists answer size-2.
    std::u16string list(64, u'#');
    // The count leaves out the final extra terminator: 6 + 7 + 6 = 19, so 20 characters are
    // compared. The repeated section is listed too, in its own spelling.
    n = GetPrivateProfileSectionNamesW(list.data(), 64, f);
    EXPECT_EQ(list.substr(0, n + 1), std::u16string(u"Paths\0Second\0paths\0\0", 20));
    // Of 9 characters, two are kept for the closing terminators, so the names are cut after 7.
    n = GetPrivateProfileSectionNamesW(list.data(), 9, f);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(list.substr(0, 9), std::u16string(u"Paths\0S\0\0", 9));
    // A null key asks for the key names of the section instead of a value.
    n = GetPrivateProfileStringW(u"Second", nullptr, u"", list.data(), 64, f);
    EXPECT_EQ(list.substr(0, n + 1), std::u16string(u"K\u00e9y\0data\0\0", 10));
    EXPECT_EQ(GetPrivateProfileStringW(u"Second", u"data", u"", list.data(), 0, f), 0u);
}

TEST_P(Ini, IntegersAndSections)
{
    const char16_t* f = u"C:\\cfg\\d.ini";
    EXPECT_EQ(GetPrivateProfileIntW(u"Paths", u"Number", 5, f), 42u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Paths", u"Hex", 5, f), 31u);
    // The function returns an unsigned number, so -7 arrives as its two's complement and needs the
    // cast.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"Paths", u"Negative", 5, f)), -7);
    // The default stands in only for a missing key; a value that is present but has no digits
    // gives 0.
    EXPECT_EQ(GetPrivateProfileIntW(u"Paths", u"Word", 5, f), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Paths", u"Missing", 5, f), 5u);
    std::u16string buf(128, u'#');
    DWORD n = GetPrivateProfileSectionW(u"second", buf.data(), 128, f);
    // The two lines take 9 and 20 characters with their terminators, which makes n 29 and the
    // compared length 30.
    EXPECT_EQ(buf.substr(0, n + 1), std::u16string(u"K\u00e9y=caf\u00e9\0data=second section\0\0", 30));
}

TEST_P(Ini, WritesKeepTheEncodingAndTheOtherLines)
{
    const char16_t* f = u"C:\\cfg\\d.ini";
    std::string before = test::ReadFileBytes(MapWindowsPath(f));
    // Section and key differ from the file in case, yet the existing entry has to be changed, as
    // the read of "Word" below confirms.
    ASSERT_TRUE(WritePrivateProfileStringW(u"paths", u"WORD", u"new \u00e9", f));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Second", u"Added", u"1", f));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Third", u"K", u"v", f));
    // A null value deletes the key.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Paths", u"Hex", nullptr, f));
    std::string after = test::ReadFileBytes(MapWindowsPath(f));
    EXPECT_EQ(after.substr(0, 2), before.substr(0, 2)); // same byte-order mark or none

    EXPECT_EQ(ReadValue(u"Paths", u"Word", f), u"new \u00e9");
    EXPECT_EQ(ReadValue(u"Second", u"Added", f), u"1");
    EXPECT_EQ(ReadValue(u"Third", u"K", f), u"v");
    EXPECT_EQ(ReadValue(u"Paths", u"Hex", f), u"<default>");
    EXPECT_EQ(ReadValue(u"Paths", u"Data", f), u"C:\\ProgramData\\ZQ");
    EXPECT_EQ(ReadValue(u"Second", u"K\u00e9y", f), u"caf\u00e9");

    std::u16string keys(128, u'#');
    DWORD n = GetPrivateProfileStringW(u"Second", nullptr, u"", keys.data(), 128, f);
    // The added key comes last in its own section although other sections follow: 4 + 5 + 6 = 15,
    // plus the closing terminator.
    EXPECT_EQ(keys.substr(0, n + 1), std::u16string(u"K\u00e9y\0data\0Added\0\0", 16));
    // A null key deletes the whole section, and the one behind it must survive.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Second", nullptr, nullptr, f));
    EXPECT_EQ(ReadValue(u"Second", u"data", f), u"<default>");
    EXPECT_EQ(ReadValue(u"Third", u"K", f), u"v");
    std::u16string text = DecodeForTest(test::ReadFileBytes(MapWindowsPath(f)));
    // rfind with position 0 tests for a prefix. The blanks around the Data value are still there,
    // so untouched lines are kept as written and not reformatted.
    EXPECT_EQ(text.rfind(u"; driver settings\r\n[Paths]\r\nData = C:\\ProgramData\\ZQ \r\n", 0), 0u);
    EXPECT_NE(text.find(u"[Third]\r\nK=v\r\n"), std::u16string::npos);
}

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override { SystemRoot(); }
    test::ScopedSystemRoot root_;
};

TEST_F(IniFiles, MissingFileGivesTheDefaultAndANewFileIsEightBit)
{
    SetLastError(0);
    EXPECT_EQ(ReadValue(u"S", u"K", u"C:\\Windows\\none.ini"), u"<default>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A bare file name lives in the Windows folder.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"caf\u00e9", u"new.ini"));
    // The new file has no byte-order mark, and the accented letter is the single byte E9.
    EXPECT_EQ(test::ReadFileBytes(MapWindowsPath(u"C:\\Windows\\new.ini")), "[S]\r\nK=caf\xe9\r\n");
    EXPECT_EQ(ReadValue(u"s", u"k", u"C:\\Windows\\NEW.ini"), u"caf\u00e9");
    // A write creates a missing file but not a missing folder.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"K", u"v", u"C:\\nowhere\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(IniFiles, ARewrittenFileIsReadAgain)
{
    fs::path host = MapWindowsPath(u"C:\\Windows\\c.ini");
    test::WriteFileBytes(host, "[S]\r\nK=one\r\n");
    EXPECT_EQ(ReadValue(u"S", u"K", u"c.ini"), u"one");
    // With the length unchanged, and perhaps the time stamp too, a cached copy judged by those
    // alone would still answer "one".
    test::WriteFileBytes(host, "[S]\r\nK=two\r\n"); // same size, new content
    EXPECT_EQ(ReadValue(u"S", u"K", u"c.ini"), u"two");
}

// Adding a key means reading the file, changing it and writing it back. If two threads overlapped
// there, the later write would drop the other's key, so all 40 distinct keys are looked up
// afterwards.
TEST_F(IniFiles, ConcurrentWritersLoseNoKey)
{
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                std::u16string key = Utf8ToWide("k" + std::to_string(t) + "_" + std::to_string(i));
                WritePrivateProfileStringW(u"S", key.c_str(), u"v", u"w.ini");
            }
        });
    // Reading starts only after all writers have finished.
    for (auto& w : writers)
        w.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            std::u16string key = Utf8ToWide("k" + std::to_string(t) + "_" + std::to_string(i));
            EXPECT_EQ(ReadValue(u"S", key.c_str(), u"w.ini"), u"v") << WideToUtf8(key);
        }
}

} // namespace
