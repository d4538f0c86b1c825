/*
 * Builds the list of printer-language names from the elements the engine shows and from the
 * product line, then copies it into the caller's fixed-width entries. A shown PNG element
 * overrides everything else; otherwise the ink line and the remaining lines follow separate rules,
 * and both end with at least one name.
 */
#include "ddi/LightFunctionCapUniv.h"

#include <algorithm>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "platform/WideString.h"

namespace DDI {

namespace {

constexpr WCHAR kPngData[] = u"PNGData";
constexpr WCHAR kInkRaster[] = u"VXL/P-R";
constexpr WCHAR kPcl6[] = u"PCL6";
constexpr WCHAR kPage[] = u"VXL/Page";
constexpr WCHAR kPageS[] = u"VXL/PageS";

// Elements of the printer-language function.
constexpr DWORD kPngElements[] = {257, 256};
constexpr DWORD kPclElement = 33;
constexpr DWORD kInkRasterElements[] = {16, 17};
constexpr DWORD kPageElement = 4;
constexpr DWORD kPageSElements[] = {8, 9};

} // namespace

int CLightFunctionCapUniv::InitializeForLine(HANDLE printer, DWORD functionId, IFilePath* paths, WORD line)
{
    if (!printer || !paths)
        return 0;
    // Plain Initialize leaves line_ at 0, which GetPersonalities treats like the page line.
    line_ = line;
    return Initialize(printer, functionId, paths);
}

int CLightFunctionCapUniv::GetPersonalities(DWORD* count, WCHAR* names, DWORD entryChars)
{
    // entryChars must not be 0 even when only the count is wanted.
    if (!count || entryChars == 0 || !IsLoaded())
        return 0;
    auto anyShown = [this](auto const& elements) {
        for (DWORD eid : elements)
            if (IsElementShown(eid))
                return true;
        return false;
    };
    std::vector<const WCHAR*> list;
    const bool pcl = IsElementShown(kPclElement);
    if (anyShown(kPngElements)) {
        list = {kPngData};
    } else if (line_ == DataMgr::kProductLineInk) {
        // Without PCL the raster name is given even if neither of its elements is shown.
        if (!pcl)
            list = {kInkRaster};
        else if (anyShown(kInkRasterElements))
            list = {kInkRaster, kPcl6};
        else
            list = {kPcl6};
    } else {
        if (IsElementShown(kPageElement))
            list.push_back(kPage);
        if (anyShown(kPageSElements))
            list.push_back(kPageS);
        if (pcl)
            list.push_back(kPcl6);
        // Keeps the list from being empty when no element of these languages is shown.
        if (list.empty())
            list.push_back(kPage);
    }
    *count = static_cast<DWORD>(list.size());
    if (!names)
        return 1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::size_t length = zq::WideLength(list[i]);
        WCHAR* entry = names + i * entryChars;
        // One character is kept for the terminator. With entryChars 8, "VXL/Page" has 8
        // characters, so 7 are copied and the call returns 0; the longest name, "VXL/PageS", needs
        // 10. The count is already written by then, but later entries are not.
        const std::size_t kept = length < entryChars ? length : entryChars - 1;
        std::copy(list[i], list[i] + kept, entry);
        entry[kept] = u'\0';
        if (kept < length)
            return 0;
    }
    return 1;
}

} // namespace DDI
