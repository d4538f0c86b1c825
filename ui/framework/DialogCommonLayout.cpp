// The layouts a dialog applies once while it is initialised: its own group
// collapse (groups whose base control is not shown give their height to the
// groups below) or the resize layout of its columns.
#include "datamgr/UIInfoCommon.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/ResizeDlgInfo.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/USTDialogInfo.h"

namespace UIProc {
namespace {

namespace USTAttr = UIRes::USTAttr;

// The 0 stands when the node writes no value, so a caller cannot tell a missing attribute from one
// that is 0.
DWORD Attribute(const UIRes::CUSTInfoBase& node, SHORT id)
{
    DWORD value = 0;
    node.GetAttribute(id, &value);
    return value;
}

// The window rectangle in the client coordinates of its parent.
RECT InParent(HWND window, const RECT& screen)
{
    RECT r = screen;
    HWND parent = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr;
    // Both corners are mapped in one call, which keeps left and right in order under a mirrored
    // parent. A window that is not a child has no parent here, so its rectangle stays in screen
    // coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void MoveUp(HWND window, const RECT& screen, int distance)
{
    const RECT r = InParent(window, screen);
    MoveWindow(window, r.left, r.top - distance, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

bool CDialogCommon::UsesGroupCollapse()
{
    return Attribute(*node_, USTAttr::ResizeDlg) == 1 ||
           (Attribute(*node_, USTAttr::Flag) & UIRes::USTFlag::DialogGroupCollapse);
}

void CDialogCommon::ArrangeLayout()
{
    if (!node_)
        return;
    // The collapse takes precedence: a node marked for both layouts never reaches the resize
    // layout.
    if (UsesGroupCollapse()) {
        CollapseGroups();
        return;
    }
    if (Attribute(*node_, USTAttr::Flag) & UIRes::USTFlag::DialogResizeLayout)
        ApplyResizeLayout();
}

void CDialogCommon::CollapseGroups()
{
    std::vector<CDialogLayoutItem> items;
    CDialogLayout layout;
    if (CollectLayoutItems(&items) && BuildLayoutGroups(&items, &layout))
        LayoutGroups(&layout);
}

void CDialogCommon::ApplyResizeLayout()
{
    std::unique_ptr<CResizeDlgInfo> layout;
    try {
        // When memory runs out the dialog keeps the positions of its template.
        layout = std::make_unique<CResizeDlgInfo>(this);
    } catch (const std::bad_alloc&) {
        return;
    }
    layout->Arrange();
}

int CDialogCommon::CollectLayoutItems(std::vector<CDialogLayoutItem>* items)
{
    IUIDataManager* data = DataManager();
    DataMgr::CUIInfoCommon* info = data ? data->GetUIInfo() : nullptr;
    if (!items || !UIManager() || !info || !node_)
        return 0;
    // The items keep the order of the nodes, on which BuildLayoutGroups relies to find groups and
    // their distances.
    for (const auto& node : node_->GetControls()) {
        CDialogLayoutItem item;
        item.controlId = Attribute(*node, USTAttr::CtrlId);
        // A node without a child window in this dialog has nothing to measure or move, so it is
        // left out.
        if (!GetDlgItem(window_, static_cast<int>(item.controlId)))
            continue;
        item.baseGroup = Attribute(*node, USTAttr::BaseGroup);
        // A base control names itself as its group: with control id 10, base group 10 makes it a
        // base and base group 7 a member of 7. Only bases carry a shown state.
        if (item.controlId == item.baseGroup) {
            item.functionId = Attribute(*node, USTAttr::Fid);
            DWORD state = 0;
            // A base without a function always counts as shown. With one, the UI info must report
            // it shown and enabled, and the INI must not have switched it off.
            item.shown = item.functionId == 0 || (info->GetSubFunctionState(item.functionId, &state) &&
                                                  state == DataMgr::SubFunctionState::ShownAndEnabled &&
                                                  data->IsItemEnabledByIni(item.functionId))
                             ? 1
                             : 0;
        }
        items->push_back(item);
    }
    return 1;
}

int CDialogCommon::BuildLayoutGroups(const std::vector<CDialogLayoutItem>* items, CDialogLayout* layout)
{
    if (!items || !layout)
        return 0;
    layout->dialogId = dialogId_;
    GetWindowRect(window_, &layout->dialogRect);
    // Counts base controls, so it can exceed the number of records in groups, where a base without
    // members gets none.
    layout->groupCount = 0;
    for (const CDialogLayoutItem& item : *items)
        layout->groupCount += item.controlId == item.baseGroup ? 1 : 0;
    layout->groups.clear();
    if (items->empty())
        return 0;
    const auto baseTop = [&](DWORD id) {
        RECT r{};
        GetWindowRect(GetDlgItem(window_, static_cast<int>(id)), &r);
        return r;
    };
    CDialogLayoutRecord current;
    bool started = false;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const CDialogLayoutItem& item = (*items)[i];
        if (item.controlId == item.baseGroup) {
            current = CDialogLayoutRecord{};
            current.shown = item.shown;
            current.baseId = static_cast<WORD>(item.controlId);
            current.functionId = static_cast<WORD>(item.functionId);
            current.baseRect = baseTop(item.controlId);
            // The gap runs from this base's top to the next one's: tops at 100 and 160 give 60.
            // The last base finds no successor, so its gap is not set here.
            for (std::size_t k = i + 1; k < items->size(); ++k) {
                if ((*items)[k].controlId == (*items)[k].baseGroup) {
                    current.gap = baseTop((*items)[k].controlId).top - current.baseRect.top;
                    break;
                }
            }
            started = true;
            continue;
        }
        // Once a group is stored, further items are skipped until the next base opens a new one.
        if (!started)
            continue;
        std::size_t added = 0;
        for (std::size_t k = i; k < items->size(); ++k) {
            const CDialogLayoutItem& member = (*items)[k];
            if (member.controlId != member.baseGroup && member.baseGroup == item.baseGroup) {
                current.members.push_back(static_cast<WORD>(member.controlId));
                ++added;
            }
        }
        current.memberCount = static_cast<WORD>(current.members.size());
        // The loop's own increment supplies the last step: three members from index 3 move i to 5,
        // and the loop goes on at 6. This counts on the members of a group standing next to each
        // other.
        i += added - 1;
        layout->groups.push_back(current);
        started = false;
    }
    return 1;
}

int CDialogCommon::LayoutGroups(CDialogLayout* layout)
{
    if (!layout)
        return 0;
    int collapsed = 0;
    for (const CDialogLayoutRecord& group : layout->groups) {
        // Hidden groups only add their gap, and shown ones move up by the sum so far. With a
        // hidden gap of 60 and later one of 40, a group between them moves 60 and a group below
        // both moves 100.
        if (!group.shown) {
            collapsed += group.gap;
            continue;
        }
        if (collapsed <= 0)
            continue;
        for (const WORD member : group.members) {
            HWND window = GetDlgItem(window_, member);
            RECT r{};
            if (GetWindowRect(window, &r))
                MoveUp(window, r, collapsed);
        }
        // The base uses the rectangle measured in BuildLayoutGroups. It still holds, because the
        // dialog itself is resized only after this loop.
        if (HWND base = GetDlgItem(window_, group.baseId))
            MoveUp(base, group.baseRect, collapsed);
    }
    // Only the height shrinks and the top left corner stays: a dialog 400 high with 60 collapsed
    // becomes 340.
    if (collapsed > 0) {
        const RECT r = InParent(window_, layout->dialogRect);
        MoveWindow(window_, r.left, r.top, r.right - r.left, r.bottom - r.top - collapsed, TRUE);
    }
    return collapsed;
}

} // namespace UIProc
