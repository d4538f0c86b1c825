// A real-valued setting of the sample ink printer ("Extra Ratio", 2.5 in the
// model): the compiled model cache the driver writes keeps its fraction, and
// zqdi2 sets such a value as it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
// The opening of the Extra Ratio default's value in the sample ink model.
const std::string kExtraRatioValue = "<V n=\"0\" x=\"10\">";
using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolRealValueTest : public zq::test::SamplePrintersTest {
protected:
    bool CacheWritten() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(root.path()))
            if (entry.path().filename() == "ZQCFGB.BIN")
                return true;
        return false;
    }
    std::string Out(const char* name) const { return (dir.path() / name).string(); }
};

TEST_F(ZqspoolRealValueTest, TheModelCacheKeepsTheFractionOfADefault)
{
    ASSERT_EQ(Zqspool({"properties", "Ink", "--ok"}).exitCode, 0);
    const ProcessResult ticket = Zqspool({"ticket", "from-devmode", "Ink", "--out", Out("t.xml")});
    ASSERT_EQ(ticket.exitCode, 0) << ticket.err;
    ASSERT_TRUE(CacheWritten()) << "the driver compiles its model cache";
    // Read from the cache now, as from the XML before.
    const ProcessResult settings = Zqspool({"settings", "Ink"});
    ASSERT_EQ(settings.exitCode, 0) << settings.err;
    EXPECT_NE(settings.out.find("function 482 \"Extra Ratio\": value 2.5"), std::string::npos) << settings.out;
    const ProcessResult devmode = Zqspool({"devmode", "default", "Ink", "--out", Out("default.bin")});
    ASSERT_EQ(devmode.exitCode, 0) << devmode.err;
    const ProcessResult fromDefault = Zqspool({"settings", "Ink", "--devmode", Out("default.bin")});
    EXPECT_NE(fromDefault.out.find("function 482 \"Extra Ratio\": value 2.5"), std::string::npos) << fromDefault.out;
}

// A real default typed into a model by hand keeps every digit it has where
// the driver shows it and where a configuration save writes it back: a
// fixed six decimals showed pi as 3.141593 and saved 1e-300 as 0.000000.
TEST_F(ZqspoolRealValueTest, ARealTypedIntoTheModelIsShownAndSavedAsTheSameValue)
{
    const fs::path config = root.path() / "c" / "config";
    const fs::path out = root.path() / "c" / "out";
    fs::create_directories(config);
    fs::create_directories(out);
    // The model's text with the Extra Ratio default (function 482) typed as given.
    const auto withDefault = [](const fs::path& model, const std::string& value) {
        std::string xml = zq::test::ReadFileBytes(model);
        const auto at = xml.find(kExtraRatioValue);
        EXPECT_NE(at, std::string::npos) << model;
        if (at != std::string::npos)
            xml.replace(at, xml.find("</V>", at) + 4 - at, value);
        return xml;
    };
    for (const std::string typed : {"3.14159265358979", "1e-300", "0.1"}) {
        SCOPED_TRACE(typed);
        const std::string value = kExtraRatioValue + typed + "</V>";
        // Every copy of the model the installation made, and no compiled cache.
        std::vector<fs::path> models;
        for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
            if (entry.path().filename() == "ZQCFGB.BIN")
                fs::remove(entry.path());
            else if (entry.path().filename() == "ZQCFGXI.XML" && entry.path().parent_path() != out)
                models.push_back(entry.path());
        }
        ASSERT_FALSE(models.empty());
        for (const fs::path& model : models)
            zq::test::WriteFileBytes(model, withDefault(model, value));
        const ProcessResult settings = Zqspool({"settings", "Ink"});
        ASSERT_EQ(settings.exitCode, 0) << settings.err;
        EXPECT_NE(settings.out.find("function 482 \"Extra Ratio\": value " + typed + " "), std::string::npos)
            << settings.out;
        // A configuration folder's model saved again writes the same text.
        zq::test::WriteFileBytes(config / "ZQCFGXI.XML",
                                 withDefault(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQCFGXI.XML", value));
        const ProcessResult saved = Zqspool(
            {"cfgx", "Ink", "--config", "C:\\config", "--hide", "3", "--save", "C:\\out"});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_NE(zq::test::ReadFileBytes(out / "ZQCFGXI.XML").find(value), std::string::npos);
        fs::remove(out / "ZQCFGXI.XML");
    }
}

TEST_F(ZqspoolRealValueTest, Zqdi2SetsARealValueAsWrittenAndRefusesWhatIsNoneOfItsType)
{
    const ProcessResult set = Zqspool({"zqdi2", "Ink", "482", "3.7"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find("value: 3.7\nrange: 0.0..10.0\n"), std::string::npos) << set.out;
    struct Case {
        const char* function;
        const char* value;
        const char* err;
    };
    const Case refused[] = {
        {"482", "abc", "zqspool: zqdi2: the value is not a number: abc (-2)\n"},
        {"482", "3.7x", "zqspool: zqdi2: the value is not a number: 3.7x (-2)\n"},
        {"482", "nan", "zqspool: zqdi2: the value is not a number: nan (-2)\n"},
        {"482", "10.5", "zqspool: zqdi2: function 482 = 10.5: the value is not offered (10)\n"},
        {"9", "2.5", "zqspool: zqdi2: the value is not a whole number: 2.5 (-2)\n"},
    };
    for (const Case& c : refused) {
        const ProcessResult r = Zqspool({"zqdi2", "Ink", c.function, c.value});
        EXPECT_EQ(r.exitCode, 1) << c.value;
        EXPECT_EQ(r.err, c.err);
    }
}

} // namespace
