/*
 * Shows a help file's topics through HTML Help in one of two windows: a large main one, or a small
 * one at the cursor. A request defines the window type on the help file, borrowing strings from
 * the file's own type, and then opens a topic address that names this type, so the definition has
 * to come first. The window handles are kept between requests so that the small window can be
 * moved and both can be closed.
 */
#include "ui/framework/Help.h"

#include <algorithm>
#include <memory>

#include "platform/Ole.h"
#include "platform/WideFormat.h"
#include "platform/WinError.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/HtmlHelp.h"
#include "platform/ui/WinUser.h"
#include "ui/framework/UniCharFromMultiByte.h"

namespace UIProc {
namespace {

// With help file a.chm, topic 31 and the main type this gives a.chm::/html/0X001F.htm>ZQHelpType1.
constexpr char16_t kTopicFormat[] = u"%s::/html/0X%04X.htm>%s";
// Characters of a topic text, the terminator not counted.
constexpr std::size_t kTopicChars = 519;
constexpr char16_t kMainType[] = u"ZQHelpType1";
constexpr char16_t kOtherType[] = u"ZQHelpType2";
constexpr char16_t kFileWindowType[] = u">main";
// Must not be zero, which TrackPopupMenu returns when the menu is dismissed.
constexpr UINT kMenuItemId = 1;

// The window types this form sets on the help file.
constexpr int kShowRestore = 9;
constexpr DWORD kMainProperties = 13600; // tri-pane, auto-sync, search, favourites, change title
constexpr DWORD kMainValidMembers = 3922;
constexpr DWORD kOtherValidMembers = 3416;
constexpr DWORD kToolWindowExStyle = 128;
constexpr BYTE kNoTab = 255;
constexpr BYTE kTabOrder[HH_MAX_TABS + 1] = {0,      1,  2,  3,  4,  kNoTab, kNoTab, kNoTab, kNoTab, kNoTab,
                                             kNoTab, 11, 12, 13, 14, 15,     16,     17,     18,     19};
// The small window's share of the display.
constexpr int kOtherShare = 4;
constexpr int kMainTop = 10;
const HWND kNoFileWindowType = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

struct MenuDeleter {
    void operator()(HMENU__* menu) const { DestroyMenu(menu); }
};

// The display's resolution.
SIZE DisplaySize()
{
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const SIZE size{GetDeviceCaps(display, HORZRES), GetDeviceCaps(display, VERTRES)};
    DeleteDC(display);
    return size;
}

// The strings of the file's window type as wide text, whichever form it holds.
struct WindowTypeStrings {
    // A file without Unicode strings keeps narrow text behind the wide pointers, hence the cast.
    // SetWindowType reads the results by their position in source, so the order matters.
    explicit WindowTypeStrings(const HH_WINTYPEW& main)
    {
        LPCWSTR source[] = {main.pszCaption, main.pszToc, main.pszIndex, main.pszFile, main.pszHome};
        for (int i = 0; i < kCount; ++i)
            text[i] = main.fUniCodeStrings ? source[i] : narrow[i].Convert(reinterpret_cast<LPCSTR>(source[i]));
    }
    static constexpr int kCount = 5;
    CUniCharFromMultiByte narrow[kCount];
    LPCWSTR text[kCount] = {};
};

} // namespace

// S_FALSE, from a thread already initialised, counts as success and needs its OleUninitialize too;
// after a failure the destructor must not call it.
CHelp::CHelp() { oleInitialized_ = SUCCEEDED(OleInitialize(nullptr)); }

CHelp::~CHelp()
{
    if (oleInitialized_)
        OleUninitialize();
    CHelp::CloseHelp();
}

void CHelp::CloseHelp()
{
    for (HWND* window : {&mainWindow_, &otherWindow_}) {
        // The user may have closed the window already. Posting does not wait for it to close, and
        // clearing the handle makes a second call do nothing.
        if (IsWindow(*window))
            PostMessageW(*window, WM_CLOSE, 0, 0);
        *window = nullptr;
    }
}

bool CHelp::ShowHelpMenu(HWND owner)
{
    std::unique_ptr<HMENU__, MenuDeleter> menu(CreatePopupMenu());
    if (!menu || !AppendMenuW(menu.get(), MF_STRING, kMenuItemId, menuText_.c_str()))
        return false;
    POINT cursor{};
    GetCursorPos(&cursor);
    const BOOL chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y,
                                       0, owner ? owner : GetDesktopWindow(), nullptr);
    return static_cast<UINT>(chosen) == kMenuItemId;
}

