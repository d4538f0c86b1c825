/*
 * Shows the name of the current quality, which FormatQualityName builds from the manager's name
 * table and the line data manager. Without a manager, without line data or when formatting fails,
 * the control's text stays as it was.
 */
#include "ui/pages/ResQualityName.h"

#include <array>
#include <string>

#include "api/devmode/QualityNames.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "ui/pages/PrintSettingIds.h"
#include "ui/productline/QualityNameTable.h"
#include "ui/productline/UIProcManagerLine.h"

namespace UIProc {

void CResQualityName::LoadValue()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    DataMgr::CDataManagerCommon* lineData = LineDataManagerOf(*this);
    if (!manager || !lineData)
        return;
    std::array<WORD, QualityNameField::Count> record{};
    manager->GetQualityNameTable(record);
    std::u16string text;
    if (DevmodeAPI::FormatQualityName(&text, 0, CurrentValue(), lineData, AsQualityNameTable(record)))
        SetText(text.c_str());
}

} // namespace UIProc
