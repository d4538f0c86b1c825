/*
 * Turns answers about the settings into numbered text lines. CLineBuilder collects them: its steps
 * ask the source for names and values, append lines, and advance a shared counter that gives each
 * line its band. Advancing the counter without adding a line leaves an empty band, so the order of
 * the steps fixes both the sequence and the vertical position. BuildFull, BuildFinishing and
 * BuildSimplePreviewLines are three such orders over the same steps, and each uses a fresh builder
 * whose lines are taken at the end.
 */
#include "ui/pages/CurrentSettingsList.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace UIProc {
namespace {

// Functions and settings items the lists read.
namespace Fid {
// The same numbers serve as function ids, for calls such as CurrentElement and ElementName, and as
// item ids for ItemValue.
constexpr DWORD Media = 1;
constexpr DWORD QualityMode = 5;
constexpr DWORD ColorMode = 6;
constexpr DWORD PaperSource = 7;
constexpr DWORD PaperSize = 9;
constexpr DWORD Copies = 14;
constexpr DWORD Collate = 15;
constexpr DWORD Orientation = 16;
constexpr DWORD PageOrder = 17;
constexpr DWORD Nup = 20;
constexpr DWORD Poster = 23;
constexpr DWORD Duplex = 26;
constexpr DWORD DuplexEdge = 117;
constexpr DWORD ScaleMode = 34;
constexpr DWORD OutputPaper = 35;
constexpr DWORD ScalePercent = 36;
constexpr DWORD GreyMode = 81;
constexpr DWORD ColorChoice = 82;
constexpr DWORD ColorMatching = 83;
constexpr DWORD ColorAdjust = 95;
constexpr DWORD Booklet = 202;
constexpr DWORD InkSet = 213;
constexpr DWORD InkSetDetail = 214;
constexpr DWORD InkSetDetailSwitch = 215;
constexpr DWORD ExtendedTone = 246;
constexpr DWORD ExtendedToneDetail = 247;
} // namespace Fid

// Label places in the label table.
namespace Label {
// Indexes into kCurrentSettingsTextIds, so HeadingA = 2 means string 3770. Reordering that table
// means changing these places and the labels in the tail tables below, which go up to 34, the last
// of its 35 ids.
constexpr int HeadingA = 2, PaperSource = 3, PaperSize = 4, Orientation = 5, Media = 6, Quality = 7;
constexpr int ColorMode = 8, Duplex = 9, Booklet = 10, Poster = 11, Nup = 12, Copies = 13, Collate = 14;
constexpr int PageOrder = 15, HeadingB = 16, Scaling = 17, ScalingNone = 18, ScalePercent = 19;
constexpr int ScaleFormat = 20, ColorChoice = 21, GreyMode = 22, ColorMatching = 23, AdjustShort = 24;
constexpr int Adjust = 25;
} // namespace Label

// Label places in the ink line's simple-preview table.
namespace PreviewLabel {
// Indexes into the caller's SimplePreviewTextIds, not into the table used by Label. Places 13 to
// 16 are missing here because kPreviewScaling holds them, and 27 is the last of the 28 places.
constexpr int HeadingA = 0, Media = 1, Quality = 2, ColorMode = 3, PaperSource = 4, PaperSize = 5, InkSet = 6;
constexpr int HeadingB = 7, Orientation = 8, Copies = 9, ScaledFrom = 10, PagesPerSheet = 11, PagesOrPoster = 12;
constexpr int Duplex = 17, Stamp = 18, HeadingC = 19, ColorChoice = 20, GreyMode = 21, Matching = 22;
constexpr int ToneDetail = 23, AdjustShort = 24, Adjust = 25, Item212 = 26, Item80 = 27;
} // namespace PreviewLabel

// The label places of a scaling block.
struct SScalingLabels {
    // Lets Scaling serve both label tables. All four are places in the builder's current table, so
    // a set must be used only with the table it was written for.
    int scaling, none, percent, format;
};
constexpr SScalingLabels kFullScaling{Label::Scaling, Label::ScalingNone, Label::ScalePercent, Label::ScaleFormat};
constexpr SScalingLabels kPreviewScaling{13, 14, 15, 16};
constexpr DWORD kExtendedColourElement = 3;

constexpr DWORD kShowsSourceOnlyFlag = 0x8;           // the paper asks for a source of its own
constexpr DWORD kSourceForSuchPaperFlag = 0x40000000; // a source for such paper
constexpr DWORD kColourElement = 2;
constexpr DWORD kLastNup = 6;
constexpr DWORD kLastPoster = 4;
constexpr std::size_t kScaleTextChars = 64;
constexpr DWORD kStampFunction = 40, kItem212 = 212, kItem80 = 80;
// The elements of the edge the sheet is turned over on: the long and the
// short edge.
constexpr DWORD kLongEdgeElement = 2, kShortEdgeElement = 3;

// The label is a fallback: FunctionLabel uses it only when the source gives no name of its own for
// the function.
struct SFunctionLine {
    DWORD fid;
    int label;
};

// clang-format off
constexpr SFunctionLine kFullTail[] = {
    {80, 26}, {212, 27}, {411, 28}, {40, 29}, {123, 30}, {443, 31}, {18, 32}, {201, 33}, {19, 34},
};
// These rows use the same label places as in kFullTail, since both lists are built with the same
// label table.
constexpr SFunctionLine kFinishingTail[] = {
    {411, 28}, {40, 29}, {123, 30}, {443, 31},
};
// clang-format on

class CLineBuilder {
public:
    // The source is kept by reference and must outlive the builder, while the label ids are held
    // by value.
    CLineBuilder(ICurrentSettingsSource& source, std::vector<UINT> labels) : source_(source), labels_(std::move(labels))
    {
    }

