// The extended UI functions of DRVUIExFunc1 on the sample ink printer: the
// code table, the status objects the module hands out, the print-mode check,
// the media adaptation and the default font face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/uiexp/DRVUIExFuncInk.h"
#include "api/uiexp/FontFaceName.h"
#include "platform/DebugOutput.h"
#include "tests/api_uiexp/UIExFixture.h"

namespace zq::test {
namespace {

using UIExpFunc::kExDone;
using UIExpFunc::kExFailed;
using UIExpFunc::kExNotServed;

// Sends codes through the extended UI dispatcher for the sample ink printer and checks both the
// answer and what was written to the caller's memory. The first group shares one fixture that
// installs the plain model. A status object obtained there through a pre-print request is fed back
// in later requests and then deleted, so issue, reuse and delete must happen in that order. A
// second fixture installs a model with extra flags so that the print-mode check can succeed. The
// font face tests skip the installation, call the dispatcher directly and steer it through a
// resolver that reads two globals.
class DRVUIExFuncTest : public UIExFixture {
protected:
    void SetUp() override { Install(); }

    // A status object the module issued through code 8.
    void* IssuedStatusObject()
    {
        // The request stores a bare pointer into this vector, so the vector has to stay alive
        // until the call returns.
        std::vector<BYTE> devmode = DevMode();
        SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
        auto data = std::make_unique<SPrePrintData1>();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void. After a failure the caller therefore still goes on with whatever pointer data
        // holds.
        EXPECT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));
        EXPECT_NE(nullptr, data->statusObject);
        return data->statusObject;
    }
};

TEST_F(DRVUIExFuncTest, CodesAndSubCodesWithoutAnOperationAnswerZero)
{
    std::vector<BYTE> devmode = DevMode();
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    // The 0xA5 pattern makes a stray write visible. All three calls below share the buffer, so the
    // final check covers each of them.
    std::vector<BYTE> output(sizeof(SPrePrintData3), 0xA5);
    // The first two calls pair a known code with a sub-code that has no operation; the third uses
    // an unknown code. All three get the same answer.
    EXPECT_EQ(kExNotServed, Call(DRVUIEX_PREPRINT_DATA, 3, &request, output.data()));
    EXPECT_EQ(kExNotServed, Call(DRVUIEX_QUALITY_FROM_MEDIA, 7, &request, output.data()));
    EXPECT_EQ(kExNotServed, Call(77, 0, &request, output.data()));
    // Sub-type 3 touches nothing.
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](BYTE b) { return b == 0xA5; }));
}

TEST_F(DRVUIExFuncTest, AMissingInputOrOutputAnswers999BeforeAnythingIsDone)
{
    std::vector<BYTE> devmode = DevMode();
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    std::vector<BYTE> output(sizeof(SPrePrintData3));
    // A false flag passes a null pointer. Code 9 appears only with a missing input because it
    // succeeds without an output, and code 70 only with a missing output because it needs no
    // input. The output is a plain byte buffer for every row, which is enough since each call must
    // be refused before writing a result.
    const struct {
        LONG code;
        LONG subCode;
        bool input;
        bool output;
    } cases[] = {
        {8, 0, false, true},  {8, 1, false, true},  {8, 2, true, false},  {8, 0, true, false},  {9, 0, false, false},
        {21, 0, false, true}, {21, 0, true, false}, {40, 1, false, true}, {40, 1, true, false}, {50, 0, false, true},
        {50, 0, true, false}, {60, 1, false, true}, {60, 9, true, false}, {70, 0, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kExFailed, Call(c.code, c.subCode, c.input ? &request : nullptr, c.output ? output.data() : nullptr))
            << "code " << c.code << " sub " << c.subCode;
    }
}

TEST_F(DRVUIExFuncTest, Code9DeletesOnlyStatusObjectsTheModuleIssued)
{
    EXPECT_EQ(kExFailed, Call(DRVUIEX_DELETE_STATUS, 0, nullptr, nullptr));
    // A valid, non-null address, so the refusal can't come from the null check and must come from
    // the module not knowing the pointer.
    int foreign = 0;
    EXPECT_EQ(kExFailed, Call(DRVUIEX_DELETE_STATUS, 0, &foreign, nullptr));
    void* issued = IssuedStatusObject();
    EXPECT_EQ(kExDone, Call(DRVUIEX_DELETE_STATUS, 0, issued, nullptr));
    // Once deleted it is foreign too.
    EXPECT_EQ(kExFailed, Call(DRVUIEX_DELETE_STATUS, 0, issued, nullptr));
}

