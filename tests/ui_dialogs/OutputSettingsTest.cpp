#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/CommDlg.h"
#include "tests/ui_dialogs/DiagnosticDialogFixture.h"
#include "ui/dialogs/OutputSettings.h"

namespace zq::test {
namespace {

// The quality (5) with named elements; functions that the flag bits (27) or
// the preset attributes (57 PE, 58 PH) keep out of the list or let in, in
// the model's priority order.
inline std::string OutputModelSections()
{
    auto choice = [](int fid, const std::string& attributes, const std::string& name) {
        return "<F f=\"" + std::to_string(fid) + "\" t=\"0\"" + attributes + "><N li=\"1033\">" + name +
               "</N><E e=\"0\" D=\"t\"><N li=\"1033\">Off</N></E><E e=\"1\"><N li=\"1033\">On</N></E></F>";
    };
    return "<f><F f=\"5\" t=\"0\"><N li=\"1033\">Quality</N><E e=\"0\"><N li=\"1033\">Draft</N></E>"
           "<E e=\"2\" D=\"t\"><N li=\"1033\">Fine</N></E></F>" +
           choice(40, " F=\"0x4\"", "Excluded by flag") + choice(41, " F=\"0x4\" PE=\"f\"", "Let in by PE") +
           choice(42, " PH=\"t\"", "Hidden by PH") + choice(43, "", "Plain") +
           choice(44, " F=\"0x8\"", "Hidden by flag") + choice(45, " F=\"0x8\" PH=\"f\"", "Let in by PH") +
           "</f><y><F f=\"5\"/><F f=\"40\"/><F f=\"41\"/><F f=\"42\"/><F f=\"43\"/><F f=\"44\"/>"
           "<F f=\"45\"/></y>";
}

class OutputSettingsTest : public DiagnosticDialogFixture {
protected:
    std::string ModelSections() override { return OutputModelSections(); }

    static std::string Utf16(const std::u16string& text)
    {
        std::string bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    }
    UIProc::SOutputSources Sources() { return {data, manager}; }
};

TEST_F(OutputSettingsTest, TheLinesFollowThePresetAttributesOverTheFlagBits)
{
    std::vector<std::u16string> lines;
    ASSERT_EQ(UIProc::BuildOutputLines(Sources(), lines), S_OK);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"", u"Quality : Fine(2)", u"Let in by PE : Off", u"Plain : Off",
                                                  u"Let in by PH : Off"}));
    std::u16string title;
    ASSERT_EQ(UIProc::BuildOutputTitle(Sources(), title), S_OK);
    EXPECT_EQ(title, u"ORVIX Universal Driver Settings");
}

TEST_F(OutputSettingsTest, TheBuildersFailWithoutPrinterInformation)
{
    data->hasPrinterInfo = false;
    std::vector<std::u16string> lines{u"old"};
    std::u16string title;
    EXPECT_EQ(UIProc::BuildOutputLines(Sources(), lines), E_FAIL);
    EXPECT_EQ(UIProc::BuildOutputTitle(Sources(), title), E_FAIL);
    EXPECT_TRUE(lines.empty());
}

TEST_F(OutputSettingsTest, TheSavedFileIsUtf16WithByteOrderMarkAndCrLfLines)
{
    const std::filesystem::path file = dir.path() / "settings.txt";
    zq::ui::QueueSaveAnswer(file.u16string());
    EXPECT_EQ(Run(kOutputSettingsDialog,
                  [&](HWND dialog) {
                      Click(dialog, kOutputFileRadio);
                      Click(dialog, IDOK);
                  }),
              IDOK);
    const std::string expected = "\xFF\xFE" + Utf16(u"ORVIX Universal Driver Settings\r\n\r\nQuality : Fine(2)\r\n"
                                                    u"Let in by PE : Off\r\nPlain : Off\r\nLet in by PH : Off\r\n");
    EXPECT_EQ(ReadFileBytes(file), expected);
    ASSERT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
    const zq::ui::FileDialogRecord& shown = zq::ui::ShownSaveDialogs()[0];
    EXPECT_EQ(shown.initialFile, u"ORVIX Universal Driver Settings");
    EXPECT_EQ(shown.title, u"Save the settings");
    EXPECT_EQ(shown.filter, (std::vector<std::u16string>{u"Text files(*.txt)", u"*.txt"}));
    EXPECT_EQ(shown.defaultExtension, u"txt");
    EXPECT_EQ(shown.flags, static_cast<DWORD>(OFN_OVERWRITEPROMPT));
}

TEST_F(OutputSettingsTest, ACancelledSaveKeepsTheDialogOpen)
{
    bool stillOpen = false;
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        Click(dialog, kOutputFileRadio);
        Click(dialog, IDOK);
        stillOpen = IsWindow(dialog) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(zq::ui::ShownSaveDialogs().size(), 1u);
}

TEST_F(OutputSettingsTest, AFileThatCannotBeCreatedShowsTheFailureAndCountsAsNotDone)
{
    const std::filesystem::path file = dir.path() / "missing" / "settings.txt";
    zq::ui::QueueSaveAnswer(file.u16string());
    bool stillOpen = false;
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        Click(dialog, kOutputFileRadio);
        Click(dialog, IDOK);
        stillOpen = IsWindow(dialog) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(MessageTexts(),
              std::vector<std::u16string>{u"The settings could not be written to " + file.u16string() + u"."});
}

TEST_F(OutputSettingsTest, TheFileButtonSavesTheListWithoutClosingTheDialog)
{
    const std::filesystem::path file = dir.path() / "button.txt";
    zq::ui::QueueSaveAnswer(file.u16string());
    Run(kOutputSettingsDialog, [&](HWND dialog) {
        Click(dialog, kOutputFileButton);
        EXPECT_TRUE(IsWindow(dialog));
        Click(dialog, IDCANCEL);
    });
    const std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.find(Utf16(u"Quality : Fine(2)\r\n")), std::string::npos);
}

} // namespace
} // namespace zq::test
