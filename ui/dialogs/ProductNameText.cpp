/*
 * Reads the control's own text, appends the region from the data manager and sets the result back;
 * without a data manager or region the text is not touched.
 */
#include "ui/dialogs/ProductNameText.h"

#include <string>

#include "datamgr/DataManagerCommon.h"
#include "ui/framework/DataManagerUIView.h"

namespace UIProc {
namespace {

constexpr DWORD kRegionChars = 16;
constexpr int kTextChars = 128;

} // namespace

int CProductNameText::OnInit()
{
    auto* view = dynamic_cast<CDataManagerUIView*>(GetDataManager());
    DataMgr::CDataManagerCommon* dataManager = view ? view->Get() : nullptr;
    WCHAR region[kRegionChars] = {};
    // Without a region the template's name stands as it is.
    if (!dataManager || !dataManager->GetRegionString(region, kRegionChars))
        return 1;
    WCHAR name[kTextChars] = {};
    GetText(name, kTextChars);
    std::u16string text = std::u16string(name) + u" (" + region + u")";
    // The terminator takes one of the 128 places, so 127 characters stay; a longer text loses its
    // end, the closing bracket first.
    if (text.size() >= static_cast<std::size_t>(kTextChars))
        text.resize(kTextChars - 1);
    SetText(text.c_str());
    return 1;
}

} // namespace UIProc
