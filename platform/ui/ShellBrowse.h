// The shell's folder browser of the headless window system: the folder a
// test or tool queued beforehand stands for the user's choice (UiDriver.h).
// The item lists it hands out carry the folder's path; free them with
// CoTaskMemFree.
#pragma once

#include "platform/ui/WinUser.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

using BFFCALLBACK = int(CALLBACK*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x2;
inline constexpr UINT BIF_EDITBOX = 0x10;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x40;

// Messages of the callback and to the browser window.
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SELCHANGED = 2;
inline constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;

// The chosen folder's item list, or null when cancelled. Only an existing
// folder can be chosen.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info);
// The file-system path of an item list into MAX_PATH characters.
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path);