    // Moves the lines out but does not reset the counter, so a builder is good for one list.
    std::vector<SCurrentSettingsLine> Take() { return std::move(lines_); }

    void Heading(int label, bool underline) { Add(CurrentSettingsLineKind::Heading, LabelText(label), {}, underline); }

    // A function's line with its value; a value that cannot be read leaves
    // the label alone.
    void Function(DWORD fid, int label)
    {
        std::u16string value;
        ValueOf(fid, value);
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(fid, label), value);
    }

    void FunctionIfShown(DWORD fid, int label, bool reserved = false)
    {
        if (source_.IsShown(fid))
            Function(fid, label);
        else if (reserved)
            ++next_;
    }

    // Two-sided printing, and while it is on, the edge the sheet is turned
    // over on in brackets: "On" alone would say the same for both edges.
    void DuplexIfShown(int label, bool reserved = false)
    {
        if (!source_.IsShown(Fid::Duplex)) {
            if (reserved)
                ++next_;
            return;
        }
        std::u16string value;
        ValueOf(Fid::Duplex, value);
        DWORD duplex = 0, edge = 0;
        std::u16string edgeName;
        // The edge is read only while duplex is on. If any of these answers is missing, the edge
        // is some other element or its name is empty, the value stays plain: "On (Long edge)"
        // becomes "On".
        if (source_.CurrentElement(Fid::Duplex, &duplex) && duplex != 0 &&
            source_.CurrentElement(Fid::DuplexEdge, &edge) && (edge == kLongEdgeElement || edge == kShortEdgeElement) &&
            source_.ElementName(Fid::DuplexEdge, edge, edgeName) && !edgeName.empty())
            value += u" (" + edgeName + u")";
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::Duplex, label), value);
    }

    void PaperSource(int label = Label::PaperSource)
    {
        std::u16string value;
        // SourceForPaper also returns true when no source matches, having set the text that says
        // so. The current source is therefore shown only when the paper makes no demand of its
        // own.
        if (!SourceForPaper(value))
            ValueOf(Fid::PaperSource, value);
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::PaperSource, label), value);
    }

    void Quality(int label = Label::Quality)
    {
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::QualityMode, label), source_.QualityText());
    }

    void ColorModeIfChoice(int label = Label::ColorMode, bool reserved = false)
    {
        // With fewer than two selectable modes there is nothing to choose, so the line is dropped,
        // or left empty when reserved.
        if (source_.SelectableCount(Fid::ColorMode) >= 2)
            Function(Fid::ColorMode, label);
        else if (reserved)
            ++next_;
    }

    void Layout()
    {
        // Unlike most optional lines, this one takes its band even when both functions are hidden,
        // so what follows does not move.
        if (!source_.IsShown(Fid::Nup) && !source_.IsShown(Fid::Poster)) {
            ++next_;
            return;
        }
        // The label names what the value names: a poster only while one is
        // made, else the pages per sheet (one page per sheet included).
        const DWORD a = source_.ItemValue(Fid::Nup);
        const DWORD b = source_.ItemValue(Fid::Poster);
        // Pages per sheet win over a poster. With item 20 at 0 and item 23 at 2 the label is
        // Poster and the value is the name of poster element 2; with item 20 at 4 and item 23 at 0
        // the label is Nup and the value is the name of N-up element 4.
        const bool poster = a == 0 && b >= 1 && b <= kLastPoster && source_.IsShown(Fid::Poster);
        const int label = poster ? Label::Poster : Label::Nup;
        Add(CurrentSettingsLineKind::LabelValue, LabelText(label) + u":", LayoutValue());
    }

    // The simple-preview list's layout line: on a line of its own, drawn
    // only while pages share a sheet or a poster is made.
    void PreviewLayout()
    {
        const DWORD a = source_.ItemValue(Fid::Nup);
        const DWORD b = source_.ItemValue(Fid::Poster);
        const bool nup = a >= 1 && a <= kLastNup;
        const bool poster = !nup && b >= 1 && b <= kLastPoster;
        if (!nup && !poster) {
            ++next_;
            return;
        }
        // The label depends on whether the model shows the poster function at all, not on which of
        // the two is in use, so one wording covers both cases.
        const int label = source_.IsShown(Fid::Poster) ? PreviewLabel::PagesOrPoster : PreviewLabel::PagesPerSheet;
        Add(CurrentSettingsLineKind::LabelValue, LabelText(label) + u":", LayoutValue());
    }

    void SeparatorAndHeadingB()
    {
        ++next_; // the empty line
        Add(CurrentSettingsLineKind::Separator, {}, {});
        Heading(Label::HeadingB, source_.ActivePageIndex() == 1);
    }

    // Takes two bands in either case, so switching scaling on or off does not move the lines
    // below. Without scaling the second band is left empty; with it, the first line names the
    // output paper and the second gives the percentage.
    void Scaling(const SScalingLabels& labels = kFullScaling)
    {
        const DWORD mode = source_.ItemValue(Fid::ScaleMode);
        if (mode != 1 && mode != 2) {
            Add(CurrentSettingsLineKind::LabelValue, LabelText(labels.scaling) + u":", LabelText(labels.none));
            ++next_;
            return;
        }
        std::u16string paper;
        source_.ElementName(Fid::OutputPaper, source_.ItemValue(Fid::OutputPaper), paper);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(labels.scaling) + u":", paper);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(labels.percent) + u":",
            FormatPercent(static_cast<LONG>(source_.ItemValue(Fid::ScalePercent)), labels.format));
    }

    // The paper size once more, with the text from the middle on its line,
    // then the scaling block; only while the output is scaled.
    void PreviewScalingIfScaled()
    {
        // Nothing is reserved here: an unscaled list is three bands shorter than a scaled one, one
        // for the paper size and two from Scaling.
        if (source_.ItemValue(Fid::ScaleMode) == 0)
            return;
        Function(Fid::PaperSize, PreviewLabel::PaperSize);
        // Pushed directly rather than through Add, because Add would advance the counter. Using
        // next_ as it stands puts this text in the band of the paper-size line just added, whose
        // number it repeats.
        lines_.push_back(SCurrentSettingsLine{
            CurrentSettingsLineKind::TextFromMiddle, next_, {}, LabelText(PreviewLabel::ScaledFrom)});
        Scaling(kPreviewScaling);
    }

    // The ink-set line: the set's name, and the detail in brackets when the
    // set asks for one and the detail switch is not off.
    void InkSet(bool rightToLeft)
    {
        std::u16string value;
        ValueOf(Fid::InkSet, value);
        DWORD set = 0, detail = 0, detailSwitch = 0;
        // The detail is added only for set element 1, and all three elements must be readable; a
        // switch value of 1 suppresses it.
        if (source_.ValueType(Fid::InkSet) == kListType && source_.CurrentElement(Fid::InkSet, &set) && set == 1 &&
            source_.CurrentElement(Fid::InkSetDetail, &detail) &&
            source_.CurrentElement(Fid::InkSetDetailSwitch, &detailSwitch) && detailSwitch != 1) {
            std::u16string name;
            source_.ElementName(Fid::InkSetDetail, detail, name);
            // In a right-to-left window the brackets are written in swapped order around the name.
            // Both forms join the detail to the set's name without a space.
            value += rightToLeft ? u")" + name + u"(" : u"(" + name + u")";
        }
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::InkSet, PreviewLabel::InkSet), value);
    }

    // The sheet picture's first line and the heading the given number of
    // lines below it.
    void PictureAndHeading(int pictureLines, int heading)
    {
        Add(CurrentSettingsLineKind::Picture, {}, {});
        next_ += pictureLines - 1;
        Heading(heading, false);
    }

    // The ink line's colour block: the colour choice with what it is made
    // of, each on its line; one empty line while the choice is disabled.
    void InkColorBlock()
    {
        if (!source_.IsEnabled(Fid::ColorChoice)) {
            ++next_;
            return;
        }
        const std::vector<DWORD> modes = source_.ElementIds(Fid::ColorMode);
        const auto has = [&](DWORD eid) { return std::find(modes.begin(), modes.end(), eid) != modes.end(); };
        // Without the colour element among the modes there is no colour choice to describe, so the
        // grey mode is the whole block.
        if (!has(kColourElement)) {
            Add(CurrentSettingsLineKind::LabelValue, LabelText(PreviewLabel::GreyMode) + u":",
                CurrentName(Fid::GreyMode));
            return;
        }
        const bool has3 = has(kExtendedColourElement);
        DWORD v = 0;
        const bool known = source_.CurrentElement(Fid::ColorChoice, &v);
        const DWORD m = source_.ItemValue(Fid::ColorMode);
        SCurrentSettingsLine choice{
            CurrentSettingsLineKind::LabelValue, 0, LabelText(PreviewLabel::ColorChoice) + u":", {}};
        // The choice line is held back because its value may come from another function. The flush
        // lambda adds it at most once, so later branches can call it freely and still keep it
        // ahead of its detail lines.
        bool pending = true;
        const auto flush = [&] {
            if (pending)
                Add(choice.kind, choice.label, choice.value);
            pending = false;
        };
        // Here the choice's own name is the value. It is left out for mode 3, and for mode 2 with
        // choice 0 on a model that also has mode 3; in those cases the tone or the matching may
        // supply the value instead.
        if (known && m != kExtendedColourElement && !(m == kColourElement && v == 0 && has3)) {
            source_.ElementName(Fid::ColorChoice, v, choice.value);
            flush();
        }
        // With no readable choice the label appears alone, and no detail is looked up, since v
        // would still be its initial 0 and pass for a real choice.
        if (!known)
            return flush();
        if (v == 0 && m == kExtendedColourElement) {
            if (ShownCurrent(Fid::ExtendedTone)) {
                choice.value = CurrentName(Fid::ExtendedTone);
                flush();
                if (ShownCurrent(Fid::ExtendedToneDetail))
                    Add(CurrentSettingsLineKind::LabelValue, LabelText(PreviewLabel::ToneDetail) + u":",
                        CurrentName(Fid::ExtendedToneDetail));
            }
        } else if (v == 0 && ShownCurrent(Fid::ColorMatching)) {
            // Where the matching goes depends on the modes. Without mode 3 it has a labelled line
            // of its own below the choice. With mode 3 and current mode 2 the choice is still
            // pending, and the matching becomes its value. With mode 3 and some other current mode
            // the choice is already out, and the matching follows beneath it without a label.
            if (!has3) {
                flush();
                Add(CurrentSettingsLineKind::LabelValue, LabelText(PreviewLabel::Matching) + u":",
                    CurrentName(Fid::ColorMatching));
            } else if (pending) {
                choice.value = CurrentName(Fid::ColorMatching);
                flush();
            } else {
                Add(CurrentSettingsLineKind::LabelValue, {}, CurrentName(Fid::ColorMatching));
            }
        }
        // Catches the cases where no branch supplied a value, such as mode 3 with a hidden tone:
        // the label is still drawn, and it must come before the adjustment line.
        flush();
        if (v == 1) {
            std::u16string label;
            // The longer text is preferred, and the short label steps in when the source has no
            // string for it.
            if (!source_.String(LabelId(PreviewLabel::Adjust), label))
                label = LabelText(PreviewLabel::AdjustShort);
            Add(CurrentSettingsLineKind::LabelValue, label + u":", CurrentName(Fid::ColorAdjust));
        }
    }

    void ColorBlockIfShown()
    {
        // Three outcomes differ in height: a hidden function takes no band, a disabled one takes
        // one empty band, and an enabled one takes one or two lines.
        if (!source_.IsShown(Fid::ColorChoice))
            return;
        if (!source_.IsEnabled(Fid::ColorChoice)) {
            ++next_;
            return;
        }
        const std::vector<DWORD> modes = source_.ElementIds(Fid::ColorMode);
        if (std::find(modes.begin(), modes.end(), kColourElement) == modes.end()) {
            Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::GreyMode) + u":", CurrentName(Fid::GreyMode));
            return;
        }
        DWORD v = 0;
        const bool known = source_.CurrentElement(Fid::ColorChoice, &v);
        std::u16string choice;
        if (known)
            source_.ElementName(Fid::ColorChoice, v, choice);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::ColorChoice) + u":", choice);
        if (!known)
            return;
        DWORD matching = 0;
        // Choice 0 is followed by the matching, if its current element is shown, and choice 1 by
        // the adjustment. Other choices add no second line.
        if (v == 0 && source_.CurrentElement(Fid::ColorMatching, &matching) &&
            source_.IsElementShown(Fid::ColorMatching, matching))
            Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::ColorMatching) + u":",
                CurrentName(Fid::ColorMatching));
        if (v == 1) {
            std::u16string label;
            if (!source_.String(LabelId(Label::Adjust), label))
                label = LabelText(Label::AdjustShort);
            Add(CurrentSettingsLineKind::LabelValue, label + u":", CurrentName(Fid::ColorAdjust));
        }
    }

    template <std::size_t N>
    void Tail(const SFunctionLine (&rows)[N])
    {
        for (const SFunctionLine& row : rows)
            FunctionIfShown(row.fid, row.label);
    }

