// The interfaces of the implementation objects that the entry operations ask
// for by type number and run one method of. Interfaces only: the common and
// universal classes that implement them for a product line come later.
#pragma once

#include "platform/WinSpoolDriver.h"

namespace DDI {

// Type numbers handed to CreateImplementObject.
enum EImplementType : int {
    // The values are written out because objects are asked for by number. 8 to 10 have no type
    // here, so keep the existing numbers when adding one.
    kImplConvertDevMode = 1,
    kImplDeviceCapabilities = 2,
    kImplDevicePropertySheets = 3,
    kImplDocumentPropertySheets = 4,
    kImplPrinterEvent = 5,
    kImplDevQueryPrintEx = 6,
    kImplSplDeviceCaps = 7,
    kImplDocumentEvent = 11,
    kImplDriverEvent = 12,
    kImplQueryColorProfile = 13,
    kImplQueryJobAttributes = 14,
    kImplUpgradePrinter = 15,
};

// Every implementation object is deleted through this base.
class IImplementObject {
public:
    // Virtual, so deleting through this base runs the destructor of the product line's class.
    virtual ~IImplementObject() = default;
};

// One method for each conversion mode, so the mode itself is not a parameter. Both share one
// signature, in which needed points to the byte count for the out record.
class IDrvConvertDevModeImp : public IImplementObject {
public:
    virtual BOOL CDMConvert(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) = 0;
    virtual BOOL CDMDriverDefault(LPWSTR printerName, DEVMODEW* in, DEVMODEW* out, LONG* needed) = 0;
};

// Declares one pure virtual query with the signature shared by all capability methods, so a
// dispatcher can call them alike. It is undefined after its last use below, so the name does not
// reach files that include this header.
#define ZQ_DC_METHOD(name) \
    virtual DWORD name(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) = 0

// One method per capability index of the Windows device capabilities call. The index is passed
// along although the method already implies it. As the Windows call allows a null output to ask
// for a count or size, an implementation has to expect one.
class IDrvDeviceCapabilitiesImp : public IImplementObject {
public:
    ZQ_DC_METHOD(DCBinAdjust);
    ZQ_DC_METHOD(DCBinNames);
    ZQ_DC_METHOD(DCBins);
    ZQ_DC_METHOD(DCCollate);
    ZQ_DC_METHOD(DCColorDevice);
    ZQ_DC_METHOD(DCCopies);
    ZQ_DC_METHOD(DCDriver);
    ZQ_DC_METHOD(DCDuplex);
    ZQ_DC_METHOD(DCEnumResolutions);
    ZQ_DC_METHOD(DCExtra);
    ZQ_DC_METHOD(DCFields);
    ZQ_DC_METHOD(DCFileDependencies);
    ZQ_DC_METHOD(DCMaxExtent);
    ZQ_DC_METHOD(DCMediaReady);
    ZQ_DC_METHOD(DCMediaTypeNames);
    ZQ_DC_METHOD(DCMediaTypes);
    ZQ_DC_METHOD(DCMinExtent);
    ZQ_DC_METHOD(DCNup);
    ZQ_DC_METHOD(DCOrientation);
    ZQ_DC_METHOD(DCPaperNames);
    ZQ_DC_METHOD(DCPaperSize);
    ZQ_DC_METHOD(DCPapers);
    ZQ_DC_METHOD(DCPersonality);
    ZQ_DC_METHOD(DCPrintRate);
    ZQ_DC_METHOD(DCPrintRatePPM);
    ZQ_DC_METHOD(DCPrintRateUnit);
    ZQ_DC_METHOD(DCPrinterMem);
    ZQ_DC_METHOD(DCSize);
    ZQ_DC_METHOD(DCStaple);
    ZQ_DC_METHOD(DCTrueType);
    ZQ_DC_METHOD(DCVersion);
};

// One method per reason of the property sheet callback. Init has no lParam, unlike the other four.
class IDrvDevicePropertySheetsImp : public IImplementObject {
public:
    virtual LONG Init(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header) = 0;
    virtual LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG SetResult(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG Destroy(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG GetIcon(PPROPSHEETUI_INFO info, PDEVICEPROPERTYHEADER header, LPARAM lParam) = 0;
};

// Follows the device sheets, with the document header in place of the device one.
// SimpleDocumentProperties takes no sheet information, since it serves the call that works on the
// DEVMODE without showing pages.
class IDrvDocumentPropertySheetsImp : public IImplementObject {
public:
    virtual LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) = 0;
    virtual LONG Init(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header) = 0;
    virtual LONG GetInfoHeader(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG SetResult(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG Destroy(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) = 0;
    virtual LONG GetIcon(PPROPSHEETUI_INFO info, PDOCUMENTPROPERTYHEADER header, LPARAM lParam) = 0;
};

// One method per printer event, each answering success as a BOOL. Only AttributesChanged receives
// an lParam, because it needs the event's own data besides the name and flags.
class IDrvPrinterEventImp : public IImplementObject {
public:
    virtual BOOL Initialize(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL Delete(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL AddConnection(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL DeleteConnection(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL AttributesChanged(LPWSTR printerName, DWORD flags, LPARAM lParam) = 0;
    virtual BOOL CacheDelete(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL CacheRefresh(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL ConfigurationChange(LPWSTR printerName, DWORD flags) = 0;
    virtual BOOL ConfigurationUpdate(LPWSTR printerName, DWORD flags) = 0;
};

// The printer, the DEVMODE and the buffer for a refusal text all travel inside the one info
// structure, so there are no further parameters.
class IDevQueryPrintExImp : public IImplementObject {
public:
    virtual BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info) = 0;
};

// These two have the same signatures as their namesakes in IDrvDeviceCapabilitiesImp, but the
// interfaces are unrelated. A class deriving from both would override each pair with one body and
// would hold two IImplementObject bases, making a conversion to that base ambiguous.
class IDrvSplDeviceCapsImp : public IImplementObject {
public:
    ZQ_DC_METHOD(DCMediaReady);
    ZQ_DC_METHOD(DCPaperNames);
};

#undef ZQ_DC_METHOD

// One method per document event, with Pre and Post marking the calls before and after the step.
// Only Escape and QueryFilter get an outSize; CreateDCPre and ResetDCPre receive out without one,
// so its size must be fixed by the event. StartDocPost takes the job id by value, so the caller
// has to unpack it from the event's input.
class IDrvDocumentEventImp : public IImplementObject {
public:
    virtual INT AbortDoc(HANDLE printer) = 0;
    virtual INT CreateDCPost(HANDLE printer, ULONG inSize, void* in) = 0;
    virtual INT CreateDCPre(HANDLE printer, ULONG inSize, void* in, void* out) = 0;
    virtual INT DeleteDC(HANDLE printer) = 0;
    virtual INT EndDocPost(HANDLE printer) = 0;
    virtual INT EndDocPre(HANDLE printer) = 0;
    virtual INT EndPage(HANDLE printer) = 0;
    virtual INT Escape(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out) = 0;
    virtual INT QueryFilter(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out) = 0;
    virtual INT ResetDCPost(HANDLE printer, ULONG inSize, void* in) = 0;
    virtual INT ResetDCPre(HANDLE printer, ULONG inSize, void* in, void* out) = 0;
    virtual INT StartDocPost(HANDLE printer, ULONG inSize, DWORD jobId) = 0;
    virtual INT StartDocPre(HANDLE printer, ULONG inSize, void* in) = 0;
    virtual INT StartPage(HANDLE printer) = 0;
};

// level selects the structure that driverInfo points to, so an implementation has to check it
// before casting the bytes.
class IDrvDriverEventImp : public IImplementObject {
public:
    virtual BOOL Initialize(DWORD level, LPBYTE driverInfo) = 0;
    virtual BOOL Delete(DWORD level, LPBYTE driverInfo, DWORD lParam) = 0;
};

// profileSize is a pointer because it carries the buffer's size in and the profile's size out.
class IDrvQueryColorProfileImp : public IImplementObject {
public:
    virtual BOOL DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile,
                                      ULONG* profileSize, ULONG* profileFlags) = 0;
};

// As with the driver events, level tells which structure info points to.
class IDrvQueryJobAttributesImp : public IImplementObject {
public:
    virtual BOOL DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info) = 0;
};

// Names no printer: what was upgraded is described by info, in the layout that level selects.
class IDrvUpgradePrinterImp : public IImplementObject {
public:
    virtual BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) = 0;
};

} // namespace DDI
