// zqspool screenshots over the whole user interface of both sample printers:
// one picture for every dialog node of the installed style template that
// belongs to the printer's model (read from the template itself, so that
// dialogs added later are covered), every control made, exit 0; and a control
// whose type makes no class is named and fails the command while the other
// pictures are still written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/SystemRoot.h"
#include "platform/gdi/WinGdi.h"
#include "tests/support/StoreSnapshot.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/StartedMonitors.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;

using zq::test::Zqspool;

// The current-settings window shows only beside the document sheet, as its
// popup; it is no dialog of its own.
constexpr unsigned kCurrentSettingsWindow = 3490;

const char kDriverTemplate[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZQUSTX.XML";

std::set<unsigned> Ids(const std::string& text, const std::regex& pattern)
{
    std::set<unsigned> ids;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        ids.insert(static_cast<unsigned>(std::stoul((*it)[1].str())));
    return ids;
}

// The element of the product-line function (158) of each sample printer.
unsigned LineElement(const std::string& printer) { return printer == "Page" ? 2 : 1; }

// The dialogs of a style template that open by id on a printer whose model
// has the functions given and whose product line is the element given: its
// dialog nodes without the property-sheet pages' own, without those that
// belong to a function the model does not have, and without those the
// template hides on that line (a dialog only the other line offers). The
// paper mismatch alert (kind 446) is raised only for paper that differs from
// the job's, which the installed samples do not report: it is left out too.
std::set<unsigned> TemplateDialogs(const std::string& xml, const std::set<unsigned>& functions, unsigned line)
{
    const std::set<unsigned> pages = Ids(xml, std::regex("<PS DI=\"([0-9]+)\""));
    const std::regex node("<DG DI=\"([0-9]+)\"(?: f=\"([0-9]+)\")?( T=\"446\")?[^>]*>\\s*"
                          "(?:<H><E f=\"158\" e=\"([0-9]+)\"/></H>)?");
    std::set<unsigned> dialogs;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), node); it != std::sregex_iterator(); ++it) {
        const unsigned id = static_cast<unsigned>(std::stoul((*it)[1].str()));
        const bool ofThisModel = !(*it)[2].matched || functions.count(std::stoul((*it)[2].str())) != 0;
        const bool paperAlert = (*it)[3].matched;
        const bool hiddenOnLine = (*it)[4].matched && std::stoul((*it)[4].str()) == line;
        if (!pages.count(id) && id != kCurrentSettingsWindow && ofThisModel && !paperAlert && !hiddenOnLine)
            dialogs.insert(id);
    }
    return dialogs;
}

// The dialogs of the style template that open by id on the printer: those
// of the functions `zqspool settings` lists for it.
std::set<unsigned> PrinterDialogs(const std::string& xml, const std::string& printer)
{
    const ProcessResult settings = Zqspool({"settings", printer});
    EXPECT_EQ(settings.exitCode, 0) << settings.err;
    return TemplateDialogs(xml, Ids(settings.out, std::regex("(?:^|\n)function ([0-9]+) ")), LineElement(printer));
}

// The dialog pictures the command lists, one path a line.
std::set<unsigned> WrittenDialogs(const std::string& out, const fs::path& folder)
{
    const std::string prefix = (folder / "dialog-").string();
    const std::regex number("([0-9]+)\\.png");
    std::set<unsigned> ids;
    std::size_t start = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
        const std::string line = out.substr(start, end - start);
        start = end + 1;
        std::smatch match;
        const std::string rest = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
        if (std::regex_match(rest, match, number))
            ids.insert(static_cast<unsigned>(std::stoul(match[1].str())));
    }
    return ids;
}

class ZqspoolScreenshotsTest : public zq::test::SamplePrintersTest {
protected:
    // The registry and the driver's settings store, once every status
    // monitor the run started has stored what it stores (the monitor is a
    // program of its own that keeps its replies).
    zq::test::Snapshot Stores()
    {
        EXPECT_TRUE(zq::test::StartedMonitorsEnded()) << "every monitor the run started has ended";
        AUDF::CAUDFController store;
        EXPECT_EQ(S_OK, store.Initialize(kAUDFModeLibrary, nullptr,
                                         zq::Utf8ToWide(std::string(ZQ_BUILD_LIB_DIR) + "/libzqaudf.so").c_str()));
        zq::test::Snapshot all = zq::test::RegistryAndStore(store);
        zq::test::DropMonitorValues(all);
        return all;
    }
};

} // namespace

