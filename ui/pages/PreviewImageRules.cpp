/*
 * Turns the current print settings into bitmap ids, either by summing table entries or by
 * computing the index of a single entry, and works out how far a picture is enlarged. Table reads
 * go through Entry, where an index past the end counts as 0, the value that also stands for no
 * image. The sheet and tray ids are a base plus offsets, while the binding, cover, zoom, mode and
 * ink ids are single entries. No state is kept between calls; the binding and cover ids are worked
 * out first and handed to SheetOverlayId, which picks one of them.
 */
#include "ui/pages/PreviewImageRules.h"

#include <algorithm>

namespace UIProc {
namespace {

// Sheet offsets of the N-up layouts: entries k - 3, k - 1, k - 2 and k for
// orders 0 to 3, with k = 6 for two pages and 4 more for each further layout.
constexpr std::size_t kFirstNupGroup = 6, kNupGroupStep = 4;
// Layout n has k = 6 + 4 * (n - 2), so layouts 2 to 6 fill entries 3 to 22 and stop right before
// the first poster entry, 23.
constexpr DWORD kFirstNupLayout = 2, kLastNupLayout = 6;
constexpr std::size_t kNupOrderEntry[] = {3, 1, 2, 0}; // subtracted from k
constexpr std::size_t kOneUpMirrored = 1, kOneUpTurned = 2;
constexpr std::size_t kPosterEntry = 22; // + poster value 1 to 4
constexpr std::size_t kBindingSwitchA = 27, kBindingSwitchB = 28;

// Binding-edge groups: G for edge 1, G - 14 for edge 0, G - 7 for edge 2.
constexpr std::size_t kBindingAgree = 66, kBindingDisagree = 45;
// The finer rule: first entries for edges 0, 2 and 1 by layout.
constexpr std::size_t kBindingExLandscape[] = {52, 66, 59};
constexpr std::size_t kBindingExPortrait[] = {31, 45, 38};
constexpr DWORD kLastExLayout = 6;

constexpr std::size_t kCoverAgree = 80, kCoverDisagree = 77;
// How far before the group's entry (edge 1) the entries of edges 0 and 2 lie.
constexpr std::size_t kBindingEdgeBack[] = {14, 0, 7};
// Counted back from 80 these give 78, 80 and 79 for edges 0, 1 and 2; counted back from 77 they
// give 75, 77 and 76.
constexpr std::size_t kCoverEdgeBack[] = {2, 0, 1};
constexpr DWORD kCapsTrayCover = 0x8000000;

constexpr std::size_t kModeFirst = 81;
constexpr DWORD kLastMode = 7;
constexpr DWORD kInkColourElement = 2;

// Tray rule.
constexpr std::size_t kSheetInTray[] = {98, 99, 100, 101};
constexpr std::size_t kTrayLandscape = 102, kTraySecondDuplex = 103, kTrayPortraitFlag = 104;
constexpr std::size_t kTrayUpper = 105, kTrayUpperAlt = 108, kTrayManual = 106, kTrayInkMedia = 111;
constexpr DWORD kSourceUpper = 0x100000, kSourceUpperAlt = 0x400000, kSourceManual = 0x1000000 | 0x2000000;
constexpr DWORD kSourceInkMedia = 0x20000000;
constexpr DWORD kPaperPortraitFlag = 0x100000, kPaperReversedBit = 0x200000;

bool TurnsPage(DWORD multiPage) { return multiPage == 1 || multiPage == 3 || multiPage == 4; }

WORD Entry(const PreviewImageTable& t, std::size_t index) { return index < t.size() ? t[index] : 0; }

// The entry of the binding edge in the group the layout chooses: the first
// group when the portrait layout agrees with the page turn.
WORD EdgeEntry(const PreviewImageTable& t, const SPreviewSettings& s, std::size_t agree, std::size_t disagree,
               const std::size_t (&back)[3])
{
    // The edge indexes the three-element array below, so a value above 2 has to leave here.
    if (s.bindingEdge >= std::size(back))
        return 0;
    // Portrait with multiPage 1 agrees, so edge 0 reads 66 - 14 = 52; portrait with multiPage 2
    // does not, so edge 0 reads 45 - 14 = 31.
    const std::size_t g = s.portraitLayout == TurnsPage(s.multiPage) ? agree : disagree;
    return Entry(t, g - back[s.bindingEdge]);
}

WORD SheetOffset(const PreviewImageTable& t, const SPreviewSettings& s)
{
    // A binding switch of 1 replaces the N-up and poster offsets altogether, even when its edge
    // has no entry and the offset is 0.
    if (s.bindingSwitch == 1) {
        const DWORD a = s.bindingEdge;
        if (s.portraitLayout && a == 0)
            return Entry(t, kBindingSwitchA);
        if (s.portraitLayout && a == 1)
            return Entry(t, kBindingSwitchB);
        if (!s.portraitLayout && a == 2)
            return Entry(t, kBindingSwitchA);
        return 0;
    }
    WORD offset = 0;
    const DWORD n = s.multiPage, o = s.multiPageOrder;
    // One page takes orders 4 to 6, the N-up layouts orders 0 to 3: layout 3 with order 1 has k =
    // 10 and reads entry 9. Other pairs add nothing.
    if (n == 1 && (o == 4 || o == 6))
        offset += Entry(t, kOneUpMirrored);
    else if (n == 1 && o == 5)
        offset += Entry(t, kOneUpTurned);
    else if (n >= kFirstNupLayout && n <= kLastNupLayout && o < std::size(kNupOrderEntry))
        offset += Entry(t, kFirstNupGroup + kNupGroupStep * (n - kFirstNupLayout) - kNupOrderEntry[o]);
    // The poster offset comes on top of an N-up offset, so both can apply at once.
    if (s.poster >= 1 && s.poster <= 4)
        offset += Entry(t, kPosterEntry + s.poster);
    return offset;
}

} // namespace

// The base id stands for portrait with colour 2. Landscape and another colour add their offsets
// independently, so the ids must lie at the same distances in every combination.
WORD SheetImageId(const PreviewImageTable& t, const SPreviewSettings& s)
{
    WORD id = Entry(t, PreviewEntry::SheetBase);
    if (!s.portraitLayout)
        id += Entry(t, PreviewEntry::LandscapeOffset);
    if (s.colour != 2)
        id += Entry(t, PreviewEntry::NotColorOffset);
    return static_cast<WORD>(id + SheetOffset(t, s));
}

WORD BindingImageId(const PreviewImageTable& t, const SPreviewSettings& s)
{
    return EdgeEntry(t, s, kBindingAgree, kBindingDisagree, kBindingEdgeBack);
}

WORD BindingImageIdEx(const PreviewImageTable& t, const SPreviewSettings& s)
{
    // An edge owns seven consecutive entries, one for each multiPage from 0 to 6: portrait, edge
    // 2, multiPage 4 reads 38 + 4 = 42. A larger multiPage would run into entries of another
    // group.
    if (s.multiPage > kLastExLayout || s.bindingEdge > 2)
        return 0;
    const auto& first = s.portraitLayout ? kBindingExPortrait : kBindingExLandscape;
    return Entry(t, first[s.bindingEdge] + s.multiPage);
}

WORD TrayCoverImageId(const PreviewImageTable& t, const SPreviewSettings& s)
{
    return EdgeEntry(t, s, kCoverAgree, kCoverDisagree, kCoverEdgeBack);
}

WORD SheetOverlayId(const PreviewImageTable&, const SPreviewSettings& s, WORD bindingId, WORD coverId)
{
    // Duplex decides first: the binding id is returned even when it is 0, without falling back to
    // the cover.
    if ((s.duplex == 1 || s.duplex == 2) && s.bindingSwitch != 1)
        return bindingId;
    if ((s.capabilities & kCapsTrayCover) && s.bindingSwitch != 1 && s.item213 == 0 && s.poster == 0)
        return coverId;
    return 0;
}

WORD ZoomMarkId(const PreviewImageTable& t, const SPreviewSettings& s)
{
    if (s.zoom != 1 && s.zoom != 2)
        return 0;
    const bool turns = TurnsPage(s.multiPage);
    // The landscape case is the exact opposite of the portrait one, so both halves must change
    // together.
    const bool turned = s.portraitLayout ? (turns || s.bindingSwitch == 1) : (!turns && s.bindingSwitch != 1);
    return Entry(t, turned ? PreviewEntry::ZoomMarkTurned : PreviewEntry::ZoomMark);
}

WORD ModeImageId(const PreviewImageTable& t, const SPreviewSettings& s, DWORD printMode)
{
    if (printMode < 1 || printMode > kLastMode)
        return 0;
    // A mode owns two neighbouring entries, portrait first: mode 3 reads 85 or 86, and mode 7 ends
    // the range at 93 or 94.
    return Entry(t, kModeFirst + 2 * (printMode - 1) + (s.portraitWithNup ? 0 : 1));
}

WORD InkImageId(const PreviewImageTable& t, DWORD inkElement)
{
    return Entry(t, inkElement == kInkColourElement ? PreviewEntry::InkColour : PreviewEntry::InkOther);
}

STrayImages TrayImageIds(const PreviewImageTable& t, const SPreviewSettings& s, TrayRule rule)
{
    // This picture replaces the whole rule below and has no sheet lying in it.
    if (s.lineFeature)
        return {Entry(t, PreviewEntry::TrayFeature), 0};
    WORD tray = Entry(t, PreviewEntry::TrayBase);
    bool orient = true;
    const DWORD source = s.sourceFlagRead ? s.sourceFlag : 0;
    if (source & kSourceUpper) {
        // The alternative bit counts only together with the upper bit; alone it leaves the base
        // tray.
        tray = Entry(t, (source & kSourceUpperAlt) ? kTrayUpperAlt : kTrayUpper);
    } else if (source & kSourceManual) {
        tray = Entry(t, kTrayManual);
    } else if (rule == TrayRule::InkSimple && (source & kSourceInkMedia)) {
        tray = Entry(t, kTrayInkMedia);
        orient = false;
    }
    // At most one offset is added: landscape paper goes before the second duplex, and that before
    // the paper flag.
    if (orient) {
        if (!s.paperPortrait)
            tray += Entry(t, kTrayLandscape);
        else if (s.secondDuplex == 1)
            tray += Entry(t, kTraySecondDuplex);
        else if (s.paperFlag & kPaperPortraitFlag)
            tray += Entry(t, kTrayPortraitFlag);
    }
    // The paper's bit inverts the setting: reversed 1 with the bit set gives false, as does
    // neither of them.
    const bool r = (s.reversed == 1) != ((s.paperFlag & kPaperReversedBit) != 0);
    std::size_t sheet = 0;
    if (s.orientation == 1)
        sheet = r ? kSheetInTray[1] : kSheetInTray[0];
    else if (rule == TrayRule::Collate)
        sheet = r == (s.collateOrder == 1) ? kSheetInTray[2] : kSheetInTray[3];
    else
        sheet = r ? kSheetInTray[3] : kSheetInTray[2];
    // The sheet entry is an offset from the tray id including its orientation offset, so it must
    // be added last.
    return {tray, static_cast<WORD>(tray + Entry(t, sheet))};
}

double PreviewScale(const RECT& area, int bitmapWidth, int bitmapHeight, double factor)
{
    const long width = area.right - area.left, height = area.bottom - area.top;
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || width <= 0 || height <= 0)
        return 1.0;
    const double fit = std::min(static_cast<double>(width) / bitmapWidth, static_cast<double>(height) / bitmapHeight);
    // A 50 x 50 bitmap in a 200 x 100 area fits twice, and a factor of 0.8 gives 1.6. A fit of 1.1
    // would give 0.88 and is raised to 1.
    return std::max(fit * factor, 1.0);
}

} // namespace UIProc
