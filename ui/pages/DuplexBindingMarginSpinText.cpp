#include "ui/pages/DuplexBindingMarginSpinText.h"

#include <algorithm>

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WinUser.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/pages/LayoutRules.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr int kInchDecimals = 2;
constexpr int kMmDecimals = 1;
constexpr int kTextChars = 64;
constexpr int kTitleChars = 256;

} // namespace

LONG TenthsMmToHundredthsInch(LONG x)
{
    if (x == 0)
        return 0;
    return x > 0 ? (100 * x + 127) / 254 : -((127 - 100 * x) / 254);
}

LONG HundredthsInchToTenthsMm(LONG y)
{
    if (y == 0)
        return 0;
    return y > 0 ? (254 * y + 50) / 100 : -((50 - 254 * y) / 100);
}

CDuplexBindingMarginSpinText::CDuplexBindingMarginSpinText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                           WORD upDownId, WORD partnerId, CUIDataPackageCommon* package)
    : CDecimalSpinText(dialog, node, upDownId, package), partnerId_(partnerId)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return;
    engine->GetIntValue(GetFid(), &mm_, &mmMin_, &mmMax_, 0);
    settled_ = mm_;
    inchValue_ = TenthsMmToHundredthsInch(mm_);
    inchMin_ = TenthsMmToHundredthsInch(mmMin_);
    inchMax_ = TenthsMmToHundredthsInch(mmMax_);
}

int CDuplexBindingMarginSpinText::UnitDecimals() const { return inch_ ? kInchDecimals : kMmDecimals; }

std::u16string CDuplexBindingMarginSpinText::Format(LONG value)
{
    std::u16string text;
    FormatScaledNumber(value, text, -UnitDecimals());
    return text;
}

std::u16string CDuplexBindingMarginSpinText::WindowText()
{
    std::u16string buffer(kTextChars, u'\0');
    GetText(buffer.data(), kTextChars);
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

LONG CDuplexBindingMarginSpinText::ParseWindowText()
{
    LONG value = 0;
    ParseScaledNumber(WindowText(), &value, UnitDecimals());
    return value;
}

CDuplexBindingMarginSpinText::TypedMargin CDuplexBindingMarginSpinText::ParseTyped(const std::u16string& text,
                                                                                   LONG& value)
{
    std::u16string separator = u".";
    if (IUIResource* resources = GetDataManager() ? GetDataManager()->GetUIResource() : nullptr)
        resources->GetSeparator(separator);
    std::size_t at = text.empty() || text[0] != u'-' ? 0 : 1;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        ++digits;
    if (at < text.size() && !separator.empty() && text.compare(at, separator.size(), separator) == 0) {
        at += separator.size();
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
            ++digits;
    }
    if (at != text.size() || digits == 0)
        return TypedMargin::NotANumber;
    value = 0;
    return ParseScaledNumber(text, &value, UnitDecimals()) ? TypedMargin::Margin : TypedMargin::BeyondAnyMargin;
}

void CDuplexBindingMarginSpinText::RefuseTyped(const std::u16string& why)
{
    WCHAR title[kTitleChars] = {};
    HWND owner = GetDialog() ? GetDialog()->GetHwnd() : nullptr;
    if (owner)
        GetWindowTextW(owner, title, kTitleChars);
    const std::u16string unit = inch_ ? u" in." : u" mm";
    const std::u16string text = why + u" Type a binding margin from " + Format(Minimum()) + unit + u" to " +
                                Format(Maximum()) + unit + u".";
    MessageBoxW(owner, text.c_str(), title, MB_OK | MB_ICONERROR);
    SetText(Format(Kept()).c_str());
    SetPos(Kept());
}

// What was typed is shown as typed (the field is not cut to the length of
// the range's numbers), and taken only when it is a margin in range. More
// decimals than the unit shows are rounded to its decimals (2.55 mm is
// 2.6 mm), halves away from zero.
int CDuplexBindingMarginSpinText::ApplyText(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    const std::u16string text = WindowText();
    if (text != Format(Kept())) {
        LONG typed = 0;
        const TypedMargin parsed = ParseTyped(text, typed);
        if (parsed == TypedMargin::NotANumber) {
            RefuseTyped(u"The binding margin \"" + text + u"\" is not a number.");
            return 1;
        }
        if (parsed == TypedMargin::BeyondAnyMargin || typed < Minimum() || typed > Maximum()) {
            // A number no margin can hold is named as typed.
            RefuseTyped(u"A binding margin of " + (parsed == TypedMargin::Margin ? Format(typed) : text) +
                        (inch_ ? u" in." : u" mm") + u" is outside the range the printer binds with.");
            return 1;
        }
        SetPos(typed);
        SetText(Format(typed).c_str());
    }
    CommitUserChange(nullptr);
    return 1;
}

// Another control of the sheet bound to the same function (the margin of the
// main page and of the two-sided dialog) may have written a margin at its own
// OK: while no margin was chosen here, the one in the settings is shown.
void CDuplexBindingMarginSpinText::AdoptSettledMargin()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    LONG now = 0;
    if (!engine || mm_ != settled_ || engine->GetIntValue(GetFid(), &now, nullptr, nullptr, 0) != S_OK ||
        now == settled_)
        return;
    settled_ = now;
    mm_ = now;
    inchValue_ = std::clamp<LONG>(TenthsMmToHundredthsInch(now), inchMin_, std::max(inchMin_, inchMax_));
}

