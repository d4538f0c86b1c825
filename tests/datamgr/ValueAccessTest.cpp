// The value access of the converter and the printer's stored default DEVMODEs.
#include "datamgr/ConvDevCommon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datamgr/FieldText.h"
#include "platform/DevMode.h"
#include "platform/spooler/Printers.h"
#include "services/PrinterDataHelpers.h"
#include "tests/datamgr/ConvDevFixture.h"

using namespace zq::test;
using namespace ConvDev;
using UICore::FunctionValueType::Integer;
using UICore::FunctionValueType::List;
using UICore::FunctionValueType::String;

namespace {

// Checks the converter's typed value and text access, the conversion of texts to bytes, and the
// storing of settings into the printer's default DEVMODEs. Each fixture test opens its own Ink
// rig, changes settings through Converter() and reads them back through the same converter or from
// the DEVMODEs the spooler holds at levels 8 and 9. Functions are addressed by number and value
// type: 14 is an integer, 482 a double, 2 a list and 802 a text. The calls answer 1 for success
// and 0 for a refusal.
class ValueAccessTest : public ConvDevFixture {
protected:
    void SetUp() override
    {
        ConvDevFixture::SetUp();
        rig_ = OpenRig(DriverLine::Ink);
        // A fatal failure in SetUp keeps the test body from running, so Converter() can
        // dereference the pointer without a check of its own.
        ASSERT_NE(nullptr, rig_->converter);
    }
    CConvDevCommon& Converter() { return *rig_->converter; }
    std::unique_ptr<ConverterRig> rig_;
};

} // namespace

TEST_F(ValueAccessTest, ValuesByTypeThroughBothViews)
{
    LONG value = 0;
    double real = 0;
    ASSERT_EQ(1, Converter().SetSettingValue(14, Integer, 6, 0.0, 0, 0));
    // The last two arguments are the default flag and the view: 0, 0 gives back the 6 just set,
    // while a 1 in the fifth place gives the default 1.
    ASSERT_EQ(1, Converter().GetSettingValue(14, Integer, &value, nullptr, 0, 0));
    EXPECT_EQ(6, value);
    // The plain view's default is the model's, whatever the current value.
    ASSERT_EQ(1, Converter().GetSettingValue(14, Integer, &value, nullptr, 1, 0));
    EXPECT_EQ(1, value);
    ASSERT_EQ(1, Converter().GetSettingValue(14, Integer, &value, nullptr, 1, 1));
    EXPECT_EQ(1, value);
    ASSERT_EQ(1, Converter().SetSettingValue(482, UICore::FunctionValueType::Double, 0, 3.75, 0, 0));
    ASSERT_EQ(1, Converter().GetSettingValue(482, UICore::FunctionValueType::Double, nullptr, &real, 0, 0));
    // Exact comparison holds because 3.75 and 2.5 have exact binary forms.
    EXPECT_EQ(3.75, real);
    ASSERT_EQ(1, Converter().GetSettingValue(482, UICore::FunctionValueType::Double, nullptr, &real, 1, 0));
    EXPECT_EQ(2.5, real);
    ASSERT_EQ(1, Converter().SetSettingValue(2, List, 2, 0.0, 0, 0));
    // Set through view 0 and read through view 1: both views show the same current value.
    ASSERT_EQ(1, Converter().GetSettingValue(2, List, &value, nullptr, 0, 1));
    EXPECT_EQ(2, value);
    // Missing outputs, a wrong type and a missing function fail.
    EXPECT_EQ(0, Converter().GetSettingValue(2, List, nullptr, &real, 0, 0));
    EXPECT_EQ(0, Converter().GetSettingValue(482, UICore::FunctionValueType::Double, &value, nullptr, 0, 0));
    // Both outputs are supplied, so the type alone, Double for the integer 14, causes the refusal.
    EXPECT_EQ(0, Converter().GetSettingValue(14, UICore::FunctionValueType::Double, &value, &real, 0, 0));
    EXPECT_EQ(0, Converter().GetSettingValue(999, List, &value, nullptr, 0, 0));
    EXPECT_EQ(0, Converter().SetSettingValue(14, String, 1, 0.0, 0, 0));
}

