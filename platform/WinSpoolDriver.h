// The printer driver UI interface: the records and codes that the spooler,
// GDI and the common property sheet UI pass to a driver's UI module.
#pragma once

#include <cstddef>

#include "platform/DevMode.h"
#include "platform/WinTypes.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/ComPropSheet.h"

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
// The three modes are separate bits, so one mode value can carry several of them.
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DrvDeviceCapabilities indexes.
#define DC_FIELDS 1
// Papers, sizes and names are parallel lists: entry i of DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES
// must describe the same paper, so all three need the same order and count.
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
// DC_BINNAMES entries match those of DC_BINS by position in the same way.
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
// The indexes run from 1 to 36 without a gap, so a table indexed directly by them needs 37 slots.
#define DC_INKSHIELD 36

// DrvPrinterEvent codes and flags.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_CONFIGURATION_UPDATE 8
// A bit for the separate flags argument, not an event code, although its value equals
// PRINTER_EVENT_ADD_CONNECTION.
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDocumentEvent escape codes and results.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
// Same value as DOCUMENTEVENT_STARTDOC, so a switch can have a case for only one of the two names.
// The ENDDOC pair below behaves alike.
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
// One past the highest code, 14, so a range test is FIRST <= code < LAST.
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
// Failure is nonzero, so testing a result for plain truth would take it for success.
#define DOCUMENTEVENT_FAILURE (-1)

// DrvDriverEvent codes.
#define DRIVER_EVENT_INITIALIZE 0x00000001
#define DRIVER_EVENT_DELETE 0x00000002

// DrvQueryColorProfile query modes and flags.
#define QCP_DEVICEPROFILE 0x0000
#define QCP_SOURCEPROFILE 0x0001
// Shares the value 1 with QCP_SOURCEPROFILE but belongs to another argument: it tells how the
// profile is returned, not which one is asked for.
#define QCP_PROFILEMEMORY 0x0001
#define QCP_PROFILEDISK 0x0002

// DEVICEPROPERTYHEADER flags.
#define DPS_NOPERMISSION 0x0001

// DocumentProperties modes.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
// The IN and OUT names are aliases that show the direction of the data. Reading a buffer,
// prompting and writing a buffer combine as 8 | 4 | 2 = 14.
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_ADVANCED 0x10

// On 64-bit the two WORDs take 4 bytes and 4 bytes of padding follow, so the pointers start at
// offset 8.
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;
// 24 bytes on 64-bit: the size that callers put in cbSize.
static_assert(offsetof(DEVICEPROPERTYHEADER, hPrinter) == sizeof(void*));
static_assert(sizeof(DEVICEPROPERTYHEADER) == 3 * sizeof(void*));

struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    // Size in bytes of the buffer at pdmOut, which must have room for the driver's private data as
    // well as the public DEVMODEW.
    DWORD cbOut;
    // Takes the DM_ mode bits defined above.
    DWORD fMode;
};
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;
// 48 bytes on 64-bit: the size that callers put in cbSize.
static_assert(offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 5 * sizeof(void*));
// Holds for both pointer sizes: 40 + 8 = 48 bytes with 8-byte pointers and 20 + 8 = 28 with 4-byte
// ones. A new or widened field breaks the build here.
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 5 * sizeof(void*) + 8);

struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    // Capacity in characters, not bytes: a value of 100 stands for 200 bytes of WCHAR.
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// The input of DOCUMENTEVENT_CREATEDCPRE.
struct DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    // Nonzero when an information context is being created rather than a device context.
    BOOL bIC;
};
using PDOCEVENT_CREATEDCPRE = DOCEVENT_CREATEDCPRE*;

struct DOCEVENT_ESCAPE {
    int iEscape;
    // Byte count of the data at pvInData.
    int cjInput;
    void* pvInData;
};

struct DOCEVENT_FILTER {
    UINT cbSize;
    UINT cElementsAllocated;
    UINT cElementsNeeded;
    UINT cElementsReturned;
    // First element of an array that runs on past the struct. Room for n codes takes 16 + 4 * n
    // bytes, so 10 codes need 56, while sizeof covers just one.
    DWORD aDocEventCall[1];
};

// DrvUpgradePrinter levels 1 and 2.
struct DRIVER_UPGRADE_INFO_1 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};
// Starts with the two fields of level 1, so code that needs only those can read either level. On
// 64-bit, padding follows cVersion.
struct DRIVER_UPGRADE_INFO_2 {
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
    // A list of strings, each with its own terminator, closed by an additional one.
    LPWSTR pszzPreviousNames;
};

// DrvQueryJobAttributes levels 1 to 4.
struct ATTRIBUTE_INFO_1 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
};
// Each level repeats the one before it and adds fields at the end. Keep the order, so that the
// shared fields stay at the same offsets in all four.
struct ATTRIBUTE_INFO_2 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
};
struct ATTRIBUTE_INFO_3 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    // Signed, because DEVMODE print quality uses negative values for the device-independent
    // settings.
    short dmPrintQuality;
    short dmYResolution;
};
struct ATTRIBUTE_INFO_4 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
    // The two shorts above fill exactly 4 bytes, so this field follows at offset 36 without
    // padding, and level 4 takes 56 bytes.
    DWORD dwDuplexFlags;
    DWORD dwNupDirection;
    DWORD dwBookletFlags;
    DWORD dwScalingPercentX;
    DWORD dwScalingPercentY;
};

// DllMain reasons.
#define DLL_PROCESS_DETACH 0
// Detach is the zero value, so a zero reason is a real notification and not an absent one.
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
