// The common print dialog of the headless window system. No user is there
// to pick a printer: the dialog takes the answer a test or tool queued
// beforehand (UiDriver.h), lets the caller's hook see and edit its printer
// combo as the real one does, and records what it offered.
#pragma once

#include "platform/ui/WinUser.h"

using LPPRINTHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGW {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCWSTR lpPrintTemplateName;
    LPCWSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
using LPPRINTDLGW = PRINTDLGW*;

// Offsets in characters from the start of the block to each name.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;

inline constexpr DWORD PD_ALLPAGES = 0x0;
inline constexpr DWORD PD_SELECTION = 0x1;
inline constexpr DWORD PD_PAGENUMS = 0x2;
inline constexpr DWORD PD_NOSELECTION = 0x4;
inline constexpr DWORD PD_NOPAGENUMS = 0x8;
inline constexpr DWORD PD_COLLATE = 0x10;
inline constexpr DWORD PD_PRINTTOFILE = 0x20;
inline constexpr DWORD PD_PRINTSETUP = 0x40;
inline constexpr DWORD PD_RETURNDC = 0x100;
inline constexpr DWORD PD_RETURNIC = 0x200;
inline constexpr DWORD PD_RETURNDEFAULT = 0x400;
inline constexpr DWORD PD_ENABLEPRINTHOOK = 0x1000;
inline constexpr DWORD PD_USEDEVMODECOPIES = 0x40000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x100000;

inline constexpr WORD DN_DEFAULTPRN = 0x1;

// The control id of the print dialog's printer combo.
inline constexpr int cmb4 = 0x0473;

// The dialog's answer written into pd: hDevNames and hDevMode (movable global
// blocks the caller frees) and, with PD_RETURNDC, a printer device context of
// the chosen printer (null when none can be made for it). FALSE when
// cancelled, with CommDlgExtendedError 0, or for a malformed request.
BOOL PrintDlgW(LPPRINTDLGW pd);
