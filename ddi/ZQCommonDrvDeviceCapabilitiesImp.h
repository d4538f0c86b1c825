// Device-capability answers for an already chosen product line: constants,
// lists and yes/no answers built from the settings model over the caller's
// DEVMODE, and the model-only answers of the light engine.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

// The answer of a failed capability query (GDI_ERROR).
inline constexpr DWORD kCapabilityError = static_cast<DWORD>(-1);
// dmDriverExtra and the default dmFields of the private DEVMODE.
inline constexpr DWORD kCapabilityPrivateSize = 3860;
inline constexpr DWORD kCapabilityDefaultFields = 0x0380BF0F;

#define ZQ_DC_OVERRIDE(name) \
    DWORD name(HANDLE printer, LPWSTR device, WORD index, void* output, DEVMODEW* devMode) override

class CZQCommonDrvDeviceCapabilitiesImp : public IDrvDeviceCapabilitiesImp {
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
    ZQ_DC_OVERRIDE(DCPaperNames);
    ZQ_DC_OVERRIDE(DCPaperSize);
    ZQ_DC_OVERRIDE(DCPapers);
    ZQ_DC_OVERRIDE(DCPrintRate);
    ZQ_DC_OVERRIDE(DCPrintRatePPM);
    ZQ_DC_OVERRIDE(DCPrintRateUnit);
    ZQ_DC_OVERRIDE(DCPrinterMem);
    ZQ_DC_OVERRIDE(DCSize);
    ZQ_DC_OVERRIDE(DCStaple);
    ZQ_DC_OVERRIDE(DCTrueType);
    ZQ_DC_OVERRIDE(DCVersion);

    virtual int Initialize(DataMgr::CDataManagerCommon* dataManager, DWORD privateSize, DWORD defaultFields);

protected:
    DataMgr::CDataManagerCommon* DataManager() const { return dataManager_; }

private:
    // The print-rate answers: the driver INI key, else the model's item.
    enum class RateItem { PPM, Unit, Rate };
    DWORD PrintRateAnswer(HANDLE printer, DWORD pathId, RateItem item);
    // The data manager initialised for the light engine; false when it cannot be.
    bool PrepareLight(HANDLE printer);

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    DWORD privateSize_ = 0;
    DWORD defaultFields_ = 0;
};

} // namespace DDI