private:
    void Add(CurrentSettingsLineKind kind, std::u16string label, std::u16string value, bool underline = false)
    {
        // The counter is advanced before it is stored, so the first line is number 1 and next_ is
        // always the last band used, whether filled or empty.
        lines_.push_back(SCurrentSettingsLine{kind, ++next_, std::move(label), std::move(value), underline});
    }

    UINT LabelId(int label) const
    {
        // A place outside the table gives 0, which LabelText takes as no label and turns into an
        // empty text without asking the source.
        return label >= 0 && static_cast<std::size_t>(label) < labels_.size() ? labels_[label] : 0;
    }

    std::u16string LabelText(int label)
    {
        std::u16string text;
        if (const UINT id = LabelId(label))
            source_.String(id, text);
        return text;
    }

    // Whether the function's current element can be read and is shown.
    bool ShownCurrent(DWORD fid)
    {
        DWORD eid = 0;
        return source_.CurrentElement(fid, &eid) && source_.IsElementShown(fid, eid);
    }

    // The value of a layout line: the N-up or poster element by items 20 and 23.
    std::u16string LayoutValue()
    {
        // Item values are used directly as element ids. If both items are nonzero, or one is
        // beyond its last value of 6 or 4, no name is looked up and the value stays empty.
        const DWORD a = source_.ItemValue(Fid::Nup);
        const DWORD b = source_.ItemValue(Fid::Poster);
        std::u16string value;
        if (a == 0 && b == 0)
            source_.ElementName(Fid::Nup, 0, value);
        else if (a == 0 && b >= 1 && b <= kLastPoster)
            source_.ElementName(Fid::Poster, b, value);
        else if (a >= 1 && a <= kLastNup && b == 0)
            source_.ElementName(Fid::Nup, a, value);
        return value;
    }

    std::u16string FunctionLabel(DWORD fid, int label)
    {
        std::u16string text;
        // A name that the model wants shown replaces the list's label. The colon is added here, so
        // neither text should bring its own.
        if (!source_.ShownFunctionName(fid, text))
            text = LabelText(label);
        return text + u":";
    }

    std::u16string CurrentName(DWORD fid)
    {
        DWORD eid = 0;
        std::u16string text;
        if (source_.CurrentElement(fid, &eid))
            source_.ElementName(fid, eid, text);
        return text;
    }

    // List functions give the name of the current element, integer functions their number in
    // decimal. For other types the result is false and the value is left as it was, which callers
    // rely on by passing in an empty string.
    bool ValueOf(DWORD fid, std::u16string& value)
    {
        const DWORD type = source_.ValueType(fid);
        if (type == kListType) {
            DWORD eid = 0;
            return source_.CurrentElement(fid, &eid) && source_.ElementName(fid, eid, value);
        }
        LONG number = 0;
        if (type != kIntegerType || !source_.IntValue(fid, &number))
            return false;
        value = FormatInt(number);
        return true;
    }

    // The paper that asks for a source of its own shows the source for such
    // paper, or the text that none is there.
    bool SourceForPaper(std::u16string& value)
    {
        const DWORD mode = source_.ItemValue(Fid::ScaleMode);
        // While scaling is on, the sheet fed is the output paper, so its flags decide. In mode 1
        // or 2 function 35 is asked, otherwise function 9.
        const DWORD paperFid = (mode == 1 || mode == 2) ? Fid::OutputPaper : Fid::PaperSize;
        DWORD paper = 0, flag = 0;
        if (!source_.CurrentElement(paperFid, &paper) || !source_.ElementFlag(paperFid, paper, &flag) ||
            !(flag & kShowsSourceOnlyFlag))
            return false;
        // The first source in list order with the matching flag wins, even if it is not the one
        // currently selected.
        for (DWORD source : source_.ElementIds(Fid::PaperSource)) {
            DWORD sourceFlag = 0;
            if (source_.ElementFlag(Fid::PaperSource, source, &sourceFlag) && (sourceFlag & kSourceForSuchPaperFlag)) {
                source_.ElementName(Fid::PaperSource, source, value);
                return true;
            }
        }
        source_.String(kNoMatchingSourceStringId, value);
        return true;
    }

    static std::u16string FormatInt(LONG number)
    {
        const std::string narrow = std::to_string(number);
        // Widening char by char is enough because the text holds only ASCII digits and perhaps a
        // minus sign.
        return std::u16string(narrow.begin(), narrow.end());
    }

    std::u16string FormatPercent(LONG number, int formatLabel)
    {
        // A printf format with one integer: "%d" takes the number, "%%" is a
        // percent sign.
        const std::u16string format = LabelText(formatLabel);
        std::u16string text;
        bool used = false;
        // The format is expanded by hand, so a faulty translation cannot read arguments that do
        // not exist. "%d%%" with 141 gives "141%"; a second "%d" or an unknown specifier is copied
        // as it stands.
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
                text += u'%';
                ++i;
            } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd' && !used) {
                text += FormatInt(number);
                used = true;
                ++i;
            } else {
                text += format[i];
            }
        }
        // Keeps at most 63 characters, the room of a 64-character buffer less its terminator.
        if (text.size() > kScaleTextChars - 1)
            text.resize(kScaleTextChars - 1);
        return text;
    }

    static constexpr DWORD kListType = 0;
    static constexpr DWORD kIntegerType = 2;

    ICurrentSettingsSource& source_;
    std::vector<UINT> labels_;
    std::vector<SCurrentSettingsLine> lines_;
    int next_ = 0;
};