void CDuplexBindingMarginSpinText::LoadValue()
{
    AdoptSettledMargin();
    inch_ = ItemValue(GetDataManager(), LayoutFid::MarginUnit) == 1 ? 1 : 0;
    SetRange(Minimum(), Maximum());
    SetDecimals(UnitDecimals());
    // Room for whatever is typed: a text cut while it is typed would be
    // taken for another number.
    SetMaximumLength(kTextChars - 1);
    SetPos(Kept());
    SetText(Format(Kept()).c_str());
}

// An arrow click steps from the number the user typed, not from the kept
// margin.
int CDuplexBindingMarginSpinText::OnDeltaPos(WORD code, WORD)
{
    if (code == SB_THUMBPOSITION) {
        const LONG typed = ParseWindowText();
        SetPos(std::clamp<LONG>(GetPos() + typed - Kept(), Minimum(), std::max(Minimum(), Maximum())));
    }
    return CommitUserChange(nullptr);
}

int CDuplexBindingMarginSpinText::IsValueChanged()
{
    std::u16string text(kTextChars, u'\0');
    GetText(text.data(), kTextChars);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return GetPos() == Kept() && text == Format(Kept()) ? 0 : 1;
}

int CDuplexBindingMarginSpinText::StoreValue(DWORD, std::vector<DWORD>*, DWORD, DWORD, DWORD)
{
    const LONG position = GetPos();
    SetMargin(position);
    if (ItemValue(GetDataManager(), LayoutFid::BindingSwitch) == 1 && GetDialog()) {
        if (auto* partner = dynamic_cast<CDuplexBindingMarginSpinText*>(GetDialog()->FindControl(partnerId_)))
            partner->SetMargin(position);
    }
    return 1;
}

// Writes the margin chosen here; a margin nobody changed here leaves the
// settings alone, so that it does not undo the margin another control of the
// sheet wrote at its OK. A number typed and not yet taken (the focus never
// left the field: the sheet's OK does not take it) is taken first.
int CDuplexBindingMarginSpinText::OnOK()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    if (GetHwnd() && IsValueChanged())
        ApplyText(0, nullptr, 0, 0, 0);
    if (mm_ == settled_)
        return 1;
    if (engine->SetIntValue(GetFid(), mm_, nullptr, 0) < 0)
        return 0;
    settled_ = mm_;
    return 1;
}

int CDuplexBindingMarginSpinText::SetMargin(LONG value)
{
    if (inch_) {
        inchValue_ = value;
        mm_ = std::clamp<LONG>(HundredthsInchToTenthsMm(value), mmMin_, std::max(mmMin_, mmMax_));
    } else {
        mm_ = value;
        inchValue_ = std::clamp<LONG>(TenthsMmToHundredthsInch(value), inchMin_, std::max(inchMin_, inchMax_));
    }
    return 1;
}

} // namespace UIProc
