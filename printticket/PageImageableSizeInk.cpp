/*
 * Enlarges the page area and clears the margins that the common class works out, for borderless
 * printing. BuildOptions runs the base first, then reads the current paper, orientation and
 * borderless selections from the engine. It takes the paper's expansion id from the engine, finds
 * the matching entry in the ink model's table and adds the growth to area_. GetPageMargins also
 * starts from the base result and depends on the borderless selection alone. Both use the
 * selections in force at the time of the call.
 */
#include "printticket/PageImageableSizeInk.h"

#include <optional>

#include "datamgr/LogPrinterInk.h"
#include "printticket/PTDataManagerCommon.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kPaperFunction = 9;
constexpr DWORD kOrientationFunction = 16;
constexpr DWORD kLandscapeElement = 2;
constexpr DWORD kBorderlessFunction = 213;
constexpr DWORD kExpansionLevelFunction = 214;
constexpr DWORD kExpansionFunction = 215;
constexpr DWORD kOn = 1;
constexpr DWORD kDefaultExpansionLevel = 2;
// Element attribute expansionid_retsize: the paper's expansion entry id.
constexpr SHORT kAttributeExpansionId = 63;
// The expansion amounts are in dots only when the model's unit is 0.
constexpr DWORD kDotsUnit = 0;
constexpr LONG kMicronsPerTenthMm = 100;
constexpr DWORD kTenthsMmPerInch = 254;

// The fallback answers for any result but S_OK, so a success code such as S_FALSE does not count
// as a selection.
DWORD CurrentOr(UICore::CUICore* engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return engine->GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

// Two amounts in dots as 0.1 mm at the resolution, rounded half up.
LONG TenthsMmOfDots(DWORD dots, DWORD resolution)
{
    // The resolution must not be 0; FindExpansion checks that first. 100 dots at 600 give (25400 +
    // 300) / 600 = 42.
    return static_cast<LONG>((dots * kTenthsMmPerInch + resolution / 2) / resolution);
}

struct Expansion {
    LONG across = 0; // 0.1 mm added to the width of a portrait page
    LONG down = 0;   // 0.1 mm added to its length
};

// The expansion of the model's first entry with the paper's id and level.
std::optional<Expansion> FindExpansion(const DataMgr::CLogPrinterInk& model, DWORD id, DWORD level)
{
    for (DWORD index = 0; index < model.BorderlessCount(); ++index) {
        DWORD entryId = 0;
        DWORD entryLevel = 0;
        BYTE amounts[8] = {};
        if (!model.GetInkGroupEntry(index, &entryId, &entryLevel, amounts, nullptr) || entryLevel != level ||
            entryId != id)
            continue;
        // The amounts are 16-bit words with the low byte first: bytes 0x2C, 0x01 make 300.
        auto word = [&amounts](int i) { return static_cast<DWORD>(amounts[2 * i] | (amounts[2 * i + 1] << 8)); };
        const DWORD resolution = model.BaseResolution();
        // A model without a resolution or with amounts in another unit
        // adds nothing.
        if (model.BorderlessUnit() != kDotsUnit || resolution == 0)
            return Expansion{};
        // Words 0 and 2 belong to the width, 1 and 3 to the length. Each pair is summed before
        // conversion so that it is rounded once: 30 + 30 dots at 600 give 25, while rounding each
        // 30 alone would give 13 + 13 = 26.
        return Expansion{TenthsMmOfDots(word(0) + word(2), resolution), TenthsMmOfDots(word(1) + word(3), resolution)};
    }
    return std::nullopt;
}

} // namespace

HRESULT CPageImageableSizeInk::BuildOptions()
{
    const HRESULT result = CPageImageableSizeCommon::BuildOptions();
    if (FAILED(result))
        return result;
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    DataMgr::CLogPrinterCommon* logPrinter = dataManager ? dataManager->GetLogPrinter() : nullptr;
    UICore::CUICore* engine = Engine();
    DWORD paper = 0;
    DWORD orientation = 0;
    // Paper and orientation are required even when borderless is off, so a failed read of either
    // fails the whole build.
    if (!logPrinter || !engine || engine->GetCurrentElementId(kPaperFunction, &paper, 0) != S_OK ||
        engine->GetCurrentElementId(kOrientationFunction, &orientation, 0) != S_OK)
        return E_FAIL;
    // An unreadable function counts as off here, which leaves the base area as it is.
    if (CurrentOr(engine, kBorderlessFunction, 0) != kOn || CurrentOr(engine, kExpansionFunction, 0) != kOn)
        return result;
    const auto* inkModel = dynamic_cast<const DataMgr::CLogPrinterInk*>(logPrinter);
    DWORD id = 0;
    if (!inkModel || engine->GetAttribute(UICore::CNodeDataAccessor::Element(kPaperFunction, paper),
                                          kAttributeExpansionId, &id) != S_OK)
        return result;
    const std::optional<Expansion> expansion = FindExpansion(
        *inkModel, id, CurrentOr(engine, kExpansionLevelFunction, kDefaultExpansionLevel));
    if (!expansion)
        return result;
    // The expansion is stored for a portrait page, so landscape swaps the two amounts. With across
    // 25 and down 40, a landscape page grows 4000 microns in width and 2500 in height.
    const bool landscape = orientation == kLandscapeElement;
    const LONG widthGrowth = (landscape ? expansion->down : expansion->across) * kMicronsPerTenthMm;
    const LONG heightGrowth = (landscape ? expansion->across : expansion->down) * kMicronsPerTenthMm;
    // Imageable area and extent grow by the same amount, which keeps the difference between them.
    area_.imageableWidth += widthGrowth;
    area_.extentWidth += widthGrowth;
    area_.imageableHeight += heightGrowth;
    area_.extentHeight += heightGrowth;
    return result;
}

HRESULT CPageImageableSizeInk::GetPageMargins(DWORD functionId, DWORD eid, RECT* margins)
{
    const HRESULT result = CPageImageableSizeCommon::GetPageMargins(functionId, eid, margins);
    if (FAILED(result))
        return result;
    UICore::CUICore* engine = Engine();
    if (engine && CurrentOr(engine, kBorderlessFunction, 0) == kOn)
        *margins = RECT{};
    return result;
}

} // namespace PTProvider
