// The PrintSettings object of StartPrint and UpdatePrint and the words of its
// enumerated settings.
#include <cpprest/json.h>

#include <map>

#include "platform/WideString.h"
#include "portmon/HttpClient.h"

namespace {

using web::json::value;

// The word of a value from a fixed table, or `fallback` when the table lacks it.
template <typename Key, std::size_t N>
std::u16string Lookup(const std::pair<Key, const char16_t*> (&table)[N], Key key, const char16_t* fallback = u"")
{
    // Key is deduced from both the table and the argument, so the two must have exactly the same
    // type; that is why the Punch and Fold tables are keyed by unsigned char and the others by
    // int. The scan runs in table order and the first match wins, so a second row with the same
    // key would never be reached.
    for (const auto& [k, word] : table) {
        if (k == key)
            return word;
    }
    // An unknown code is neither an error nor logged here; the caller gets an ordinary string,
    // which is empty unless it passed its own fallback.
    return fallback;
}

// Selects the JSON type a setting is written as. Text settings are stored as numeric codes too and
// become words only when the object is built.
enum class Kind { Number, Boolean, Text };

// One row per JSON member: the key, the JSON type, and how to get the value out of the settings
// structure. A new setting needs only a new row here, plus a word function if it is Text.
struct Member {
    const char* key;
    Kind kind;
    // Widens every field to one integer type, so that fields of different types can share a single
    // table; a bool arrives as 0 or 1.
    std::int64_t (*read)(const _SPrintSettingsParameter&);
    // Must be set for Kind::Text, where it is called without a null check; it is not used for the
    // other kinds and is null there.
    std::u16string (*word)(int);
};

// The lambda captures nothing, so it converts to the plain function pointer that Member::read
// holds. The explicit return type gives every field the same signature, whatever the type of the
// field.
#define ZQ_FIELD(f) [](const _SPrintSettingsParameter& p) -> std::int64_t { return p.f; }

using C = Zqcp::CHttpClient;

// Adapter to the int signature of Member::word, since a pointer to a function taking unsigned char
// does not convert to it. The cast keeps the low eight bits: 256 would become 0 and read as
// "None", while -1 would become 255, which has no word and gives an empty string.
std::u16string PunchWord(int v) { return C::PunchStringValue(static_cast<unsigned char>(v)); }
// The same adapter and the same narrowing as for Punch.
std::u16string FoldWord(int v) { return C::FoldStringValue(static_cast<unsigned char>(v)); }

// In the order the members are added; AutoPrintOrder follows FaceDown.
const Member kMembers[] = {
    {"MediaSizeId", Kind::Number, ZQ_FIELD(MediaSizeId), nullptr},
    {"MediaTypeId", Kind::Number, ZQ_FIELD(MediaTypeId), nullptr},
    {"Borderless", Kind::Boolean, ZQ_FIELD(Borderless), nullptr},
    {"PrintQuality", Kind::Text, ZQ_FIELD(PrintQuality), &C::PrintQualityStringValue},
    {"PaperSource", Kind::Text, ZQ_FIELD(PaperSource), &C::PaperSourceStringValue},
    {"ColorMode", Kind::Text, ZQ_FIELD(ColorMode), &C::ColorModeStringValue},
    {"PrintJobColorMode", Kind::Text, ZQ_FIELD(PrintJobColorMode), &C::ColorModeStringValue},
    {"TwoSidePrinting", Kind::Text, ZQ_FIELD(TwoSidePrinting), &C::TwoSidedPrintingStringValue},
    {"BindingPosition", Kind::Text, ZQ_FIELD(BindingPosition), &C::BindingPositionStringValue},
    {"FrontMargin", Kind::Number, ZQ_FIELD(FrontMargin), nullptr},
    {"BackMargin", Kind::Number, ZQ_FIELD(BackMargin), nullptr},
    {"BindingStartPage", Kind::Text, ZQ_FIELD(BindingStartPage), &C::BindingPositionStartPageValue},
    {"FaceDown", Kind::Boolean, ZQ_FIELD(FaceDown), nullptr},
    {"AutoPrintOrder", Kind::Boolean, ZQ_FIELD(AutoPrintOrder), nullptr},
    {"ReverseOrder", Kind::Boolean, ZQ_FIELD(ReverseOrder), nullptr},
    {"Copies", Kind::Number, ZQ_FIELD(Copies), nullptr},
    {"Collate", Kind::Boolean, ZQ_FIELD(Collate), nullptr},
    {"OutputMediaSizeId", Kind::Number, ZQ_FIELD(OutputMediaSizeId), nullptr},
    {"PrintDataWidth", Kind::Number, ZQ_FIELD(PrintDataWidth), nullptr},
    {"PrintDataHeight", Kind::Number, ZQ_FIELD(PrintDataHeight), nullptr},
    {"PrintMargin", Kind::Number, ZQ_FIELD(PrintMargin), nullptr},
    {"Resolution", Kind::Number, ZQ_FIELD(Resolution), nullptr},
    {"MultiPage", Kind::Text, ZQ_FIELD(MultiPage), &C::MultiPageStringValue},
    {"UserDefineSizeWidth", Kind::Number, ZQ_FIELD(UserDefineSizeWidth), nullptr},
    {"UserDefineSizeHeight", Kind::Number, ZQ_FIELD(UserDefineSizeHeight), nullptr},
    {"PaperDirection", Kind::Text, ZQ_FIELD(PaperDirection), &C::PaperDirectionStringValue},
    {"PrintDataDirection", Kind::Text, ZQ_FIELD(PrintDataDirection), &C::PaperDirectionStringValue},
    {"PrintDataNeedReverse", Kind::Boolean, ZQ_FIELD(PrintDataNeedReverse), nullptr},
    {"PrintDataNeedRotate180", Kind::Boolean, ZQ_FIELD(PrintDataNeedRotate180), nullptr},
    {"Scale", Kind::Boolean, ZQ_FIELD(Scale), nullptr},
    {"ScaleSize", Kind::Number, ZQ_FIELD(ScaleSize), nullptr},
    {"Rotate180", Kind::Boolean, ZQ_FIELD(Rotate180), nullptr},
    {"BidirectionPrint", Kind::Boolean, ZQ_FIELD(BidirectionPrint), nullptr},
    {"PrintOffsetTop", Kind::Number, ZQ_FIELD(PrintOffsetTop), nullptr},
    {"PrintOffsetLeft", Kind::Number, ZQ_FIELD(PrintOffsetLeft), nullptr},
    {"PaperSaving", Kind::Boolean, ZQ_FIELD(PaperSaving), nullptr},
    {"OutputUnit", Kind::Text, ZQ_FIELD(OutputUnit), &C::OutputUnitStringValue},
    {"PaperSort", Kind::Boolean, ZQ_FIELD(PaperSort), nullptr},
    {"ShiftSort", Kind::Boolean, ZQ_FIELD(ShiftSort), nullptr},
    {"Staple", Kind::Text, ZQ_FIELD(Staple), &C::StapleStringValue},
    {"PrintOffsetTopUI", Kind::Number, ZQ_FIELD(PrintOffsetTopUI), nullptr},
    {"PrintOffsetLeftUI", Kind::Number, ZQ_FIELD(PrintOffsetLeftUI), nullptr},
    {"BarcodeMode", Kind::Number, ZQ_FIELD(BarcodeMode), nullptr},
    {"Punch", Kind::Text, ZQ_FIELD(Punch), &PunchWord},
    {"Fold", Kind::Text, ZQ_FIELD(Fold), &FoldWord},
    {"FoldNumber", Kind::Number, ZQ_FIELD(FoldNumber), nullptr},
    {"Booklet", Kind::Number, ZQ_FIELD(Booklet), nullptr},
    {"ColorIntent", Kind::Number, ZQ_FIELD(ColorIntent), nullptr},
    {"Gamma", Kind::Number, ZQ_FIELD(Gamma), nullptr},
    {"Brightness", Kind::Number, ZQ_FIELD(Brightness), nullptr},
    {"Contrast", Kind::Number, ZQ_FIELD(Contrast), nullptr},
    {"Saturation", Kind::Number, ZQ_FIELD(Saturation), nullptr},
    {"RedStrength", Kind::Number, ZQ_FIELD(RedStrength), nullptr},
    {"GreenStrength", Kind::Number, ZQ_FIELD(GreenStrength), nullptr},
    {"BlueStrength", Kind::Number, ZQ_FIELD(BlueStrength), nullptr},
    {"EnablePrintOffsetBack", Kind::Boolean, ZQ_FIELD(EnablePrintOffsetBack), nullptr},
    {"PrintOffsetBackTop", Kind::Number, ZQ_FIELD(PrintOffsetBackTop), nullptr},
    {"PrintOffsetBackLeft", Kind::Number, ZQ_FIELD(PrintOffsetBackLeft), nullptr},
    {"PrintOffsetBackTopUI", Kind::Number, ZQ_FIELD(PrintOffsetBackTopUI), nullptr},
    {"PrintOffsetBackLeftUI", Kind::Number, ZQ_FIELD(PrintOffsetBackLeftUI), nullptr},
    {"Calmox", Kind::Boolean, ZQ_FIELD(Calmox), nullptr},
    {"TonerInkSave", Kind::Boolean, ZQ_FIELD(TonerInkSave), nullptr},
    {"ExpandArea", Kind::Number, ZQ_FIELD(ExpandArea), nullptr},
};
// Stops the build when a row is added or lost without this count being changed. It does not notice
// a repeated key, in which case the later row would overwrite the earlier one in the object.
static_assert(std::size(kMembers) == 63);

#undef ZQ_FIELD

} // namespace