TEST_F(ZqspoolScreenshotsTest, EveryDialogOfBothPrintersIsWrittenWithAllItsControls)
{
    const std::string xml = zq::test::ReadFileBytes(zq::MapWindowsPath(std::string_view(kDriverTemplate)));
    // Each line's stamp slot has its own stamp and user stamp dialogs. The
    // colour adjustment (1760), the printer information (307), the paper
    // source information (7830) and the printer's picture (8450) are the ink
    // line's: the page line has none of their functions or classes and
    // nothing on its sheets opens them. The paper mismatch alert (7850) is
    // raised only for paper that differs from the job's.
    const struct {
        const char* printer;
        std::set<unsigned> own, other;
    } printers[] = {{"Ink", {300, 1900, 1760, 307, 7830, 8450}, {302, 1901, 7850}},
                    {"Page", {302, 1901}, {300, 1900, 1760, 307, 7830, 7850, 8450}}};
    for (const auto& [printer, own, other] : printers) {
        SCOPED_TRACE(printer);
        const std::set<unsigned> dialogs = PrinterDialogs(xml, printer);
        const zq::test::Snapshot before = Stores();
        ASSERT_GT(dialogs.size(), 20u) << "the sample's dialogs";
        for (unsigned id : own)
            EXPECT_EQ(dialogs.count(id), 1u) << id;
        for (unsigned id : other)
            EXPECT_EQ(dialogs.count(id), 0u) << id;
        const fs::path shots = dir.path() / printer;
        const ProcessResult all = Zqspool({"screenshots", printer, shots.string()});
        EXPECT_EQ(all.exitCode, 0) << all.err;
        EXPECT_EQ(all.err.find("missing"), std::string::npos) << all.err;
        EXPECT_EQ(WrittenDialogs(all.out, shots), dialogs) << all.out;
        // Pictures store nothing: what a page or dialog stores as it opens
        // (printer data a page takes over) goes back with the run.
        EXPECT_EQ(zq::test::Differences(before, Stores()), "");
        EXPECT_TRUE(fs::is_empty(zq::MapWindowsPath(u"C:\\Users\\root\\AppData\\Local\\Temp")))
            << "a file a started monitor reads is the monitor's to remove";
        for (unsigned id : dialogs) {
            const fs::path picture = shots / ("dialog-" + std::to_string(id) + ".png");
            EXPECT_GT(zq::test::PngSize(picture).first, 0u) << picture;
        }
        // The pages of both sheets, each once.
        for (const char* sheet : {"document", "device"}) {
            const fs::path first = shots / (std::string(sheet) + "-page-1.png");
            EXPECT_GT(zq::test::PngSize(first).first, 0u) << first;
        }
    }
}

TEST_F(ZqspoolScreenshotsTest, AControlWithoutAClassIsReportedAndFailsTheCommand)
{
    // The output-settings dialog and the first page of the document sheet
    // each gain a control of a type no table knows.
    std::string xml = zq::test::ReadFileBytes(zq::MapWindowsPath(std::string_view(kDriverTemplate)));
    const std::pair<std::string, std::string> additions[] = {
        {"<DG DI=\"298\" T=\"298\">", "<CL CL=\"39500\" T=\"999\"/>"},
        {"<DG DI=\"101\">", "<CL CL=\"39501\" T=\"998\"/>"},
    };
    for (const auto& [node, control] : additions) {
        const auto at = xml.find(node);
        ASSERT_NE(at, std::string::npos) << node;
        xml.insert(at + node.size(), control);
    }
    // Every copy: the driver's, the data folder's and the queue's own.
    int copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (entry.path().filename() == "ZQUSTX.XML") {
            zq::test::WriteFileBytes(entry.path(), xml);
            ++copies;
        }
    }
    ASSERT_GE(copies, 2);

    const fs::path shots = dir.path() / "Ink";
    const ProcessResult all = Zqspool({"screenshots", "Ink", shots.string()});
    EXPECT_EQ(all.exitCode, 1) << all.out << all.err;
    EXPECT_NE(all.err.find("zqspool: screenshots: dialog 298: control 39500 (type 999) has no class and is missing"),
              std::string::npos)
        << all.err;
    EXPECT_NE(all.err.find("zqspool: screenshots: page 1 of the document sheet: control 39501 (type 998) has no "
                           "class and is missing"),
              std::string::npos)
        << all.err;
    EXPECT_EQ(all.err.find("control 2403"), std::string::npos) << "the other controls are made\n" << all.err;
    // Everything else is still written, the page and the dialog too.
    EXPECT_EQ(WrittenDialogs(all.out, shots), PrinterDialogs(xml, "Ink"));
    EXPECT_GT(zq::test::PngSize(shots / "dialog-298.png").first, 0u);
    EXPECT_GT(zq::test::PngSize(shots / "document-page-1.png").first, 0u);
}

