// What a user sees of a page or dialog, checked on its window: every shown
// control inside the window and under no other control, every label's text
// within its control, every list and combo entry with a text, every
// current-settings value with a text and every picture with something drawn
// in it. Each check answers one line per fault, naming the control.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowRenderer.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/DialogCommon.h"
#include "ui/pages/CurrentSettingsPicture.h"
#include "uires/USTControlInfo.h"

namespace zq::test::gallery {

inline std::string Utf8(const std::u16string& text) { return zq::WideToUtf8(text); }

// The closed part of a combo box: its window also spans its dropped list.
constexpr LONG kClosedComboHeight = 21;
// Check boxes and radios draw their text after the box and a gap.
constexpr LONG kCheckTextLeft = 13 + 4;
// Push buttons keep a few pixels of face round their text.
constexpr LONG kButtonTextInset = 4;

// The control kinds (style-template types) that draw a picture: the preview
// pictures of the settings, the machine and tray pictures, the colour
// indicator and the colour-adjustment circle and samples. (The
// photo-correction picture shows only for the kinds that have one, the
// poster's field shows no tiles while no poster is chosen and the stamp
// picture is a blank sheet while no stamp is chosen.)
inline const std::set<DWORD>& PictureKinds()
{
    static const std::set<DWORD> kinds = {331, 367, 449, 451, 452, 454, 493, 494, 468, 254, 255, 256};
    return kinds;
}

inline std::u16string ClassOf(HWND control)
{
    WCHAR name[64] = {};
    GetClassNameW(control, name, 64);
    return name;
}

inline std::u16string TextOf(HWND control)
{
    WCHAR text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

inline DWORD StyleOf(HWND control) { return static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)); }

inline std::string Name(HWND control)
{
    std::string name = "control " + std::to_string(GetDlgCtrlID(control)) + " (" + Utf8(ClassOf(control));
    const std::u16string text = TextOf(control);
    if (!text.empty())
        name += " \"" + Utf8(text) + "\"";
    return name + ")";
}

inline bool IsGroupBox(HWND control)
{
    return ClassOf(control) == u"Button" && (StyleOf(control) & BS_TYPEMASK) == BS_GROUPBOX;
}

inline bool IsComboBox(HWND control)
{
    const std::u16string name = ClassOf(control);
    return name == u"ComboBox" || name == u"ComboBoxEx32";
}

// The shown controls of the window itself (not their own parts), in their
// z-order.
inline std::vector<HWND> ShownControls(HWND window)
{
    std::vector<HWND> controls;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            controls.push_back(child);
    return controls;
}

// Where the control shows in the window's client area: a combo box by its
// closed box.
inline RECT ShownRect(HWND window, HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    if (IsComboBox(control))
        r.bottom = std::min(r.bottom, r.top + kClosedComboHeight);
    return r;
}

inline bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// An up-down control sits on its buddy's edge by design.
inline bool Buddies(HWND a, HWND b)
{
    auto buddy = [](HWND updown) {
        return ClassOf(updown) == u"msctls_updown32" ? reinterpret_cast<HWND>(SendMessageW(updown, UDM_GETBUDDY, 0, 0))
                                                     : nullptr;
    };
    return buddy(a) == b || buddy(b) == a;
}

// Controls outside the window's client area or over another control; a
// group box frames others and may hold them, but must lie in the window.
inline std::vector<std::string> PlacementFaults(HWND window)
{
    std::vector<std::string> faults;
    RECT client{};
    GetClientRect(window, &client);
    const std::vector<HWND> controls = ShownControls(window);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const RECT r = ShownRect(window, controls[i]);
        if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
            faults.push_back(Name(controls[i]) + " lies outside its window");
        if (IsGroupBox(controls[i]))
            continue;
        for (std::size_t k = i + 1; k < controls.size(); ++k) {
            if (IsGroupBox(controls[k]) || Buddies(controls[i], controls[k]))
                continue;
            if (Overlap(r, ShownRect(window, controls[k])))
                faults.push_back(Name(controls[i]) + " and " + Name(controls[k]) + " lie on each other");
        }
    }
    return faults;
}

