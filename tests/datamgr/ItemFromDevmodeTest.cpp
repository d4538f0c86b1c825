// The private DEVMODE into the settings, one function at a time: the
// public-wins rules and the texts kept per user.
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/PrivateStrings.h"
#include "platform/DataProtection.h"
#include "platform/DevMode.h"
#include "platform/Memory.h"
#include "platform/Registry.h"
#include "tests/datamgr/ConvDevFixture.h"

using namespace zq::test;
using namespace ConvDev;

namespace {

class ItemFromDevmodeTest : public ConvDevFixture {
protected:
    void Open(DriverLine line)
    {
        rig_ = OpenRig(line);
        ASSERT_NE(nullptr, rig_->converter);
        // Start from the default record the converter writes.
        const BYTE* cached = rig_->converter->CachedDefaultDEVMODE();
        image_.assign(cached, cached + kDevModeSize);
        // The tests write clear texts into the image.
        UnscramblePrivateStrings(image_.data());
    }
    int Load(DWORD id) { return rig_->converter->ConvertZQDEVMODEItemToUICore(image_.data(), id, 0); }
    DWORD Element(DWORD id)
    {
        DWORD eid = 0;
        EXPECT_EQ(S_OK, rig_->engine->GetCurrentElementId(id, &eid, 0)) << id;
        return eid;
    }
    LONG Integer(DWORD id)
    {
        LONG value = 0;
        EXPECT_EQ(S_OK, rig_->engine->UICore::CUICore::GetIntValue(id, &value, nullptr, nullptr, 0)) << id;
        return value;
    }
    std::u16string Text(DWORD id)
    {
        WCHAR buffer[100] = {};
        EXPECT_EQ(S_OK, rig_->engine->UICore::CUICore::GetStringValue(id, buffer, 100, nullptr, 0)) << id;
        return buffer;
    }
    void Lock()
    {
        ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(170, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
        ASSERT_NE(0u, rig_->engine->IsLocked());
    }
    DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(image_.data()); }

    std::unique_ptr<ConverterRig> rig_;
    std::vector<BYTE> image_;
};

} // namespace

TEST_F(ItemFromDevmodeTest, ChangedCopiesWinUnlessTheEngineIsLocked)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_COPIES;
    Public()->dmCopies = 5;
    WriteRecordU16(image_.data(), 2410, 2);
    ASSERT_EQ(1, Load(14));
    EXPECT_EQ(5, Integer(14));
    Lock();
    ASSERT_EQ(1, Load(14));
    EXPECT_EQ(2, Integer(14));
    // Without DM_COPIES, or with 0, the private copy holds.
    Public()->dmFields &= ~DM_COPIES;
    WriteRecordU16(image_.data(), 2410, 3);
    ASSERT_EQ(1, Load(14));
    EXPECT_EQ(3, Integer(14));
}