void BuildFull(CLineBuilder& b, ICurrentSettingsSource& source)
{
    // The heading of the group that belongs to the active page is underlined: page 0 here, page 1
    // in SeparatorAndHeadingB. On other pages neither is.
    b.Heading(Label::HeadingA, source.ActivePageIndex() == 0);
    b.PaperSource();
    b.Function(Fid::PaperSize, Label::PaperSize);
    b.Function(Fid::Orientation, Label::Orientation);
    b.Function(Fid::Media, Label::Media);
    b.Quality();
    b.ColorModeIfChoice();
    b.DuplexIfShown(Label::Duplex);
    b.FunctionIfShown(Fid::Booklet, Label::Booklet);
    b.Layout();
    b.Function(Fid::Copies, Label::Copies);
    b.Function(Fid::Collate, Label::Collate);
    // Page order keeps its band when hidden, whereas hidden duplex and booklet lines above close
    // up.
    b.FunctionIfShown(Fid::PageOrder, Label::PageOrder, true);
    b.SeparatorAndHeadingB();
    b.Scaling();
    b.ColorBlockIfShown();
    b.Tail(kFullTail);
}

void BuildFinishing(CLineBuilder& b, ICurrentSettingsSource& source)
{
    b.Heading(Label::HeadingA, source.ActivePageIndex() == 0);
    b.PaperSource();
    b.Function(Fid::PaperSize, Label::PaperSize);
    // In this order the scaling block sits directly under the paper size, ahead of the separator,
    // instead of opening the second group.
    b.Scaling();
    b.Function(Fid::Orientation, Label::Orientation);
    b.Function(Fid::Media, Label::Media);
    b.Quality();
    b.ColorModeIfChoice();
    b.DuplexIfShown(Label::Duplex);
    b.Layout();
    b.Function(Fid::Copies, Label::Copies);
    b.SeparatorAndHeadingB();
    b.ColorBlockIfShown();
    b.Tail(kFinishingTail);
}

} // namespace

