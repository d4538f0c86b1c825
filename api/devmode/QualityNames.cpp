/*
 * Builds the display name of a print quality from what the data manager's engine and string
 * resources report. FormatQualityName drives the work: it finds the resolution that recommends the
 * quality, then, in region J only, the quality's level index, and joins the two strings it loads.
 * The engine is asked afresh on each call, so results follow the settings of the moment. The two
 * lookups return 1 even when nothing matched; only the out value (0 for the resolution, -1 for the
 * level) tells that apart.
 */
#include "api/devmode/QualityNames.h"

#include <algorithm>
#include <vector>

#include "datamgr/DataManagerCommon.h"
#include "datamgr/MessageConditions.h"
#include "settings/UICoreDataValidater.h"
#include "uires/UIResource.h"

namespace DevmodeAPI {

namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kResolutionFunction = 3, kQualityFunction = 5, kMediaFunction = 1, kMediaCheckFunction = 201;
constexpr SHORT kFlagAttribute = 27, kAdvancedLevel = 143, kSubAdvancedLevel = 148;
constexpr DWORD kSubLevelFlag = 0x4000000;
constexpr DWORD kMediaCheckSummaryBit = 0x40;
constexpr DWORD kRegionChars = 32;

// clang-format off
constexpr WORD kLevelNames[] = {10280, 10281, 10282, 10283, 10284, 10310, 10311, 10312};
constexpr WORD kRegionJLevelNames[] = {10285, 10286, 10287, 10288, 10289, 10313, 10314, 10315};
// clang-format on

bool ReadAttribute(UICore::CUICore& engine, const CNodeDataAccessor& node, SHORT attribute, LONG* value)
{
    return engine.GetAttribute(node, attribute, value) == S_OK;
}

} // namespace

SQualityNameTable MakeQualityNameTable(bool inkLine)
{
    SQualityNameTable table;
    table.customQualityDialogId = 5720;
    table.stringId1 = 5721;
    table.stringId2 = 5722;
    table.levelNames = kLevelNames;
    table.levelNameCount = static_cast<WORD>(std::size(kLevelNames));
    table.secondLevelNames = kRegionJLevelNames;
    table.secondLevelNameCount = static_cast<WORD>(std::size(kRegionJLevelNames));
    table.stringId3 = 10306;
    table.customQualityStringId = 10307;
    table.lineStringId = inkLine ? 5737 : 0;
    return table;
}

int FindResolutionElementForQuality(DWORD* element, DWORD quality, DataMgr::CDataManagerCommon* dataManager)
{
    if (element == nullptr) {
        return 0;
    }
    *element = 0;
    UICore::CUICoreDataValidater* engine = dataManager != nullptr ? dataManager->GetUICore() : nullptr;
    UICore::AccessorList resolutions;
    if (engine == nullptr || engine->GetElementList(kResolutionFunction, &resolutions, 0) != S_OK) {
        return 0;
    }
    for (const CNodeDataAccessor& resolution : resolutions) {
        // Element 0 could not be told from the 0 that means no match, so it is passed over
        // together with elements that are not selectable.
        if (resolution.id2 == 0 || engine->GetElementState(resolution, 0, nullptr) != UICore::NodeState::Selectable) {
            continue;
        }
        DWORD recommended = 0;
        // One failed query ends the whole search with 0 instead of moving on to the next
        // resolution.
        if (engine->GetRecommendedElementId(resolution, kQualityFunction, &recommended) != S_OK) {
            return 0;
        }
        // The first match in list order wins when several resolutions recommend the same quality.
        if (recommended == quality) {
            *element = resolution.id2;
            break;
        }
    }
    DataMgr::CLogPrinterCommon* summary = dataManager->GetLogPrinter();
    const DWORD flags = summary != nullptr ? summary->PrinterCapsCommon() : 0;
    // With the summary bit set, a match stands only if the value it recommends for function 201 is
    // the one now in force. If the chosen resolution recommends 7 while the function holds 5, the
    // element goes back to 0 and the call still returns 1. A failed query leaves the match
    // standing.
    if ((flags & kMediaCheckSummaryBit) != 0 && *element != 0) {
        DWORD media = 0;
        const CNodeDataAccessor chosen = CNodeDataAccessor::Element(kResolutionFunction, *element);
        if (engine->GetRecommendedElementId(chosen, kMediaCheckFunction, &media) == S_OK &&
            media != dataManager->GetItemValue(kMediaCheckFunction)) {
            *element = 0;
        }
    }
    return 1;
}

