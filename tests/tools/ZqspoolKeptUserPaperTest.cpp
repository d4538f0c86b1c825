// A user's printing preferences that chose a saved user paper size keep that
// paper: once the size is deleted its number is free, and the next size
// saved, by the same user or another one (the sizes are the driver's, shared
// by every user), takes it. The preferences then name a size of other
// dimensions by that number; they are read as the custom size of the width
// and length they chose, as they are while no size has the number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/DevMode.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/UserPreferences.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::ScopedEnv;
using zq::test::Zqspool;

class ZqspoolKeptUserPaperTest : public zq::test::SamplePrintersTest {
protected:
    // The main page's "Custom..." dialog: a name, a width and a length in
    // millimetres, Save, then OK on the saved size and OK on the sheet: the
    // size becomes the user's paper.
    static void SaveAndChoose(const std::string& printer, const std::string& name, const std::string& width,
                              const std::string& length)
    {
        const ProcessResult r = Zqspool({"properties", printer, "--click", "2920", "--text", "2922=" + name, "--text",
                                         "2923=" + width, "--text", "2925=" + length, "--click", "2930", "--click", "1",
                                         "--ok"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("stored: printing preferences"), std::string::npos) << r.out;
    }
    // Saves a size without choosing it: the dialog and the sheet cancelled
    // (a Save is kept at once).
    static void SaveOnly(const std::string& printer, const std::string& name, const std::string& width,
                         const std::string& length)
    {
        const ProcessResult r = Zqspool({"properties", printer, "--click", "2920", "--text", "2922=" + name, "--text",
                                         "2923=" + width, "--text", "2925=" + length, "--click", "2930", "--click", "2",
                                         "--press", "cancel"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // Changes the width of the first saved size of the dialog's list in place
    // (Save on it, the overwrite confirmed), without choosing it.
    static void ChangeFirstWidth(const std::string& printer, const std::string& width)
    {
        const ProcessResult r = Zqspool({"properties", printer, "--click", "2920", "--select", "2921=1", "--text",
                                         "2923=" + width, "--key", "tab", "--answer", "ok", "--click", "2930",
                                         "--click", "2", "--press", "cancel"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("Overwrite the saved size? -> ok"), std::string::npos) << r.out;
    }
    // Deletes the first saved size of the dialog's list, confirmed.
    static void DeleteFirst(const std::string& printer)
    {
        const ProcessResult r = Zqspool({"properties", printer, "--click", "2920", "--select", "2921=1", "--answer",
                                         "ok", "--click", "2931", "--click", "2", "--press", "cancel"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        ASSERT_NE(r.out.find("Delete the size? -> ok"), std::string::npos) << r.out;
    }
    // The paper of the DEVMODE a new document of the current user starts
    // from (what a job prints on), and its settings as the model lists them.
    struct Document {
        short paper = 0;
        short width = 0;
        short length = 0;
        std::string settings;
    };
    Document NewDocument(const std::string& printer)
    {
        Document document;
        const fs::path file = dir.path() / (printer + ".dev");
        const ProcessResult made = Zqspool({"devmode", "document", printer, "--out", file.string()});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const std::string bytes = zq::test::ReadFileBytes(file);
        if (bytes.size() < sizeof(DEVMODEW))
            return document;
        const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
        document.paper = dm->dmPaperSize;
        document.width = dm->dmPaperWidth;
        document.length = dm->dmPaperLength;
        const ProcessResult listed = Zqspool({"settings", printer, "--devmode", file.string()});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        document.settings = listed.out;
        return document;
    }
    void ExpectKeptAsCustomSize(const std::string& printer)
    {
        const Document document = NewDocument(printer);
        EXPECT_EQ(document.paper, DMPAPER_USER);
        EXPECT_EQ(document.width, 600);
        EXPECT_EQ(document.length, 900);
        EXPECT_NE(document.settings.find("function 9 \"Paper Size\": element 256 "), std::string::npos)
            << document.settings;
        EXPECT_NE(document.settings.find("function 10 \"Custom Width (0.1 mm)\": value 600 "), std::string::npos)
            << document.settings;
        EXPECT_NE(document.settings.find("function 11 \"Custom Length (0.1 mm)\": value 900 "), std::string::npos)
            << document.settings;
    }
};

TEST_F(ZqspoolKeptUserPaperTest, ADeletedSizeWhoseNumberIsTakenStaysTheChosenSize)
{
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        SaveAndChoose(printer, "Label", "60", "90");
        Document chosen = NewDocument(printer);
        EXPECT_EQ(chosen.paper, 10000) << "the saved size is the paper chosen";
        EXPECT_EQ(chosen.width, 600);
        EXPECT_EQ(chosen.length, 900);

        DeleteFirst(printer);
        ExpectKeptAsCustomSize(printer);

        SaveOnly(printer, "Envelope10", "105", "241");
        const ProcessResult listed = Zqspool({"user-papers", printer});
        ASSERT_NE(listed.out.find("10000 \"Envelope10\" 1050 x 2410 user"), std::string::npos)
            << "the new size took the number: " << listed.out;
        ExpectKeptAsCustomSize(printer);
        // The sheet opens on the same paper, and OK keeps it.
        const ProcessResult confirmed = Zqspool({"properties", printer, "--ok"});
        ASSERT_EQ(confirmed.exitCode, 0) << confirmed.err;
        ExpectKeptAsCustomSize(printer);
        DeleteFirst(printer);
    }
}

TEST_F(ZqspoolKeptUserPaperTest, AcrossUsersTheChosenSizeDoesNotBecomeAnothersSize)
{
    {
        ScopedEnv bob("ZQ_USER", "bob");
        SaveAndChoose("Ink", "Label", "60", "90");
        DeleteFirst("Ink");
    }
    {
        ScopedEnv carol("ZQ_USER", "carol");
        SaveAndChoose("Ink", "Envelope10", "105", "241");
        const Document carols = NewDocument("Ink");
        EXPECT_EQ(carols.paper, 10000) << "carol's own choice is her size";
        EXPECT_EQ(carols.width, 1050);
        EXPECT_EQ(carols.length, 2410);
    }
    ScopedEnv bob("ZQ_USER", "bob");
    ExpectKeptAsCustomSize("Ink");
}

// A saved size changed in place keeps its number, and the preferences of
// every user that chose it follow it to its new size; once it is deleted and
// another size takes the number, they keep the size they chose as the custom
// size.
TEST_F(ZqspoolKeptUserPaperTest, ASizeChangedInPlaceIsFollowedByTheUsersWhoChoseIt)
{
    {
        ScopedEnv bob("ZQ_USER", "bob");
        SaveAndChoose("Ink", "Label", "60", "90");
    }
    {
        ScopedEnv carol("ZQ_USER", "carol");
        ChangeFirstWidth("Ink", "70");
        const ProcessResult listed = Zqspool({"user-papers", "Ink"});
        ASSERT_NE(listed.out.find("10000 \"Label\" 700 x 900 user"), std::string::npos) << listed.out;
    }
    {
        ScopedEnv bob("ZQ_USER", "bob");
        const Document bobs = NewDocument("Ink");
        EXPECT_EQ(bobs.paper, 10000) << "bob's choice is still the saved size";
        EXPECT_EQ(bobs.width, 700);
        EXPECT_EQ(bobs.length, 900);
        EXPECT_NE(bobs.settings.find("function 9 \"Paper Size\": element 10000 "), std::string::npos) << bobs.settings;
    }
    {
        ScopedEnv carol("ZQ_USER", "carol");
        DeleteFirst("Ink");
        SaveOnly("Ink", "Envelope10", "105", "241");
    }
    ScopedEnv bob("ZQ_USER", "bob");
    ExpectKeptAsCustomSize("Ink");
}

} // namespace
