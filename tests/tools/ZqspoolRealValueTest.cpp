// A real-valued setting of the sample ink printer ("Extra Ratio", 2.5 in the
// model): the compiled model cache the driver writes keeps its fraction, and
// zqdi2 sets such a value as it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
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
    EXPECT_NE(settings.out.find("function 482 \"Extra Ratio\": value 2.500000"), std::string::npos) << settings.out;
    const ProcessResult devmode = Zqspool({"devmode", "default", "Ink", "--out", Out("default.bin")});
    ASSERT_EQ(devmode.exitCode, 0) << devmode.err;
    const ProcessResult fromDefault = Zqspool({"settings", "Ink", "--devmode", Out("default.bin")});
    EXPECT_NE(fromDefault.out.find("function 482 \"Extra Ratio\": value 2.500000"), std::string::npos)
        << fromDefault.out;
}

TEST_F(ZqspoolRealValueTest, Zqdi2SetsARealValueAsWrittenAndRefusesWhatIsNoneOfItsType)
{
    const ProcessResult set = Zqspool({"zqdi2", "Ink", "482", "3.7"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find("value: 3.700000\n"), std::string::npos) << set.out;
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