std::vector<SCurrentSettingsLine> BuildCurrentSettingsLines(ICurrentSettingsSource& source,
                                                            CurrentSettingsListKind kind)
{
    CLineBuilder builder(source,
                         std::vector<UINT>(std::begin(kCurrentSettingsTextIds), std::end(kCurrentSettingsTextIds)));
    if (kind == CurrentSettingsListKind::Finishing)
        BuildFinishing(builder, source);
    else
        BuildFull(builder, source);
    return builder.Take();
}

std::vector<SCurrentSettingsLine> BuildSimplePreviewLines(ICurrentSettingsSource& source,
                                                          const SimplePreviewTextIds& labels, bool rightToLeft)
{
    const std::vector<DWORD> modes = source.ElementIds(Fid::ColorMode);
    if (modes.empty())
        return {};
    CLineBuilder b(source, std::vector<UINT>(labels.begin(), labels.end()));
    b.Heading(PreviewLabel::HeadingA, false);
    b.Function(Fid::Media, PreviewLabel::Media);
    // Models with mode 3 put the colour mode ahead of the quality and hold its band even without a
    // choice. On the others it comes after the quality and vanishes when there is nothing to
    // choose.
    if (std::find(modes.begin(), modes.end(), kExtendedColourElement) != modes.end()) {
        b.ColorModeIfChoice(PreviewLabel::ColorMode, true);
        b.Quality(PreviewLabel::Quality);
    } else {
        b.Quality(PreviewLabel::Quality);
        b.ColorModeIfChoice(PreviewLabel::ColorMode);
    }
    b.PaperSource(PreviewLabel::PaperSource);
    b.Function(Fid::PaperSize, PreviewLabel::PaperSize);
    b.InkSet(rightToLeft);
    b.Heading(PreviewLabel::HeadingB, false);
    b.Function(Fid::Orientation, PreviewLabel::Orientation);
    b.Function(Fid::Copies, PreviewLabel::Copies);
    b.PreviewLayout();
    b.PreviewScalingIfScaled();
    b.DuplexIfShown(PreviewLabel::Duplex, true);
    b.FunctionIfShown(kStampFunction, PreviewLabel::Stamp, true);
    b.PictureAndHeading(kSimplePreviewPictureLines, PreviewLabel::HeadingC);
    b.InkColorBlock();
    b.FunctionIfShown(kItem212, PreviewLabel::Item212, true);
    // Nothing is reserved for the last line, as no line below depends on its band.
    b.FunctionIfShown(kItem80, PreviewLabel::Item80);
    return b.Take();
}

} // namespace UIProc
