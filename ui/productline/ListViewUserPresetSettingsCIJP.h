// The ink line's preset settings list: a fixed set of functions whose rows
// appear only when the current settings or the selected user preset make
// them meaningful, with the line's own titles and value texts.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/framework/controls/ListView.h"

class IUIResource;

namespace UICore {
class CUICore;
}

namespace UIProc {

class IUserPresetSelection;

class CListViewUserPresetSettingsCIJP : public CListView {
public:
    CListViewUserPresetSettingsCIJP(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override { return 0; }
    int StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD) override { return 1; }

    int GetCurrentTitle(DWORD functionId, std::u16string& title);
    int GetPresetTitle(DWORD functionId, DWORD presetId, std::u16string& title);
    void GetCurrentValueText(DWORD functionId, std::u16string& text);
    void GetPresetValueText(DWORD functionId, DWORD presetId, std::u16string& text);
    int GetUserPresetValueText(DWORD presetId, DWORD functionId, std::u16string& text);
    // The quality mode's name from the quality-name table; "-" without one.
    std::u16string GetQualityName(DWORD quality);
    int IsRowAllowed(DWORD functionId);
    // The first element of the media function marked in its flag word; 0 when none.
    DWORD FindMarkedMediaElement();

    const std::vector<DWORD>& ShownRows() const { return shown_; }

private:
    IUserPresetSelection* Selection();
    DWORD Current(DWORD id);
    // The preset's element (or value) of the function, when it names one.
    bool Entry(DWORD functionId, DWORD* value) const;
    DWORD EntryOr(DWORD functionId, DWORD fallback) const;
    void RecordEntries(DWORD presetId);
    bool IsRightToLeft();
    std::u16string UiString(UINT id);
    std::u16string FunctionName(DWORD functionId);
    std::u16string ElementName(DWORD functionId, DWORD eid);
    std::u16string ValueText(DWORD functionId);
    std::u16string Parenthesized(const std::u16string& text, const std::u16string& inner);
    std::u16string WithPercent(const std::u16string& text);
    bool IsMarkedMedia(DWORD functionId, DWORD eid);
    std::u16string MarkedMediaName();
    // The title of a row by the table both sides share; marks the row.
    int Title(DWORD functionId, bool presetSide, const std::function<bool(DWORD, DWORD*)>& value,
              std::u16string& title);
    void SetCell(int row, int column, const std::u16string& text);

    std::vector<DWORD> shown_;
    UICore::CUICore* engine_ = nullptr;
    IUIResource* resources_ = nullptr;
    bool hasElement3In6_ = false;
    std::map<DWORD, bool> currentMarks_;
    std::map<DWORD, bool> presetMarks_;
    std::map<DWORD, DWORD> entries_;
};

} // namespace UIProc