// The text as drawn: an ampersand marks the next character and is not shown.
inline std::u16string ShownText(const std::u16string& text)
{
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

class MeasuringDc {
public:
    explicit MeasuringDc(HWND control) : dc_(CreateCompatibleDC(nullptr))
    {
        auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        old_ = SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~MeasuringDc()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    LONG Width(const std::u16string& text) const
    {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // The height of the text broken into lines of the width, and the width
    // of its widest line.
    RECT Wrapped(const std::u16string& text, LONG width) const
    {
        RECT r{0, 0, width, 0};
        DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
        return r;
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// Texts of labels, check boxes, radios, push buttons and group boxes that
// do not fit their control.
inline std::vector<std::string> TextFaults(HWND window)
{
    std::vector<std::string> faults;
    for (HWND control : ShownControls(window)) {
        const std::u16string text = ShownText(TextOf(control));
        if (text.empty())
            continue;
        RECT client{};
        GetClientRect(control, &client);
        const LONG width = client.right;
        const LONG height = client.bottom;
        const MeasuringDc measure(control);
        const std::u16string name = ClassOf(control);
        const DWORD style = StyleOf(control);
        LONG room = width;
        if (name == u"Static") {
            const DWORD type = style & SS_TYPEMASK;
            if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT)
                continue;
            // Labels break their text into lines; every line must show. The
            // last line may lose a few pixels of its leading below the text.
            const RECT wrapped = measure.Wrapped(text, width);
            const LONG leading = measure.Wrapped(u"X", width).bottom / 4;
            if (wrapped.right > width || wrapped.bottom > height + leading)
                faults.push_back(Name(control) + ": the text needs " + std::to_string(wrapped.right) + " x " +
                                 std::to_string(wrapped.bottom) + " pixels, the control has " + std::to_string(width) +
                                 " x " + std::to_string(height));
            continue;
        }
        if (name != u"Button")
            continue;
        const DWORD type = style & BS_TYPEMASK;
        const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
                         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        if (type == BS_OWNERDRAW)
            continue;
        if (type == BS_GROUPBOX)
            room = width - 16;
        else if (box && !(style & BS_PUSHLIKE))
            room = width - kCheckTextLeft;
        else
            room = width - 2 * kButtonTextInset;
        const LONG needed = measure.Width(text);
        if (needed > room)
            faults.push_back(Name(control) + ": the text needs " + std::to_string(needed) +
                             " pixels, the control has " + std::to_string(room));
    }
    return faults;
}

inline std::u16string ListViewItemText(HWND list, int index)
{
    WCHAR text[260] = {};
    LVITEMW item{};
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

// Entries of combo boxes, list boxes and list views without a text.
inline std::vector<std::string> EntryFaults(HWND window)
{
    std::vector<std::string> faults;
    for (HWND control : ShownControls(window)) {
        const std::u16string name = ClassOf(control);
        std::vector<int> blank;
        if (IsComboBox(control)) {
            if ((StyleOf(control) & CBS_OWNERDRAWFIXED) && !(StyleOf(control) & CBS_HASSTRINGS))
                continue;
            const auto count = static_cast<int>(SendMessageW(control, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                if (SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) <= 0)
                    blank.push_back(i);
        } else if (name == u"ListBox") {
            // An owner-drawn list without strings draws its entries itself.
            constexpr DWORD kOwnerDrawn = 0x10 | 0x20;
            constexpr DWORD kHasStrings = 0x40;
            if ((StyleOf(control) & kOwnerDrawn) && !(StyleOf(control) & kHasStrings))
                continue;
            const auto count = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                if (SendMessageW(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) <= 0)
                    blank.push_back(i);
        } else if (name == u"SysListView32") {
            const auto count = static_cast<int>(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                if (ListViewItemText(control, i).empty())
                    blank.push_back(i);
        }
        for (int i : blank)
            faults.push_back(Name(control) + ": entry " + std::to_string(i) + " has no text");
    }
    return faults;
}

inline DWORD KindOf(const UIProc::CComCtrl& control)
{
    DWORD type = 0;
    if (const UIRes::CUSTControlInfo* node = control.GetNode())
        node->GetAttribute(UIRes::USTAttr::Type, &type);
    return type;
}

// Current-settings lists with a label whose value has no text.
inline std::vector<std::string> CurrentSettingsFaults(UIProc::CDialogCommon& dialog)
{
    std::vector<std::string> faults;
    for (const auto& [type, control] : dialog.Controls()) {
        auto* list = dynamic_cast<UIProc::CCurrentSettingsPicture*>(control.get());
        if (!list || !IsWindowVisible(list->GetHwnd()))
            continue;
        for (const UIProc::SCurrentSettingsLine& line : list->CurrentLines())
            if (line.kind == UIProc::CurrentSettingsLineKind::LabelValue && line.value.empty())
                faults.push_back(Name(list->GetHwnd()) + ": \"" + Utf8(line.label) + "\" has no value");
    }
    return faults;
}

// Pictures with nothing drawn: the inside of the control (its frame left
// out) in one colour but for a few pixels.
inline std::vector<std::string> PictureFaults(UIProc::CDialogCommon& dialog)
{
    std::vector<std::string> faults;
    HWND window = dialog.GetHwnd();
    zq::PixelBuffer image;
    if (!zq::ui::RenderWindow(window, image))
        return {"the window cannot be drawn"};
    const LONG caption = (StyleOf(window) & WS_CAPTION) == WS_CAPTION && !(StyleOf(window) & WS_CHILD)
                             ? zq::ui::kCaptionBarHeight
                             : 0;
    for (const auto& [type, control] : dialog.Controls()) {
        HWND hwnd = control->GetHwnd();
        if (!hwnd || !IsWindowVisible(hwnd) || !PictureKinds().count(KindOf(*control)))
            continue;
        RECT r = ShownRect(window, hwnd);
        std::map<std::uint32_t, int> colours;
        int pixels = 0;
        for (LONG y = r.top + 2; y < r.bottom - 2; ++y)
            for (LONG x = r.left + 2; x < r.right - 2; ++x) {
                if (x < 0 || y + caption < 0 || x >= image.width || y + caption >= image.height)
                    continue;
                const unsigned char* p = &image.rgba[(static_cast<std::size_t>(y + caption) * image.width + x) * 4];
                ++colours[(p[0] << 16) | (p[1] << 8) | p[2]];
                ++pixels;
            }
        int most = 0;
        for (const auto& [colour, count] : colours)
            most = std::max(most, count);
        if (pixels == 0 || (pixels - most) * 200 < pixels)
            faults.push_back(Name(hwnd) + " (kind " + std::to_string(KindOf(*control)) + ") shows an empty picture");
    }
    return faults;
}

// Every check of the window and its dialog object.
inline std::vector<std::string> Faults(UIProc::CDialogCommon& dialog)
{
    std::vector<std::string> faults;
    HWND window = dialog.GetHwnd();
    for (auto part : {PlacementFaults(window), TextFaults(window), EntryFaults(window), CurrentSettingsFaults(dialog),
                      PictureFaults(dialog)})
        faults.insert(faults.end(), part.begin(), part.end());
    return faults;
}

} // namespace zq::test::gallery
