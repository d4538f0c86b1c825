// Printer device contexts: CreateDCW("WINSPOOL", printer, ...) (or a null
// driver with a printer name) opens the printer; the document started on the
// context becomes a spool job of that printer, one page per StartPage/EndPage.
// Nothing drawn on the context is recorded: the job carries its name, its page
// count and the context's DEVMODE, which is what the printer side renders from.
#pragma once

#include "platform/gdi/WinGdi.h"

#define DT_RASPRINTER 2
#define SP_ERROR (-1)

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
using LPDOCINFOW = DOCINFOW*;

// The print job id, or SP_ERROR (last error set).
int StartDocW(HDC dc, const DOCINFOW* info);
// Greater than 0 on success, SP_ERROR otherwise (last error set).
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
