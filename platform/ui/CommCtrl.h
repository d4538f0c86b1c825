// The common controls of the window system: trackbars, up-down controls,
// property sheets and their notifications.
#pragma once

#include "platform/ui/WinUser.h"

// Window class names, message numbers and records through which programs talk to the common
// controls. Requests go to a control as messages whose numbers have meaning only for its own
// class: WM_USER + 1 is TBM_GETRANGEMIN to a trackbar and TTM_ACTIVATE to a tooltip. Answers come
// back as notification codes counted down from zero, in records that start with an NMHDR, so a
// handler reads the code first and only then casts to the full record.
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define UPDOWN_CLASSW u"msctls_updown32"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_STANDARD_CLASSES 0x00004000
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();

// ---- Image lists ----
using HIMAGELIST = HIMAGELIST_;
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// The depth values are the bits per pixel themselves, 0x18 being 24 and 0x20 being 32. ILC_COLOR
// is 0 and cannot be tested as a flag.
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
// Index -1 makes ImageList_ReplaceIcon append the icon instead of replacing one; the result is the
// new image's index, or -1 on failure.
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)
BOOL ImageList_Remove(HIMAGELIST list, int index);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);

// ---- Trackbars ----
#define TBS_HORZ 0x0000
#define TBS_AUTOTICKS 0x0001
#define TBS_DOWNISLEFT 0x0400
// TBS_HORZ is 0, so a trackbar is horizontal exactly when this bit is clear.
#define TBS_VERT 0x0002
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
// Packs both ends into the 16-bit halves of lParam; a wider range has to go through
// TBM_SETRANGEMIN and TBM_SETRANGEMAX.
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// These codes arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL. The high word holds
// a position only for TB_THUMBPOSITION and TB_THUMBTRACK; for the others ask with TBM_GETPOS.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---- Up-down controls ----
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
// Without this style the buddy's text gets thousands separators, and GetDlgItemInt, which accepts
// digits only, then fails on a text such as "1,000".
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
// Unsigned subtraction wraps, so this is 0xFFFFFD2F, the bit pattern of -721. Keeping the codes
// unsigned lets them be compared with NMHDR's code without a sign mismatch.
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// Sent before the position changes: iPos is the current position and iDelta the proposed step,
// which the handler may alter. A nonzero answer stops the change.
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// ---- Property sheets ----
struct PROPSHEETPAGEW;
struct _PSP;
using HPROPSHEETPAGE = _PSP*;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

// Two DWORDs and twelve pointer-sized members give 8 + 12 * 8 = 104 bytes, or 8 + 12 * 4 = 56 with
// 4-byte pointers. Adding a member breaks the assertion below.
struct PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // PSP_DLGINDIRECT in dwFlags selects pResource, a template in memory; without it pszTemplate
    // names a dialog resource.
    union {
        LPCWSTR pszTemplate;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
// The record's size is part of the contract with sheets built elsewhere.
static_assert(sizeof(PROPSHEETPAGEW) == (sizeof(void*) == 8 ? 104 : 56));
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages;
    // PSH_USEPSTARTPAGE selects pStartPage, the page's title; otherwise nStartPage is a zero-based
    // index.
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    // PSH_PROPSHEETPAGE selects ppsp, an array of records; otherwise phpage is an array of
    // handles. nPages counts the entries of either, so a wrong flag makes the sheet read one kind
    // as the other.
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_HASHELP 0x00000020
#define PSP_USECALLBACK 0x00000080
#define PSP_USEFUSIONCONTEXT 0x00004000
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
// Of the callback's answers only the one to PSPCB_CREATE counts: 0 keeps the page from being
// created.
#define PSPCB_CREATE 2

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_USECALLBACK 0x00000100
#define PSH_USEPSTARTPAGE 0x00000040
// PropertySheetW then returns the sheet's window at once. The caller's message loop polls
// PSM_GETCURRENTPAGEHWND and destroys the sheet when that answers null.
#define PSH_MODELESS 0x00000400
#define PSCB_INITIALIZED 1

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
// A page gives these answers to PSN_APPLY by storing them in DWLP_MSGRESULT and returning TRUE
// from its dialog procedure; the returned value itself is not the answer.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // TRUE for PSN_APPLY when the sheet closes with OK
};
using LPPSHNOTIFY = PSHNOTIFY*;

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_INDEXTOPAGE (WM_USER + 126)
#define PSBTN_OK 1
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
// The sheet's own buttons, as children of the sheet window.
#define IDC_PS_APPLY 0x3021

