/*
 * Answers 1 when element 1 of the initialised function is available, unless the current element of
 * function 164 reads as 0; a unit that cannot be read does not count against it.
 */
#include "ddi/FunctionCapDuplexCommon.h"

namespace DDI {

namespace {

constexpr DWORD kDuplexOnElement = 1;
constexpr DWORD kDuplexUnitFunction = 164;
constexpr DWORD kNoDuplexUnit = 0;

} // namespace

int CFunctionCapDuplexCommon::IsDuplexDevice()
{
    if (!IsReady() || !IsFunctionAvailable() || !IsElementAvailable(kDuplexOnElement))
        return 0;
    DWORD unit = 0;
    if (ReadCurrentEid(kDuplexUnitFunction, &unit) && unit == kNoDuplexUnit)
        return 0;
    return 1;
}

} // namespace DDI
