/*
 * Drives the open-file dialog without a user: a test queues a path, calls GetOpenFileNameW, then
 * checks the returned structure, the shared text buffer and the list of recorded dialogs. Request
 * builds the structure for each call and points it at the fixture's buffer, so a later request
 * clears what an earlier one returned. The answer queue and the records outlive a single test,
 * which is why they are cleared both before and after each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/CommDlg.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/TestSupport.h"

namespace {

// Labels and patterns alternate, each ended by a null. The literal's own terminator follows the
// last written one and gives the double null that ends the list, so it reads as four strings.
constexpr char16_t kFilter[] = u"BMP Files(*.bmp)\0*.bmp\0All Files(*.*)\0*.*\0";

class UiFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zq::ui::ClearFileDialogs();
        std::ofstream(dir.path() / "picture.bmp") << "BM";
        picture = (dir.path() / "picture.bmp").u16string();
    }
    void TearDown() override { zq::ui::ClearFileDialogs(); }

    OPENFILENAMEW Request(DWORD flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY)
    {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = reinterpret_cast<HWND>(0x1234);
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = std::size(buffer);
        ofn.lpstrTitle = u"Choose a picture";
        ofn.Flags = flags;
        ofn.lpstrDefExt = u"bmp";
        // An empty string here means no suggested file name. It also lets a test see that a
        // cancelled dialog wrote nothing, as buffer[0] is then still 0.
        buffer[0] = 0;
        return ofn;
    }

    zq::test::ScopedTempDir dir;
    std::u16string picture;
    WCHAR buffer[288]{};
};

TEST_F(UiFileDialogTest, AQueuedPathIsChosenAndTheCallIsRecorded)
{
    zq::ui::QueueFileAnswer(picture);
    OPENFILENAMEW ofn = Request();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(buffer), picture);
    // Both offsets count characters from the start of the buffer: one to the name after the last
    // separator, the other to the text after the dot.
    EXPECT_EQ(std::u16string(buffer + ofn.nFileOffset), u"picture.bmp");
    EXPECT_EQ(std::u16string(buffer + ofn.nFileExtension), u"bmp");
    ASSERT_EQ(zq::ui::ShownFileDialogs().size(), 1u);
    const zq::ui::FileDialogRecord& shown = zq::ui::ShownFileDialogs()[0];
    EXPECT_EQ(shown.owner, ofn.hwndOwner);
    EXPECT_EQ(shown.title, u"Choose a picture");
    EXPECT_EQ(shown.filter, (std::vector<std::u16string>{u"BMP Files(*.bmp)", u"*.bmp", u"All Files(*.*)", u"*.*"}));
    EXPECT_EQ(shown.filterIndex, 1u);
    EXPECT_EQ(shown.flags, ofn.Flags);
    EXPECT_EQ(shown.defaultExtension, u"bmp");
    EXPECT_EQ(shown.answer, picture);
}

TEST_F(UiFileDialogTest, WithoutAnAnswerOrWithCancelTheDialogIsCancelled)
{
    OPENFILENAMEW ofn = Request();
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "nothing queued";
    zq::ui::QueueFileAnswer(u"");
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "an empty answer cancels";
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
    EXPECT_EQ(buffer[0], 0);
    ASSERT_EQ(zq::ui::ShownFileDialogs().size(), 2u);
    EXPECT_TRUE(zq::ui::ShownFileDialogs()[1].answer.empty());
}

TEST_F(UiFileDialogTest, AMissingFileIsRefusedOnlyWhereTheDialogAsksForAnExistingOne)
{
    const std::u16string missing = (dir.path() / "missing.bmp").u16string();
    const std::u16string missingFolder = (dir.path() / "nowhere" / "x.bmp").u16string();
    // The two flags are checked separately: a missing file in an existing folder passes with
    // OFN_PATHMUSTEXIST alone, while a missing folder passes only with no flag. The last row shows
    // that a directory does not count as an existing file.
    const struct {
        std::u16string path;
        DWORD flags;
        bool chosen;
    } cases[] = {
        {missing, OFN_FILEMUSTEXIST, false},
        {missing, OFN_PATHMUSTEXIST, true},
        {missingFolder, OFN_PATHMUSTEXIST, false},
        {missingFolder, 0, true},
        {dir.path().u16string(), OFN_FILEMUSTEXIST, false},
    };
    for (const auto& c : cases) {
        zq::ui::QueueFileAnswer(c.path);
        OPENFILENAMEW ofn = Request(c.flags);
        EXPECT_EQ(GetOpenFileNameW(&ofn) != FALSE, c.chosen) << std::filesystem::path(c.path) << " " << c.flags;
    }
}

TEST_F(UiFileDialogTest, BadStructuresAndSmallBuffersFailWithTheirErrors)
{
    OPENFILENAMEW ofn = Request();
    ofn.lStructSize = 10;
    // Queued once for the whole test: the calls refused for a bad size or a null structure leave
    // it in place, so the small-buffer call further down still finds it.
    zq::ui::QueueFileAnswer(picture);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileNameW(nullptr));

    ofn = Request();
    ofn.nMaxFile = 4;
    EXPECT_FALSE(GetOpenFileNameW(&ofn)) << "the queued answer is taken by this call";
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // On this error the first WORD of the buffer holds the length required, counting the
    // terminator, instead of text.
    EXPECT_EQ(*reinterpret_cast<WORD*>(buffer), picture.size() + 1) << "the size needed";
    EXPECT_TRUE(zq::ui::ShownFileDialogs().back().answer.empty());
}

} // namespace
