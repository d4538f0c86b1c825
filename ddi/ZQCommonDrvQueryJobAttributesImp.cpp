/*
 * Fills the spooler's ATTRIBUTE_INFO record, telling the print processor which page order, copies
 * and pages per side to apply. ReadSettings takes the relevant items out of the DEVMODE, and
 * FillAttributes turns them into record fields and adjusts the state flags on the way. Those flags
 * are then written back into the caller's DEVMODE, so the query changes its input as well as the
 * record. A data manager must have been set through SetContext first.
 */
#include "ddi/ZQCommonDrvQueryJobAttributesImp.h"

#include <array>

#include "datamgr/ConvDevCommon.h"
#include "ddi/DdiTrace.h"

namespace DDI {

namespace {

constexpr DWORD kFirstLevel = 1;
constexpr DWORD kLastLevel = 4;
constexpr DWORD kConversionLoadFlags = 12;
constexpr int kValidDevMode = 3;

// The settings read from a valid private DEVMODE, with their defaults.
struct JobSettings {
    DWORD nupIndex = 0;     // function 20
    DWORD twoUp = 0;        // function 31
    DWORD reverse = 0;      // function 17
    DWORD copies = 1;       // function 14
    DWORD preview = 0;      // function 113
    DWORD arranger = 0;     // function 112
    DWORD duplex = 0;       // function 26
    DWORD booklet = 0;      // function 28
    DWORD printerFlags = 0; // byte 2312
    DWORD state = 0;        // byte 2316
};

constexpr DWORD kBorderNoPrint = 1;
constexpr DWORD kReversePrint = 1;
constexpr DWORD kDuplexFlags = 2;
constexpr DWORD kNupDirection = 1;
constexpr DWORD kFullScale = 100;
constexpr DWORD kReverseByPrinter = 0x100000;
constexpr DWORD kStateProcessorReverses = 0x1;
constexpr DWORD kOn = 1;
constexpr DWORD kArrangerDriverOrders = 2;
// Pages per side of the N-up index (index 0 and unknown indexes: 1).
constexpr std::array<DWORD, 7> kPagesPerSide = {1, 2, 4, 6, 8, 9, 16};

DWORD PagesPerSide(DWORD index) { return index < kPagesPerSide.size() ? kPagesPerSide[index] : 1; }

// Starts from the defaults in JobSettings and overwrites only what can be read. A DEVMODE that
// fails the check therefore yields one copy, no N-up and no reverse order rather than an error.
JobSettings ReadSettings(ConvDev::CConvDevCommon& converter, const DEVMODEW* devMode)
{
    JobSettings settings;
    const DWORD size = static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra;
    if (converter.CheckDEVMODE(devMode, size) != kValidDevMode)
        return settings;
    const struct {
        DWORD functionId;
        DWORD* value;
    } items[] = {
        {20, &settings.nupIndex}, {31, &settings.twoUp},     {17, &settings.reverse}, {14, &settings.copies},
        {113, &settings.preview}, {112, &settings.arranger}, {26, &settings.duplex},  {28, &settings.booklet},
    };
    converter.GetDEVMODEStateFlags(devMode, size, &settings.state);
    for (const auto& item : items) {
        DWORD value = 0;
        // An item that can't be read leaves its default in place, which matters for copies, where
        // the default is 1 and not 0.
        if (converter.GetDEVMODEItem(devMode, size, item.functionId, &value))
            *item.value = value;
    }
    converter.GetDEVMODEPrinterFlags(devMode, size, &settings.printerFlags);
    return settings;
}

// Consulted only when reverse order is on. Any one of these settings is enough to move the
// reversal from the print processor to the driver.
bool DriverReverses(const JobSettings& s)
{
    return (s.printerFlags & kReverseByPrinter) != 0 || s.preview == kOn || s.nupIndex != 0 ||
           s.arranger == kArrangerDriverOrders || s.duplex != 0 || s.booklet != 0;
}

void FillAttributes(JobSettings& s, DWORD level, LPBYTE info)
{
    // The ATTRIBUTE_INFO structures of levels 1 to 4 share their leading fields, so one pointer
    // type serves them all. The caller's buffer may be only as large as its level's structure, so
    // a field of a higher level must stay behind the matching level test.
    auto* common = reinterpret_cast<ATTRIBUTE_INFO_4*>(info);
    DWORD pages = PagesPerSide(s.nupIndex);
    // The two-up setting overrides the index: with index 3 the table gives 6 pages, but twoUp set
    // to 1 makes it 2.
    if (s.twoUp == kOn)
        pages = 2;
    common->dwNupBorderFlags = kBorderNoPrint;
    common->dwJobPageOrderFlags = 0;
    common->dwDrvPageOrderFlags = 0;
    common->dwJobNumberOfCopies = s.copies;
    common->dwDrvNumberOfCopies = s.copies;
    if (s.reverse == kOn) {
        common->dwJobPageOrderFlags = kReversePrint;
        s.state |= kStateProcessorReverses;
        // Here the driver takes over the reversal and the pages per side drop to 1. Since any
        // nonzero index leads here, a count above 1 survives only for two-up with index 0. For
        // example, reverse and twoUp on, with all else at default, gives 2 pages per side and the
        // processor's state bit set; adding duplex gives 1 page and a cleared bit.
        if (DriverReverses(s)) {
            common->dwDrvPageOrderFlags = kReversePrint;
            pages = 1;
            s.state &= ~kStateProcessorReverses;
        }
    } else {
        // The driver does the N-up itself.
        pages = 1;
    }
    common->dwJobNumberOfPagesPerSide = pages;
    common->dwDrvNumberOfPagesPerSide = pages;
    if (level >= 2)
        common->dwColorOptimization = 0;
    if (level >= 3) {
        common->dmPrintQuality = 0;
        common->dmYResolution = 0;
    }
    if (level >= 4) {
        common->dwDuplexFlags = kDuplexFlags;
        common->dwNupDirection = kNupDirection;
        common->dwBookletFlags = 0;
        common->dwScalingPercentX = kFullScale;
        common->dwScalingPercentY = kFullScale;
    }
}

} // namespace

bool AcceptJobAttributesQuery(HANDLE printer, DEVMODEW* devMode, DWORD level, LPBYTE info)
{
    return printer && info && devMode && level >= kFirstLevel && level <= kLastLevel;
}

int CZQCommonDrvQueryJobAttributesImp::SetContext(DataMgr::CDataManagerCommon* dataManager)
{
    dataManager_ = dataManager;
    return 1;
}

BOOL CZQCommonDrvQueryJobAttributesImp::DrvQueryJobAttributes(HANDLE printer, DEVMODEW* devMode, DWORD level,
                                                              LPBYTE info)
{
    TraceMethod("DDI::CZQCommonDrvQueryJobAttributesImp::DrvQueryJobAttributes");
    if (!AcceptJobAttributesQuery(printer, devMode, level, info) || !dataManager_)
        return FALSE;
    // The converter is fetched only after this load has succeeded, and until then neither the
    // record nor the DEVMODE has been touched.
    if (!dataManager_->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr, kConversionLoadFlags,
                                  0))
        return FALSE;
    ConvDev::CConvDevCommon* converter = dataManager_->GetConvDevWithProperty();
    if (!converter)
        return FALSE;
    JobSettings settings = ReadSettings(*converter, devMode);
    FillAttributes(settings, level, info);
    // FillAttributes takes the settings by reference so that its change to the state bit reaches
    // this write.
    converter->SetDEVMODEStateFlags(devMode, static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra,
                                    settings.state);
    return TRUE;
}

} // namespace DDI
