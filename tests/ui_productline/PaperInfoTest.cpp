// The printer's reported paper against the job's paper, and its take-over.
#include "tests/ui_productline/PaperFixture.h"

#include <gtest/gtest.h>

using namespace zq::test;
using namespace UIProc;

namespace {

// Compares the printer's reported paper with the job's paper, and takes the reported paper over
// into the job's functions. OpenPaper has to run first, because Set needs its data manager and
// Report its store. A test then sets the job, stores a reply and calls Check or Apply, which read
// that reply back through CUIProcPaperInfo. Rules about a single entry skip the reply and pass
// size codes and dimensions in directly. An expected 0 covers both a match and a case in which the
// source rules compare nothing.
class PaperInfoTest : public PaperFixture {
protected:
    // Builds a new CUIProcPaperInfo for every call, so nothing held from an earlier reply or job
    // setting can reach the next check.
    DWORD Check() { return CUIProcPaperInfo(package.get()).CheckPaper(); }
    // The reply is loaded into `status` first, and the same object then goes to ApplyPrinterPaper,
    // which looks the source up in it. When the load fails, the result is 0 and no function has
    // been set. `media` and `sizes` may be null when the caller does not need the lists of
    // changes.
    DWORD Apply(DWORD source, std::vector<DWORD>* media = nullptr, std::vector<DWORD>* sizes = nullptr)
    {
        CommuUtil::CSTMStatus status;
        CUIProcPaperInfo info(package.get());
        if (!info.LoadPaperInfo(&status))
            return 0;
        return info.ApplyPrinterPaper(&status, source, media, sizes);
    }
};

} // namespace

// The tolerance includes its limit and applies to each dimension alone: 2102 against 2100 is 2 off
// and matches, 2103 is 3 off and does not. Reported inches are first converted to tenths of a
// millimetre: 850 x 2.54 = 2159, so a job width of 2157 still matches and 2156 fails.
TEST_F(PaperInfoTest, CustomSizesMatchWithinTwoTenthsOfAMillimetre)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::JobSize, kUserDefinedSize);
    const struct {
        const char* name;
        DWORD inchPair;
        LONG width, length;    // the job's user-defined size, in the pair's unit
        WORD unit, repW, repL; // the reported dimensions
        // Only a reported 256 is compared by dimensions here. The last case reports A4 and is a
        // size mismatch although both dimensions are equal.
        WORD sizeCode;
        DWORD expected;
    } cases[] = {
        {"210.2 x 296.8 mm against 2100 x 2970", 0, 2102, 2968, kUnitTenthMm, 2100, 2970, 256, 0},
        {"210.3 mm wide against 2100", 0, 2103, 2970, kUnitTenthMm, 2100, 2970, 256, PaperMismatch::Size},
        {"296.7 mm long against 2970", 0, 2100, 2967, kUnitTenthMm, 2100, 2970, 256, PaperMismatch::Size},
        {"850 x 1100 inch is 2159 x 2794", 0, 2159, 2794, kUnitHundredthInch, 850, 1100, 256, 0},
        {"215.7 mm against 2159", 0, 2157, 2794, kUnitHundredthInch, 850, 1100, 256, 0},
        {"215.6 mm against 2159", 0, 2156, 2794, kUnitHundredthInch, 850, 1100, 256, PaperMismatch::Size},
        {"the job in inches too", 1, 850, 1100, kUnitTenthMm, 2159, 2794, 256, 0},
        {"a reported width of 0", 0, 2100, 2970, kUnitTenthMm, 0, 2970, 256, PaperMismatch::Size},
        {"an unusable unit compares nothing", 0, 2100, 2970, 7, 1, 1, 256, 0},
        {"a reported standard size", 0, 2100, 2970, kUnitTenthMm, 2100, 2970, Paper::A4, PaperMismatch::Size},
    };
    for (const auto& c : cases) {
        // The pair has to be chosen along with the dimensions, because the job's size is read from
        // that pair's functions. At 1, a job of 850 x 1100 equals a reported 2159 x 2794 in tenths
        // of a millimetre.
        Set(PaperFunction::InchPair, c.inchPair);
        Set(c.inchPair ? PaperFunction::CustomWidthInch : PaperFunction::CustomWidth, static_cast<DWORD>(c.width));
        Set(c.inchPair ? PaperFunction::CustomLengthInch : PaperFunction::CustomLength, static_cast<DWORD>(c.length));
        CUIProcPaperInfo info(package.get());
        EXPECT_EQ(c.expected, info.CompareCustomSize(c.sizeCode, c.unit, c.repW, c.repL)) << c.name;
    }
}

