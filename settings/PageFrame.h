// How a page lies on its sheet: the one rule by which the engine's layout
// queries and the conversion of records of earlier model versions tell a
// portrait sheet and a portrait layout, so that a record is converted in the
// frame the engine then shows and prints it in.
#pragma once

#include "platform/WinTypes.h"
#include "settings/EidSet.h"

namespace UICore {

// The paper function that gives the sheet: the output paper (35) while the
// zoom (function 34) fits the page onto it, else the document's paper (9).
inline DWORD SheetPaperFunction(DWORD zoomEid)
{
    constexpr DWORD kDocumentPaper = 9, kOutputPaper = 35;
    return IsOneOf(zoomEid, {1, 2}) ? kOutputPaper : kDocumentPaper;
}

// A sheet is portrait when it is not wider than long, a square one too; a
// size that lacks its width or its length gives no shape and counts as
// portrait.
inline bool IsPortraitSheet(SIZE size) { return size.cx == 0 || size.cy == 0 || size.cy >= size.cx; }

// The layout is portrait when the orientation (function 16) matches the
// sheet, portrait (1) on a portrait sheet or landscape (2) on a landscape
// one; pages per sheet that turn the page (TurnsPage) turn the layout too.
inline bool IsPortraitLayoutOn(bool portraitSheet, DWORD orientation, bool pageTurned)
{
    constexpr DWORD kPortrait = 1, kLandscape = 2;
    const bool portrait = orientation == (portraitSheet ? kPortrait : kLandscape);
    return portrait != pageTurned;
}

} // namespace UICore
