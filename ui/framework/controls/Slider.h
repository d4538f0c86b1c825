// A track bar bound to one function. An integer function runs from its
// minimum to its maximum in steps of its unit; a list function has one
// position per selectable element, in list order. In a right-to-left dialog
// the track is mirrored unless the node's flag forbids it. A slider text
// coupled with it shows and edits its value.
#pragma once

#include "settings/NodeDataAccessor.h"
#include "ui/framework/ComCtrl.h"

namespace UIProc {

class CNumericText;

// A slider node whose flag has this bit is not mirrored in right-to-left
// dialogs.
inline constexpr DWORD kSliderNoMirror = 0x4;

class CSlider : public CComCtrl, public ISlider {
public:
    CSlider(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package, int pageMultiplier);
    ~CSlider() override = default;

    DWORD GetControlType() override { return ControlType::Slider; }
    int OnInit() override;
    void LoadValue() override;
    int IsValueChanged() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    int OnScroll(WORD code, WORD position) override;

    virtual int PositionToValue(int position);
    virtual int ValueToPosition(int value);
    // The track's range; a linked slider text gets the value range.
    virtual void SetRange(int minimum, int maximum);

    void SetBuddyText(CNumericText* text) { buddy_ = text; }
    CNumericText* GetBuddyText() const { return buddy_; }
    bool IsNoMirror() const { return noMirror_ != 0; }
    bool IsMirrored();
    int GetPageMultiplier() const { return pageMultiplier_; }
    int GetStep() const { return step_; }
    const UICore::AccessorList& GetElements() const { return elements_; }

protected:
    // Page and line sizes from the step, the tick at 0 and, mirrored, the
    // track turned round.
    void FinishTrack();
    bool IsListFunction();

private:
    CNumericText* buddy_ = nullptr;
    int scrollGuard_ = 0;
    int pageMultiplier_ = 5;
    int lineMultiplier_ = 1;
    int noMirror_ = 0;
    int step_ = 1;
    UICore::AccessorList elements_;

    friend class CLevelSlider;
};

// A track over a list function whose positions are the element ids
// themselves, from the smallest to the largest.
class CLevelSlider : public CSlider {
public:
    using CSlider::CSlider;
    int OnInit() override;
};

} // namespace UIProc