// UserA is 2100 x 2970 in the model, so 2101 x 2969 is one tenth off on each side and matches,
// while a width of 2103 is three off and does not.
TEST_F(PaperInfoTest, AUserPaperSizeComparesByItsOwnDimensions)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::JobSize, Paper::UserA);
    CUIProcPaperInfo info(package.get());
    EXPECT_EQ(0u, info.CompareCustomSize(256, kUnitTenthMm, 2101, 2969));
    EXPECT_EQ(PaperMismatch::Size, info.CompareCustomSize(256, kUnitTenthMm, 2103, 2970));
    SReportedPaper entry{Tray::Rear, Paper::Plain, 256, kUnitTenthMm, 2100, 2970};
    EXPECT_TRUE(info.MatchesPaperSize(entry, Paper::UserA));
    EXPECT_FALSE(info.MatchesPaperSize(entry, Paper::A4)) << "a standard size has no dimensions here";
}

// The job's source decides what is compared. An unchecked source, or one the printer did not
// report, gives 0. A media-only source is compared by media alone, and with a single tray only
// against source 256. An automatic source looks for a tray with the right size first and then for
// the right media among those: with Photo A5 in the rear and Plain A4 in the upper tray, a Plain
// A5 job is a media mismatch, not a size mismatch.
TEST_F(PaperInfoTest, CheckPaperFollowsTheSourceRules)
{
    const struct {
        const char* name;
        DWORD source;
        DWORD media;
        DWORD size;
        // PaperReply writes the source as two bytes, high byte first, so 256 travels as 1, 0 and
        // cannot be mistaken for a tray number below 256.
        std::vector<ReportedTray> trays;
        DWORD expected;
    } cases[] = {
        {"one tray, same paper",
         Tray::Rear,
         Paper::Plain,
         Paper::A4,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}},
         0},
        {"one tray, other size",
         Tray::Rear,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}},
         PaperMismatch::Size},
        {"one tray, other media and size",
         Tray::Rear,
         Paper::Photo,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}},
         PaperMismatch::Both},
        {"one tray, the current source unchecked",
         Tray::Unchecked,
         Paper::Photo,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}},
         0},
        {"one tray, media-only source, no source 256",
         Tray::MediaOnly,
         Paper::Photo,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}},
         0},
        {"one tray, media-only source, source 256 reported",
         Tray::MediaOnly,
         Paper::Photo,
         Paper::A5,
         {{256, Paper::Plain, Paper::A4, 0, 0, 0}},
         PaperMismatch::Media},
        {"current source found",
         Tray::Cassette,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A5, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A5, 0, 0, 0}},
         PaperMismatch::Media},
        {"current source not reported",
         Tray::Upper,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Photo, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A4, 0, 0, 0}},
         0},
        {"current media-only source among several",
         Tray::MediaOnly,
         Paper::Plain,
         Paper::A5,
         {{Tray::MediaOnly, Paper::Photo, Paper::A4, 0, 0, 0}, {256, Paper::Photo, Paper::A4, 0, 0, 0}},
         PaperMismatch::Media},
        {"automatic: size in one tray, size and media in another",
         Tray::Auto,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Photo, Paper::A5, 0, 0, 0},
          {Tray::Cassette, Paper::Plain, Paper::A5, 0, 0, 0},
          {Tray::Upper, Paper::Plain, Paper::A4, 0, 0, 0}},
         0},
        {"automatic: the size only with other media",
         Tray::Auto,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Photo, Paper::A5, 0, 0, 0},
          {Tray::Cassette, Paper::Matte, Paper::A4, 0, 0, 0},
          {Tray::Upper, Paper::Plain, Paper::A4, 0, 0, 0}},
         PaperMismatch::Media},
        {"automatic: no tray holds the size",
         Tray::Auto,
         Paper::Plain,
         Paper::A5,
         {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
          {Tray::Cassette, Paper::Photo, Paper::Letter, 0, 0, 0},
          {Tray::Upper, Paper::Plain, Paper::A4, 0, 0, 0}},
         PaperMismatch::Size},
    };
    ASSERT_TRUE(OpenPaper());
    for (const auto& c : cases) {
        Set(PaperFunction::Source, c.source);
        Set(PaperFunction::Media, c.media);
        Set(PaperFunction::JobSize, c.size);
        // Every report overwrites the same stored value, so a case sees its own trays only.
        Report(c.trays);
        EXPECT_EQ(c.expected, Check()) << c.name;
    }
}