int GetQualityLevelIndex(LONG* index, DWORD quality, DataMgr::CDataManagerCommon* dataManager)
{
    if (index == nullptr) {
        return 0;
    }
    *index = -1;
    UICore::CUICoreDataValidater* engine = dataManager != nullptr ? dataManager->GetUICore() : nullptr;
    if (engine == nullptr) {
        return 0;
    }
    const CNodeDataAccessor qualityNode = CNodeDataAccessor::Element(kQualityFunction, quality);
    DWORD media = 0;
    LONG mediaFlag = 0, level = 0;
    // Three sources are tried in order: attribute 148 when the current element of function 1
    // carries the flag bit, then attribute 143, then the position in the list. Both attributes
    // count from 1, so a stored 3 becomes index 2 and a stored 0 becomes -1, no level.
    if (engine->GetCurrentElementId(kMediaFunction, &media, 0) == S_OK &&
        ReadAttribute(*engine, CNodeDataAccessor::Element(kMediaFunction, media), kFlagAttribute, &mediaFlag) &&
        (static_cast<DWORD>(mediaFlag) & kSubLevelFlag) != 0 &&
        ReadAttribute(*engine, qualityNode, kSubAdvancedLevel, &level)) {
        *index = level - 1;
        return 1;
    }
    if (ReadAttribute(*engine, qualityNode, kAdvancedLevel, &level)) {
        *index = level - 1;
        return 1;
    }
    UICore::AccessorList qualities;
    if (engine->GetElementList(kQualityFunction, &qualities, 0) != S_OK) {
        return 0;
    }
    // Only selectable qualities advance the position: in a list of 4, 5 and 6 where 5 is not
    // selectable, 6 gets index 1. A quality that is not met leaves the index at -1.
    LONG position = 0;
    for (const CNodeDataAccessor& node : qualities) {
        if (engine->GetElementState(node, 0, nullptr) != UICore::NodeState::Selectable) {
            continue;
        }
        if (node.id2 == quality) {
            *index = position;
            break;
        }
        ++position;
    }
    return 1;
}

int IsRegionCodeJ(DataMgr::CDataManagerCommon* dataManager)
{
    WCHAR region[kRegionChars] = {};
    if (dataManager == nullptr || dataManager->GetRegionString(region, kRegionChars) == 0) {
        return 0;
    }
    // The view built next runs to the first zero, so the last slot is forced to zero to keep it
    // inside the array whatever the call wrote.
    region[kRegionChars - 1] = 0;
    return std::u16string_view(region) == u"J" ? 1 : 0;
}

int FormatQualityName(std::u16string* text, DWORD, DWORD quality, DataMgr::CDataManagerCommon* dataManager,
                      const SQualityNameTable& table)
{
    if (text == nullptr) {
        return 0;
    }
    text->clear();
    IUIResource* resources = dataManager != nullptr ? dataManager->GetUIResource() : nullptr;
    if (resources == nullptr || dataManager->GetFilePathManager() == nullptr) {
        return 0;
    }
    DWORD resolution = 0;
    if (FindResolutionElementForQuality(&resolution, quality, dataManager) == 0) {
        return 0;
    }
    // Outside region J the level stays -1, which leaves the level name empty and the resolution
    // name alone.
    LONG level = -1;
    if (IsRegionCodeJ(dataManager) != 0 && GetQualityLevelIndex(&level, quality, dataManager) == 0) {
        return 0;
    }
    std::u16string resolutionName;
    if (resolution != 0) {
        resources->GetElementName(kResolutionFunction, resolution, resolutionName);
    }
    std::u16string levelName;
    // The level comes from engine data, so both ends are checked before it indexes the list: with
    // eight names, 7 is the last usable index. An id of 0 counts as no name.
    if (level >= 0 && table.levelNames != nullptr && level < table.levelNameCount && table.levelNames[level] != 0) {
        resources->LoadString(table.levelNames[level], levelName);
    }
    // Level "Fine" with resolution "600" gives "Fine(600)"; with only one of them, that one stands
    // alone. With neither, the text is empty and the result still 1.
    if (!levelName.empty() && !resolutionName.empty()) {
        *text = levelName + u"(" + resolutionName + u")";
    } else {
        *text = !resolutionName.empty() ? resolutionName : levelName;
    }
    return 1;
}

HRESULT HasQualityModeWithoutResolution(DataMgr::CDataManagerCommon* dataManager, DWORD* flag)
{
    UICore::CUICoreDataValidater* engine = dataManager != nullptr ? dataManager->GetUICore() : nullptr;
    if (engine == nullptr || flag == nullptr) {
        return E_FAIL;
    }
    *flag = 0;
    UICore::AccessorList resolutions;
    if (DataMgr::GatherItemAccessors(kResolutionFunction, &resolutions, 0, 0, engine) == 0) {
        return E_FAIL;
    }
    std::vector<DWORD> recommended;
    for (const CNodeDataAccessor& resolution : resolutions) {
        DWORD quality = 0;
        // A resolution whose query fails is left out of the list here and does not end the search.
        // Duplicates do no harm, since the list is only searched.
        if (resolution.id2 != 0 && engine->GetRecommendedElementId(resolution, kQualityFunction, &quality) == S_OK) {
            recommended.push_back(quality);
        }
    }
    UICore::AccessorList qualities;
    if (DataMgr::GatherItemAccessors(kQualityFunction, &qualities, 0, 0, engine) == 0) {
        return E_FAIL;
    }
    for (const CNodeDataAccessor& quality : qualities) {
        // One quality without a match is enough: qualities 1, 2 and 3 against recommendations 1
        // and 3 set the flag because of 2.
        if (std::find(recommended.begin(), recommended.end(), quality.id2) == recommended.end()) {
            *flag = 1;
        }
    }
    return S_OK;
}

} // namespace DevmodeAPI