// A page handed to PropertySheetW is destroyed along with the sheet. DestroyPropertySheetPage is
// for pages that never reached one.
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
// The record the sheet reads a page from (what CreatePropertySheetPageW was
// given), null for no page; for tools and tests that check a page's record.
const PROPSHEETPAGEW* PropertySheetPageRecord(HPROPSHEETPAGE page);

// ---- List views ----
#define WC_LISTVIEWW u"SysListView32"
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view type is a two-bit number, not a set of flags: LVS_LIST (3) contains the bits of
// LVS_REPORT (1) and LVS_SMALLICON (2). Mask with this first, then compare for equality.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
// Without this style the list view destroys its image lists when it is destroyed itself, so lists
// used elsewhere need it.
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_OWNERDRAWFIXED 0x0400
// The LVS_EX_ styles are set with LVM_SETEXTENDEDLISTVIEWSTYLE, not as the extended style of
// CreateWindowExW, where the same bits mean other things.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_INFOTIP 0x00000400
#define LVS_EX_LABELTIP 0x00004000

#define LVM_FIRST 0x1000
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
// The search starts after the index in wParam, so -1 begins with the first item; the answer is -1
// when no further item matches.
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Bits 12 to 15 hold a one-based state image index, 0 meaning no image. With LVS_EX_CHECKBOXES,
// 0x1000 is unchecked and 0x2000 is checked.
#define LVIS_STATEIMAGEMASK 0xF000
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000

#define NM_FIRST 0U
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define LVN_FIRST (0U - 100U)
// Sent before the change, and a TRUE answer prevents it; LVN_ITEMCHANGED comes afterwards and
// cannot.
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_GETINFOTIPW (LVN_FIRST - 58)

// Owner-drawn list views, item rectangles, image lists and info tips.
#define LVS_NOCOLUMNHEADER 0x4000
#define ODT_LISTVIEW 102
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
// The caller puts an LVIR_ code into the rectangle's left member before sending LVM_GETITEMRECT,
// and the answer overwrites it. Set it again for each call.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVGIT_UNFOLDED 0x0001
#define INFOTIPSIZE 1024

struct LVITEMW {
    // LVIF_ bits say which members are valid. In the same way stateMask says which bits of state
    // count, so a change leaves the other state bits alone.
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LPLVITEMW = LVITEMW*;

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};
using LPLVCOLUMNW = LVCOLUMNW*;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;

// Repeats NMLISTVIEW member for member and adds uKeyFlags at the end; keep the shared part in the
// same order.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

struct NMLVGETINFOTIPW {
    NMHDR hdr;
    DWORD dwFlags;
    LPWSTR pszText;
    int cchTextMax;
    int iItem;
    int iSubItem;
    LPARAM lParam;
};
using LPNMLVGETINFOTIPW = NMLVGETINFOTIPW*;

// ---- Tooltips ----
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTF_IDISHWND 0x0001
#define TTF_SUBCLASS 0x0010
// A marker with all bits set, not an address. Compare a tool's text with it before reading; it
// makes the tooltip ask for the text with TTN_GETDISPINFOW.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_SHOW (TTN_FIRST - 1)

struct TTTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using LPTTTOOLINFOW = TTTOOLINFOW*;

struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    // Room for 79 characters and the terminator. A longer text goes through lpszText, and its
    // storage must outlive the handler.
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;

// ---- Extended combo boxes ----
#define WC_COMBOBOXEXW u"ComboBoxEx32"
#define CBEM_SETIMAGELIST (WM_USER + 2)
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_DELETEITEM CB_DELETESTRING
#define CBEM_INSERTITEMW (WM_USER + 11)
#define CBEM_SETITEMW (WM_USER + 12)
#define CBEM_GETITEMW (WM_USER + 13)
#define CBEIF_TEXT 0x00000001
#define CBEIF_IMAGE 0x00000002
#define CBEIF_SELECTEDIMAGE 0x00000004
#define CBEIF_OVERLAY 0x00000008
#define CBEIF_INDENT 0x00000010
#define CBEIF_LPARAM 0x00000020

struct COMBOBOXEXITEMW {
    UINT mask;
    INT_PTR iItem;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent;
    LPARAM lParam;
};
using PCOMBOBOXEXITEMW = COMBOBOXEXITEMW*;