TEST_F(DRVUIExFuncTest, ARequestNamingAStatusObjectTheModuleDidNotIssueIsRefused)
{
    std::vector<BYTE> devmode = DevMode();
    int foreign = 0;
    SPrePrintDataRequest request{devmode.data(), Printer(), &foreign, 0, 0};
    auto data = std::make_unique<SPrePrintData1>();
    EXPECT_EQ(kExFailed, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));

    void* issued = IssuedStatusObject();
    // Naming an issued object makes the module hand the same one back instead of creating another,
    // so the single delete at the end releases everything this test obtained.
    request.statusObject = issued;
    EXPECT_EQ(kExDone, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));
    EXPECT_EQ(issued, data->statusObject);
    EXPECT_EQ(kExDone, Call(DRVUIEX_DELETE_STATUS, 0, issued, nullptr));
}

TEST_F(DRVUIExFuncTest, ADevmodeThatFailsThePrivateRecordCheckIsRefused)
{
    std::vector<BYTE> devmode = DevMode();
    // XOR with 0xFF flips every bit of the byte, so it is sure to differ from the valid one
    // whatever that was.
    devmode[224] ^= 0xFF; // the private signature
    SPrintModeRequest mode{Printer(), devmode.data()};
    uint32_t word = 0;
    EXPECT_EQ(kExFailed, Call(DRVUIEX_PRINT_MODE, 1, &mode, &word));
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    auto data = std::make_unique<SPrePrintData1>();
    EXPECT_EQ(kExFailed, Call(DRVUIEX_PREPRINT_DATA, DRVUIEX_PREPRINT1, &request, data.get()));
    // make_unique zeroed the structure, so a null here shows that the refused call issued no
    // object that would need deleting.
    EXPECT_EQ(nullptr, data->statusObject);
    // A claimed driver part beyond the record is refused before it is read.
    std::vector<BYTE> shortRecord = DevMode();
    // DEVMODEW keeps dmDriverExtra at offset 70. Low byte first, 0x10 and 0x00 make 0x0010, so the
    // record now claims 16 private bytes. The record is built anew, with its signature intact, so
    // that the size alone causes the refusal.
    shortRecord[70] = 0x10;
    shortRecord[71] = 0x00;
    mode.devmode = shortRecord.data();
    EXPECT_EQ(kExFailed, Call(DRVUIEX_PRINT_MODE, 1, &mode, &word));
}

TEST_F(DRVUIExFuncTest, PrintModeCheckOnlyOrsIntoTheCallersWord)
{
    std::vector<BYTE> devmode = DevMode();
    SPrintModeRequest request{Printer(), devmode.data()};
    // The sample model lacks the print-mode capability: the check fails.
    uint32_t word = 0x80000001u;
    // A check that fails is still an answered call, so the result is kExDone. The two start values
    // complement each other: 0x80000001 has bit 0 set and would show it being cleared, 0x10 has it
    // clear and would show it being set.
    EXPECT_EQ(kExDone, Call(DRVUIEX_PRINT_MODE, 1, &request, &word));
    EXPECT_EQ(0x80000001u, word);
    word = 0x10;
    EXPECT_EQ(kExDone, Call(DRVUIEX_PRINT_MODE, 1, &request, &word));
    EXPECT_EQ(0x10u, word);
}

TEST_F(DRVUIExFuncTest, MediaAdaptationOnAPrinterWithoutTheCapabilityAnswersZero)
{
    std::vector<BYTE> devmode = DevMode();
    std::vector<BYTE> output(4080);
    SPrePrintDataRequest request{devmode.data(), Printer(), nullptr, 0, 0};
    SDevmodeResult result{output.data(), nullptr, nullptr};
    // A missing capability is reported as not served rather than as a failure, and no status
    // object is left for the caller to delete.
    EXPECT_EQ(kExNotServed, Call(DRVUIEX_SET_MEDIA, 0, &request, &result));
    EXPECT_EQ(nullptr, result.statusObject);
}

