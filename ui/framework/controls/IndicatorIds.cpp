/*
 * Turns settings into indexes for the product line's icon tables. Both functions read the current
 * values through the icon's data manager; QualityIconIndex returns only the index, while
 * PageOrderIconId also fetches the table and returns the id.
 */
#include "ui/framework/controls/IndicatorIds.h"

#include <array>

#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"

namespace UIProc {
namespace {

struct QualityRow {
    DWORD quality;
    std::size_t entry;
};

// clang-format off
constexpr QualityRow kQualityRows[] = {
    {3, 0},
    {4, 1},
    {5, 2},
};
// clang-format on
constexpr std::size_t kOtherQualityEntry = 3;
// The first four entries are for colour and the next four for no colour; the fixed entry follows
// them.
constexpr std::size_t kMonochromeOffset = 4;

} // namespace

std::size_t QualityIconIndex(CStaticIcon& icon)
{
    CUIProcManagerCommon* manager = icon.GetUIProcManager();
    if (manager && manager->IsFixedQualityIcon())
        return kFixedQualityEntry;
    IUIDataManager* data = icon.GetDataManager();
    const DWORD quality = data ? data->GetItemValue(Item::Quality, 0) : 0;
    const DWORD color = data ? data->GetItemValue(Item::Color, 0) : 0;
    std::size_t entry = kOtherQualityEntry;
    for (const QualityRow& row : kQualityRows)
        if (row.quality == quality)
            entry = row.entry;
    // Quality 4 without colour gives 1 + 4 = 5. Without a data manager both values are 0, which
    // gives 3 + 4 = 7.
    return entry + (color != kColorOn ? kMonochromeOffset : 0);
}

WORD PageOrderIconId(CStaticIcon& icon)
{
    CUIProcManagerCommon* manager = icon.GetUIProcManager();
    IUIDataManager* data = icon.GetDataManager();
    if (!manager || !data || !data->GetUICore())
        return 0;
    std::array<WORD, kPageOrderIds> ids{};
    manager->GetPageOrderIconIds(ids);
    // Three independent bits, so the index stays within the eight ids: order 1, collated, in a
    // left-to-right dialog gives 1 + 2 + 0 = 3.
    const std::size_t index = (data->GetItemValue(Item::PageOrder, 0) == 1 ? 1 : 0) +
                              (data->GetItemValue(Item::Collate, 0) == 1 ? 2 : 0) +
                              (icon.IsRightToLeftDialog() ? 4 : 0);
    return ids[index];
}

} // namespace UIProc