TEST_F(ItemFromDevmodeTest, AChangedPublicValueRunsTheDependencyPass)
{
    Open(DriverLine::Ink);
    // Media element 2 recommends element 1 of function 2.
    Public()->dmFields |= DM_MEDIATYPE;
    Public()->dmMediaType = 2;
    WriteRecordU16(image_.data(), 364, 0);
    ASSERT_EQ(1, Load(1));
    EXPECT_EQ(2u, Element(1));
    EXPECT_EQ(1u, Element(2));
    // The same element from the private copy is applied plainly.
    ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(2, 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(1, 0, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    WriteRecordU16(image_.data(), 364, 2);
    ASSERT_EQ(1, Load(1));
    EXPECT_EQ(2u, Element(1));
    EXPECT_EQ(0u, Element(2));
}

TEST_F(ItemFromDevmodeTest, APaperMissingFromTheListBecomesTheUserSize)
{
    Open(DriverLine::Ink); // no element 9 among the papers; capability bit 11
    Public()->dmFields |= DM_PAPERSIZE;
    Public()->dmPaperSize = 9;
    WriteRecordU16(image_.data(), 386, 1);
    ASSERT_EQ(1, Load(9));
    EXPECT_EQ(256u, Element(9));
    EXPECT_EQ(256, Public()->dmPaperSize);
}

TEST_F(ItemFromDevmodeTest, UserSizesFromThePublicFields)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    Public()->dmPaperSize = 256;
    Public()->dmPaperWidth = 2100;
    Public()->dmPaperLength = 2970;
    WriteRecordU16(image_.data(), 400, 2159);
    WriteRecordU16(image_.data(), 402, 2794);
    for (DWORD id : {10u, 11u, 12u, 13u}) {
        ASSERT_EQ(1, Load(id)) << id;
    }
    EXPECT_EQ(2100, Integer(10));
    EXPECT_EQ(2970, Integer(11));
    EXPECT_EQ(827, Integer(12));
    EXPECT_EQ(1169, Integer(13));
    // Sizes equal to the private copy apply the stored fields.
    WriteRecordU16(image_.data(), 400, 2100);
    WriteRecordU16(image_.data(), 402, 2970);
    WriteRecordU16(image_.data(), 404, 900);
    ASSERT_EQ(1, Load(12));
    EXPECT_EQ(900, Integer(12));
}

TEST_F(ItemFromDevmodeTest, PresetQualitiesOfThePublicField)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_PRINTQUALITY;
    Public()->dmPrintQuality = DMRES_MEDIUM;
    WriteRecordU16(image_.data(), 370, 3);
    SetBits(image_.data(), 2316, Bit(1), true);
    ASSERT_EQ(1, Load(3));
    EXPECT_EQ(9u, Element(3));
    // A quality that the resolution's copy does not match leaves it alone.
    Public()->dmPrintQuality = DMRES_LOW;
    WriteRecordU16(image_.data(), 374, 4);
    ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(5, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    ASSERT_EQ(1, Load(5));
    EXPECT_EQ(1u, Element(5));
    WriteRecordU16(image_.data(), 370, 2);
    ASSERT_EQ(1, Load(5));
    EXPECT_EQ(4u, Element(5));
}

TEST_F(ItemFromDevmodeTest, DotsPerInchSearchTheResolutionsBackwards)
{
    Open(DriverLine::Page);
    Public()->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    Public()->dmPrintQuality = 300;
    Public()->dmYResolution = 300;
    WriteRecordU16(image_.data(), 276, 16);
    WriteRecordU16(image_.data(), 374, 2);
    WriteRecordU16(image_.data(), 376, 600);
    WriteRecordU16(image_.data(), 378, 600);
    ASSERT_EQ(1, Load(5));
    // Elements 1 and 5 both print at 300 by 300; the last in the list wins.
    EXPECT_EQ(5u, Element(5));
    EXPECT_EQ(16u, Element(132));
    // Quality element 0 is selectable: the dots choose it.
    ASSERT_EQ(1, Load(3));
    EXPECT_EQ(0u, Element(3));
}

TEST_F(ItemFromDevmodeTest, DotsPerInchFindTheQualityThatRecommendsThem)
{
    Open(DriverLine::Ink); // quality has no element 0
    Public()->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    Public()->dmPrintQuality = 1200;
    Public()->dmYResolution = 1200;
    WriteRecordU16(image_.data(), 370, 3);
    ASSERT_EQ(1, Load(3));
    EXPECT_EQ(4u, Element(3)); // element 4 recommends 1200 by 1200
    Public()->dmPrintQuality = 700;
    ASSERT_EQ(1, Load(3));
    EXPECT_EQ(3u, Element(3));
}

TEST_F(ItemFromDevmodeTest, AutomaticColourAndAMonoRequest)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_COLOR;
    WriteRecordU16(image_.data(), 368, 3);
    Public()->dmColor = 1;
    ASSERT_EQ(1, Load(6));
    EXPECT_EQ(1u, Element(6));
    Public()->dmColor = 2;
    ASSERT_EQ(1, Load(6));
    EXPECT_EQ(3u, Element(6));
}

TEST_F(ItemFromDevmodeTest, PublicDuplexTurnsTwoSidedPrintingOn)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_DUPLEX;
    Public()->dmDuplex = 2;
    SetBits(image_.data(), 1508, Bit(12), false);
    ASSERT_EQ(1, Load(26));
    EXPECT_EQ(1u, Element(26));
    Public()->dmDuplex = 1;
    SetBits(image_.data(), 1508, Bit(12) | Bit(13), true);
    ASSERT_EQ(1, Load(26));
    EXPECT_EQ(0u, Element(26));
}

