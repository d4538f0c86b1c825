// Device-capability answers as the spooler and applications ask them: the
// line of the printer's stored device properties chooses the data manager of
// the call; the DEVMODE passed in never does.
#pragma once

#include "ddi/ZQCommonDrvDeviceCapabilitiesImp.h"

namespace DDI {

class CZQUnivDrvDeviceCapabilitiesImp : public CZQCommonDrvDeviceCapabilitiesImp {
public:
    ZQ_DC_OVERRIDE(DCBinAdjust);
    ZQ_DC_OVERRIDE(DCBinNames);
    ZQ_DC_OVERRIDE(DCBins);
    ZQ_DC_OVERRIDE(DCCollate);
    ZQ_DC_OVERRIDE(DCColorDevice);
    ZQ_DC_OVERRIDE(DCCopies);
    ZQ_DC_OVERRIDE(DCDriver);
    ZQ_DC_OVERRIDE(DCDuplex);
    ZQ_DC_OVERRIDE(DCEnumResolutions);
    ZQ_DC_OVERRIDE(DCExtra);
    ZQ_DC_OVERRIDE(DCFields);
    ZQ_DC_OVERRIDE(DCFileDependencies);
    ZQ_DC_OVERRIDE(DCMaxExtent);
    ZQ_DC_OVERRIDE(DCMediaReady);
    ZQ_DC_OVERRIDE(DCMediaTypeNames);
    ZQ_DC_OVERRIDE(DCMediaTypes);
    ZQ_DC_OVERRIDE(DCMinExtent);
    ZQ_DC_OVERRIDE(DCNup);
    ZQ_DC_OVERRIDE(DCOrientation);
    ZQ_DC_OVERRIDE(DCPaperNames);
    ZQ_DC_OVERRIDE(DCPaperSize);
    ZQ_DC_OVERRIDE(DCPapers);
    ZQ_DC_OVERRIDE(DCPersonality);
    ZQ_DC_OVERRIDE(DCPrintRate);
    ZQ_DC_OVERRIDE(DCPrintRatePPM);
    ZQ_DC_OVERRIDE(DCPrintRateUnit);
    ZQ_DC_OVERRIDE(DCPrinterMem);
    ZQ_DC_OVERRIDE(DCSize);
    ZQ_DC_OVERRIDE(DCStaple);
    ZQ_DC_OVERRIDE(DCTrueType);
    ZQ_DC_OVERRIDE(DCVersion);

private:
    // Runs a common answer with the data manager of the printer's line.
    template <class Call>
    DWORD RunForLine(const char* label, HANDLE printer, Call&& call);
};

} // namespace DDI