namespace Zqcp {

// Walks the table once and writes a member for every row, so a setting is never left out: zero is
// sent as 0 or false, and a code without a word is sent as that lookup's fallback, possibly an
// empty string.
web::json::value CHttpClient::CreatePrintDataJson(_SPrintSettingsParameter settings)
{
    // Starts as JSON null and becomes an object at the first keyed assignment. The library sorts
    // members by key unless keep_object_element_order is switched on, so the table's order shows
    // in the text only with that setting.
    value object;
    for (const Member& m : kMembers) {
        const std::int64_t field = m.read(settings);
        switch (m.kind) {
        case Kind::Number: object[m.key] = value::number(field); break;
        // Any non-zero value counts as true, so 2 is sent as true, not as a number.
        case Kind::Boolean: object[m.key] = value::boolean(field != 0); break;
        // The word functions take int, so the widened value is narrowed again; a field that fits
        // an int comes back unchanged, including negative codes such as PaperSource -1.
        case Kind::Text: object[m.key] = value::string(zq::WideToUtf8(m.word(static_cast<int>(field)))); break;
        }
    }
    return object;
}

// Codes start at 1, so a zero-initialised setting gives an empty string, not "Normal".
std::u16string CHttpClient::PrintQualityStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{1, u"Normal"}, {2, u"High"}};
    return Lookup(t, v);
}