TEST_F(ItemFromDevmodeTest, OrientationCollateAndSourceFromThePublicFields)
{
    Open(DriverLine::Ink);
    Public()->dmFields |= DM_ORIENTATION | DM_COLLATE | DM_DEFAULTSOURCE;
    Public()->dmOrientation = 2;
    Public()->dmCollate = 1;
    Public()->dmDefaultSource = 257; // shown for element 15
    WriteRecordU16(image_.data(), 380, 7);
    ASSERT_EQ(1, Load(16));
    ASSERT_EQ(1, Load(15));
    ASSERT_EQ(1, Load(7));
    EXPECT_EQ(2u, Element(16));
    EXPECT_EQ(1u, Element(15));
    EXPECT_EQ(15u, Element(7));
    // A source the function does not have keeps the private copy.
    Public()->dmDefaultSource = 99;
    ASSERT_EQ(1, Load(7));
    EXPECT_EQ(7u, Element(7));
    // Bit 17 of the word at 2308 keeps the private collate bit.
    SetBits(image_.data(), 2308, Bit(17), true);
    Public()->dmCollate = 0;
    SetBits(image_.data(), 1508, Bit(0), true);
    ASSERT_EQ(1, Load(15));
    EXPECT_EQ(1u, Element(15));
}

TEST_F(ItemFromDevmodeTest, AMissingUserPresetIsNotAFailure)
{
    Open(DriverLine::Ink);
    WriteRecordU32(image_.data(), 2304, 10005);
    EXPECT_EQ(1, Load(111));
    EXPECT_EQ(0u, Element(111));
}

TEST_F(ItemFromDevmodeTest, FunctionsWithoutAFieldGetElementZero)
{
    Open(DriverLine::Ink);
    ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(803, 1, nullptr, 0, 0, 0, 1, nullptr, 0, 0));
    EXPECT_EQ(1, Load(803));
    EXPECT_EQ(0u, Element(803));
    // No element 0: the function stays as it is and the item succeeds.
    EXPECT_EQ(1, Load(807));
    EXPECT_EQ(1u, Element(807));
}

TEST_F(ItemFromDevmodeTest, ColourByItsBytes)
{
    Open(DriverLine::Page);
    image_[2394] = 0;
    image_[2393] = 0;
    image_[2392] = 255;
    ASSERT_EQ(1, Load(812));
    EXPECT_EQ(3u, Element(812));
    image_[2393] = 1;
    EXPECT_EQ(0, Load(812));
}

TEST_F(ItemFromDevmodeTest, TextsFromTheImage)
{
    Open(DriverLine::Ink);
    WriteWideField(image_.data(), 3644, 22, u"Accounting");
    const char utf8[] = "zo\xc3\xab@corp";
    std::memcpy(image_.data() + 3536, utf8, sizeof(utf8));
    ASSERT_EQ(1, Load(811));
    ASSERT_EQ(1, Load(802));
    EXPECT_EQ(u"Accounting", Text(811));
    EXPECT_EQ(u"zo\u00eb@corp", Text(802));
    // A UTF-8 field without a terminator fails.
    std::memset(image_.data() + 3536, 'x', 84);
    EXPECT_EQ(0, Load(802));
}

namespace {

void ItemFromDevmodeStoreUserValue(const std::u16string& name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"SOFTWARE\\ORVIX\\PRINTER\\") + kDriverName;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())));
    RegCloseKey(key);
}

std::vector<BYTE> Utf16Bytes(const std::u16string& text)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(char16_t));
}

std::vector<BYTE> Protected(const std::u16string& text)
{
    std::vector<BYTE> clear = Utf16Bytes(text);
    DATA_BLOB in{static_cast<DWORD>(clear.size()), clear.data()};
    DATA_BLOB out{0, nullptr};
    EXPECT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    std::vector<BYTE> blob(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return blob;
}

} // namespace