TEST_F(ValueAccessTest, AnElementTheFunctionLacksChangesNothing)
{
    ASSERT_EQ(1, Converter().SetSettingValue(2, List, 1, 0.0, 0, 0));
    // The answer is 1 although 77 is no element of function 2, so a caller learns of the skipped
    // change only by reading back. Starting from 1 tells "unchanged" apart from the default 0.
    EXPECT_EQ(1, Converter().SetSettingValue(2, List, 77, 0.0, 0, 0));
    LONG value = 0;
    ASSERT_EQ(1, Converter().GetSettingValue(2, List, &value, nullptr, 0, 0));
    EXPECT_EQ(1, value);
    // The reset flag restores the model's default.
    ASSERT_EQ(1, Converter().SetSettingValue(2, List, 1, 0.0, 1, 0));
    ASSERT_EQ(1, Converter().GetSettingValue(2, List, &value, nullptr, 0, 0));
    // The 1 passed along with the reset flag is ignored.
    EXPECT_EQ(0, value);
}

TEST_F(ValueAccessTest, TextsAsBytes)
{
    std::vector<BYTE> field(84, 0);
    field[0] = 0; // an empty field sets the empty text
    // A text is set first, so the empty text read below proves that the byte call replaced it.
    ASSERT_EQ(1, Converter().SetSettingString(802, String, u"someone", 84, 0));
    ASSERT_EQ(1, Converter().SetSettingStringBytes(802, String, field.data(), 84, 1));
    WCHAR text[84] = {};
    ASSERT_EQ(1, Converter().GetSettingString(802, String, text, 84, 0));
    EXPECT_EQ(std::u16string(), text);

    // All 84 bytes are letters with no zero among them, so the text has no end and is refused.
    std::vector<BYTE> full(84, 'a');
    EXPECT_EQ(0, Converter().SetSettingStringBytes(802, String, full.data(), 84, 1));

    // 42 two-byte characters fill the 84 bytes without room for the end.
    const std::u16string wide(42, u'\u00e9');
    ASSERT_EQ(1, Converter().SetSettingString(802, String, wide.c_str(), 84, 0));
    EXPECT_EQ(0, Converter().GetSettingStringBytes(802, String, field.data(), 84, 0, 1));
    // 41 characters of two bytes make 82, which leaves room for the terminating zero within 84.
    const std::u16string fits(41, u'\u00e9');
    ASSERT_EQ(1, Converter().SetSettingString(802, String, fits.c_str(), 84, 0));
    ASSERT_EQ(1, Converter().GetSettingStringBytes(802, String, field.data(), 84, 0, 1));
    // strnlen stops at 84, so a missing end would show as 84 instead of reading past the field.
    EXPECT_EQ(82u, strnlen(reinterpret_cast<const char*>(field.data()), 84));
    std::u16string back;
    ASSERT_TRUE(LoadTextBytes(field.data(), 84, true, &back));
    EXPECT_EQ(fits, back);
    EXPECT_EQ(0, Converter().GetSettingStringBytes(14, Integer, field.data(), 84, 0, 1));
}

TEST(FieldText, ABufferWithoutItsEndStoresAnEmptyField)
{
    const WCHAR full[4] = {u'a', u'b', u'c', u'd'};
    std::vector<BYTE> field(8, 0x55);
    // The answer is true even though the source has no zero in its 4 characters. The 0x55 filling
    // shows that all 8 bytes are cleared, not just the first.
    ASSERT_TRUE(StoreTextBytes(full, 4, field.data(), 8, true));
    EXPECT_EQ(std::vector<BYTE>(8, 0), field);
    const WCHAR text[4] = {u'a', u'b', 0, 0};
    ASSERT_TRUE(StoreTextBytes(text, 4, field.data(), 8, false));
    EXPECT_EQ("ab", std::string(reinterpret_cast<const char*>(field.data())));
    // "ab" needs 3 bytes with its end, and only 2 are offered.
    EXPECT_FALSE(StoreTextBytes(text, 4, field.data(), 2, false));
}

TEST_F(ValueAccessTest, CamouflageIdsOfPaperSources)
{
    LONG id = 0;
    ASSERT_EQ(1, Converter().GetPaperSourceCamouflageId(15, &id));
    EXPECT_EQ(257, id);
    EXPECT_EQ(0, Converter().GetPaperSourceCamouflageId(7, &id));
}