TEST_F(PaperInfoTest, AllSourcesCheckOnlyTheIncludedSources)
{
    auto flags = DefaultTrayFlags();
    // The flag is added to the default ones, which keeps the source checked and reporting paper.
    // The upper tray does not get it.
    flags[Tray::Rear] |= SourceFlag::InAllSources;
    flags[Tray::Cassette] |= SourceFlag::InAllSources;
    ASSERT_TRUE(OpenPaper(flags));
    Set(PaperFunction::Source, Tray::All);
    Set(PaperFunction::Media, Paper::Plain);
    Set(PaperFunction::JobSize, Paper::A4);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
            {Tray::Upper, Paper::Photo, Paper::A5, 0, 0, 0},
            {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}});
    EXPECT_EQ(0u, Check()) << "the upper tray is not among the sources checked together";
    // The rear tray differs only in size and the cassette only in media, so Both can come only
    // from joining the results of the two trays.
    Report({{Tray::Rear, Paper::Plain, Paper::A5, 0, 0, 0}, {Tray::Cassette, Paper::Photo, Paper::A4, 0, 0, 0}});
    EXPECT_EQ(PaperMismatch::Both, Check());
}

TEST_F(PaperInfoTest, AutomaticSelectionSkipsSizesMarkedUncheckedUnlessTheModelSelectsFromTrays)
{
    const std::vector<ReportedTray> trays = {{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0},
                                             {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}};
    // The 0x8 marks A5 in both size lists of the model. Neither tray holds A5, so the 0 below
    // comes from the mark and not from a match.
    ASSERT_TRUE(OpenPaper(DefaultTrayFlags(), 0x8));
    Set(PaperFunction::Source, Tray::Auto);
    Set(PaperFunction::JobSize, Paper::A5);
    Report(trays);
    EXPECT_EQ(0u, Check());
    EXPECT_FALSE(CUIProcPaperInfo(package.get()).HasAutoSourceFlag());
}

TEST_F(PaperInfoTest, AnAutomaticSourceThatSelectsFromTraysChecksEverySize)
{
    auto flags = DefaultTrayFlags();
    // This flag is the one difference from the test above. With it the mark on A5 no longer
    // prevents the check, and the same two A4 trays give a size mismatch.
    flags[Tray::Auto] |= SourceFlag::AutoFromTrays;
    ASSERT_TRUE(OpenPaper(flags, 0x8));
    Set(PaperFunction::Source, Tray::Auto);
    Set(PaperFunction::JobSize, Paper::A5);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::Cassette, Paper::Plain, Paper::A4, 0, 0, 0}});
    EXPECT_TRUE(CUIProcPaperInfo(package.get()).HasAutoSourceFlag());
    EXPECT_EQ(PaperMismatch::Size, Check());
}

TEST_F(PaperInfoTest, NothingIsCheckedWithoutAReportOrWithFunction118AtThree)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::JobSize, Paper::A5);
    EXPECT_EQ(PaperMismatch::NotChecked, Check()) << "no stored reply";
    // The explicit count of 5 keeps the zero byte, at which a plain literal would end. The reply
    // carries no 0x3F field, which is where PaperReply puts the paper.
    const std::string noPaper = "@BDC ST2\r\n" + std::string("\x03\x00\x01\x01\x05", 5);
    ASSERT_TRUE(store.SetBinaryValue(kAUDFPrinterRoot, kPaperDriver, kPaperPrinter, CommuUtil::kStatusReplyValue,
                                     reinterpret_cast<const BYTE*>(noPaper.data()),
                                     static_cast<DWORD>(noPaper.size())));
    EXPECT_EQ(PaperMismatch::NotChecked, Check()) << "a reply without paper";
    // Shows that this job does mismatch once paper is reported, so the 0 after function 118 is set
    // to 3 is due to that function alone.
    Report({{Tray::Rear, Paper::Photo, Paper::A4, 0, 0, 0}});
    EXPECT_EQ(PaperMismatch::Both, Check());
    Set(118, 3);
    EXPECT_EQ(0u, Check());
    EXPECT_EQ(PaperMismatch::NotChecked, CUIProcPaperInfo(nullptr).CheckPaper());
}

TEST_F(PaperInfoTest, TakingThePaperOverSetsMediaAndSize)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::Media, Paper::Photo);
    // The two size functions start at different values, neither of them the reported A4, so it
    // shows which one was written and which was left alone.
    Set(PaperFunction::PaperSize, Paper::A5);
    Set(PaperFunction::JobSize, Paper::Letter);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}, {Tray::MediaOnly, Paper::Matte, Paper::Letter, 0, 0, 0}});
    std::vector<DWORD> media;
    std::vector<DWORD> sizes;
    EXPECT_EQ(PaperTakeOver::MediaAndSize, Apply(Tray::Rear, &media, &sizes));
    EXPECT_EQ(Paper::Plain, Value(PaperFunction::Media));
    EXPECT_EQ(Paper::A4, Value(PaperFunction::PaperSize)) << "function 34 at 0 sets function 9";
    EXPECT_EQ(Paper::Letter, Value(PaperFunction::JobSize)) << "untouched";

    // With function 34 at 1 the size goes into function 35.
    Set(PaperFunction::SizeTarget, 1);
    Set(PaperFunction::JobSize, Paper::Letter);
    EXPECT_EQ(PaperTakeOver::MediaAndSize, Apply(Tray::Rear));
    EXPECT_EQ(Paper::A4, Value(PaperFunction::JobSize));

    // A media-only source takes the media over and leaves the size.
    EXPECT_EQ(PaperTakeOver::MediaOnly, Apply(Tray::MediaOnly));
    EXPECT_EQ(Paper::Matte, Value(PaperFunction::Media));
    // The media-only entry reported Letter, so the remaining A4 shows that its size was ignored.
    EXPECT_EQ(Paper::A4, Value(PaperFunction::JobSize));

    EXPECT_EQ(PaperTakeOver::Failed, Apply(Tray::Cassette)) << "a source the printer did not report";
    EXPECT_EQ(PaperTakeOver::Failed,
              CUIProcPaperInfo(package.get()).ApplyPrinterPaper(nullptr, Tray::Rear, nullptr, nullptr));
}

