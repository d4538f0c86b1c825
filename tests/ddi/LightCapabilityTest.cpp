/*
 * Checks what the light capability engine answers from a small model file that each test writes
 * itself. The fixture maps folder entry 21 to that file and adds a test printer; a test writes the
 * model, initializes an engine with the printer, a function number and the paths, and then asks
 * for values. The order matters, because an engine initialized without the file answers nothing.
 * The cases cover the printer language names, values read from the model and refused calls.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ddi/LightFunctionCapUniv.h"
#include "platform/WideString.h"
#include "tests/ddi/DdiTestPrinter.h"
#include "tests/settings/FolderPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using DDI::CLightFunctionCapCommon;
using DDI::CLightFunctionCapUniv;

// A printer whose model the test writes: items and functions.
class LightEngine : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the printer is closed while its system
    // root still exists.
    void TearDown() override { ClosePrinter(printer); }

    void WriteModel(const std::string& sections)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before an engine loads it. Truncating lets one test write several models in
        // turn.
        std::ofstream(dir.path() / "model.xml", std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<c xmlns=\"http://schemas.orvix.example/vestra/business/v150\" z=\"3\" ctmver=\"1\" pc=\"1\">\n"
            << sections << "\n</c>\n";
    }
    // Function 132 with the elements, hidden where the flag says.
    static std::string Languages(const std::vector<std::pair<int, bool>>& elements)
    {
        std::string xml = "<f><F f=\"132\" t=\"0\" F=\"0\">";
        bool first = true;
        for (auto [eid, shown] : elements) {
            // The first element becomes the default even when it is hidden. For {4, true} and {8,
            // false} the text is an element 4 with D="t" followed by an element 8 with S="f".
            xml += "<E e=\"" + std::to_string(eid) + "\"" + (first ? " D=\"t\"" : "") + (shown ? "" : " S=\"f\"") +
                   "/>";
            first = false;
        }
        return xml + "</F></f>";
    }
    std::vector<std::u16string> Personalities(WORD line, DWORD* count, int* answer, DWORD width = 32)
    {
        // A new engine for each call, so that the model just written is the one it loads.
        CLightFunctionCapUniv light;
        EXPECT_EQ(light.InitializeForLine(printer, 132, &paths, line), 1);
        // Room for three names of the given width. The filler shows up in the result if a name is
        // written without its terminator.
        std::vector<WCHAR> names(3 * width, u'#');
        *answer = light.GetPersonalities(count, names.data(), width);
        std::vector<std::u16string> entries;
        // The limit of 3 keeps the reads inside the buffer even if the engine reports a larger
        // count.
        for (DWORD i = 0; i < *count && i < 3; ++i)
            entries.emplace_back(names.data() + i * width);
        return entries;
    }

    // The order of the members counts: the root stands before the printer is added, and the folder
    // exists before paths takes its path.
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedEnv locale{"ZQ_LOCALE", "en-US"};
    zq::test::ScopedTempDir dir;
    zq::test::FolderPaths paths{dir.path(), {{21, "model.xml"}}};
    HANDLE printer = zq::test::AddDdiTestPrinter();
};

TEST_F(LightEngine, PrinterLanguagesOfEachLine)
{
    using Names = std::vector<std::u16string>;
    const struct {
        WORD line;
        std::vector<std::pair<int, bool>> elements;
        Names names;
    } rows[] = {
        {2, {{4, true}, {8, true}, {33, true}}, {u"VXL/Page", u"VXL/PageS", u"PCL6"}},
        {2, {{4, true}, {8, false}, {9, true}, {33, true}}, {u"VXL/Page", u"VXL/PageS", u"PCL6"}},
        {2, {{4, true}, {8, false}, {9, false}, {33, true}}, {u"VXL/Page", u"PCL6"}},
        {2, {{4, false}, {8, true}, {33, true}}, {u"VXL/PageS", u"PCL6"}},
        {2, {{4, false}, {33, true}}, {u"PCL6"}},
        {2, {{4, true}, {8, true}, {33, false}}, {u"VXL/Page", u"VXL/PageS"}},
        {2, {{4, true}}, {u"VXL/Page"}},
        {2, {{8, true}}, {u"VXL/PageS"}},
        {3, {{1, true}}, {u"VXL/Page"}},
        {2, {{4, true}, {33, true}, {256, true}}, {u"PNGData"}},
        {1, {{16, true}, {257, true}}, {u"PNGData"}},
        {1, {{16, true}, {33, true}}, {u"VXL/P-R", u"PCL6"}},
        {1, {{17, true}, {33, true}}, {u"VXL/P-R", u"PCL6"}},
        {1, {{16, false}, {17, false}, {33, true}}, {u"PCL6"}},
        {1, {{16, true}, {17, true}, {33, false}}, {u"VXL/P-R"}},
    };
    for (const auto& row : rows) {
        WriteModel(Languages(row.elements));
        DWORD count = 0;
        int answer = 0;
        const auto names = Personalities(row.line, &count, &answer);
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(count, row.names.size());
        EXPECT_EQ(names, row.names) << "line " << row.line << ", " << row.elements.size() << " elements";
    }
}

TEST_F(LightEngine, PersonalitiesCountWithoutBufferAndRefuseCutNames)
{
    WriteModel(Languages({{4, true}, {8, true}, {33, true}}));
    CLightFunctionCapUniv light;
    ASSERT_EQ(light.InitializeForLine(printer, 132, &paths, 2), 1);
    DWORD count = 0;
    // Without a buffer the call only counts, but the width must still not be 0 and the count
    // pointer must not be null.
    EXPECT_EQ(light.GetPersonalities(&count, nullptr, 32), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(light.GetPersonalities(nullptr, nullptr, 32), 0);
    EXPECT_EQ(light.GetPersonalities(&count, nullptr, 0), 0);
    // "VXL/PageS" does not fit 9 characters: the first name is written, the
    // cut one fails the call.
    std::vector<WCHAR> names(27, u'#');
    EXPECT_EQ(light.GetPersonalities(&count, names.data(), 9), 0);
    EXPECT_EQ(std::u16string(names.data()), u"VXL/Page");
    // The name has nine characters and needs ten with its terminator, so the second slot holds its
    // first eight and the terminator.
    EXPECT_EQ(std::u16string(names.data() + 9), u"VXL/Page");
}

TEST_F(LightEngine, ModelOnlyAnswersIgnoreTheLiveValue)
{
    // The function's element holds 7 between the limits 1 and 250; the limits must come back, not
    // the 7.
    WriteModel(R"(<i><l><RP v="40"/><RU v="3"/><PC v="0x5"/></l><u><I v="0x1234"/></u></i>
<f><F f="14" t="2" F="0"><E e="0" D="t"><V n="1" x="250">7</V></E></F></f>)");
    CLightFunctionCapCommon light;
    ASSERT_EQ(light.Initialize(printer, 14, &paths), 1);
    LONG value = 0;
    EXPECT_EQ(light.GetIntMax(&value), 1);
    EXPECT_EQ(value, 250);
    EXPECT_EQ(light.GetIntMin(&value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(light.GetPrintRatePPM(&value), 1);
    EXPECT_EQ(value, 40);
    EXPECT_EQ(light.GetPrintRateUnit(&value), 1);
    EXPECT_EQ(value, 3);
    // A missing item is not a failure: the call answers 1 and the value becomes -1.
    EXPECT_EQ(light.GetPrintRate(&value), 1);
    EXPECT_EQ(value, -1) << "the model has no item 62";
    DWORD fields = 0;
    EXPECT_EQ(light.GetInstallDMFields(&fields), 1);
    EXPECT_EQ(fields, 0x1234u);
    // Starts at 7 to show that the call overwrites it.
    DWORD adjust = 7;
    EXPECT_EQ(light.GetBinAdjust(&adjust), 1);
    EXPECT_EQ(adjust, 0x100u);
    EXPECT_EQ(light.HasFunction(), 1);
    EXPECT_EQ(light.GetIntMax(nullptr), 0);
}

TEST_F(LightEngine, NothingAnswersBeforeTheModelLoads)
{
    CLightFunctionCapCommon light;
    EXPECT_EQ(light.Initialize(nullptr, 14, &paths), 0);
    EXPECT_EQ(light.Initialize(printer, 14, nullptr), 0);
    // Printer and paths are good this time, but this test has written no model, so loading fails.
    EXPECT_EQ(light.Initialize(printer, 14, &paths), 0) << "no model file";
    LONG value = 5;
    DWORD word = 5;
    EXPECT_EQ(light.GetIntMax(&value), 0);
    EXPECT_EQ(light.GetPrintRate(&value), 0);
    EXPECT_EQ(light.GetBinAdjust(&word), 0);
    // This one returns its value directly and has no separate status, so -1 stands for no answer.
    EXPECT_EQ(light.GetFunctionType(), static_cast<DWORD>(-1));
    EXPECT_EQ(light.HasFunction(), 0);
}

} // namespace