TEST_F(ValueAccessTest, StoredDefaultsTakeTheCurrentSettings)
{
    HANDLE printer = rig_->Printer();
    // Copies kDevModeSize bytes rather than sizeof(DEVMODEW), so the driver's private part after
    // the public fields goes along.
    std::vector<BYTE> initial(Converter().CachedDefaultDEVMODE(), Converter().CachedDefaultDEVMODE() + kDevModeSize);
    // One structure serves both levels, since PRINTER_INFO_8 and PRINTER_INFO_9 each hold a single
    // DEVMODE pointer: level 8 is the printer's global default, level 9 the current user's. Both
    // are filled first because a level without a stored DEVMODE is skipped.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(initial.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_EQ(1, Converter().SetSettingValue(14, Integer, 8, 0.0, 0, 0));
    ASSERT_EQ(1, Converter().SetSettingValue(2, List, 2, 0.0, 0, 0));

    ASSERT_EQ(1, Converter().StoreDefaultDEVMODE(0));
    for (DWORD level : {8u, 9u}) {
        // The buffer must stay alive while devmode is read.
        std::unique_ptr<BYTE[]> stored(GetPrinterInfoAlloc(printer, level));
        ASSERT_NE(nullptr, stored);
        const DEVMODEW* devmode = reinterpret_cast<PRINTER_INFO_8W*>(stored.get())->pDevMode;
        ASSERT_NE(nullptr, devmode);
        EXPECT_EQ(8, devmode->dmCopies) << level;
        // The 16-bit word at byte 366 carries the value of function 2: 2 here, 0 after the reset
        // below.
        EXPECT_EQ(2, ReadRecordU16(reinterpret_cast<const BYTE*>(devmode), 366)) << level;
    }
    // The reset restores the functions marked for it (2 here), not the others.
    ASSERT_EQ(1, Converter().StoreDefaultDEVMODE(1));
    std::unique_ptr<BYTE[]> stored(GetPrinterInfoAlloc(printer, 8));
    const auto* bytes = reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_8W*>(stored.get())->pDevMode);
    EXPECT_EQ(0, ReadRecordU16(bytes, 366));
    EXPECT_EQ(8, reinterpret_cast<const DEVMODEW*>(bytes)->dmCopies);
}

TEST_F(ValueAccessTest, StoreDefaultDevModesIsTheSameOperation)
{
    HANDLE printer = rig_->Printer();
    std::vector<BYTE> initial(Converter().CachedDefaultDEVMODE(), Converter().CachedDefaultDEVMODE() + kDevModeSize);
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(initial.data())};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0));
    ASSERT_EQ(1, Converter().SetSettingValue(14, Integer, 5, 0.0, 0, 0));
    ASSERT_EQ(1, Converter().SetSettingValue(2, List, 2, 0.0, 0, 0));

    ConvDev::IConvDev& converter = Converter();
    // One call both stores and resets: the 5 copies arrive, while function 2 goes from 2 to 0 at
    // both levels.
    ASSERT_EQ(1, converter.StoreDefaultDevModes(1));
    for (DWORD level : {8u, 9u}) {
        std::unique_ptr<BYTE[]> stored(GetPrinterInfoAlloc(printer, level));
        ASSERT_NE(nullptr, stored);
        const auto* bytes = reinterpret_cast<const BYTE*>(reinterpret_cast<PRINTER_INFO_8W*>(stored.get())->pDevMode);
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(5, reinterpret_cast<const DEVMODEW*>(bytes)->dmCopies) << level;
        EXPECT_EQ(0, ReadRecordU16(bytes, 366)) << "the reset flag reaches the store, level " << level;
    }
}

TEST_F(ValueAccessTest, APrinterWithoutStoredDefaultsIsSkipped)
{
    // No DEVMODE was set at level 8 or 9 beforehand. The call still answers 1 and creates none.
    EXPECT_EQ(1, Converter().StoreDefaultDEVMODE(0));
    std::unique_ptr<BYTE[]> stored(GetPrinterInfoAlloc(rig_->Printer(), 8));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(nullptr, reinterpret_cast<PRINTER_INFO_8W*>(stored.get())->pDevMode);
}