// The custom message dialog shows only the message it is given: its picture
// holds a message of the printer's style template (the one the ink model
// raises when grayscale is chosen, on the page printer the first custom
// message), with its text, not an empty box.
TEST_F(ZqspoolScreenshotsTest, TheCustomMessageDialogIsPicturedWithAMessage)
{
    // The text of a message: dark pixels between the caption bar and the
    // button row.
    const auto textPixels = [](const zq::PixelBuffer& image) {
        int dark = 0;
        for (int y = 24; y < image.height - 40; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const BYTE* pixel = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                dark += pixel[0] < 80 && pixel[1] < 80 && pixel[2] < 80;
            }
        }
        return dark;
    };
    const fs::path raised = dir.path() / "grayscale.png";
    const ProcessResult sheet = Zqspool({"properties", "Ink", "--select", "1003=0", "--screenshot", raised.string()});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    for (const char* printer : {"Ink", "Page"}) {
        SCOPED_TRACE(printer);
        const fs::path shots = dir.path() / (std::string(printer) + "-messages");
        const ProcessResult all = Zqspool({"screenshots", printer, shots.string()});
        EXPECT_EQ(all.exitCode, 0) << all.err;
        EXPECT_EQ(all.err, "");
        zq::PixelBuffer image;
        ASSERT_TRUE(zq::LoadPng(shots / "dialog-4090.png", image));
        EXPECT_GT(textPixels(image), 200) << "a message with its text";
        if (std::string(printer) == "Ink") {
            EXPECT_EQ(zq::test::PngSize(shots / "dialog-4090.png"), zq::test::PngSize(raised));
        }
    }
}

// With every custom message switched off by the user nothing can fill the
// custom message dialog: it is left out of the pictures with the reason, and
// the other pictures are written.
TEST_F(ZqspoolScreenshotsTest, TheCustomMessageDialogIsLeftOutWhenNoMessageShows)
{
    const std::string key = "HKCU\\SOFTWARE\\ORVIX\\PRINTER\\ORVIX Universal Driver";
    for (const char* message : {"103", "130"})
        ASSERT_EQ(Zqspool({"reg", "add", key, message, "--dword", "1"}).exitCode, 0) << message;
    const fs::path shots = dir.path() / "switched-off";
    const ProcessResult all = Zqspool({"screenshots", "Ink", shots.string()});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err, "zqspool: screenshots: dialog 4090 is left out: it shows only the message it is given, and no "
                       "custom message of the printer's style template shows\n");
    EXPECT_FALSE(fs::exists(shots / "dialog-4090.png"));
    EXPECT_GT(zq::test::PngSize(shots / "dialog-292.png").first, 0u);
}

// A dialog the sample template keeps to one product line is named in the
// sample data's README with the reason the other line has no use for it.
TEST_F(ZqspoolScreenshotsTest, EveryDialogKeptToOneLineIsExplainedInTheSampleReadme)
{
    const std::string xml = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "ZQUSTX.XML");
    const std::string readme = zq::test::ReadFileBytes(fs::path(ZQ_SAMPLE_DRIVER_DIR) / "README.md");
    const std::set<unsigned> kept = Ids(xml,
                                        std::regex("<DG DI=\"([0-9]+)\"[^>]*>\\s*<H><E f=\"158\" e=\"[0-9]+\"/></H>"));
    EXPECT_GE(kept.size(), 5u) << "the ink line's own dialogs";
    for (unsigned id : kept) {
        const std::regex row("\n\\|[^\n]*\\b" + std::to_string(id) + " [a-z][^|\n]*\\| (ink|page) \\| [^|\n]{20,} \\|");
        EXPECT_TRUE(std::regex_search(readme, row)) << "dialog " << id << " has no row in samples/driver/README.md";
    }
}
