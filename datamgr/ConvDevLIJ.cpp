/*
 * Looks each function id up in the third line's own rows before handing it to the page converter,
 * in both directions between the settings and the DEVMODE image. Rows found here still go through
 * the page converter's shared write and read steps, so the value handling stays common. The final
 * pass runs the page pass first and then rewrites some of its bits, which makes that order
 * binding.
 */
#include "datamgr/ConvDevLIJ.h"

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineFinishRules.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/LogPrinterLIJ.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

constexpr WORD kPanelWord = 2440;
constexpr WORD kPanelSecond = 2;

} // namespace

CConvDevLIJ::CConvDevLIJ(ConvStampMaker makeConvStamp) : CConvDevPage(std::move(makeConvStamp)) {}

CConvDevLIJ::~CConvDevLIJ() = default;

int CConvDevLIJ::CheckDEVMODE(const DEVMODEW* record, DWORD size)
{
    return CheckDEVMODEForLine(reinterpret_cast<const BYTE*>(record), size, ProductLine::UnivLIJ);
}

// The third line's own rows come first; any other id is a page function.
int CConvDevLIJ::ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults)
{
    const SItemRow* row = FindLIJLineRow(functionId);
    if (row == nullptr) {
        return CConvDevPage::ConvertUICoreToZQDEVMODE(functionId, defaults);
    }
    return WritePageLineFunction(functionId, defaults, row);
}

int CConvDevLIJ::ConvertZQDEVMODEToUICore(DWORD functionId, int defaults)
{
    const SItemRow* row = FindLIJLineRow(functionId);
    if (row == nullptr) {
        return CConvDevPage::ConvertZQDEVMODEToUICore(functionId, defaults);
    }
    return ReadPageLineFunction(functionId, row);
}

int CConvDevLIJ::BuildDEVMODEHeader(int mode) { return BuildPageHeader(mode, ProductLine::UnivLIJ); }

// The summary must not be null, because three getters are called on it without a test. A summary
// of another class still works and gives 0 in words 2, 3 and 5.
void CConvDevLIJ::SummaryLineWords(DWORD (&words)[6]) const
{
    const DataMgr::CLogPrinterCommon* summary = Companions().summary;
    const auto* lij = dynamic_cast<const DataMgr::CLogPrinterLIJ*>(summary);
    words[0] = summary->GetLineCaps1();
    words[1] = summary->GetLineCaps2();
    words[2] = lij != nullptr ? lij->CartridgeType() : 0;
    words[3] = lij != nullptr ? lij->CartridgeCount() : 0;
    words[4] = summary->GetLineCaps5();
    words[5] = lij != nullptr ? lij->HeadCalibrationCount() : 0;
}

int CConvDevLIJ::FinishDEVMODE(int privateInput, const BYTE* input, DWORD inputSize)
{
    constexpr DWORD kDuplexDevice = 168;
    if (CConvDevPage::FinishDEVMODE(privateInput, input, inputSize) == 0) {
        return 0;
    }
    BYTE* image = DevmodeImage();
    CLineValues values = Values();
    CLineFinishRules rules(values, image);
    WriteRecordU16(image, LinePlace::MediaIidLIJ,
                   static_cast<WORD>(rules.Attribute(ImageElement::Resolution, LineAttr::Iid)));
    // The page pass has just set bit 2 from bit 4 alone. Here it ends up clear only when bit 4 is
    // off and bit 2 of the paper flag is on; with both off it is turned back on.
    const bool keep = !TestBits(image, ItemPlace::Flags1512, Bit(4)) && TestBits(image, PagePlace::PaperFlag, Bit(2));
    SetBits(image, ItemPlace::Flags1512, Bit(2), !keep);
    SetBits(image, DevOffset::kSettingFlags, Bit(13), rules.Value(kDuplexDevice, -1) == 1);
    // Only a word of 2 sets bit 8; for another value the bit stays as it was.
    if (ReadRecordU16(image, kPanelWord) == kPanelSecond) {
        SetBits(image, ItemPlace::Flags1512, Bit(8), true);
    }
    return 1;
}

} // namespace ConvDev
