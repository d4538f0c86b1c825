#include "ui/pages/CurrentSettingsList.h"

#include <algorithm>
#include <cstdio>

namespace UIProc {
namespace {

// Functions and settings items the lists read.
namespace Fid {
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
constexpr DWORD ScaleMode = 34;
constexpr DWORD OutputPaper = 35;
constexpr DWORD ScalePercent = 36;
constexpr DWORD GreyMode = 81;
constexpr DWORD ColorChoice = 82;
constexpr DWORD ColorMatching = 83;
constexpr DWORD ColorAdjust = 95;
constexpr DWORD Booklet = 202;
} // namespace Fid

// Label places in the label table.
namespace Label {
constexpr int HeadingA = 2, PaperSource = 3, PaperSize = 4, Orientation = 5, Media = 6, Quality = 7;
constexpr int ColorMode = 8, Duplex = 9, Booklet = 10, Poster = 11, Nup = 12, Copies = 13, Collate = 14;
constexpr int PageOrder = 15, HeadingB = 16, Scaling = 17, ScalingNone = 18, ScalePercent = 19;
constexpr int ScaleFormat = 20, ColorChoice = 21, GreyMode = 22, ColorMatching = 23, AdjustShort = 24;
constexpr int Adjust = 25;
} // namespace Label

constexpr DWORD kShowsSourceOnlyFlag = 0x8;           // the paper asks for a source of its own
constexpr DWORD kSourceForSuchPaperFlag = 0x40000000; // a source for such paper
constexpr DWORD kColourElement = 2;
constexpr DWORD kLastNup = 6;
constexpr DWORD kLastPoster = 4;
constexpr std::size_t kScaleTextChars = 64;

struct SFunctionLine {
    DWORD fid;
    int label;
};

// clang-format off
constexpr SFunctionLine kFullTail[] = {
    {80, 26}, {212, 27}, {411, 28}, {40, 29}, {123, 30}, {443, 31}, {18, 32}, {201, 33}, {19, 34},
};
constexpr SFunctionLine kFinishingTail[] = {
    {411, 28}, {40, 29}, {123, 30}, {443, 31},
};
// clang-format on

class CLineBuilder {
public:
    explicit CLineBuilder(ICurrentSettingsSource& source) : source_(source) {}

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

    void PaperSource()
    {
        std::u16string value;
        if (!SourceForPaper(value))
            ValueOf(Fid::PaperSource, value);
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::PaperSource, Label::PaperSource), value);
    }

    void Quality()
    {
        Add(CurrentSettingsLineKind::LabelValue, FunctionLabel(Fid::QualityMode, Label::Quality),
            source_.QualityText());
    }

    void ColorModeIfChoice()
    {
        if (source_.SelectableCount(Fid::ColorMode) >= 2)
            Function(Fid::ColorMode, Label::ColorMode);
    }

    void Layout()
    {
        if (!source_.IsShown(Fid::Nup) && !source_.IsShown(Fid::Poster)) {
            ++next_;
            return;
        }
        const int label = source_.IsShown(Fid::Poster) ? Label::Poster : Label::Nup;
        const DWORD a = source_.ItemValue(Fid::Nup);
        const DWORD b = source_.ItemValue(Fid::Poster);
        std::u16string value;
        if (a == 0 && b == 0)
            source_.ElementName(Fid::Nup, 0, value);
        else if (a == 0 && b >= 1 && b <= kLastPoster)
            source_.ElementName(Fid::Poster, b, value);
        else if (a >= 1 && a <= kLastNup && b == 0)
            source_.ElementName(Fid::Nup, a, value);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(label) + u":", value);
    }

    void SeparatorAndHeadingB()
    {
        ++next_; // the empty line
        Add(CurrentSettingsLineKind::Separator, {}, {});
        Heading(Label::HeadingB, source_.ActivePageIndex() == 1);
    }

    void Scaling()
    {
        const DWORD mode = source_.ItemValue(Fid::ScaleMode);
        if (mode != 1 && mode != 2) {
            Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::Scaling) + u":", LabelText(Label::ScalingNone));
            ++next_;
            return;
        }
        std::u16string paper;
        source_.ElementName(Fid::OutputPaper, source_.ItemValue(Fid::OutputPaper), paper);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::Scaling) + u":", paper);
        Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::ScalePercent) + u":",
            FormatPercent(static_cast<LONG>(source_.ItemValue(Fid::ScalePercent))));
    }

    void ColorBlockIfShown()
    {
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
        if (v == 0 && source_.CurrentElement(Fid::ColorMatching, &matching) &&
            source_.IsElementShown(Fid::ColorMatching, matching))
            Add(CurrentSettingsLineKind::LabelValue, LabelText(Label::ColorMatching) + u":",
                CurrentName(Fid::ColorMatching));
        if (v == 1) {
            std::u16string label;
            if (!source_.String(kCurrentSettingsTextIds[Label::Adjust], label))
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
        lines_.push_back(SCurrentSettingsLine{kind, ++next_, std::move(label), std::move(value), underline});
    }

    std::u16string LabelText(int label)
    {
        std::u16string text;
        source_.String(kCurrentSettingsTextIds[label], text);
        return text;
    }

    std::u16string FunctionLabel(DWORD fid, int label)
    {
        std::u16string text;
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
        const DWORD paperFid = (mode == 1 || mode == 2) ? Fid::OutputPaper : Fid::PaperSize;
        DWORD paper = 0, flag = 0;
        if (!source_.CurrentElement(paperFid, &paper) || !source_.ElementFlag(paperFid, paper, &flag) ||
            !(flag & kShowsSourceOnlyFlag))
            return false;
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
        return std::u16string(narrow.begin(), narrow.end());
    }

    std::u16string FormatPercent(LONG number)
    {
        // A printf format with one integer: "%d" takes the number, "%%" is a
        // percent sign.
        const std::u16string format = LabelText(Label::ScaleFormat);
        std::u16string text;
        bool used = false;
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
        if (text.size() > kScaleTextChars - 1)
            text.resize(kScaleTextChars - 1);
        return text;
    }

    static constexpr DWORD kListType = 0;
    static constexpr DWORD kIntegerType = 2;

    ICurrentSettingsSource& source_;
    std::vector<SCurrentSettingsLine> lines_;
    int next_ = 0;
};

void BuildFull(CLineBuilder& b, ICurrentSettingsSource& source)
{
    b.Heading(Label::HeadingA, source.ActivePageIndex() == 0);
    b.PaperSource();
    b.Function(Fid::PaperSize, Label::PaperSize);
    b.Function(Fid::Orientation, Label::Orientation);
    b.Function(Fid::Media, Label::Media);
    b.Quality();
    b.ColorModeIfChoice();
    b.FunctionIfShown(Fid::Duplex, Label::Duplex);
    b.FunctionIfShown(Fid::Booklet, Label::Booklet);
    b.Layout();
    b.Function(Fid::Copies, Label::Copies);
    b.Function(Fid::Collate, Label::Collate);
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
    b.Scaling();
    b.Function(Fid::Orientation, Label::Orientation);
    b.Function(Fid::Media, Label::Media);
    b.Quality();
    b.ColorModeIfChoice();
    b.FunctionIfShown(Fid::Duplex, Label::Duplex);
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
    CLineBuilder builder(source);
    if (kind == CurrentSettingsListKind::Finishing)
        BuildFinishing(builder, source);
    else
        BuildFull(builder, source);
    return builder.Take();
}

} // namespace UIProc