TEST_F(ItemFromDevmodeTest, RestrictedFunctionTextsPreferThePerUserValues)
{
    Open(DriverLine::Ink);
    WriteWideField(image_.data(), 3276, 16, u"imageuser");
    WriteWideField(image_.data(), 3308, 21, u"imagepassword");
    ASSERT_EQ(1, Load(451));
    ASSERT_EQ(1, Load(452));
    EXPECT_EQ(u"imageuser", Text(451));
    EXPECT_EQ(u"imagepassword", Text(452));

    ItemFromDevmodeStoreUserValue(u"ZQRFUM", REG_SZ, Utf16Bytes(u"carol"));
    ItemFromDevmodeStoreUserValue(u"ZQRFPW", REG_BINARY, Protected(u"s3cret!"));
    ASSERT_EQ(1, Load(451));
    ASSERT_EQ(1, Load(452));
    EXPECT_EQ(u"carol", Text(451));
    EXPECT_EQ(u"s3cret!", Text(452));
    // The per-user password is not written into the image.
    EXPECT_EQ(u"imagepassword", ReadWideField(image_.data(), 3308, 21));

    // A value that does not unprotect falls back to the image.
    std::vector<BYTE> tampered = Protected(u"s3cret!");
    tampered.back() ^= 0x40;
    ItemFromDevmodeStoreUserValue(u"ZQRFPW", REG_BINARY, tampered);
    ASSERT_EQ(1, Load(452));
    EXPECT_EQ(u"imagepassword", Text(452));

    // A password longer than the field is cut to what it holds with its end.
    ItemFromDevmodeStoreUserValue(u"ZQRFPW", REG_BINARY, Protected(u"abcdefghijklmnopqrstuvw"));
    ASSERT_EQ(1, Load(452));
    EXPECT_EQ(u"abcdefghijklmnopqrst", Text(452));
}