TEST_F(DRVUIExFuncTest, RulesThatDoNotApplyAnswer3AndLeaveTheCallersBufferAlone)
{
    // The first two rows make the same call and differ only in item 253: with 0 there is no media
    // quality to start from, with 1 there is one but the current media has no rule for it.
    const struct {
        const char* name;
        LONG code;
        LONG subCode;
        DWORD mediaQuality; // function 253
    } cases[] = {
        {"quality from the media, no media quality", DRVUIEX_QUALITY_FROM_MEDIA, 1, 0},
        {"quality from the media, media without the rule", DRVUIEX_QUALITY_FROM_MEDIA, 1, 1},
        {"quality level from the media, media without the rule", DRVUIEX_QUALITY_FROM_MEDIA, 2, 0},
        {"ink special value, none in the DEVMODE", DRVUIEX_INK_SPECIAL, 0, 0},
    };
    for (const auto& c : cases) {
        // Each case gets its own DEVMODE, with item 253 set through the data manager before the
        // record is built; SetItemValue answers 1 when it took the value.
        std::vector<BYTE> devmode = DevMode(
            [&](DataMgr::CDataManagerInk& m) { EXPECT_EQ(1, m.SetItemValue(253, c.mediaQuality)); });
        std::vector<BYTE> output(4080, 0xA5);
        SDevmodeRequest request{devmode.data(), Printer()};
        SDevmodeResult result{output.data(), nullptr, nullptr};
        EXPECT_EQ(UIExpFunc::kExNotApplied, Call(c.code, c.subCode, &request, &result)) << c.name;
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](BYTE b) { return b == 0xA5; })) << c.name;
    }
    // A request without a printer or DEVMODE fails.
    std::vector<BYTE> devmode = DevMode();
    std::vector<BYTE> output(4080);
    SDevmodeResult result{output.data(), nullptr, nullptr};
    // Unlike a rule that doesn't apply, which answers 3, a request lacking its printer or DEVMODE
    // is an error and answers 999.
    SDevmodeRequest noPrinter{devmode.data(), nullptr};
    EXPECT_EQ(kExFailed, Call(DRVUIEX_INK_SPECIAL, 0, &noPrinter, &result));
    SDevmodeRequest noDevmode{nullptr, Printer()};
    EXPECT_EQ(kExFailed, Call(DRVUIEX_INK_SPECIAL, 0, &noDevmode, &result));
    EXPECT_EQ(kExFailed, Call(DRVUIEX_QUALITY_FROM_MEDIA, 1, &noDevmode, &result));
}

class PrintModeTest : public UIExFixture {
protected:
    // Each pair written out here holds a piece of the model text and the same piece with a flag
    // added: F becomes 0x2000 (bit 13) on the paper, 0x100 becomes 0x2100 (bit 13 again) on the
    // media, and 0x1000 becomes 0x1040 (bit 6) on the quality. In 0x10800000 the 0x00800000 part
    // is bit 23. The check needs these flags together.
    void SetUp() override
    {
        // F bit 23 and flag bits 13, 13 and 6 on the current paper, media and quality.
        Install({FirstFlagWord("0x10800000"),
                 {"<E e=\"1\" D=\"t\" w=\"2159\" l=\"2794\" W=\"34\" X=\"34\" Y=\"34\" Z=\"34\" p=\"1\">",
                  "<E e=\"1\" D=\"t\" w=\"2159\" l=\"2794\" W=\"34\" X=\"34\" Y=\"34\" Z=\"34\" p=\"1\" F=\"0x2000\">"},
                 {"<E e=\"0\" D=\"t\" F=\"0x100\" F2=\"0x4\" r=\"0\"/>",
                  "<E e=\"0\" D=\"t\" F=\"0x2100\" F2=\"0x4\" r=\"0\"/>"},
                 {"F=\"0x1000\" Ce=\"4\"", "F=\"0x1040\" Ce=\"4\""}});
    }
};

