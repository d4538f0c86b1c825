/*
 * Picks the help topic by looking through the elements of function 6: the answer is 1 when one has
 * id 3, and 0 when none has or there is no manager.
 */
#include "ui/pages/ColorStaticText.h"

#include <algorithm>

#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {

int CColorStaticText::UseSubHelpID()
{
    constexpr DWORD kColourFid = 6;
    constexpr DWORD kSecondTopicElement = 3;
    CUIProcManagerCommon* manager = GetUIProcManager();
    if (!manager)
        return 0;
    UICore::AccessorList elements;
    manager->GetFunctionElements(kColourFid, &elements, 0, 1);
    return std::any_of(elements.begin(), elements.end(),
                       [](const UICore::CNodeDataAccessor& e) { return e.id2 == kSecondTopicElement; })
               ? 1
               : 0;
}

} // namespace UIProc
