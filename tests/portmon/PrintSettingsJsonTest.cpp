// The PrintSettings object built from the settings record.
#include <gtest/gtest.h>

#include <algorithm>

#include "portmon/HttpClient.h"
#include "tests/fixtures/PortmonTestSupport.h"

namespace zq::test {
namespace {

using Zqcp::CHttpClient;

// Serialises the whole record on each call and picks one member out of the text, so a check
// through it covers the field read, the mapping to a word and the JSON writing together.
std::string Member(const _SPrintSettingsParameter& p, const std::string& key)
{
    return JsonAt(CHttpClient::PrintSettingsJsonText(p), key);
}

// A zeroed record still yields a full object. Zero is a valid choice in the word tables, such as
// Auto, Color or Portrait, and it gives false for the flags and 0 for the numbers.
TEST(PrintSettingsJsonTest, RecordOfZerosGivesTheDefaultWords)
{
    const _SPrintSettingsParameter zero{};
    const std::string json = CHttpClient::PrintSettingsJsonText(zero);
    // The empty path names the outermost object. The count makes a member added to or dropped from
    // the serialiser show here, even when it is not in the list below.
    EXPECT_EQ(JsonKeys(json, "").size(), 63u);
    const std::pair<const char*, const char*> expected[] = {
        {"MediaSizeId", "0"},
        {"Borderless", "false"},
        {"PrintQuality", ""},
        {"PaperSource", "Auto"},
        {"ColorMode", "Color"},
        {"PrintJobColorMode", "Color"},
        {"TwoSidePrinting", "None"},
        {"BindingPosition", "Left"},
        {"BindingStartPage", "Front"},
        {"MultiPage", "None"},
        {"PaperDirection", "Portrait"},
        {"PrintDataDirection", "Portrait"},
        {"OutputUnit", "Auto"},
        {"Staple", "None"},
        {"Punch", "None"},
        {"Fold", "None"},
        {"AutoPrintOrder", "false"},
        {"Calmox", "false"},
        {"ExpandArea", "0"},
        {"PrintOffsetBackLeftUI", "0"},
    };
    // The expected words stand without JSON quotes, which is how JsonAt hands back a text member.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(JsonAt(json, key), value) << key;
    // A member with an empty word is present, not left out.
    const auto keys = JsonKeys(json, "");
    // JsonAt gives empty text both for an absent member and for an empty word, so the loop above
    // cannot tell the two apart for PrintQuality. The key list can.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "PrintQuality"), keys.end());
}

// Every member set, each number its own, so that a member sent from another
// member's field shows in the whole object.
TEST(PrintSettingsJsonTest, ARecordOfDistinctValuesGivesEachMemberItsOwn)
{
    // The values are picked to suit the kind of field. Plain numbers differ from one another,
    // flags get assorted nonzero numbers that come out as true, and coded fields get a number
    // whose word, or lack of one, is known.
    _SPrintSettingsParameter p{};
    p.MediaSizeId = 1001;
    p.MediaTypeId = 1002;
    p.Borderless = 3;
    p.PrintQuality = 2;
    // Paper sources are coded from 256 upwards in these tests: 256 is MP and 258 comes out as
    // Front2.
    p.PaperSource = 258;
    p.ColorMode = 1;
    // 5 has no word in the colour mode table, so this member is expected as the empty word, while
    // ColorMode with 1 gives Mono. The same holds for BindingStartPage with 4 and
    // PrintDataDirection with 7.
    p.PrintJobColorMode = 5;
    p.TwoSidePrinting = 2;
    p.BindingPosition = 1;
    p.FrontMargin = 1010;
    p.BackMargin = -1011;
    p.BindingStartPage = 4;
    p.FaceDown = 5;
    p.ReverseOrder = 6;
    p.Copies = 1014;
    p.Collate = 7;
    p.OutputMediaSizeId = 1016;
    p.PrintDataWidth = 1017;
    p.PrintDataHeight = 1018;
    p.PrintMargin = 1019;
    p.Resolution = 1020;
    p.MultiPage = 9;
    p.UserDefineSizeWidth = 1022;
    p.UserDefineSizeHeight = 1023;
    p.PaperDirection = 1;
    p.PrintDataDirection = 7;
    p.PrintDataNeedReverse = 8;
    p.PrintDataNeedRotate180 = 9;
    p.Scale = 10;
    p.ScaleSize = 1029;
    p.Rotate180 = 11;
    p.BidirectionPrint = 12;
    p.PrintOffsetTop = -1032;
    p.PrintOffsetLeft = 1033;
    p.PaperSaving = 13;
    p.AutoPrintOrder = 14;
    p.OutputUnit = 3;
    p.PaperSort = 15;
    p.ShiftSort = 16;
    p.Staple = 6;
    p.PrintOffsetTopUI = 1040;
    p.PrintOffsetLeftUI = -1041;
    p.BarcodeMode = 42;
    p.Punch = 9;
    p.Fold = 7;
    p.FoldNumber = 45;
    p.Booklet = 46;
    p.ColorIntent = 47;
    // Above 127 on purpose: read as a signed byte, 248 would come out as -8.
    p.Gamma = 248;
    p.Brightness = -49;
    p.Contrast = 50;
    p.Saturation = -51;
    p.RedStrength = 52;
    p.GreenStrength = -53;
    p.BlueStrength = 54;
    p.EnablePrintOffsetBack = 17;
    p.PrintOffsetBackTop = -1056;
    p.PrintOffsetBackLeft = 1057;
    p.PrintOffsetBackTopUI = -1058;
    p.PrintOffsetBackLeftUI = 1059;
    p.Calmox = 18;
    p.TonerInkSave = 19;
    p.ExpandArea = 62;
    // Members in the order of their keys; the text members whose value has no
    // word in its table are the empty word, present all the same.
    const std::string expected =
        R"({"AutoPrintOrder":true,"BackMargin":-1011,"BarcodeMode":42,"BidirectionPrint":true,)"
        R"("BindingPosition":"Top","BindingStartPage":"","BlueStrength":54,"Booklet":46,)"
        R"("Borderless":true,"Brightness":-49,"Calmox":true,"Collate":true,"ColorIntent":47,)"
        R"("ColorMode":"Mono","Contrast":50,"Copies":1014,"EnablePrintOffsetBack":true,)"
        R"("ExpandArea":62,"FaceDown":true,"Fold":"TripleInside4","FoldNumber":45,"FrontMargin":1010,)"
        R"("Gamma":248,"GreenStrength":-53,"MediaSizeId":1001,"MediaTypeId":1002,"MultiPage":"9up",)"
        R"("OutputMediaSizeId":1016,"OutputUnit":"FinisherStitch","PaperDirection":"Landscape",)"
        R"("PaperSaving":true,"PaperSort":true,"PaperSource":"Front2","PrintDataDirection":"",)"
        R"("PrintDataHeight":1018,"PrintDataNeedReverse":true,"PrintDataNeedRotate180":true,)"
        R"("PrintDataWidth":1017,"PrintJobColorMode":"","PrintMargin":1019,)"
        R"("PrintOffsetBackLeft":1057,"PrintOffsetBackLeftUI":1059,"PrintOffsetBackTop":-1056,)"
        R"("PrintOffsetBackTopUI":-1058,"PrintOffsetLeft":1033,"PrintOffsetLeftUI":-1041,)"
        R"("PrintOffsetTop":-1032,"PrintOffsetTopUI":1040,"PrintQuality":"High","Punch":"Right4",)"
        R"("RedStrength":52,"Resolution":1020,"ReverseOrder":true,"Rotate180":true,"Saturation":-51,)"
        R"("Scale":true,"ScaleSize":1029,"ShiftSort":true,"Staple":"Right","TonerInkSave":true,)"
        R"("TwoSidePrinting":"ShortEdge","UserDefineSizeHeight":1023,"UserDefineSizeWidth":1022})";
    // The comparison is of text, so key order and the absence of blanks count as well as the
    // values. A new member has to be put at its sorted place in the literal.
    EXPECT_EQ(CHttpClient::PrintSettingsJsonText(p), expected);
    // Counts the keys of the literal itself, which shows that the expectation lists all 63
    // members.
    EXPECT_EQ(JsonKeys(expected, "").size(), 63u);
}

// Uses bit patterns whose value depends on the width and sign with which a field is read, and
// flags that hold something other than 1.
TEST(PrintSettingsJsonTest, FieldsAreReadWithTheirWidthAndSign)
{
    _SPrintSettingsParameter p{};
    // Brightness and Gamma get the same byte. Signed it is 246 - 256 = -10, unsigned it stays 246.
    p.Brightness = static_cast<std::int8_t>(0xF6);
    p.Gamma = 0xF6;
    // All sixteen bits set is -1 as a signed 16-bit field; an unsigned reading would give 65535.
    p.PrintOffsetBackTop = static_cast<std::int16_t>(0xFFFF);
    // A flag is true for a nonzero value, not just for 1. The 2 here and the 0x80 below both have
    // the lowest bit clear, so a test of that bit alone would fail.
    p.Borderless = 2;
    p.Calmox = 0x80;
    p.PrintJobColorMode = 1;
    p.PrintDataDirection = 1;
    p.AutoPrintOrder = 1;
    p.Copies = 3;
    p.FrontMargin = -12;
    EXPECT_EQ(Member(p, "Brightness"), "-10");
    EXPECT_EQ(Member(p, "Gamma"), "246");
    EXPECT_EQ(Member(p, "PrintOffsetBackTop"), "-1");
    EXPECT_EQ(Member(p, "Borderless"), "true");
    EXPECT_EQ(Member(p, "Calmox"), "true");
    EXPECT_EQ(Member(p, "PrintJobColorMode"), "Mono");
    // ColorMode was left at zero while PrintJobColorMode was set to 1, so this shows that the two
    // are read from separate fields.
    EXPECT_EQ(Member(p, "ColorMode"), "Color");
    EXPECT_EQ(Member(p, "PrintDataDirection"), "Landscape");
    EXPECT_EQ(Member(p, "AutoPrintOrder"), "true");
    EXPECT_EQ(Member(p, "PaperSaving"), "false");
    EXPECT_EQ(Member(p, "Copies"), "3");
    EXPECT_EQ(Member(p, "FrontMargin"), "-12");
}

// Checks the mapping functions directly, mainly at the edges of their tables, where the fallback
// differs from one function to the next.
TEST(PrintSettingsJsonTest, MappingTables)
{
    struct Case {
        std::u16string (*map)(int);
        int value;
        const char16_t* word;
    };
    // Paper source gives the empty word for -1 but Auto for 262 and 511, and page layout falls
    // back to None for 3 and 17. The other functions listed give the empty word for a number they
    // do not know.
    const Case cases[] = {
        {&CHttpClient::PaperSourceStringValue, -1, u""},
        {&CHttpClient::PaperSourceStringValue, 511, u"Auto"},
        {&CHttpClient::PaperSourceStringValue, 262, u"Auto"},
        {&CHttpClient::PaperSourceStringValue, 256, u"MP"},
        {&CHttpClient::PaperSourceStringValue, 507, u"HighCapacityTray"},
        {&CHttpClient::MultiPageStringValue, 3, u"None"},
        {&CHttpClient::MultiPageStringValue, 17, u"None"},
        {&CHttpClient::MultiPageStringValue, 16, u"16up"},
        {&CHttpClient::PrintQualityStringValue, 1, u"Normal"},
        {&CHttpClient::PrintQualityStringValue, 3, u""},
        {&CHttpClient::TwoSidedPrintingStringValue, 2, u"ShortEdge"},
        {&CHttpClient::BindingPositionStringValue, 3, u""},
        {&CHttpClient::BindingPositionStartPageValue, 1, u"Back"},
        {&CHttpClient::OutputUnitStringValue, 3, u"FinisherStitch"},
        {&CHttpClient::OutputUnitStringValue, 4, u""},
        {&CHttpClient::StapleStringValue, 7, u"Top"},
        {&CHttpClient::StapleStringValue, 8, u""},
        {&CHttpClient::ColorModeStringValue, 2, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.map(c.value), c.word) << c.value;
    // The digits in the fold words do not rise with the value: 5 is TripleInside3, 6 is
    // TripleInside2 and 7 is TripleInside4. Sorting that table by word would break the mapping.
    EXPECT_EQ(CHttpClient::FoldStringValue(5), u"TripleInside3");
    EXPECT_EQ(CHttpClient::FoldStringValue(6), u"TripleInside2");
    EXPECT_EQ(CHttpClient::FoldStringValue(8), u"");
    EXPECT_EQ(CHttpClient::PunchStringValue(9), u"Right4");
    EXPECT_EQ(CHttpClient::PunchStringValue(10), u"");
    EXPECT_EQ(CHttpClient::MimeContentTypeStringValue(Zqcp::MIME_CONTENT_TYPE_PNG), u"image/png");
    // The cast forces in a number that has no content type text, and the answer is the empty word.
    EXPECT_EQ(CHttpClient::MimeContentTypeStringValue(static_cast<Zqcp::MIME_CONTENT_TYPE>(1)), u"");
}

} // namespace
} // namespace zq::test
