// What the rendering core takes from a job's DEVMODE: the public fields the
// record declares, and from the driver's own private DEVMODE (laid out as the
// driver's converter writes it) every setting the PNG job output module reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/PrivateRecords.h"
#include "platform/DevMode.h"
#include "standins/rendercore/JobDevMode.h"

namespace {

using zq::rendercore::JobSettings;
using zq::rendercore::ReadJobDevMode;

// Runs fill after the version and size are set, so a test can override them. dmFields stays zero
// unless fill sets it, and then no public field counts as declared, whatever values the record
// holds. The result is exactly sizeof(DEVMODEW) bytes, with no private part behind it.
std::vector<BYTE> PublicDevMode(const std::function<void(DEVMODEW&)>& fill)
{
    std::vector<BYTE> bytes(sizeof(DEVMODEW), 0);
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    fill(dm);
    std::memcpy(bytes.data(), &dm, sizeof(dm));
    return bytes;
}

// Copies with memcpy, so the offset needs no alignment. It neither grows the buffer nor checks the
// range: offset plus sizeof(T) must lie within bytes. Callers spell T out because it decides how
// many bytes are written: Put<WORD>(d, Source, 15) writes two, while a deduced int would write
// four and run over the next setting.
template <class T>
void Put(std::vector<BYTE>& bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// A private DEVMODE of the driver's size and signature with the public part
// given; its private settings at the places the driver's item map gives them.
std::vector<BYTE> DriverDevMode(const std::function<void(DEVMODEW&)>& fill)
{
    // The extra size is set before fill runs, so that the public size and dmDriverExtra add up to
    // kDevModeSize, the length the buffer is given below.
    std::vector<BYTE> bytes = PublicDevMode([&fill](DEVMODEW& dm) {
        dm.dmDriverExtra = static_cast<WORD>(ConvDev::kDevModeSize - sizeof(DEVMODEW));
        fill(dm);
    });
    // The added bytes are zero, so a private setting that a test does not write reads as 0.
    bytes.resize(ConvDev::kDevModeSize, 0);
    // The signature goes in once the buffer has its full length, as Put cannot extend it.
    Put<DWORD>(bytes, ConvDev::DevOffset::kSignature, ConvDev::kRecordSignature);
    return bytes;
}

TEST(JobDevModeTest, AJobWithoutADevModeKeepsTheCoreDefaults)
{
    // Three ways of giving nothing: no bytes, 100 bytes that are too few for a DEVMODEW, and a
    // whole record with dmFields at zero. The 0xFF filling and the 7 copies would show up in the
    // settings if they were read.
    for (const std::vector<BYTE>& devMode :
         {std::vector<BYTE>(), std::vector<BYTE>(100, 0xFF), PublicDevMode([](DEVMODEW& dm) { dm.dmCopies = 7; })}) {
        const JobSettings settings = ReadJobDevMode(devMode);
        // Paper code 9 is A4, and the sizes are in tenths of a millimetre: 2100 x 2970 is 210 x
        // 297 mm.
        EXPECT_EQ(settings.paperSize, 9);
        EXPECT_EQ(settings.paperWidth, 2100);
        EXPECT_EQ(settings.paperLength, 2970);
        EXPECT_EQ(settings.copies, 1) << "a field the record does not declare is not read";
        EXPECT_EQ(settings.colour, DMCOLOR_COLOR);
        EXPECT_EQ(settings.orientation, DMORIENT_PORTRAIT);
        EXPECT_FALSE(settings.duplex);
        EXPECT_FALSE(settings.highQuality);
        EXPECT_EQ(settings.mediaType, 0);
        EXPECT_EQ(settings.layout.pagesPerSheet, 0);
        EXPECT_EQ(zq::rendercore::RenderDpi(settings), 300);
    }
}

TEST(JobDevModeTest, ThePublicFieldsTheRecordDeclaresReachTheJob)
{
    // Each value set here differs from the core's default, so a field that was passed over fails
    // its check.
    const JobSettings settings = ReadJobDevMode(PublicDevMode([](DEVMODEW& dm) {
        dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR | DM_DUPLEX | DM_DEFAULTSOURCE |
                      DM_MEDIATYPE | DM_PRINTQUALITY;
        dm.dmPaperSize = 11; // A5
        dm.dmOrientation = DMORIENT_LANDSCAPE;
        dm.dmCopies = 25;
        dm.dmCollate = DMCOLLATE_TRUE;
        dm.dmColor = DMCOLOR_MONOCHROME;
        dm.dmDuplex = DMDUP_HORIZONTAL;
        dm.dmDefaultSource = 4;
        dm.dmMediaType = 2;
        // DMRES_HIGH is a negative quality code, not a number of dots. It has to come out both as
        // highQuality and as 600 dpi.
        dm.dmPrintQuality = DMRES_HIGH;
    }));
    EXPECT_EQ(settings.paperSize, 11);
    // The width and length are not declared here, so these follow from paper code 11 alone.
    EXPECT_EQ(settings.paperWidth, 1480);
    EXPECT_EQ(settings.paperLength, 2100);
    EXPECT_EQ(settings.orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(settings.copies, 25);
    EXPECT_TRUE(settings.collate);
    EXPECT_EQ(settings.colour, DMCOLOR_MONOCHROME);
    EXPECT_TRUE(settings.duplex);
    EXPECT_EQ(settings.duplexKind, DMDUP_HORIZONTAL);
    EXPECT_EQ(settings.paperSource, 4);
    EXPECT_EQ(settings.mediaType, 2);
    EXPECT_TRUE(settings.highQuality);
    EXPECT_EQ(zq::rendercore::RenderDpi(settings), 600);
}

// Each public field is read only when the record declares it: a record that
// sets every field and declares all of them but one keeps the core's default
// for that one, and takes the others.
TEST(JobDevModeTest, EachPublicFieldIsReadOnlyWhenDeclared)
{
    // These nine flags match the nine entries of cases below. A flag added here needs an entry
    // there too, or its field goes unchecked.
    const DWORD all = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR | DM_DUPLEX | DM_DEFAULTSOURCE |
                      DM_MEDIATYPE | DM_PRINTQUALITY;
    // The values are the same on every call and only dmFields varies, so a difference between two
    // results can come only from the flags.
    const auto record = [](DWORD fields) {
        return ReadJobDevMode(PublicDevMode([fields](DEVMODEW& dm) {
            dm.dmFields = fields;
            dm.dmPaperSize = 11; // A5
            dm.dmOrientation = DMORIENT_LANDSCAPE;
            dm.dmCopies = 25;
            dm.dmCollate = DMCOLLATE_TRUE;
            dm.dmColor = DMCOLOR_MONOCHROME;
            dm.dmDuplex = DMDUP_HORIZONTAL;
            dm.dmDefaultSource = 4;
            dm.dmMediaType = 2;
            dm.dmPrintQuality = DMRES_HIGH;
        }));
    };
    // Value folds what one field decides into a single int, so that all the fields can be compared
    // by the same loop.
    struct Case {
        const char* field;
        DWORD bit;
        std::function<int(const JobSettings&)> value;
    };
    // Where a field decides two settings, both are packed into the number. For the paper size the
    // declared record gives 11 * 100000 + 1480 = 1101480, and the default gives 9 * 100000 + 2100
    // = 902100. Two-sided printing packs the switch and its kind in the same way.
    const Case cases[] = {
        {"paper size", DM_PAPERSIZE, [](const JobSettings& s) { return s.paperSize * 100000 + s.paperWidth; }},
        {"orientation", DM_ORIENTATION, [](const JobSettings& s) { return int{s.orientation}; }},
        {"copies", DM_COPIES, [](const JobSettings& s) { return int{s.copies}; }},
        {"collate", DM_COLLATE, [](const JobSettings& s) { return int{s.collate}; }},
        {"colour", DM_COLOR, [](const JobSettings& s) { return int{s.colour}; }},
        {"two-sided", DM_DUPLEX, [](const JobSettings& s) { return s.duplex * 10 + s.duplexKind; }},
        {"paper source", DM_DEFAULTSOURCE, [](const JobSettings& s) { return int{s.paperSource}; }},
        {"media type", DM_MEDIATYPE, [](const JobSettings& s) { return int{s.mediaType}; }},
        {"print quality", DM_PRINTQUALITY, [](const JobSettings& s) { return int{s.highQuality}; }},
    };
    // A default-constructed JobSettings holds the core's defaults, the yardstick for a field that
    // is not declared.
    const JobSettings defaults;
    const JobSettings declared = record(all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // This must hold before the rest means anything: if the declared value equalled the
        // default, the check of the undeclared field would pass even if the field had been read.
        ASSERT_NE(c.value(declared), c.value(defaults)) << "the declared field is read";
        // Only the flag is cleared. The field itself still holds its value, so reading it without
        // looking at the flag would show.
        const JobSettings undeclared = record(all & ~c.bit);
        EXPECT_EQ(c.value(undeclared), c.value(defaults)) << "the undeclared field is not read";
        // Catches a field that is tied to the wrong flag: clearing one bit must leave the other
        // eight values as they were.
        for (const Case& other : cases) {
            if (other.bit != c.bit) {
                EXPECT_EQ(other.value(undeclared), other.value(declared)) << other.field << " is still read";
            }
        }
    }
}

// The fields read beside another: the vertical resolution with a print
// quality in dots, the paper's width and length with each other. Declared,
// each reaches the job; undeclared, the job is what the other field alone
// gives.
TEST(JobDevModeTest, EachFieldReadBesideAnotherIsReadOnlyWhenDeclared)
{
    // Bit is the flag under test, and alongside holds the flags that stay declared in both
    // records, without which the field would have nothing to work with.
    struct Case {
        const char* field;
        DWORD bit;
        DWORD alongside;
        std::function<int(const JobSettings&)> value;
    };
    // Width and length are packed together because declaring one changes both. With both declared
    // the number is 1000 * 10000 + 1500 = 10001500; with one missing it is the A5 size, 1480 *
    // 10000 + 2100 = 14802100.
    const Case cases[] = {
        {"vertical resolution", DM_YRESOLUTION, DM_PRINTQUALITY, [](const JobSettings& s) { return int{s.dpiY}; }},
        {"paper width", DM_PAPERWIDTH, DM_PAPERSIZE | DM_PAPERLENGTH,
         [](const JobSettings& s) { return s.paperWidth * 10000 + s.paperLength; }},
        {"paper length", DM_PAPERLENGTH, DM_PAPERSIZE | DM_PAPERWIDTH,
         [](const JobSettings& s) { return s.paperWidth * 10000 + s.paperLength; }},
    };
    // The print quality is positive here, so it counts as dots per inch and not as a quality code.
    // The vertical resolution of 600 differs from it, which makes the two tellable apart.
    const auto record = [](DWORD fields) {
        return ReadJobDevMode(PublicDevMode([fields](DEVMODEW& dm) {
            dm.dmFields = fields;
            dm.dmPrintQuality = 300;
            dm.dmYResolution = 600;
            dm.dmPaperSize = 11; // A5: 148 x 210 mm
            dm.dmPaperWidth = 1000;
            dm.dmPaperLength = 1500;
        }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const int alone = c.value(record(c.alongside));
        // For the vertical resolution this compares 600 with the 300 taken from the print quality.
        ASSERT_NE(c.value(record(c.alongside | c.bit)), alone) << "the declared field is read";
        const JobSettings undeclared = record(c.alongside);
        // Comparing two records shows only that the flag matters. This pins down the value that
        // remains when it is missing.
        if (c.bit == DM_YRESOLUTION)
            EXPECT_EQ(undeclared.dpiY, 300) << "down as across";
        else
            EXPECT_EQ(undeclared.paperWidth * 10000 + undeclared.paperLength, 1480 * 10000 + 2100)
                << "the size of the paper code";
    }
}

TEST(JobDevModeTest, ThePaperSizeComesFromTheRecordOrTheCoresTable)
{
    // The record's own sizes are SHORT as in DEVMODEW, while the expected ones are 32 bits wide
    // like the numbers they are compared with.
    struct Case {
        const char* name;
        DWORD fields;
        SHORT paper, width, length;
        std::int32_t wantWidth, wantLength;
    };
    // Code 1 is Letter, 215.9 x 279.4 mm. A declared width and length override even a known paper,
    // but a width of 1000 without a length is dropped and A4 keeps 2100 x 2970. An unknown code
    // such as 300 gives 0 x 0 and does not fall back to the default A4 size.
    const Case cases[] = {
        {"a paper of the core's table", DM_PAPERSIZE, 1, 0, 0, 2159, 2794},
        {"the record's own size wins", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 9, 1000, 2000, 1000, 2000},
        {"one size field alone is no size", DM_PAPERSIZE | DM_PAPERWIDTH, 9, 1000, 0, 2100, 2970},
        {"a user size", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 256, 1200, 1800, 1200, 1800},
        {"a paper the core does not know", DM_PAPERSIZE, 300, 0, 0, 0, 0},
        {"a size without a paper keeps the paper code", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 1500, 1600, 1500, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JobSettings settings = ReadJobDevMode(PublicDevMode([&c](DEVMODEW& dm) {
            dm.dmFields = c.fields;
            dm.dmPaperSize = c.paper;
            dm.dmPaperWidth = c.width;
            dm.dmPaperLength = c.length;
        }));
        EXPECT_EQ(settings.paperWidth, c.wantWidth);
        EXPECT_EQ(settings.paperLength, c.wantLength);
    }
}

TEST(JobDevModeTest, TheDriversPrivatePartGivesMediaTypeQualityAndPagesPerSheet)
{
    using namespace ConvDev::ItemPlace;
    // The count of pages per sheet takes effect only while this bit of Flags1508 is set.
    const DWORD pagesPerSheetOn = 1u << 8;
    // Media, quality, layoutFlags and pagesPerSheet go into the private part and publicQuality
    // into the public one; the want fields are what the job must end up with.
    struct Case {
        const char* name;
        WORD media, quality;
        SHORT publicQuality;
        DWORD layoutFlags;
        WORD pagesPerSheet;
        WORD wantMedia;
        bool wantHigh;
        WORD wantPagesPerSheet;
    };
    // A private quality other than 0 decides alone: 4 and 9 are high, 2 and 3 are not, so 2 beats
    // a public DMRES_HIGH. Quality 0 leaves it to the public dots, where 600 is high and 300 is
    // not. A count of 16 without the switch gives 0, as does a count of 3 with it; the extra bit 0
    // in the last case does not disturb the 16.
    const Case cases[] = {
        {"photo paper, fine, 2-up", 1, 3, DMRES_MEDIUM, pagesPerSheetOn, 4, 1, false, 4},
        {"best quality", 0, 4, DMRES_HIGH, 0, 0, 0, true, 0},
        {"photo quality", 2, 9, DMRES_MEDIUM, 0, 0, 2, true, 0},
        {"standard whatever the public part says", 0, 2, DMRES_HIGH, 0, 0, 0, false, 0},
        {"custom quality at 600 dpi", 0, 0, 600, 0, 0, 0, true, 0},
        {"custom quality at 300 dpi", 0, 0, 300, 0, 0, 0, false, 0},
        {"pages per sheet switched off", 0, 2, DMRES_LOW, 0, 16, 0, false, 0},
        {"a count the module does not know", 0, 2, DMRES_LOW, pagesPerSheetOn, 3, 0, false, 0},
        {"16-up", 0, 2, DMRES_LOW, pagesPerSheetOn | 1u, 16, 0, false, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> devMode = DriverDevMode([&c](DEVMODEW& dm) {
            // Both public fields are declared, so they would be taken if the private part did not
            // come first. No case expects media type 7, so its appearance would give that away.
            dm.dmFields = DM_PRINTQUALITY | DM_MEDIATYPE;
            dm.dmPrintQuality = c.publicQuality;
            dm.dmMediaType = 7; // the private part is the driver's word
        });
        Put<WORD>(devMode, MediaType, c.media);
        Put<WORD>(devMode, Quality, c.quality);
        Put<DWORD>(devMode, Flags1508, c.layoutFlags);
        Put<WORD>(devMode, PagesPerSheet, c.pagesPerSheet);
        // Checked first because an unrecognised record would be read by its public part alone, and
        // the failures below would then point at the wrong cause.
        ASSERT_TRUE(zq::rendercore::IsDriverDevMode(devMode));
        const JobSettings settings = ReadJobDevMode(devMode);
        EXPECT_EQ(settings.mediaType, c.wantMedia);
        EXPECT_EQ(settings.highQuality, c.wantHigh);
        EXPECT_EQ(settings.layout.pagesPerSheet, c.wantPagesPerSheet);
    }
}

TEST(JobDevModeTest, TheDriversPrivatePartGivesEverySettingTheModuleReads)
{
    using namespace ConvDev::ItemPlace;
    using Settings = JobSettings;
    // Write changes the bytes of a fresh driver record and check looks at the settings read from
    // it.
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> write;
        std::function<void(const Settings&)> check;
    };
    // Every case starts from an all-zero private part, so what check sees comes from its own
    // writes and the zeros around them. The offsets given as plain numbers must stay in step with
    // the driver's layout just like the named ones.
    const Case cases[] = {
        {"the paper source's element, the public bin beside it", [](std::vector<BYTE>& d) { Put<WORD>(d, Source, 15); },
         [](const Settings& s) {
             // The private source replaces the public one in paperSource, while the public 257 is
             // kept beside it in publicSource.
             EXPECT_EQ(s.paperSource, 15);
             EXPECT_EQ(s.publicSource, 257);
         }},
        {"1200 x 1200 dpi",
         [](std::vector<BYTE>& d) {
             Put<WORD>(d, ResolutionH, 1200);
             Put<WORD>(d, ResolutionV, 1200);
         },
         [](const Settings& s) {
             EXPECT_EQ(s.dpiX, 1200);
             EXPECT_EQ(s.dpiY, 1200);
             // The private quality is 0 here, so the resolution alone makes the job a high quality
             // one.
             EXPECT_TRUE(s.highQuality);
             EXPECT_EQ(zq::rendercore::RenderDpi(s), 1200);
         }},
        {"600 x 600 dpi at the standard quality",
         [](std::vector<BYTE>& d) {
             // An explicit quality of 3 keeps highQuality off although 600 dpi alone would turn it
             // on. The resolution still takes effect, so the two settings are independent.
             Put<WORD>(d, Quality, 3);
             Put<WORD>(d, ResolutionH, 600);
             Put<WORD>(d, ResolutionV, 600);
         },
         [](const Settings& s) {
             EXPECT_EQ(zq::rendercore::RenderDpi(s), 600);
             EXPECT_FALSE(s.highQuality);
         }},
        {"600 x 1200 dpi",
         [](std::vector<BYTE>& d) {
             Put<WORD>(d, ResolutionH, 600);
             Put<WORD>(d, ResolutionV, 1200);
         },
         [](const Settings& s) {
             // The two directions are kept apart and neither is rounded to the other.
             EXPECT_EQ(s.dpiX, 600);
             EXPECT_EQ(s.dpiY, 1200);
             EXPECT_TRUE(s.highQuality);
         }},
        {"a resolution finer than the printers' is their finest",
         [](std::vector<BYTE>& d) {
             // 4800 is brought down to 1200 and not rejected, which would have left the default of
             // 300.
             Put<WORD>(d, ResolutionH, 4800);
             Put<WORD>(d, ResolutionV, 4800);
         },
         [](const Settings& s) { EXPECT_EQ(zq::rendercore::RenderDpi(s), 1200); }},
        {"fit to A5 at 67 %",
         [](std::vector<BYTE>& d) {
             // Bits 6 and 7 are both set for scaling. The next case writes a paper and a
             // percentage without them.
             Put<DWORD>(d, Flags1508, 1u << 6 | 1u << 7);
             Put<WORD>(d, Paper2, 11);
             Put<WORD>(d, Paper2Width, 1480);
             Put<WORD>(d, Paper2Length, 2100);
             Put<WORD>(d, 1516, 67);
         },
         [](const Settings& s) {
             EXPECT_TRUE(s.layout.scaled);
             EXPECT_EQ(s.layout.outputPaper, 11);
             EXPECT_EQ(s.layout.outputWidth, 1480);
             EXPECT_EQ(s.layout.outputLength, 2100);
             EXPECT_EQ(s.layout.scalePercent, 67);
         }},
        {"an output paper without scaling is not read",
         [](std::vector<BYTE>& d) {
             Put<WORD>(d, Paper2, 11);
             Put<WORD>(d, 1516, 67);
         },
         [](const Settings& s) {
             // Without the flags the written paper 11 and 67 % are ignored, leaving no output
             // paper and a neutral 100 %.
             EXPECT_FALSE(s.layout.scaled);
             EXPECT_EQ(s.layout.outputPaper, 0);
             EXPECT_EQ(s.layout.scalePercent, 100);
         }},
        {"binding on the right edge with margins",
         [](std::vector<BYTE>& d) {
             // Value 1 binds on the right and 2 on the top. Value 3 also gives kBindingTop, so top
             // and bottom cannot be told apart afterwards.
             Put<WORD>(d, Function27, 1);
             Put<SHORT>(d, Function28, 25);
             // The margins are signed. Reading this one as a WORD would turn -30 into 65506.
             Put<SHORT>(d, 1556, -30);
         },
         [](const Settings& s) {
             EXPECT_EQ(s.layout.bindingEdge, zq::rendercore::kBindingRight);
             EXPECT_EQ(s.layout.frontMargin, 25);
             EXPECT_EQ(s.layout.backMargin, -30);
         }},
        {"binding on the top edge", [](std::vector<BYTE>& d) { Put<WORD>(d, Function27, 2); },
         [](const Settings& s) { EXPECT_EQ(s.layout.bindingEdge, zq::rendercore::kBindingTop); }},
        {"binding on the bottom edge binds on the short edge",
         [](std::vector<BYTE>& d) { Put<WORD>(d, Function27, 3); },
         [](const Settings& s) { EXPECT_EQ(s.layout.bindingEdge, zq::rendercore::kBindingTop); }},
        {"booklet, back to front, rotated",
         [](std::vector<BYTE>& d) { Put<DWORD>(d, Flags1508, 1u << 14 | 1u << 1 | 1u << 17); },
         [](const Settings& s) {
             // The three switches share one DWORD, 0x24002 in all, so each has to be masked out by
             // itself.
             EXPECT_TRUE(s.layout.booklet);
             EXPECT_TRUE(s.layout.reverseOrder);
             EXPECT_TRUE(s.layout.rotate180);
         }},
        {"finishing",
         [](std::vector<BYTE>& d) {
             Put<WORD>(d, 3440, 6);
             Put<WORD>(d, 2406, 9);
             Put<WORD>(d, 3702, 2);
             // A single byte, directly behind the two bytes of the back margin at 1556.
             Put<BYTE>(d, 1558, 3);
             Put<DWORD>(d, Flags3432, 1u << 5);
         },
         [](const Settings& s) {
             EXPECT_EQ(s.layout.staple, 6);
             EXPECT_EQ(s.layout.punch, 9);
             EXPECT_EQ(s.layout.fold, 2);
             EXPECT_EQ(s.layout.sheetsPerFold, 3);
             EXPECT_TRUE(s.layout.shiftSort);
         }},
        {"fine detail and economy printing",
         [](std::vector<BYTE>& d) { Put<DWORD>(d, Flags2308, 1u << 25 | 1u << 24); },
         [](const Settings& s) {
             // These two switches come from Flags2308, a different word from the layout flags.
             EXPECT_TRUE(s.layout.fineDetail);
             EXPECT_TRUE(s.layout.economy);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is built anew for each case, so no write carries over. Only the paper source
        // is declared publicly, which keeps the public print quality out of the resolution cases.
        std::vector<BYTE> devMode = DriverDevMode([](DEVMODEW& dm) {
            dm.dmFields = DM_DEFAULTSOURCE;
            dm.dmDefaultSource = 257;
        });
        c.write(devMode);
        c.check(ReadJobDevMode(devMode));
    }
    // None of them without the driver's private part.
    const JobSettings plain = ReadJobDevMode(PublicDevMode([](DEVMODEW&) {}));
    // The public record declares nothing, so each layout switch must keep its default of off.
    EXPECT_FALSE(plain.layout.scaled || plain.layout.booklet || plain.layout.reverseOrder || plain.layout.rotate180 ||
                 plain.layout.shiftSort);
    EXPECT_EQ(plain.layout.bindingEdge, zq::rendercore::kBindingLeft);
    EXPECT_EQ(plain.layout.staple + plain.layout.punch + plain.layout.fold, 0);
}

TEST(JobDevModeTest, APublicResolutionIsTheJobsResolution)
{
    struct Case {
        DWORD fields;
        SHORT quality, yResolution;
        WORD wantX, wantY;
    };
    // One positive number serves both directions unless a vertical resolution is declared. The
    // code DMRES_HIGH stands for 600 and DMRES_DRAFT for 300. A resolution of 20 is raised to 72,
    // and an undeclared 1200 leaves the default of 300.
    const Case cases[] = {
        {DM_PRINTQUALITY, 1200, 0, 1200, 1200},     {DM_PRINTQUALITY | DM_YRESOLUTION, 600, 1200, 600, 1200},
        {DM_PRINTQUALITY, DMRES_HIGH, 0, 600, 600}, {DM_PRINTQUALITY, DMRES_DRAFT, 0, 300, 300},
        {DM_PRINTQUALITY, 20, 0, 72, 72},           {0, 1200, 0, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quality) + " " + std::to_string(c.yResolution));
        const JobSettings settings = ReadJobDevMode(PublicDevMode([&c](DEVMODEW& dm) {
            dm.dmFields = c.fields;
            dm.dmPrintQuality = c.quality;
            dm.dmYResolution = c.yResolution;
        }));
        EXPECT_EQ(settings.dpiX, c.wantX);
        EXPECT_EQ(settings.dpiY, c.wantY);
    }
}

TEST(JobDevModeTest, APaperTooLargeForThePublicFieldsTakesTheDriversSize)
{
    std::vector<BYTE> devMode = DriverDevMode([](DEVMODEW& dm) {
        // Only the paper code is declared. Code 300 is not in the core's table, so the public part
        // yields no size and the driver's own has to fill in.
        dm.dmFields = DM_PAPERSIZE;
        dm.dmPaperSize = 300;
    });
    // 40000 tenths of a millimetre, or 4 m, fits a WORD but not the SHORT of dmPaperWidth, which
    // ends at 32767. A signed reading would give -25536.
    Put<WORD>(devMode, ConvDev::ItemPlace::PaperWidth, 40000);
    Put<WORD>(devMode, ConvDev::ItemPlace::PaperLength, 2100);
    const JobSettings settings = ReadJobDevMode(devMode);
    EXPECT_EQ(settings.paperSize, 300);
    EXPECT_EQ(settings.paperWidth, 40000);
    EXPECT_EQ(settings.paperLength, 2100);
}

TEST(JobDevModeTest, AnotherDriversPrivatePartIsNotRead)
{
    // Spoil breaks one condition of an otherwise valid driver record, so each condition is tested
    // by itself.
    struct Case {
        const char* name;
        std::function<void(std::vector<BYTE>&)> spoil;
    };
    // A record cut to exactly kPrivateDevModeMinSize still counts as too short. The last case
    // changes only the stated public size and leaves the length and signature alone.
    const Case cases[] = {
        {"another signature", [](std::vector<BYTE>& d) { Put<DWORD>(d, ConvDev::DevOffset::kSignature, 0x02020202); }},
        {"too short", [](std::vector<BYTE>& d) { d.resize(ConvDev::kPrivateDevModeMinSize); }},
        {"another public size", [](std::vector<BYTE>& d) { Put<WORD>(d, ConvDev::DevOffset::kSize, 156); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> devMode = DriverDevMode([](DEVMODEW& dm) {
            dm.dmFields = DM_MEDIATYPE;
            dm.dmMediaType = 2;
        });
        // The private values contradict the public ones: media type 1 against 2, and a quality of
        // 4 that would turn highQuality on. Either would show if the private part were read.
        Put<WORD>(devMode, ConvDev::ItemPlace::MediaType, 1);
        Put<WORD>(devMode, ConvDev::ItemPlace::Quality, 4);
        // Spoiling comes last because it may shorten the buffer, and Put does not check that its
        // offset still lies inside.
        c.spoil(devMode);
        EXPECT_FALSE(zq::rendercore::IsDriverDevMode(devMode));
        const JobSettings settings = ReadJobDevMode(devMode);
        // Refusing the private part does not discard the record: its declared public fields still
        // reach the job.
        EXPECT_EQ(settings.mediaType, 2) << "the public media type";
        EXPECT_FALSE(settings.highQuality);
    }
}

} // namespace
