/*
 * Keeps a list control's texts in one vector, where an item's position is its index, so inserting
 * or removing shifts the items behind it.
 */
#include "platform/ui/ListItems.h"

#include "platform/WideString.h"

#include <algorithm>

namespace zq::ui::detail {

int ListItems::Insert(int index, std::u16string text, bool sorted)
{
    std::size_t at = items_.size();
    if (sorted) {
        // Finds the place after any equal texts, so those keep their order of insertion; the index
        // passed in is ignored.
        auto it = std::upper_bound(items_.begin(), items_.end(), text, [](const std::u16string& t, const ListItem& i) {
            return WideCompareNoCase(t, i.text) < 0;
        });
        at = static_cast<std::size_t>(it - items_.begin());
    } else if (index >= 0) {
        if (index > Count())
            return -1;
        at = static_cast<std::size_t>(index);
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), ListItem{std::move(text), 0});
    return static_cast<int>(at);
}

bool ListItems::Remove(int index)
{
    if (!Valid(index))
        return false;
    items_.erase(items_.begin() + index);
    return true;
}

int ListItems::Find(int start, const std::u16string& text, bool prefix) const
{
    int n = Count();
    for (int k = 1; k <= n; ++k) {
        // With 4 items and start 2, i runs 3, 0, 1, 2, so the start item is tried last. Start -1
        // begins at 0.
        int i = ((start < 0 ? -1 : start) + k) % n;
        const std::u16string& t = items_[static_cast<std::size_t>(i)].text;
        std::u16string_view head = prefix ? std::u16string_view(t).substr(0, text.size()) : std::u16string_view(t);
        if (WideEqualsNoCase(head, text))
            return i;
    }
    return -1;
}

} // namespace zq::ui::detail