// Unlike most of the lookups, unknown codes fall back to a real word: 259 gives "Front3", but 300
// gives "Auto".
std::u16string CHttpClient::PaperSourceStringValue(int v)
{
    // The -1 row is needed although its word is empty: without it, -1 would take the fallback and
    // be sent as "Auto".
    static const std::pair<int, const char16_t*> t[] = {
        {-1, u""},        {256, u"MP"},     {257, u"Front1"},           {258, u"Front2"}, {259, u"Front3"},
        {260, u"Front4"}, {261, u"Front5"}, {507, u"HighCapacityTray"}, {511, u"Auto"}};
    return Lookup(t, v, u"Auto");
}

// Serves both ColorMode and PrintJobColorMode, so a change here alters two members.
std::u16string CHttpClient::ColorModeStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"Color"}, {1, u"Mono"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::TwoSidedPrintingStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"None"}, {1, u"LongEdge"}, {2, u"ShortEdge"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::BindingPositionStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"Left"}, {1, u"Top"}, {2, u"Right"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::BindingPositionStartPageValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"Front"}, {1, u"Back"}};
    return Lookup(t, v);
}

// The code is the number in the word, 4 giving "4up". Everything not listed, including 0, 1 and 3,
// gives "None".
std::u16string CHttpClient::MultiPageStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{2, u"2up"}, {4, u"4up"}, {6, u"6up"},
                                                        {8, u"8up"}, {9, u"9up"}, {16, u"16up"}};
    return Lookup(t, v, u"None");
}

// Shared by PaperDirection and PrintDataDirection.
std::u16string CHttpClient::PaperDirectionStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"Portrait"}, {1, u"Landscape"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::OutputUnitStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {
        {0, u"Auto"}, {1, u"Finisher"}, {2, u"FaceUpTray"}, {3, u"FinisherStitch"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::StapleStringValue(int v)
{
    static const std::pair<int, const char16_t*> t[] = {{0, u"None"},  {1, u"LeftTop"},  {2, u"LeftBottom"},
                                                        {3, u"Left"},  {4, u"RightTop"}, {5, u"RightBottom"},
                                                        {6, u"Right"}, {7, u"Top"}};
    return Lookup(t, v);
}

// Codes run in groups of three by side, with the digit rising from 2 to 4: 1 to 3 are Left, 4 to 6
// Top, 7 to 9 Right, so 5 gives "Top3".
std::u16string CHttpClient::PunchStringValue(unsigned char v)
{
    static const std::pair<unsigned char, const char16_t*> t[] = {
        {0, u"None"}, {1, u"Left2"}, {2, u"Left3"},  {3, u"Left4"},  {4, u"Top2"},
        {5, u"Top3"}, {6, u"Top4"},  {7, u"Right2"}, {8, u"Right3"}, {9, u"Right4"}};
    return Lookup(t, v);
}

std::u16string CHttpClient::FoldStringValue(unsigned char v)
{
    // The digits in the TripleInside words do not follow the codes: 5 is "TripleInside3" and 6 is
    // "TripleInside2". Look the word up; don't compute it from the code.
    static const std::pair<unsigned char, const char16_t*> t[] = {
        {0, u"None"},          {1, u"VOut"},          {2, u"VOutWithDualCenter"}, {3, u"VOutInsidePrint"},
        {4, u"TripleInside1"}, {5, u"TripleInside3"}, {6, u"TripleInside2"},      {7, u"TripleInside4"}};
    return Lookup(t, v);
}

// A new MIME_CONTENT_TYPE value needs its own case here, or it yields an empty string.
std::u16string CHttpClient::MimeContentTypeStringValue(MIME_CONTENT_TYPE v)
{
    return v == MIME_CONTENT_TYPE_PNG ? u"image/png" : u"";
}

} // namespace Zqcp
