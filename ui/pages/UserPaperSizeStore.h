// User paper sizes: named width and length pairs that the settings engine
// keeps as run-time elements of the paper size function (ids from 10000 for
// a user's sizes, from 20000 for the administrator's), mirrored into the
// output paper size function where the model shares its user sizes there.
// These operations keep no state; they change the engine's tree only, and
// StoreUserPaperSizes writes what they changed to the user data.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace UIProc {

class IUIDataManager;

namespace UserPaper {
// Function ids.
inline constexpr DWORD kSourceFid = 7;
inline constexpr DWORD kPaperFid = 9;
inline constexpr DWORD kWidthMmFid = 10;
inline constexpr DWORD kLengthMmFid = 11;
inline constexpr DWORD kWidthInchFid = 12;
inline constexpr DWORD kLengthInchFid = 13;
inline constexpr DWORD kZoomModeFid = 34;
inline constexpr DWORD kOutputPaperFid = 35;
inline constexpr DWORD kInchUnitFid = 109;
inline constexpr DWORD kAdministerFid = 110;
inline constexpr DWORD kPresetFid = 111;

// Element ids and kinds.
inline constexpr DWORD kCustomSizeEid = 256;
inline constexpr DWORD kFirstUserEid = 10000;
inline constexpr DWORD kFirstAdminEid = 20000;
inline constexpr DWORD kUserKind = 0;
inline constexpr DWORD kAdminKind = 1;

// Capacity of a size's name, terminator included.
inline constexpr DWORD kNameCapacity = 64;
inline constexpr DWORD kNameMaxChars = kNameCapacity - 1;
inline constexpr DWORD kDefaultUserLimit = 100;
inline constexpr DWORD kDefaultAdminLimit = 50;

// Attributes (ids of the model vocabulary).
namespace Attr {
inline constexpr short Mid = 14, Logical = 24, Flag = 27, MaxEntry = 30, PaperLength = 40, PaperWidth = 41;
inline constexpr short MinSizeW = 45, MaxSizeW = 44, MinSizeH = 47, MaxSizeH = 46;
inline constexpr short MarginLeft = 48, MarginTop = 49, MarginRight = 50, MarginBottom = 51;
inline constexpr short MarginBottomEx = 60, MarginTopEx = 61, ExpansionAutoExp = 62, ExpansionRetSize = 63;
inline constexpr short RecommendInputBin = 83, MarginLeftEx = 87, MarginRightEx = 88, AdminLock = 94;
inline constexpr short MaxAdminEntry = 95, LogicalCtrlVal = 100, MsgCtrlFid = 101, MsgCtrlIid = 102;
inline constexpr short SkipProhibitCase = 120, MsgCtrlCase = 125, SubMid = 134, SubMsgCtrlFid = 149;
inline constexpr short SubMsgCtrlIid = 150, SubMid2 = 193;
} // namespace Attr

// The `logical` keyword that ties an element to the current paper source.
inline constexpr long kLogicalSourceMask = 9;
} // namespace UserPaper

// The first id no user-made element of the paper size function uses,
// counting from 10000 (from 20000 for the administrator's kind); it may pass
// 19999 for a user's kind. 0 without an engine.
DWORD FindFreeUserPaperSizeId(UICore::CUICore* engine, DWORD kind);

// Adds a size (tenths of a millimetre) under the next free id, written to
// *id even when a later step fails. *kind becomes 1 for an id from 20000. A
// user's size never takes an administrator's id: that is refused. On any
// failure after the element was made, what was added is removed again. 1 on
// success, else 0.
int AddUserPaperSize(UICore::CUICore* engine, DWORD* id, LONG width, LONG length, const WCHAR* name, DWORD nameCapacity,
                     DWORD* kind);

// New dimensions of a saved size, and its source-range mask. 1, or 0
// without an engine.
int UpdateUserPaperSize(UICore::CUICore* engine, DWORD id, LONG width, LONG length);

// Removes a saved size; presets that recommended it keep its dimensions as
// the custom size. 1 on success, else 0.
int DeleteUserPaperSize(UICore::CUICore* engine, DWORD id);

// Writes the user paper sizes (and with alsoPresets the presets) to the
// user data; also to the administrator data when the UI information asks
// for it and the user may administer. 1 when everything was written.
int StoreUserPaperSizes(IUIDataManager* data, UICore::CUICore* engine, DWORD adminValue, DWORD alsoPresets);

// The source-range mask of a size: bit i for each source (in list order)
// whose four limits are all present and that the size does not fit.
DWORD UserPaperSourceRangeMask(UICore::CUICore& engine, LONG width, LONG length);

// True when the output paper size function receives twins of user sizes.
bool IsOutputPaperMirrored(UICore::CUICore& engine);

} // namespace UIProc
