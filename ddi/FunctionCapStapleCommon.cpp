/*
 * Answers 1 when the initialised function is available and either its element 3 is current or
 * function 463 lists a selectable element other than 0.
 */
#include "ddi/FunctionCapStapleCommon.h"

namespace DDI {

namespace {

constexpr DWORD kStapleFitted = 3;
constexpr DWORD kStaplePositionFunction = 463;
constexpr DWORD kNoStaple = 0;

} // namespace

int CFunctionCapStapleCommon::IsStapleDevice()
{
    if (!IsReady() || !IsFunctionAvailable())
        return 0;
    if (IsCurrentElement(kStapleFitted))
        return 1;
    for (DWORD eid : ListedElements(kStaplePositionFunction, 0))
        if (eid != kNoStaple && ElementState(kStaplePositionFunction, eid) == UICore::NodeState::Selectable)
            return 1;
    return 0;
}

} // namespace DDI
