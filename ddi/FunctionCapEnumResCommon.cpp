/*
 * Reads the resolutions of function 5 into an array of horizontal and vertical values;
 * InitializeResolution has to come before GetResolutions.
 */
#include "ddi/FunctionCapEnumResCommon.h"

namespace DDI {

namespace {

constexpr DWORD kResolutionFunction = 5;

} // namespace

int CFunctionCapEnumResCommon::InitializeResolution(HANDLE printer, const DEVMODEW* devMode,
                                                    DataMgr::CDataManagerCommon* dataManager)
{
    return Initialize(printer, devMode, kResolutionFunction, dataManager);
}

int CFunctionCapEnumResCommon::GetResolutions(int mode, DWORD* count, LONG* pairs)
{
    if (!IsReady() || !count || !pairs)
        return 0;
    std::vector<DWORD> eids;
    if (!TakeElements(mode, eids))
        return 0;
    for (std::size_t i = 0; i < eids.size(); ++i) {
        // A resolution without one of its values is written as 0 there.
        LONG horizontal = 0;
        LONG vertical = 0;
        ReadElementAttribute(kResolutionFunction, eids[i], CapAttr::ResH, &horizontal);
        ReadElementAttribute(kResolutionFunction, eids[i], CapAttr::ResV, &vertical);
        // Entry i fills slots 2i and 2i + 1, so three resolutions need room for six LONGs. The
        // count returned is of pairs, and the caller has to provide an array that is large enough.
        pairs[2 * i] = horizontal;
        pairs[2 * i + 1] = vertical;
    }
    *count = static_cast<DWORD>(eids.size());
    return 1;
}

} // namespace DDI
