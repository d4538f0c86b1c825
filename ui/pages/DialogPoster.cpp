/*
 * Turns a mouse press in the poster dialog into a change of the tile mask. ClickTile maps the
 * cursor to a tile, stores the new mask in the engine and has the picture load it again.
 */
#include "ui/pages/DialogPoster.h"

#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/PosterMaskPicture.h"

namespace UIProc {
namespace {

constexpr DWORD kMaskPictureType = 222;
constexpr DWORD kMaskFid = 24;

} // namespace

LRESULT CDialogPoster::DefaultMessage(HWND, UINT message, WPARAM, LPARAM)
{
    // The second press of a fast pair arrives as a double-click message, so without it every other
    // quick click would be lost.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        ClickTile();
    return 0;
}

CPosterMaskPicture* CDialogPoster::Picture()
{
    for (const auto& [type, control] : Controls())
        if (control->IsTargetType(kMaskPictureType))
            return dynamic_cast<CPosterMaskPicture*>(control.get());
    return nullptr;
}

void CDialogPoster::ClickTile()
{
    CPosterMaskPicture* picture = Picture();
    IUIDataManager* data = DataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!picture || !engine || !picture->GetHwnd())
        return;
    POINT cursor{};
    RECT window{};
    if (!GetCursorPos(&cursor) || !GetWindowRect(picture->GetHwnd(), &window))
        return;
    // Both points are in screen coordinates; a cursor at x 130 over a window starting at 100 gives
    // 30.
    const int tile = picture->TileAt(POINT{cursor.x - window.left, cursor.y - window.top});
    if (tile < 0)
        return;
    const DWORD mask = picture->Mask();
    const DWORD next = TogglePosterTile(mask, static_cast<std::size_t>(tile), picture->Poster());
    // An unchanged mask means the toggle was refused, so the engine is not written.
    if (next != mask)
        engine->SetIntValue(kMaskFid, static_cast<LONG>(next), nullptr, 0);
    picture->LoadValue();
}

} // namespace UIProc
