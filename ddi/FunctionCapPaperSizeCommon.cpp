/*
 * Writes the sizes of the papers of function 9 and lists the papers that are ready. GetPaperSizes
 * walks the elements that TakeElements gives for the mode, while the media-ready count and names
 * both come from MediaReadyElements, so the two agree as long as the settings do not change
 * between the calls. The caller's arrays need an entry for each element.
 */
#include "ddi/FunctionCapPaperSizeCommon.h"

namespace DDI {

namespace {

constexpr DWORD kPaperFunction = 9;
constexpr DWORD kUserWidthFunction = 10;
constexpr DWORD kUserLengthFunction = 11;
constexpr DWORD kUserPaper = 256;
constexpr DWORD kLogicalList = 3;
constexpr LONG kLow16 = 0xFFFF;

} // namespace

int CFunctionCapPaperSizeCommon::InitializePaperSize(HANDLE printer, const DEVMODEW* devMode,
                                                     DataMgr::CDataManagerCommon* dataManager)
{
    return Initialize(printer, devMode, kPaperFunction, dataManager);
}

int CFunctionCapPaperSizeCommon::GetPaperSizes(int mode, DWORD* count, POINT* sizes)
{
    if (!IsReady() || !count || !sizes)
        return 0;
    std::vector<DWORD> eids;
    if (!TakeElements(mode, eids))
        return 0;
    for (std::size_t i = 0; i < eids.size(); ++i) {
        // A paper without a width or length is written as 0 in that member.
        LONG width = 0;
        LONG length = 0;
        if (eids[i] == kUserPaper) {
            // The user paper takes its size from two other functions; the null arguments are the
            // minimum and maximum, which are not needed here.
            Engine().GetIntValue(kUserWidthFunction, &width, nullptr, nullptr, 0);
            Engine().GetIntValue(kUserLengthFunction, &length, nullptr, nullptr, 0);
        } else {
            ReadElementAttribute(kPaperFunction, eids[i], CapAttr::PaperWidth, &width);
            ReadElementAttribute(kPaperFunction, eids[i], CapAttr::PaperLength, &length);
        }
        // Only the low 16 bits are kept: 2100 stays 2100, but 70000 would become 4464.
        sizes[i].x = width & kLow16;
        sizes[i].y = length & kLow16;
    }
    *count = static_cast<DWORD>(eids.size());
    return 1;
}

std::vector<DWORD> CFunctionCapPaperSizeCommon::MediaReadyElements()
{
    std::vector<DWORD> taken;
    // The user paper is left out whatever its state; another paper is taken only while its state
    // is Selectable, so the list follows the current settings.
    for (DWORD eid : ListedElements(kPaperFunction, kLogicalList))
        if (eid != kUserPaper && ElementState(kPaperFunction, eid) == UICore::NodeState::Selectable)
            taken.push_back(eid);
    return taken;
}

int CFunctionCapPaperSizeCommon::CountMediaReady(DWORD* count)
{
    if (!IsReady() || !count)
        return 0;
    *count = static_cast<DWORD>(MediaReadyElements().size());
    return 1;
}

int CFunctionCapPaperSizeCommon::GetMediaReadyNames(DWORD* count, WCHAR* names, DWORD entryChars)
{
    if (!IsReady() || !count || !names)
        return 0;
    return WriteNames(MediaReadyElements(), count, names, entryChars);
}

} // namespace DDI
