// The lines of the current-settings lists: which settings appear, in which
// order, under which label and with which value. The lines are computed from
// a source of answers about the settings, so that the painter and the
// pictures stay free of the rules and the rules can be read on their own.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

// String ids of the list labels, by their place in the label table.
inline constexpr UINT kCurrentSettingsTextIds[] = {3773,  20205, 3770,  20003, 20004, 20009, 20000, 20001, 20002,
                                                   20016, 20101, 3772,  3774,  20007, 20008, 20010, 3771,  20025,
                                                   3334,  20026, 4639,  20082, 20233, 20083, 20127, 20232, 20080,
                                                   20111, 20244, 20040, 20150, 20272, 20011, 20100, 20012};

// How many labels the ink line's simple-preview list names; the UI manager
// gives their string ids (the page line gives none).
inline constexpr std::size_t kSimplePreviewTextCount = 28;
using SimplePreviewTextIds = std::array<WORD, kSimplePreviewTextCount>;

// The value of the paper-source line when the paper asks for a source that no
// source of the model offers.
inline constexpr UINT kNoMatchingSourceStringId = 2501;

// What the lists ask about the settings. Names answer false when the
// element or string has none.
class ICurrentSettingsSource {
public:
    virtual ~ICurrentSettingsSource() = default;
    virtual bool IsShown(DWORD functionId) = 0;
    virtual bool IsEnabled(DWORD functionId) = 0;
    virtual bool IsElementShown(DWORD functionId, DWORD eid) = 0;
    virtual int SelectableCount(DWORD functionId) = 0;
    // Every element of the function, in list order.
    virtual std::vector<DWORD> ElementIds(DWORD functionId) = 0;
    virtual bool CurrentElement(DWORD functionId, DWORD* eid) = 0;
    virtual bool IntValue(DWORD functionId, LONG* value) = 0;
    virtual DWORD ValueType(DWORD functionId) = 0;
    virtual bool ElementName(DWORD functionId, DWORD eid, std::u16string& text) = 0;
    // The function's own name, when the model asks for it to be shown.
    virtual bool ShownFunctionName(DWORD functionId, std::u16string& text) = 0;
    virtual bool ElementFlag(DWORD functionId, DWORD eid, DWORD* flag) = 0;
    virtual bool String(UINT id, std::u16string& text) = 0;
    virtual std::u16string QualityText() = 0;
    virtual int ActivePageIndex() = 0;
    virtual DWORD ItemValue(DWORD itemId) = 0;
};

enum class CurrentSettingsLineKind {
    Heading,
    LabelValue,
    Separator,
    // A text alone from the middle of the control to its right edge.
    TextFromMiddle,
    // The first line of the sheet picture inside a list.
    Picture,
};

struct SCurrentSettingsLine {
    CurrentSettingsLineKind kind = CurrentSettingsLineKind::LabelValue;
    int number = 0; // from 1: the band the line is drawn in
    std::u16string label;
    std::u16string value;
    bool underline = false;
};

enum class CurrentSettingsListKind {
    Full,      // the popup's and the pages' list
    Finishing, // the shorter list in the finishing order
};

std::vector<SCurrentSettingsLine> BuildCurrentSettingsLines(ICurrentSettingsSource& source,
                                                            CurrentSettingsListKind kind);

// How many lines the sheet picture of the simple-preview list takes before
// the heading below it.
inline constexpr int kSimplePreviewPictureLines = 7;

// The ink line's simple-preview list: the settings with a line of the sheet
// picture among them. Empty when the colour mode has no elements.
// rightToLeft: the list is drawn in a right-to-left window.
std::vector<SCurrentSettingsLine> BuildSimplePreviewLines(ICurrentSettingsSource& source,
                                                          const SimplePreviewTextIds& labels, bool rightToLeft);

} // namespace UIProc