// Every public field the converter reads is read only when the record
// declares it (dmFields): the same value undeclared leaves the function as
// the private copy gives it. Each row shows first that the declared field
// does reach its function, so that a row cannot pass by reading nothing.
// A user size's width and length are read when any of the three size bits
// is declared, and only then.
TEST_F(ItemFromDevmodeTest, EachPublicFieldIsTakenOnlyWhenDeclared)
{
    constexpr DWORD kSizeBits = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    struct Row {
        const char* field;
        DriverLine line;
        DWORD bit;       // the field's bit, declared or not
        DWORD alongside; // bits declared in both runs
        DWORD function;
        bool integer; // an integer function (else a list's element)
        std::function<void(DEVMODEW&)> shown;
        std::function<void(BYTE*)> stored;
    };
    const auto nothing = [](BYTE*) {};
    // A user size of 210 x 297 mm shown, 215.9 x 279.4 mm stored.
    const auto userSizeShown = [](DEVMODEW& dm) {
        dm.dmPaperSize = 256;
        dm.dmPaperWidth = 2100;
        dm.dmPaperLength = 2970;
    };
    const auto userSizeStored = [](BYTE* image) {
        WriteRecordU16(image, 400, 2159);
        WriteRecordU16(image, 402, 2794);
    };
    const Row rows[] = {
        {"copies", DriverLine::Ink, DM_COPIES, 0, 14, true, [](DEVMODEW& dm) { dm.dmCopies = 5; },
         [](BYTE* image) { WriteRecordU16(image, 2410, 2); }},
        {"media type", DriverLine::Ink, DM_MEDIATYPE, 0, 1, false, [](DEVMODEW& dm) { dm.dmMediaType = 2; },
         [](BYTE* image) { WriteRecordU16(image, 364, 0); }},
        {"paper size", DriverLine::Ink, DM_PAPERSIZE, 0, 9, false, [](DEVMODEW& dm) { dm.dmPaperSize = 9; },
         [](BYTE* image) { WriteRecordU16(image, 386, 1); }},
        {"paper width", DriverLine::Ink, kSizeBits, 0, 10, true, userSizeShown, userSizeStored},
        {"paper length", DriverLine::Ink, kSizeBits, 0, 11, true, userSizeShown, userSizeStored},
        {"print quality", DriverLine::Ink, DM_PRINTQUALITY, 0, 3, false,
         [](DEVMODEW& dm) { dm.dmPrintQuality = DMRES_MEDIUM; },
         [](BYTE* image) {
             WriteRecordU16(image, 370, 3);
             SetBits(image, 2316, Bit(1), true);
         }},
        {"vertical resolution", DriverLine::Page, DM_YRESOLUTION, DM_PRINTQUALITY, 5, false,
         [](DEVMODEW& dm) {
             dm.dmPrintQuality = 300;
             dm.dmYResolution = 300;
         },
         [](BYTE* image) {
             WriteRecordU16(image, 374, 2);
             WriteRecordU16(image, 376, 600);
             WriteRecordU16(image, 378, 600);
         }},
        {"colour", DriverLine::Ink, DM_COLOR, 0, 6, false, [](DEVMODEW& dm) { dm.dmColor = 1; },
         [](BYTE* image) { WriteRecordU16(image, 368, 3); }},
        {"two-sided", DriverLine::Ink, DM_DUPLEX, 0, 26, false, [](DEVMODEW& dm) { dm.dmDuplex = 2; },
         [](BYTE* image) { SetBits(image, 1508, Bit(12), false); }},
        {"orientation", DriverLine::Ink, DM_ORIENTATION, 0, 16, false, [](DEVMODEW& dm) { dm.dmOrientation = 2; },
         nothing},
        {"collate", DriverLine::Ink, DM_COLLATE, 0, 15, false, [](DEVMODEW& dm) { dm.dmCollate = 1; }, nothing},
        {"paper source", DriverLine::Ink, DM_DEFAULTSOURCE, 0, 7, false, [](DEVMODEW& dm) { dm.dmDefaultSource = 257; },
         [](BYTE* image) { WriteRecordU16(image, 380, 7); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        // The function after loading a record whose public part shows the
        // row's value (or the converter's own default) with `fields` declared.
        const auto load = [&](bool show, DWORD fields) -> LONG {
            Open(row.line);
            row.stored(image_.data());
            if (show)
                row.shown(*Public());
            Public()->dmFields = (Public()->dmFields & ~(row.bit | row.alongside)) | fields;
            EXPECT_EQ(1, Load(row.function));
            return row.integer ? Integer(row.function) : static_cast<LONG>(Element(row.function));
        };
        const LONG privateCopy = load(false, row.alongside);
        ASSERT_NE(load(true, row.alongside | row.bit), privateCopy) << "the declared field reaches its function";
        EXPECT_EQ(load(true, row.alongside), privateCopy) << "the undeclared field is not read";
    }
}

// The binding edge read from a record is fitted to the sheet the page is
// printed on: the output paper while the page is fitted onto one, and a
// custom size by its own width and length. A long-edge record of a banner
// (wider than long) fitted onto Letter binds on Letter's long edge, the left;
// a custom size wider than long binds on its long edge, the top.
TEST_F(ItemFromDevmodeTest, TheBindingEdgeFitsTheSheetThePageIsPrintedOn)
{
    constexpr DWORD kLeft = 0, kTop = 2;
    const struct {
        const char* name;
        std::vector<std::pair<DWORD, LONG>> engine; // set before the edge is read, as the record's
        short paperSize;
        DWORD edge;
    } cases[] = {
        {"a banner fitted onto Letter", {{9, 300}, {34, 1}, {35, 1}}, 300, kLeft},
        {"a banner printed as it is", {{9, 300}, {34, 0}, {35, 300}}, 300, kTop},
        {"a custom size wider than long", {{9, 256}, {34, 0}, {35, 256}, {10, 2970}, {11, 2100}}, 256, kTop},
        {"a custom size longer than wide", {{9, 256}, {34, 0}, {35, 256}, {10, 2100}, {11, 2970}}, 256, kLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(DriverLine::Ink);
        for (const auto& [id, value] : c.engine) {
            if (rig_->engine->GetFunctionType(id) == UICore::FunctionValueType::Integer)
                ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetIntValue(id, value, nullptr, 0)) << id;
            else
                ASSERT_EQ(S_OK, rig_->engine->UICore::CUICore::SetCurrentElement(id, static_cast<DWORD>(value), nullptr,
                                                                                 0, 0, 0, 1, nullptr, 0, 0))
                    << id;
        }
        Public()->dmFields |= DM_DUPLEX | DM_PAPERSIZE | DM_ORIENTATION;
        Public()->dmDuplex = DMDUP_VERTICAL;
        Public()->dmOrientation = DMORIENT_PORTRAIT;
        Public()->dmPaperSize = c.paperSize;
        SetBits(image_.data(), 1508, Bit(12) | Bit(13), true);
        WriteRecordU16(image_.data(), ItemPlace::Function27, static_cast<WORD>(kLeft));
        ASSERT_EQ(1, Load(27));
        EXPECT_EQ(c.edge, Element(27));
    }
}
