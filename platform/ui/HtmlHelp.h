// HTML Help as the driver's base help form calls it, recorded for tests: the
// topics displayed (each in a headless help window per window type, reused
// while it exists), the window types set on a help file, and the window
// types a help file holds, which a test registers beforehand.
#pragma once

#include "platform/ui/WinUser.h"

#include <array>
#include <string>
#include <vector>

#define HH_DISPLAY_TOPIC 0x0000
#define HH_SET_WIN_TYPE 0x0004
#define HH_GET_WIN_TYPE 0x0005
#define HH_MAX_TABS 19

// A help window type. The strings are wide or narrow (char) as
// fUniCodeStrings says.
struct HH_WINTYPEW {
    int cbStruct;
    BOOL fUniCodeStrings;
    LPCWSTR pszType;
    DWORD fsValidMembers;
    DWORD fsWinProperties;
    LPCWSTR pszCaption;
    DWORD dwStyles;
    DWORD dwExStyles;
    RECT rcWindowPos;
    int nShowState;
    HWND hwndHelp;
    HWND hwndCaller;
    void* paInfoTypes;
    HWND hwndToolBar;
    HWND hwndNavigation;
    HWND hwndHTML;
    int iNavWidth;
    RECT rcHTML;
    LPCWSTR pszToc;
    LPCWSTR pszIndex;
    LPCWSTR pszFile;
    LPCWSTR pszHome;
    DWORD fsToolBarFlags;
    BOOL fNotExpanded;
    int curNavType;
    int tabpos;
    int idNotify;
    BYTE tabOrder[HH_MAX_TABS + 1];
    int cHistory;
    LPCWSTR pszJump1;
    LPCWSTR pszJump2;
    LPCWSTR pszUrlJump1;
    LPCWSTR pszUrlJump2;
    RECT rcMinSize;
    int cbInfoTypes;
    LPCWSTR pszCustomTabs;
};
static_assert(sizeof(void*) != 8 || sizeof(HH_WINTYPEW) == 280);

// Answers HH_DISPLAY_TOPIC with the help window, HH_GET_WIN_TYPE ("file>name",
// data: HH_WINTYPEW** out) with the window type's help window and (HWND)-1
// when the file has no such type, HH_SET_WIN_TYPE with null.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

namespace zq::ui {

// A window type with its strings copied as wide text.
struct HelpWindowType {
    std::u16string name;
    std::u16string caption;
    std::u16string toc;
    std::u16string index;
    std::u16string file;
    std::u16string home;
    bool unicode = true;
    int structSize = 0;
    DWORD validMembers = 0;
    DWORD properties = 0;
    DWORD exStyles = 0;
    int showState = 0;
    RECT position{};
    DWORD toolBarFlags = 0;
    BOOL notExpanded = FALSE;
    int navType = 0;
    std::array<BYTE, HH_MAX_TABS + 1> tabOrder{};
};

struct HtmlHelpCall {
    HWND caller;
    std::u16string file;
    UINT command;
    HelpWindowType type; // HH_SET_WIN_TYPE only
    HWND answer;
};

// The window type "name" of a help file, as HH_GET_WIN_TYPE reads it from
// "file>name"; narrow holds its strings as narrow text.
void SetHelpFileWindowType(const std::u16string& file, const HelpWindowType& type, bool narrow);
const std::vector<HtmlHelpCall>& HtmlHelpCalls();
void ClearHtmlHelp();

} // namespace zq::ui
