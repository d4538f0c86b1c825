// The ink line's sliders and the labels of the resolution levels.
//
// The density slider moves its function in steps of 5 per page and puts the
// companion density mode (207 for 208 and 209, else 204) to element 3 with
// every stored value.
//
// The resolution-level slider offers the levels 1 to M of the function's
// elements (M from the function's `max_advanced_level`) as positions 0 to
// M - 1. A position whose level no element has cannot be chosen: a step
// moves on to the next level that exists, and when none follows the thumb
// goes back to the last committed position. Each label of a level is shown
// only while an element has its level.
#pragma once

#include <optional>
#include <string>

#include "settings/NodeDataAccessor.h"
#include "ui/framework/controls/Slider.h"
#include "ui/framework/controls/Static.h"

namespace UIProc {

class CDensitySlider : public CSlider {
public:
    CDensitySlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
};

// The levels of the elements of one function.
class CResLevels {
public:
    // M from the function node; 0 without one.
    DWORD ReadMaxLevel(CComCtrl& control);
    DWORD GetMaxLevel() const { return maxLevel_; }
    // The element's level: `sub_advanced_level` while the current media
    // asks for it and the element has one, else `advanced_level`; 0 when it
    // has neither or the level is above M.
    DWORD LevelOf(CComCtrl& control, DWORD eid);
    // The first element of the list with the level, -1 when none.
    int ElementOfLevel(CComCtrl& control, const UICore::AccessorList& elements, DWORD level);

private:
    DWORD maxLevel_ = 0;
};

template <typename Base>
class CResLevelBase : public Base {
public:
    using Base::Base;

protected:
    CResLevels levels_;
};

class CResLevelSlider : public CResLevelBase<CSlider> {
public:
    CResLevelSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);

    int OnInit() override;
    int OnScroll(WORD code, WORD position) override;
    int GetValueName(std::u16string& text) override;
    int PositionToValue(int position) override;
    int ValueToPosition(int value) override;

    int GetCommittedPosition() const { return committed_; }

private:
    bool HasLevel(int position);
    // The track position the scroll code moves to past a position without
    // level; none when no level exists that way.
    std::optional<int> NextPositionWithLevel(WORD code, int position);
    UICore::AccessorList Elements();

    int committed_ = 0;
};

class CResLevelStatic : public CResLevelBase<CStatic> {
public:
    using CResLevelBase<CStatic>::CResLevelBase;

    int OnInit() override;
    int AdjustState(int state) override;

    bool IsLevelPresent() const { return levelPresent_ != 0; }

private:
    DWORD levelPresent_ = 0;
};

} // namespace UIProc