void CHelp::ShowHelp(HWND owner, DWORD requestType, DWORD topicId)
{
    if (!owner)
        owner = GetDesktopWindow();
    switch (requestType) {
    case HelpRequest::MainWindow:
        SetWindowType(owner, true);
        mainWindow_ = DisplayTopic(owner, topicId, kMainType);
        return;
    case HelpRequest::AfterMenu:
        if (!ShowHelpMenu(owner))
            return;
        [[fallthrough]];
    case HelpRequest::Topic:
        // An open small window is only moved to the cursor; a new one gets its place from the
        // window type instead.
        if (IsWindow(otherWindow_)) {
            const RECT r = WindowRect(false);
            MoveWindow(otherWindow_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        } else {
            SetWindowType(owner, false);
        }
        otherWindow_ = DisplayTopic(owner, topicId, kOtherType);
        return;
    default: return;
    }
}

HWND CHelp::DisplayTopic(HWND owner, DWORD topicId, const char16_t* typeName)
{
    std::u16string topic = zq::FormatWide(kTopicFormat, helpFile_.c_str(), static_cast<unsigned>(topicId), typeName);
    // The min lets resize only shorten; a shorter text would otherwise be padded with null
    // characters.
    topic.resize(std::min(topic.size(), kTopicChars));
    return HtmlHelpW(owner, topic.c_str(), HH_DISPLAY_TOPIC, 0);
}

RECT CHelp::WindowRect(bool mainType)
{
    const SIZE display = DisplaySize();
    const LONG w = display.cx;
    const LONG h = display.cy;
    // On a 1920 by 1080 display this is left 1279, top 10, right 1919, bottom 550: a third of the
    // width and half the height.
    if (mainType)
        return RECT{w - w / 3 - 1, kMainTop, w - 1, h / 2 + kMainTop};
    POINT cursor{};
    GetCursorPos(&cursor);
    const LONG boxW = w / kOtherShare;
    const LONG boxH = h / kOtherShare;
    // The box opens right of and below the cursor and flips over where it would cross the edge. At
    // 1920 by 1080 it is 480 by 270: with the cursor at (1600, 900) it would reach 2080 and 1170,
    // so it starts at (1120, 630).
    const LONG left = cursor.x + boxW > w ? cursor.x - boxW : cursor.x;
    const LONG top = cursor.y + boxH > h ? cursor.y - boxH : cursor.y;
    return RECT{left, top, left + boxW, top + boxH};
}

void CHelp::SetWindowType(HWND owner, bool mainType)
{
    HH_WINTYPEW* main = nullptr;
    const std::u16string mainName = helpFile_ + kFileWindowType;
    // If the file has no such type, nothing is set and ShowHelp still displays the topic. The
    // structure belongs to HTML Help and is only read here.
    if (HtmlHelpW(owner, mainName.c_str(), HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&main)) == kNoFileWindowType ||
        !main)
        return;
    const WindowTypeStrings strings(*main);
    HH_WINTYPEW type{};
    type.cbStruct = sizeof(HH_WINTYPEW);
    type.fUniCodeStrings = TRUE;
    type.pszType = mainType ? kMainType : kOtherType;
    type.pszCaption = strings.text[0];
    type.pszToc = strings.text[1];
    type.pszIndex = strings.text[2];
    type.pszFile = strings.text[3];
    type.pszHome = strings.text[4];
    type.nShowState = kShowRestore;
    type.rcWindowPos = WindowRect(mainType);
    std::copy(std::begin(kTabOrder), std::end(kTabOrder), type.tabOrder);
    // HTML Help takes only the members that fsValidMembers marks, so each branch sets its own mask
    // along with its members.
    if (mainType) {
        type.fsWinProperties = kMainProperties;
        type.fsToolBarFlags = main->fsToolBarFlags;
        type.fNotExpanded = main->fNotExpanded;
        type.curNavType = main->curNavType;
        type.fsValidMembers = kMainValidMembers;
    } else {
        type.dwExStyles = kToolWindowExStyle;
        type.fsValidMembers = kOtherValidMembers;
    }
    HtmlHelpW(owner, helpFile_.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
}

} // namespace UIProc
