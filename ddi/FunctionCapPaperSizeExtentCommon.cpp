/*
 * Reads the paper limits from the model and packs each pair into one DWORD. GetMaxExtent and
 * GetMinExtent share GetExtent, which tries the current element of function 403, then the current
 * paper source, then the ranges of the user width and length. AdjustMaxExtent and AdjustMinExtent
 * work on unpacked values that the caller passes in; GetExtent does not call them.
 */
#include "ddi/FunctionCapPaperSizeExtentCommon.h"

#include <algorithm>

namespace DDI {

namespace {

constexpr DWORD kSizeFunction = 403;
constexpr DWORD kPaperSourceFunction = 7;
constexpr DWORD kUserWidthFunction = 10;
constexpr DWORD kUserLengthFunction = 11;
constexpr DWORD kPaperFunction = 9;
constexpr DWORD kUserPaper = 256;
constexpr DWORD kExpandFunction = 849;
constexpr DWORD kBoxFunction = 860;
constexpr DWORD kOn = 1;
constexpr DWORD kLow16 = 0xFFFF;

// Both parts are cut to 16 bits before they are joined, so that a width cannot spill into the
// length: width 2100 and length 2970 give 0x0B9A0834.
DWORD Pack(LONG width, LONG length)
{
    return ((static_cast<DWORD>(length) & kLow16) << 16) | (static_cast<DWORD>(width) & kLow16);
}

} // namespace

int CFunctionCapPaperSizeExtentCommon::InitializeExtent(HANDLE printer, const DEVMODEW* devMode,
                                                        DataMgr::CDataManagerCommon* dataManager)
{
    // Function 0 is enough because the reads below name their function each time instead of using
    // the one given here.
    return Initialize(printer, devMode, 0, dataManager);
}

int CFunctionCapPaperSizeExtentCommon::GetExtent(const Limits& limits, DWORD* packed)
{
    if (!IsReady() || !packed)
        return 0;
    LONG width = 0;
    LONG length = 0;
    DWORD eid = 0;
    // Once function 403 has a current element, the answer depends on it alone: a missing attribute
    // fails the call and does not fall through to the paper source.
    if (ReadCurrentEid(kSizeFunction, &eid)) {
        if (!ReadElementAttribute(kSizeFunction, eid, limits.width, &width) ||
            !ReadElementAttribute(kSizeFunction, eid, limits.length, &length))
            return 0;
        *packed = Pack(width, length);
        return 1;
    }
    if (!ReadCurrentEid(kPaperSourceFunction, &eid))
        return 0;
    // If either attribute is missing, both values are read again from the user ranges, so that a
    // width and a length from different sources are never packed together.
    if (!ReadElementAttribute(kPaperSourceFunction, eid, limits.width, &width) ||
        !ReadElementAttribute(kPaperSourceFunction, eid, limits.length, &length)) {
        // GetIntValue takes separate pointers for the current value, the minimum and the maximum;
        // only the one asked for is passed.
        const auto read = [this, &limits](DWORD functionId, LONG* value) {
            return Engine().GetIntValue(functionId, nullptr, limits.maximum ? nullptr : value,
                                        limits.maximum ? value : nullptr, 0) == S_OK;
        };
        if (!read(kUserWidthFunction, &width) || !read(kUserLengthFunction, &length))
            return 0;
    }
    *packed = Pack(width, length);
    return 1;
}

int CFunctionCapPaperSizeExtentCommon::GetMaxExtent(DWORD* packed)
{
    return GetExtent({CapAttr::MaxSizeW, CapAttr::MaxSizeH, true}, packed);
}

int CFunctionCapPaperSizeExtentCommon::GetMinExtent(DWORD* packed)
{
    return GetExtent({CapAttr::MinSizeW, CapAttr::MinSizeH, false}, packed);
}

// A missing attribute leaves the value as it is. With a limit of 4320, a value of 2970 becomes
// 4320 when raised and stays 2970 when lowered.
void CFunctionCapPaperSizeExtentCommon::AdjustToward(DWORD functionId, DWORD eid, SHORT attributeId, bool raise,
                                                     LONG* value)
{
    LONG limit = 0;
    if (!ReadElementAttribute(functionId, eid, attributeId, &limit))
        return;
    *value = raise ? std::max(*value, limit) : std::min(*value, limit);
}

int CFunctionCapPaperSizeExtentCommon::AdjustMaxExtent(LONG* width, LONG* length)
{
    if (!IsReady() || !width || !length)
        return 0;
    DWORD eid = 0;
    // eid first holds the state of function 849 and is then reused for the current paper source,
    // which the two calls below need.
    if (ReadCurrentEid(kExpandFunction, &eid) && eid == kOn && ReadCurrentEid(kPaperSourceFunction, &eid)) {
        AdjustToward(kPaperSourceFunction, eid, CapAttr::ExpandMaxSizeW, true, width);
        AdjustToward(kPaperSourceFunction, eid, CapAttr::ExpandMaxSizeH, true, length);
    }
    // The box limit is applied last and so has the final word: a width of 2970 raised to 3200 by
    // the expansion ends at 3000 if the box allows no more.
    if (ReadCurrentEid(kBoxFunction, &eid) && eid == kOn) {
        AdjustToward(kPaperFunction, kUserPaper, CapAttr::BoxMaxSizeW, false, width);
        AdjustToward(kPaperFunction, kUserPaper, CapAttr::BoxMaxSizeH, false, length);
    }
    return 1;
}

// The directions are the reverse of AdjustMaxExtent: expansion lowers the minimum and the box
// raises it. The order is the same, so 1000 lowered to 900 ends at 950 under a box minimum of 950.
int CFunctionCapPaperSizeExtentCommon::AdjustMinExtent(LONG* width, LONG* length)
{
    if (!IsReady() || !width || !length)
        return 0;
    DWORD eid = 0;
    if (ReadCurrentEid(kExpandFunction, &eid) && eid == kOn && ReadCurrentEid(kPaperSourceFunction, &eid)) {
        AdjustToward(kPaperSourceFunction, eid, CapAttr::ExpandMinSizeW, false, width);
        AdjustToward(kPaperSourceFunction, eid, CapAttr::ExpandMinSizeH, false, length);
    }
    if (ReadCurrentEid(kBoxFunction, &eid) && eid == kOn) {
        AdjustToward(kPaperFunction, kUserPaper, CapAttr::BoxMinSizeW, true, width);
        AdjustToward(kPaperFunction, kUserPaper, CapAttr::BoxMinSizeH, true, length);
    }
    return 1;
}

} // namespace DDI
