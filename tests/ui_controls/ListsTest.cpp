// The list box over the selectable elements and the list view's tips and
// helpers.
#include "platform/ui/CommCtrl.h"
#include "tests/ui_controls/ControlsFixture.h"
#include "ui/framework/controls/ListBox.h"
#include "ui/framework/controls/ListView.h"

using namespace zq::test;

namespace {

class ListsTest : public ControlsFixture {};

} // namespace

TEST_F(ListsTest, AListBoxOffersTheSelectableElementsAndKeepsItselfOnAChoice)
{
    ASSERT_TRUE(OpenControls());
    RunWith(700, [&](HWND dialog) {
        auto* list = ControlOf<UIProc::CListBox>(dialog, 713);
        ASSERT_NE(list, nullptr);
        // Function 69 has three elements, and element 2 carries E="f".
        ASSERT_EQ(list->GetCount(), 2) << "element 2 is not selectable";
        std::u16string first;
        std::u16string second;
        list->GetItemText(0, first);
        list->GetItemText(1, second);
        EXPECT_EQ(first, u"One");
        EXPECT_EQ(second, u"Three");
        // Each entry keeps its element's id as item data, since index and id part after the gap:
        // index 1 is element 3.
        EXPECT_EQ(list->GetItemData(1), 3u);
        EXPECT_EQ(list->GetElementID(), 1u);

        // The entry's own list is not rebuilt: an entry added here stays.
        SendMessageW(GetDlgItem(dialog, 713), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Marker"));
        // The marker stands behind the two entries, so index 1 is still "Three" and 3 is stored.
        ASSERT_TRUE(zq::ui::SelectListItem(GetDlgItem(dialog, 713), 1));
        EXPECT_EQ(Value(69), 3u);
        EXPECT_EQ(list->GetCount(), 3) << "the refresh after its own choice leaves the list box alone";
        // An explicit load does rebuild the list: the marker goes, the count falls from 3 to 2,
        // and the selection is found again from the stored value.
        list->LoadValue();
        EXPECT_EQ(list->GetCount(), 2);
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 713), LB_GETCURSEL, 0, 0), 1) << "stored 3 selects the second entry";
    });
}

// A list view with tips mode 1 sets the label and info tips; with 0 its
// extended style stays as it was.
TEST_F(ListsTest, AListViewSetsItsTipsAndInsertsColumnsAndItems)
{
    // Each pass opens a new package, because the tips mode is fixed when the view is constructed.
    for (const DWORD tips : {1u, 0u}) {
        SCOPED_TRACE(tips);
        package.reset();
        auto sub = std::make_unique<IndicatorSubManager>();
        // Makes a list view for a node of type 300 and returns null for the others. The type
        // starts at 0, so a node without the attribute does not match.
        sub->makeControl = [tips](UIProc::CDialogCommon* dialog, UIProc::CUIDataPackageCommon* p,
                                  UIRes::CUSTControlInfo* node) -> std::unique_ptr<UIProc::CComCtrl> {
            DWORD type = 0;
            node->GetAttribute(UIRes::USTAttr::Type, &type);
            return type == 300 ? std::make_unique<UIProc::CListView>(dialog, node, p, tips) : nullptr;
        };
        // Has to be queued before the controls are opened, so that the dialog's view is made with
        // this pass's mode.
        pendingSubManagers.push_back(std::move(sub));
        ASSERT_TRUE(OpenControls());
        RunWith(750, [&](HWND dialog) {
            HWND window = GetDlgItem(dialog, 756);
            auto* view = ControlOf<UIProc::CListView>(dialog, 756);
            ASSERT_NE(view, nullptr);
            const auto style = static_cast<DWORD>(SendMessageW(window, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
            const DWORD both = LVS_EX_LABELTIP | LVS_EX_INFOTIP;
            // Only these two bits are compared; other extended styles of the control do not
            // matter. With mode 0 neither may be set.
            EXPECT_EQ(style & both, tips ? both : 0u);

            // The length passed with this name reaches past the NUL inside it, and the column must
            // still read "Name".
            const WCHAR name[] = u"Name\0ignored";
            EXPECT_EQ(view->InsertColumn(0, name, 20, 0, 0), 0);
            EXPECT_EQ(view->InsertColumn(1, u"Size", 4, 120, 1), 1);
            LVCOLUMNW column{};
            WCHAR text[32] = {};
            // The control fills in only the fields the mask names, and cchTextMax tells it how
            // much the buffer holds. The same structure serves both queries.
            column.mask = LVCF_WIDTH | LVCF_TEXT;
            column.pszText = text;
            column.cchTextMax = 32;
            ASSERT_TRUE(SendMessageW(window, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)));
            EXPECT_EQ(column.cx, 120);
            EXPECT_EQ(std::u16string(text), u"Size");
            ASSERT_TRUE(SendMessageW(window, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
            EXPECT_EQ(std::u16string(text), u"Name") << "the text up to its first NUL";
            EXPECT_EQ(view->InsertItem(0, u"First", 5), 0);
            EXPECT_EQ(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0), 1);
            // Only item 0 exists, so index 7 is past the end and gives 0.
            EXPECT_EQ(view->GetItemParam(7), 0) << "no such item";
        });
    }
}
