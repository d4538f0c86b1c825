// Printer device contexts: CreateDCW("WINSPOOL", printer, ...) (or a null
// driver with a printer name) opens the printer; the document started on the
// context becomes a spool job of that printer, one page per StartPage/EndPage,
// with the context's DEVMODE as its settings. Each page is drawn on a blank
// page of the context's paper at its resolution (what GetDeviceCaps gives)
// and kept, once ended, in the spool folder beside the job. EndDoc plays the
// pages through the printer's print processor, which renders them through
// the printer driver's rendering into the job (one page of the job for each
// page drawn), and the job then goes to the port's print monitor at once, or
// stays queued on the spooler's own ports (FILE:). When any of that fails,
// EndDoc fails with the cause as the last error, the job is removed, and the
// cause is told on standard error.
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
