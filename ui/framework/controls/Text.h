// An edit control bound to a string function. Every change of the edit text
// passes the filters (allowed or forbidden character ranges, forbidden
// characters, a maximum length in the unit of the function's element, a
// maximum line count); a change that fails them is undone at once with the
// caret put back where it stood, a change that passes is committed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/framework/ComCtrl.h"

namespace UIProc {

// How the character ranges are read.
namespace RangeMode {
inline constexpr int Forbidden = 0, Allowed = 1;
} // namespace RangeMode

// The units a maximum length counts in (the element's `unit`).
namespace LengthUnit {
inline constexpr DWORD Characters = 0, AnsiBytes = 2, Utf8Bytes = 3;
} // namespace LengthUnit

class CText : public CComCtrl, public IText {
public:
    using CharRange = std::pair<WCHAR, WCHAR>;

    CText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package);
    ~CText() override = default;

    DWORD GetControlType() override { return ControlType::Text; }
    int IsValueChanged() override;
    void LoadValue() override;
    int StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra) override;
    DWORD GetElementID() override { return 0; }
    int OnInit() override;
    int OnChange() override;
    int OnNotify(UINT) override { return 0; }

    virtual int GetMaxLength();
    virtual int GetMaxLines() { return 0; }

    // Reads and filters the edit text; 0 only when the text cannot be read.
    int ReadText(int* accepted, int ignoreLength);
    void AddAllowedCharRange(WCHAR first, WCHAR last);
    void SetSel(int start, int end, int noScroll);

    const std::u16string& GetAcceptedText() const { return accepted_; }
    int GetMaximumLength() const { return maxLength_; }
    void SetMaximumLength(int length) { maxLength_ = length; }
    void SetRangeMode(int mode) { rangeMode_ = mode; }
    void SetMaximumLines(int lines) { maxLines_ = lines; }
    void AddForbiddenChar(WCHAR c);
    void SetKeepSelection(int keep) { keepSelection_ = keep; }

protected:
    // 1 while a change is handled or a numeric text writes its own value.
    int changeGuard_ = 0;
    // The function's string, false when it cannot be read.
    bool ReadFunctionString(std::u16string& text);
    // The text the control shows for the function: the resource string its
    // value names (`data_rscid`), else the function's string; false when
    // neither can be read.
    bool ReadShownString(std::u16string& text);
    // The number of decimal digits of the value (1 for 0 to 9).
    static int DigitCount(LONG value);

private:
    bool RangesRefuse(const std::u16string& text) const;
    bool ForbiddenRefuses(const std::u16string& text) const;
    bool LengthRefuses(const std::u16string& text);
    bool LinesRefuse(const std::u16string& text) const;
    DWORD LengthUnitOfElement();

    int maxLines_ = 0;
    int maxLength_ = 0;
    int rangeMode_ = RangeMode::Allowed;
    std::unique_ptr<std::vector<CharRange>> ranges_;
    std::unique_ptr<std::vector<WCHAR>> forbidden_;
    std::u16string accepted_;
    int keepSelection_ = 0;
};

} // namespace UIProc
