// The item list shared by combo boxes and list boxes: texts with item data,
// kept sorted when the control asks for it.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

namespace zq::ui::detail {

struct ListItem {
    std::u16string text;
    LPARAM data = 0;
    int image = -1; // extended combo boxes
    int selectedImage = -1;
    int indent = 0;
};

class ListItems {
public:
    // Inserts at the index (-1: the end, or the sorted place); answers the index.
    int Insert(int index, std::u16string text, bool sorted);
    bool Remove(int index);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    ListItem& At(int index) { return items_[static_cast<std::size_t>(index)]; }
    // The first item from after `start` (wrapping) whose text equals, or with
    // `prefix` begins with, the text, ignoring case; -1 when none.
    int Find(int start, const std::u16string& text, bool prefix) const;

private:
    std::vector<ListItem> items_;
};

// Whether a list box keeps several items selected (LBS_MULTIPLESEL or
// LBS_EXTENDEDSEL) rather than one current item.
bool KeepsSeveralSelected(HWND list);

} // namespace zq::ui::detail