TEST_F(PaperInfoTest, AReportedUserSizeFindsTheMatchingUserSizeOrChangesNothing)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::SizeTarget, 1);
    Set(PaperFunction::Media, Paper::Photo);
    Set(PaperFunction::JobSize, Paper::A4);
    // A size code is one byte of the printer's entry: the user-defined size
    // reaches the take-over only as an entry of its own.
    CUIProcPaperInfo info(package.get());
    // Enters below the lookup by source: the entry is applied as given, with no change lists.
    const auto apply = [&info](SReportedPaper entry) { return info.ApplyReportedPaper(entry, nullptr, nullptr); };
    // 100 x 148 mm: two user sizes match, the one marked preferred wins.
    EXPECT_EQ(PaperTakeOver::MediaAndSize, apply({Tray::Rear, Paper::Plain, 256, kUnitTenthMm, 1001, 1479}));
    // 1001 x 1479 is one tenth off both UserB and UserC. UserB comes first in the list, so taking
    // the first match would give the wrong one; UserC has the SC value 512.
    EXPECT_EQ(Paper::UserC, Value(PaperFunction::JobSize));
    EXPECT_EQ(Paper::Plain, Value(PaperFunction::Media));

    // A size no user size has: nothing at all changes.
    Set(PaperFunction::Media, Paper::Photo);
    Set(PaperFunction::JobSize, Paper::A4);
    // Moves the job's user-defined width well away from the 1200 reported next, so that size
    // cannot match by chance.
    Set(PaperFunction::CustomWidth, 500);
    const SReportedPaper unmatched{Tray::Rear, Paper::Plain, 256, kUnitTenthMm, 1200, 1800};
    // The media could have been taken over, but the size is settled first, so a failed search
    // leaves no half-changed job.
    EXPECT_EQ(PaperTakeOver::NoUserSize, apply(unmatched));
    EXPECT_EQ(Paper::Photo, Value(PaperFunction::Media));
    EXPECT_EQ(Paper::A4, Value(PaperFunction::JobSize));

    // The user-defined size itself, when its dimensions already match, stays.
    Set(PaperFunction::JobSize, kUserDefinedSize);
    Set(PaperFunction::CustomWidth, 1200);
    Set(PaperFunction::CustomLength, 1800);
    // The same entry now succeeds, because the job already uses the user-defined size at 1200 x
    // 1800 and no user size has to be found.
    EXPECT_EQ(PaperTakeOver::MediaAndSize, apply(unmatched));
    EXPECT_EQ(kUserDefinedSize, Value(PaperFunction::JobSize));
    EXPECT_EQ(Paper::Plain, Value(PaperFunction::Media));

    SReportedPaper first{Tray::Rear, Paper::Plain, 256, kUnitTenthMm, 2100, 2970};
    EXPECT_EQ(std::optional<DWORD>(Paper::UserA), info.FindMatchingUserSize(first));
}

TEST_F(PaperInfoTest, ChangeListsNameWhatEachSetChanged)
{
    ASSERT_TRUE(OpenPaper());
    Set(PaperFunction::Media, Paper::Photo);
    Set(PaperFunction::PaperSize, Paper::A4);
    Report({{Tray::Rear, Paper::Plain, Paper::A4, 0, 0, 0}});
    // The 99 is a marker: it is still in the list if a call did not touch that list.
    std::vector<DWORD> media{99};
    std::vector<DWORD> sizes{99};
    EXPECT_EQ(PaperTakeOver::MediaAndSize, Apply(Tray::Rear, &media, &sizes));
    EXPECT_EQ(std::vector<DWORD>{99}, sizes) << "the size was already right";

    // A failed take-over empties both lists, so old entries cannot pass for changes. Here that
    // also removes the 99 left in `sizes`.
    EXPECT_EQ(PaperTakeOver::Failed, Apply(Tray::Cassette, &media, &sizes));
    EXPECT_TRUE(media.empty());
    EXPECT_TRUE(sizes.empty());
}
