/*
 * Checks how numbered driver settings are looked up in an INI file of the driver folder, and how a
 * module setting becomes a full path. The tests write keys through the fixture and read them back
 * through the library by number or module, so each compared value has gone through the file. Keys
 * are written before the read that needs them, and the cases of one table share one file, where a
 * later write replaces an earlier one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Bitness.h"
#include "platform/WideString.h"
#include "pngout/DriverIni.h"
#include "tests/fixtures/DriverFixture.h"
#include "tests/support/TestSupport.h"

using namespace zq::pngout;
using namespace zq::pngout::test;

namespace {

constexpr char16_t kDriverIniIni[] = u"PNGDRV.INI";

class DriverIniTest : public ::testing::Test {
protected:
    std::u16string IniPath() const { return DriverFolder() + kDriverIniIni; }
    void Set(const char16_t* section, const char16_t* key, const char16_t* value)
    {
        ASSERT_TRUE(SetDriverIni(kDriverIniIni, section, key, value));
    }
    zq::test::ScopedSystemRoot root_;
};

TEST_F(DriverIniTest, NumbersNameTheirSectionAndKey)
{
    struct Case {
        int number;
        const char16_t* section;
        const char16_t* key;
    };
    // Two numbers can share a key: 8 and 39 both lead to IMMDModule. Number 24 depends on the
    // build, with STMModule32 in a 32-bit build and STMModule64 in a 64-bit one.
    const std::vector<Case> cases{
        {0, u"CommonDrvInfo", u"ModelName"},
        {7, u"CommonDrvInfo", u"HelpFile"},
        {8, u"CommonDrvInfo", u"IMMDModule"},
        {9, u"CommonDrvInfo", u"IMMDPreviewModule"},
        {13, u"DependDrvInfo", u"OutputModule"},
        {16, u"CommonDrvInfo", u"UILResModule"},
        {24, u"CommonDrvInfo", zq::ForBuild(u"STMModule32", u"STMModule64")},
        {27, u"PrinterDriverData", u"KXAPIB6Name"},
        {30, u"CommonDrvInfo", u"ZQAUDF01"},
        {39, u"CommonDrvInfo", u"IMMDModule"},
        {49, u"Utility", u"PanelCancelExe"},
        {51, u"CommonDrvInfo", u"PNGUMRModule"},
        {53, u"DependDrvInfo", u"TintPattern2"},
        {202, u"CommonDrvInfo", u"DrvPageIRModule"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The text is built from the key, so a lookup that lands on another key cannot pass by
        // chance: number 7 has to read "value-HelpFile".
        const std::u16string value = u"value-" + std::u16string(c.key);
        Set(c.section, c.key, value.c_str());
        char16_t read[kDriverIniChars] = {};
        ASSERT_TRUE(GetDriverIniValue(c.number, IniPath().c_str(), read));
        EXPECT_EQ(std::u16string(read), value);
        const char16_t* section = nullptr;
        const char16_t* key = nullptr;
        ASSERT_TRUE(DriverIniKeyOf(c.number, &section, &key));
        EXPECT_EQ(std::u16string(section), c.section);
        EXPECT_EQ(std::u16string(key), c.key);
    }
}

TEST_F(DriverIniTest, MissingKeys)
{
    Set(u"CommonDrvInfo", u"ModelName", u"Error");
    Set(u"CommonDrvInfo", u"UIModule", u"ZQUI.DLL");
    // Starts as a non-empty string, so the check for an empty one below proves that the failed
    // call cleared the buffer.
    char16_t read[kDriverIniChars] = {u'x'};
    // "Error" stands for a missing key.
    EXPECT_FALSE(GetDriverIniValue(0, IniPath().c_str(), read));
    EXPECT_EQ(read[0], u'\0');
    // Keys absent from the file.
    EXPECT_FALSE(GetDriverIniValue(3, IniPath().c_str(), read));
    // Numbers without a key read nothing, even though UIModule exists.
    for (int number : {14, 33, 54, 199, 203, -1}) {
        const char16_t* section = nullptr;
        const char16_t* key = nullptr;
        EXPECT_FALSE(DriverIniKeyOf(number, &section, &key)) << number;
        EXPECT_FALSE(GetDriverIniValue(number, IniPath().c_str(), read)) << number;
    }
    EXPECT_TRUE(GetDriverIniValue(2, IniPath().c_str(), read));
    EXPECT_FALSE(GetDriverIniValue(2, nullptr, read));
}

TEST_F(DriverIniTest, ModulePathReplacesTheIniFileName)
{
    struct Case {
        std::optional<std::u16string> value; // nullopt: key absent
        std::u16string expected;
    };
    // The longest name that still fits: folder, name and terminating null fill the buffer exactly.
    // With a folder of 40 characters and a buffer of 100 it would be 59 characters long.
    const std::u16string longest(kDriverIniChars - 1 - DriverFolder().size(), u'a');
    const std::vector<Case> cases{
        {u"ZQIMMD.DLL", DriverFolder() + u"ZQIMMD.DLL"},
        {u"Engines\\ZQIMMD.DLL", DriverFolder() + u"Engines\\ZQIMMD.DLL"},
        {longest, DriverFolder() + longest},
        {longest + u"a", u""}, // one character more than the path can hold
        {u"Error", u""},
        {std::nullopt, u""},
        {u"", u""},
        // Values that would lead out of the driver folder.
        {u"..\\ZQIMMD.DLL", u""},
        {u"Engines\\..\\..\\ZQIMMD.DLL", u""},
        {u"../ZQIMMD.DLL", u""},
        {u"C:\\Windows\\ZQIMMD.DLL", u""},
        {u"\\\\server\\share\\ZQIMMD.DLL", u""},
        {u"\\ZQIMMD.DLL", u""},
        {u"/usr/lib/ZQIMMD.so", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? zq::WideToUtf8(*c.value) : "(absent)");
        Set(u"CommonDrvInfo", u"IMMDModule", c.value ? c.value->c_str() : nullptr);
        char16_t path[kDriverIniChars] = {u'x'};
        // Result and path are checked together: a refused value has to return false and also empty
        // the path, which is why the buffer starts with an x.
        EXPECT_EQ(GetDriverModulePath(kIniEngineModule, path, IniPath().c_str()), !c.expected.empty());
        EXPECT_EQ(std::u16string(path), c.expected);
    }
}

} // namespace
