// Integer attributes of the model's functions and elements, as the converter
// reads them: present or not, with a fallback for the absent ones.
#pragma once

#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
}

namespace ConvDev {

// Attribute ids of the model-information vocabulary that the converter reads.
namespace ModelAttr {
inline constexpr SHORT Flag = 27, PaperLength = 40, PaperWidth = 41, ResH = 42, ResV = 43;
inline constexpr SHORT MarginLeft = 48, MarginTop = 49, MarginRight = 50, MarginBottom = 51;
inline constexpr SHORT Red = 52, Green = 53, Blue = 54, Level = 59, MarginBottomEx = 60, MarginTopEx = 61;
inline constexpr SHORT AfdataType = 80, AfdataOffset = 81, MarginLeftEx = 87, MarginRightEx = 88;
inline constexpr SHORT DefMarginNormal = 91, DefMarginExp1 = 92, DefMarginExp2 = 93, BaseEid = 97;
inline constexpr SHORT SkipProhibitCase = 120, SubLevel = 124, MarginIndexNormal = 126;
inline constexpr SHORT MarginIndexExp1 = 127, MarginIndexExp2 = 128, DefMarginPcl = 129, CamouflageEid = 131;
inline constexpr SHORT MarginEx2Left = 138, MarginEx2Top = 139, MarginEx2Right = 140, MarginEx2Bottom = 141;
inline constexpr SHORT Round = 152;
} // namespace ModelAttr

class CModelAttributes {
public:
    explicit CModelAttributes(UICore::CUICore& engine) : engine_(engine) {}

    bool Function(DWORD functionId, SHORT attribute, LONG* value) const;
    LONG FunctionOr(DWORD functionId, SHORT attribute, LONG fallback) const;
    bool Element(DWORD functionId, LONG eid, SHORT attribute, LONG* value) const;
    LONG ElementOr(DWORD functionId, LONG eid, SHORT attribute, LONG fallback) const;

private:
    UICore::CUICore& engine_;
};

} // namespace ConvDev
