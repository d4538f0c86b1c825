/*
 * Presents the flat quality-name record as the pointers and counts the driver API reads, and looks
 * up the name id of a single quality level.
 */
#include "ui/productline/QualityNameTable.h"

#include <algorithm>

namespace UIProc {

DevmodeAPI::SQualityNameTable AsQualityNameTable(const std::array<WORD, QualityNameField::Count>& record)
{
    namespace F = QualityNameField;
    // Without the cap, a count larger than ListLength would lead readers of the table past the end
    // of the list.
    const auto listCount = [&record](std::size_t field) {
        return std::min<WORD>(record[field], static_cast<WORD>(F::ListLength));
    };
    DevmodeAPI::SQualityNameTable table;
    table.customQualityDialogId = record[F::CustomQualityDialog];
    table.stringId1 = record[F::String1];
    table.stringId2 = record[F::String2];
    table.levelNames = &record[F::LevelNames];
    table.levelNameCount = listCount(F::LevelNameCount);
    table.secondLevelNames = &record[F::SecondLevelNames];
    table.secondLevelNameCount = listCount(F::SecondLevelNameCount);
    table.stringId3 = record[F::String3];
    table.customQualityStringId = record[F::CustomQualityString];
    table.lineStringId = record[F::LineString];
    return table;
}

WORD QualityLevelNameId(const std::array<WORD, QualityNameField::Count>& record, DWORD quality,
                        DataMgr::CDataManagerCommon* dataManager)
{
    // The negative test comes before the cast, which would turn -1 into a huge index. The upper
    // bound is the list's fixed length, not the count stored in the record.
    LONG index = -1;
    if (!DevmodeAPI::GetQualityLevelIndex(&index, quality, dataManager) || index < 0 ||
        static_cast<std::size_t>(index) >= QualityNameField::ListLength)
        return 0;
    return record[QualityNameField::LevelNames + static_cast<std::size_t>(index)];
}

} // namespace UIProc
