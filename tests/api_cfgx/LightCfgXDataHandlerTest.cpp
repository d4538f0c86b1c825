/*
 * Checks the reader that takes two numbers out of a configuration document: the printer category
 * from the root's pc attribute and the custom driver value from the CD item. Most cases write a
 * small document into the test's configuration folder, load it into a new reader and preset the
 * output with a number the document does not hold. That way the result flag and the output are
 * judged apart, since an item can be found and still leave the output alone. The last test reads
 * the driver's own model file.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "api/cfgx/LightCfgXDataHandler.h"
#include "tests/api_cfgx/CfgXTestHandle.h"

namespace zq::test {
namespace {

using CFGXAPI::CLightCfgXDataHandler;

class LightCfgXDataHandlerTest : public CfgXHandleFixture {
protected:
    // A CfgX whose root carries the given printer_category text (none when
    // null) and whose UIInfoData holds the given items.
    static std::string Document(const char* category, const std::string& items)
    {
        std::string root = "<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\"";
        if (category != nullptr)
            root += std::string(" pc=\"") + category + "\"";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + "><i><u>" + items + "</u></i><f/></c>\n";
    }

    // Each call replaces the same file, so a reader has to be loaded before the next document is
    // written.
    bool Load(CLightCfgXDataHandler& reader, const std::string& text)
    {
        WriteConfigFile(u"light.xml", text);
        return reader.Load(ConfigPath(u"light.xml").c_str());
    }
};

TEST_F(LightCfgXDataHandlerTest, PrinterCategoryAsDecimalOrHexadecimal)
{
    struct Case {
        const char* text;
        bool found;
        DWORD category;
    };
    // The sign of "-2" is dropped, and text that is no number still counts as found, with category
    // 0. Without the attribute the result is false and the preset 77 stays.
    const Case cases[] = {
        {"2", true, 2}, {"0x3", true, 3}, {"-2", true, 2}, {"pages", true, 0}, {nullptr, false, 77},
    };
    for (const Case& c : cases) {
        CLightCfgXDataHandler reader;
        ASSERT_TRUE(Load(reader, Document(c.text, "")));
        DWORD category = 77;
        EXPECT_EQ(reader.GetPrinterCategory(&category), c.found) << (c.text ? c.text : "(none)");
        EXPECT_EQ(category, c.category) << (c.text ? c.text : "(none)");
    }
}

TEST_F(LightCfgXDataHandlerTest, CustomDriverInfoValue)
{
    struct Case {
        const char* items;
        bool found;
        DWORD value;
    };
    const Case cases[] = {
        {"<CD v=\"0x00000100\"/>", true, 256},
        {"<CD v=\"12\"/>", true, 12},
        {"<CD/>", true, 99}, // no value: the caller's value stays
        {"<X>1.0</X>", false, 99},
    };
    for (const Case& c : cases) {
        CLightCfgXDataHandler reader;
        ASSERT_TRUE(Load(reader, Document("1", c.items)));
        DWORD value = 99;
        EXPECT_EQ(reader.GetCustomDriverInfo(&value), c.found) << c.items;
        EXPECT_EQ(value, c.value) << c.items;
    }
}

TEST_F(LightCfgXDataHandlerTest, NothingBeforeALoad)
{
    CLightCfgXDataHandler reader;
    DWORD value = 5;
    EXPECT_FALSE(reader.GetPrinterCategory(&value));
    EXPECT_FALSE(reader.GetCustomDriverInfo(&value));
    EXPECT_FALSE(reader.Load(nullptr));
    EXPECT_FALSE(reader.Load(ConfigPath(u"missing.xml").c_str()));
    // The elements are never closed, so the parse fails; the reader must then answer as if nothing
    // had been loaded.
    EXPECT_FALSE(Load(reader, "<c><i>"));
    EXPECT_FALSE(reader.GetPrinterCategory(&value));
    EXPECT_EQ(value, 5u);
    // The same reader is used after three failed loads, which shows that a failure does not block
    // a later load. The category is present now, so the refusal below is due to the null pointer
    // alone.
    ASSERT_TRUE(Load(reader, Document("2", "")));
    EXPECT_FALSE(reader.GetPrinterCategory(nullptr));
}

TEST_F(LightCfgXDataHandlerTest, ReadsTheDriverModels)
{
    WriteConfigFile(kCfgXName, DriverDataFile("ZQCFGXI.XML"));
    CLightCfgXDataHandler reader;
    ASSERT_TRUE(reader.Load(ConfigPath(kCfgXName).c_str()));
    DWORD category = 0;
    DWORD info = 0;
    ASSERT_TRUE(reader.GetPrinterCategory(&category));
    ASSERT_TRUE(reader.GetCustomDriverInfo(&info));
    EXPECT_EQ(category, 1u);
    EXPECT_EQ(info, 5u);
}

} // namespace
} // namespace zq::test