TEST_F(PrintModeTest, TheCheckSetsBit0OnlyWhenSubTypeBit0AsksForIt)
{
    std::vector<BYTE> devmode = DevMode();
    SPrintModeRequest request{Printer(), devmode.data()};
    uint32_t word = 0x100;
    EXPECT_EQ(kExDone, Call(DRVUIEX_PRINT_MODE, 0, &request, &word));
    EXPECT_EQ(0x100u, word);
    // Sub-type 3 has bit 0 set as well as bit 1, so the passing check ORs 1 into the word: 0x100
    // becomes 0x101. Sub-type 0 above left it alone.
    EXPECT_EQ(kExDone, Call(DRVUIEX_PRINT_MODE, 3, &request, &word));
    EXPECT_EQ(0x101u, word);
    // Another media lacks bit 13: the word keeps what it held.
    std::vector<BYTE> other = DevMode([](DataMgr::CDataManagerInk& m) { EXPECT_EQ(1, m.SetItemValue(1, 1)); });
    // Only the DEVMODE changes; printer and sub-type bit 0 are as good as before, so the media is
    // what makes the check fail.
    request.devmode = other.data();
    word = 0;
    EXPECT_EQ(kExDone, Call(DRVUIEX_PRINT_MODE, 1, &request, &word));
    EXPECT_EQ(0u, word);
}

// --- code 70 ---

std::u16string g_face;
bool g_resolves = true;
// A plain function can't carry state of its own, so the test sets its answer through the two
// globals before each call. The face is written even when the answer is false.
bool FixedFace(std::u16string& face, const WCHAR*)
{
    face = g_face;
    return g_resolves;
}

class FontFaceTest : public ::testing::Test {
protected:
    // The resolver outlives a single test, so it is reset here; otherwise the next test would get
    // FixedFace instead of the display's face.
    void TearDown() override { UIExpFunc::SetFontFaceResolver(nullptr); }
    // Taking the array by reference keeps its length in the type, so a buffer of another size
    // doesn't compile.
    static LONG Ask(char16_t (&buffer)[DRVUIEX_FONT_FACE_CHARS])
    {
        return UIExpFunc::CreateDRVUIExFuncInk()->Dispatch(DRVUIEX_FONT_FACE, 0, nullptr, buffer);
    }
};

TEST_F(FontFaceTest, AFaceOf32CharactersOrMoreAnswers999WithTheCutName)
{
    UIExpFunc::SetFontFaceResolver(&FixedFace);
    // The limit is 31 characters plus the terminator: 31 letters fit and succeed, while 32 or 40
    // are cut to 31 and answer 999 although the cut name is still written.
    const struct {
        std::u16string face;
        bool resolves;
        LONG result;
        std::u16string written;
    } cases[] = {
        {u"Sans", true, kExDone, u"Sans"},
        {std::u16string(31, u'a'), true, kExDone, std::u16string(31, u'a')},
        {std::u16string(32, u'b'), true, kExFailed, std::u16string(31, u'b')},
        {std::u16string(40, u'c'), true, kExFailed, std::u16string(31, u'c')},
        {u"", false, kExFailed, u""},
    };
    for (const auto& c : cases) {
        g_face = c.face;
        g_resolves = c.resolves;
        char16_t buffer[DRVUIEX_FONT_FACE_CHARS];
        // Filling with # shows whether the call writes its own terminator, which the last row
        // needs even though resolving fails.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(c.result, Ask(buffer)) << c.face.size();
        EXPECT_EQ(c.written, std::u16string(buffer)) << c.face.size();
    }
}

TEST_F(FontFaceTest, TheDisplaysFaceIsAnInstalledFamily)
{
    ScopedSystemRoot root;
    char16_t buffer[DRVUIEX_FONT_FACE_CHARS] = {};
    ASSERT_EQ(kExDone, Ask(buffer));
    EXPECT_NE(u'\0', buffer[0]);
    std::u16string again;
    // Resolving the answer once more must give the same name, which shows that the face is a real
    // family and not an alias that leads elsewhere.
    ASSERT_TRUE(UIExpFunc::ResolveFontFaceName(again, buffer));
    EXPECT_EQ(std::u16string(buffer), again);
}

} // namespace
} // namespace zq::test
