#include "ui/pages/ResQualityName.h"

#include <algorithm>
#include <array>
#include <string>

#include "api/devmode/QualityNames.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"
#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {
namespace {

// The record the product lines fill, in the terms the quality names read.
DevmodeAPI::SQualityNameTable AsTable(const std::array<WORD, QualityNameField::Count>& record)
{
    namespace F = QualityNameField;
    DevmodeAPI::SQualityNameTable table;
    table.customQualityDialogId = record[F::CustomQualityDialog];
    table.stringId1 = record[F::String1];
    table.stringId2 = record[F::String2];
    table.levelNames = record.data() + F::LevelNames;
    table.levelNameCount = record[F::LevelNameCount];
    table.secondLevelNames = record.data() + F::SecondLevelNames;
    table.secondLevelNameCount = record[F::SecondLevelNameCount];
    table.stringId3 = record[F::String3];
    table.customQualityStringId = record[F::CustomQualityString];
    table.lineStringId = record[F::LineString];
    return table;
}

} // namespace

void CResQualityName::LoadValue()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    DataMgr::CDataManagerCommon* lineData = LineDataManagerOf(*this);
    if (!manager || !lineData)
        return;
    std::array<WORD, QualityNameField::Count> record{};
    manager->GetQualityNameTable(record);
    // The lists hold at most their fixed length, whatever a count says.
    for (const std::size_t count : {QualityNameField::LevelNameCount, QualityNameField::SecondLevelNameCount})
        record[count] = std::min<WORD>(record[count], QualityNameField::ListLength);
    std::u16string text;
    if (DevmodeAPI::FormatQualityName(&text, 0, CurrentValue(), lineData, AsTable(record)))
        SetText(text.c_str());
}

} // namespace UIProc
