// zqspool ui-template on the sample ink printer: the driver's data file,
// style template and an ink model installed as the driver's own, and the
// printer added with zqspool as an ink-line queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemRoot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/UiDriverInstall.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The ink model: the stamp of slot 0 (40) with a stamp offered, media type (1),
// pages per sheet (20); no stamp of slot 1 (411).
constexpr char kInkModel[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<c xmlns="http://schemas.orvix.example/vestra/business/v150" z="3" ctmver="1" pc="1">
  <f>
    <F f="1" t="0"><E e="1" D="t"/><E e="3"/></F>
    <F f="20" t="0"><E e="0" D="t"/><E e="1"/></F>
    <F f="40" t="0"><E e="0" D="t"/><E e="1"/></F>
  </f>
</c>
)";

// Installs the sample template and kInkModel as a printer under a system root of its own, then
// compares whole output lines of ui-template with what both files lead to. GoogleTest builds a new
// fixture for each test, so a test may damage the installed files without touching the next one.
class ZqspoolUiTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The template is the sample driver's own, so the expected lines below follow its content:
        // a page, dialog or message changed in ZQUSTX.XML has to be changed in those lists too.
        const std::string styleTemplate = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
        zq::test::InstallUiPrinter("Ink Printer", styleTemplate, kInkModel, {});
    }
    static bool HasLine(const std::string& out, const std::string& line)
    {
        // The newline put in front lets the first line match as well: "a\nb\n" becomes "\na\nb\n",
        // which holds "\na\n". A line is thus found whole or not at all, and a last line without
        // its newline does not count.
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }
    // The reason is compared as the full text after the prefix, not as a fragment, and nothing may
    // have reached standard output before the failure.
    static void ExpectOneLineFailure(const ProcessResult& r, const std::string& reason)
    {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(r.err, "zqspool: ui-template: " + reason + "\n");
    }

    zq::test::ScopedSystemRoot root;
};

} // namespace

TEST_F(ZqspoolUiTemplateTest, ListsThePagesAndDialogsOfTheTemplate)
{
    const ProcessResult r = Zqspool({"ui-template", "Ink Printer"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* expected[] = {
        "document-page did=101 fid=- type=301 template=101 hidden=no", // the ink page, which checks the paper
        "document-page did=102 fid=- type=- template=102 hidden=no",   // a stamp can be chosen
        "document-page did=104 fid=- type=- template=104 hidden=yes",  // the model has no stamp of slot 1
        "document-page did=103 fid=- type=- template=103 hidden=no",
        "device-page did=201 fid=- type=- template=201 hidden=no",
        "dialog did=101 fid=- type=- template=101 hidden=no",
        "dialog did=300 fid=40 type=295 template=300 hidden=no",
        "dialog did=301 fid=23 type=293 template=301 hidden=no",
    };
    // Lines are looked up one by one, so neither their order nor further lines in the output
    // matter here.
    for (const char* line : expected)
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("message"), std::string::npos) << "messages only when asked";
    // The first hit of did=101 is the document page, although a dialog has that number too. A
    // missing did=102 would pass this comparison as npos, but the loop above has already asked for
    // it.
    EXPECT_LT(r.out.find("did=101"), r.out.find("did=102")) << "template order";
}

TEST_F(ZqspoolUiTemplateTest, MessagesWithTheirCases)
{
    const ProcessResult r = Zqspool({"ui-template", "Ink Printer", "--messages"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Message 101 stands here with and without iid; since lines match whole, the special case
    // cannot stand in for the plain one.
    const char* expected[] = {
        "message mid=101 caption=3010 text=3011 buttons=1 icon=-1 flag=- hidden=no",
        "message mid=101 iid=1 sub-iid=2 caption=3010 text=3014 buttons=5 icon=-3 flag=- hidden=no",
        "message mid=102 caption=3020 text=3021 buttons=0 icon=-4 flag=0x4000 hidden=no",
        "message mid=100 caption=-1 text=3001 buttons=5 icon=-3 flag=- hidden=no",
        "message mid=121 iid=1 caption=3060 text=3067 buttons=0 icon=-2 flag=- hidden=no",
    };
    for (const char* line : expected)
        EXPECT_TRUE(HasLine(r.out, line)) << line << "\n" << r.out;
}

TEST_F(ZqspoolUiTemplateTest, FailuresAreOneLine)
{
    ExpectOneLineFailure(Zqspool({"ui-template", "Nobody"}), "Nobody: no such printer (error 1801)");
    ExpectOneLineFailure(Zqspool({"ui-template"}), "usage: zqspool ui-template PRINTER [--messages]");
    ExpectOneLineFailure(Zqspool({"ui-template", "Ink Printer", "--all"}),
                         "unknown option --all (see 'zqspool help ui-template')");
    // Removed after the install, so the printer is still found and the template is the one cause
    // left. It comes last because the checks above run with the template in place.
    fs::remove(zq::MapWindowsPath(std::u16string_view(zq::kDriverPath)) / "ZQUSTX.XML");
    ExpectOneLineFailure(Zqspool({"ui-template", "Ink Printer"}),
                         "Ink Printer: the printer's UI style template cannot be loaded");
}
