// What the layout and duplex controls share: the function ids they read and
// the binding-edge step that keeps function 27 fitting the layout after a
// change, skipped on printers whose binding edge survives such changes.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

namespace UIProc {

class CComCtrl;
class IUIDataManager;

namespace LayoutFid {
inline constexpr DWORD Orientation = 16;
inline constexpr DWORD MultiPage = 20;
inline constexpr DWORD PageOrder = 21;
inline constexpr DWORD Duplex = 26;
inline constexpr DWORD BindingEdge = 27;
inline constexpr DWORD BindingMargin = 28;
inline constexpr DWORD PartnerMargin = 29;
inline constexpr DWORD Booklet = 30;
inline constexpr DWORD BindingSwitch = 31;
inline constexpr DWORD MarginUnit = 109;
inline constexpr DWORD PreviewMode = 112;
inline constexpr DWORD DuplexVariant = 117;
inline constexpr DWORD Lock = 170;
inline constexpr DWORD DuplexCapsA = 181;
inline constexpr DWORD DuplexCapsB = 182;
inline constexpr DWORD SecondDuplex = 202;
inline constexpr DWORD DuplexOnly = 232;
} // namespace LayoutFid

// Modes of the binding-edge rule.
inline constexpr DWORD kBindingRuleLongEdge = 2;
inline constexpr DWORD kBindingRuleVariant = 3;

// The capability bit that keeps the binding edge across layout changes.
inline constexpr DWORD kCapsKeepsBindingEdge = 0x400;

// The current value of a function, 0 without data manager.
DWORD ItemValue(IUIDataManager* data, DWORD functionId);
// 1 when the printer keeps its binding edge; -1 without a summary.
int KeepsBindingEdge(IUIDataManager* data);
// The binding edge the engine's rule gives for the mode with the current
// values of 27, 20 and 16; the current edge without an engine.
DWORD FittingBindingEdge(IUIDataManager* data, DWORD mode);
// Writes the fitting edge into function 27 without collecting changes (the
// engine's corrections run), unless the printer keeps its binding edge.
void RefitBindingEdge(IUIDataManager* data, DWORD mode);
// Sets an item without collecting the changes it causes.
BOOL SetQuietly(IUIDataManager* data, DWORD id, DWORD value);
// Switches automatic two-sided printing off with the caller's options, and
// the booklet with it: a booklet is printed on both sides only.
void SwitchTwoSidedOff(IUIDataManager* data, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                       DWORD extra);
// Switches the booklet off (with the caller's options) where the model has
// one and it is on.
void SwitchBookletOff(IUIDataManager* data, DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB,
                      DWORD extra);
// 1 when function 20 turns the page (elements 1, 3 and 4).
bool MultiPageTurns(IUIDataManager* data);
// Whether the page is laid out portrait (the engine's layout rule).
bool IsPortraitPage(IUIDataManager* data);
// Whether the portrait layout agrees with the page turn of function 20; the
// binding texts and pictures follow it.
bool LayoutAgrees(IUIDataManager* data);

} // namespace UIProc
