/*
 * Filters what is typed into an edit control and moves accepted text between the control and a
 * string function. OnChange calls ReadText, which either takes the edit's text into accepted_ or
 * puts accepted_ back into the edit; accepted changes are then committed. StoreValue and
 * IsValueChanged work from accepted_, not from the edit window. LoadValue writes the function's
 * text into the edit and relies on the change notification to bring it into accepted_. Limits come
 * from OnInit or the setters, and a limit of 0 switches its filter off.
 */
#include "ui/framework/controls/Text.h"

#include <algorithm>
#include <cstdlib>

#include "platform/WideString.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// Element attributes the texts read.
constexpr SHORT kUnitAttribute = 25;
constexpr SHORT kDataResourceAttribute = 35;
constexpr WCHAR kLastSingleWidth = 0x00FF;
constexpr DWORD kResourceStringChars = 1024;

// Passing the length leaves the terminator out of the count. Empty text returns early because
// WideCharToMultiByte fails on a length of 0.
int ByteCount(UINT codePage, const std::u16string& text)
{
    if (text.empty())
        return 0;
    return WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
}

} // namespace

CText::CText(CDialogCommon* dialog, UIRes::CUSTControlInfo* node, CUIDataPackageCommon* package)
    : CComCtrl(dialog, node, package)
{
}

// The sign is not counted: -250 gives 3. Widening to long long first keeps the absolute value of
// the smallest LONG in range.
int CText::DigitCount(LONG value)
{
    int digits = 1;
    for (long long rest = std::llabs(static_cast<long long>(value)); rest >= 10; rest /= 10)
        ++digits;
    return digits;
}

void CText::AddAllowedCharRange(WCHAR first, WCHAR last)
{
    if (!ranges_)
        ranges_ = std::make_unique<std::vector<CharRange>>();
    ranges_->emplace_back(first, last);
}

void CText::AddForbiddenChar(WCHAR c)
{
    if (!forbidden_)
        forbidden_ = std::make_unique<std::vector<WCHAR>>();
    forbidden_->push_back(c);
}

void CText::SetSel(int start, int end, int noScroll)
{
    SendMessageW(GetHwnd(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    if (!noScroll)
        SendMessageW(GetHwnd(), EM_SCROLLCARET, 0, 0);
}

// ---- Filters ----

bool CText::RangesRefuse(const std::u16string& text) const
{
    if (!ranges_ || ranges_->empty())
        return false;
    for (const WCHAR c : text) {
        const bool inRange = std::any_of(ranges_->begin(), ranges_->end(),
                                         [c](const CharRange& r) { return r.first <= c && c <= r.second; });
        // In Allowed mode a character outside the ranges refuses the text, in Forbidden mode one
        // inside does. With the range 0 to 9, "12a" fails in the first mode at the a and in the
        // second at the 1.
        if (inRange != (rangeMode_ == RangeMode::Allowed))
            return true;
    }
    return false;
}

bool CText::ForbiddenRefuses(const std::u16string& text) const
{
    if (!forbidden_ || forbidden_->empty())
        return false;
    return std::any_of(text.begin(), text.end(), [this](WCHAR c) {
        return std::find(forbidden_->begin(), forbidden_->end(), c) != forbidden_->end();
    });
}

DWORD CText::LengthUnitOfElement()
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    DWORD unit = 0;
    if (!engine || engine->GetAttribute(UICore::CNodeDataAccessor::Element(GetFid(), GetElementID()), kUnitAttribute,
                                        &unit) != S_OK)
        return LengthUnit::Characters;
    return unit;
}

bool CText::LengthRefuses(const std::u16string& text)
{
    if (maxLength_ == 0)
        return false;
    const auto limit = static_cast<long long>(maxLength_);
    long long count = 0;
    switch (const DWORD unit = LengthUnitOfElement()) {
    case LengthUnit::Characters: count = static_cast<long long>(text.size()); break;
    case LengthUnit::AnsiBytes:
    case LengthUnit::Utf8Bytes: {
        const int bytes = ByteCount(unit == LengthUnit::AnsiBytes ? CP_ACP : CP_UTF8, text);
        // A non-empty text that converts to no bytes has failed to convert and is refused, as its
        // length is unknown.
        if (bytes <= 0 && !text.empty())
            return true;
        count = bytes;
        break;
    }
    // Other units count characters above U+00FF as two: an a and U+3042 make 3, where UTF-8 bytes
    // would make 4.
    default:
        for (const WCHAR c : text)
            count += c > kLastSingleWidth ? 2 : 1;
        break;
    }
    return count > limit;
}

bool CText::LinesRefuse(const std::u16string& text) const
{
    if (maxLines_ == 0)
        return false;
    // A trailing line break opens one more line, so an a followed by CR LF counts as 2.
    int lines = 1;
    for (std::size_t at = text.find(u"\r\n"); at != std::u16string::npos; at = text.find(u"\r\n", at + 2))
        ++lines;
    return lines > maxLines_;
}

int CText::ReadText(int* accepted, int ignoreLength)
{
    const int length = GetWindowTextLengthW(GetHwnd());
    if (length <= 0) {
        accepted_.clear();
        *accepted = 1;
        return 1;
    }
    std::u16string buffer(static_cast<std::size_t>(length) + 1, u'\0');
    GetText(buffer.data(), length + 1);
    // GetWindowTextLengthW may report more than the text holds, so the buffer is cut at the
    // terminator.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(GetHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool refused = RangesRefuse(buffer) || ForbiddenRefuses(buffer) || (!ignoreLength && LengthRefuses(buffer)) ||
                         LinesRefuse(buffer);
    if (refused) {
        // The caret goes back where it stood before the refused keystroke.
        SetText(accepted_.c_str());
        // With "123" accepted, an x typed after the 2 gives length 4 and caret 3; the shift of 3 -
        // 4 = -1 puts the caret back at 2.
        const int shift = static_cast<int>(accepted_.size()) - length;
        SendMessageW(GetHwnd(), EM_SETSEL, static_cast<WPARAM>(static_cast<int>(start) + shift),
                     static_cast<LPARAM>(static_cast<int>(end) + shift));
        *accepted = 0;
        return 1;
    }
    accepted_ = buffer;
    *accepted = 1;
    return 1;
}

int CText::OnChange()
{
    if (changeGuard_)
        return 1;
    // Putting refused text back, or a commit that rewrites the edit, can raise another change
    // notification; the guard makes that nested call return at once. It has to be cleared on the
    // way out, or later typing would be ignored.
    changeGuard_ = 1;
    int accepted = 0;
    const int read = ReadText(&accepted, 0);
    if (read && accepted) {
        DWORD start = 0;
        DWORD end = 0;
        // The selection is taken before the commit, which may rewrite the edit, and restored after
        // it.
        if (keepSelection_)
            SendMessageW(GetHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        CommitUserChange(nullptr);
        if (keepSelection_)
            SetSel(static_cast<int>(start), static_cast<int>(end), 0);
    }
    changeGuard_ = 0;
    return read ? 1 : 0;
}

// ---- Values ----

bool CText::ReadFunctionString(std::u16string& text)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    // The first call asks for the size alone, the second fills a buffer of that size; a size of 0
    // counts as unreadable.
    DWORD size = 0;
    if (!engine || engine->GetStringValue(GetFid(), nullptr, 0, &size, 0) != S_OK || size == 0)
        return false;
    std::u16string buffer(size, u'\0');
    if (engine->GetStringValue(GetFid(), buffer.data(), size, nullptr, 0) != S_OK)
        return false;
    text.assign(buffer.c_str());
    return true;
}

bool CText::ReadShownString(std::u16string& text)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    if (!engine)
        return false;
    DWORD resourceId = 0;
    engine->GetAttribute(UICore::CNodeDataAccessor::Element(GetFid(), GetElementID()), kDataResourceAttribute,
                         &resourceId);
    // Once a resource is named, a failure to load it returns false rather than falling back to the
    // function's string.
    if (resourceId != 0) {
        IUIResource* resources = data->GetUIResource();
        WCHAR buffer[kResourceStringChars] = {};
        if (!resources || !resources->GetString(resourceId, buffer, kResourceStringChars))
            return false;
        text = buffer;
        return true;
    }
    return ReadFunctionString(text);
}

void CText::LoadValue()
{
    std::u16string text = accepted_;
    if (!ReadShownString(text))
        return;
    // The edit's change notification filters the text and accepts it.
    if (text != accepted_ && GetDialog())
        SetDlgItemTextW(GetDialog()->GetHwnd(), static_cast<int>(GetCtrlID()), text.c_str());
}

int CText::IsValueChanged()
{
    // A text the function takes from the resources (a built-in stamp's) is
    // shown as that text: showing it is no change of the function.
    std::u16string stored;
    // Without a function or a readable text to compare with, the control counts as changed.
    if (GetFid() == 0 || !ReadShownString(stored))
        return 1;
    return accepted_ != stored ? 1 : 0;
}

int CText::StoreValue(DWORD, std::vector<DWORD>* messages, DWORD, DWORD, DWORD)
{
    UICore::CUICore* engine = GetDataManager() ? GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    // The length passed includes the terminator: "abc" is handed over as 4.
    return engine->SetStringValue(GetFid(), accepted_.c_str(), static_cast<DWORD>(accepted_.size() + 1), messages, 0) ==
                   S_OK
               ? 1
               : 0;
}

int CText::GetMaxLength()
{
    CUIProcManagerCommon* manager = GetUIProcManager();
    DWORD minimum = 0;
    DWORD maximum = 0;
    if (!manager || !manager->GetDataManager() ||
        !manager->GetStringLengthRange(GetFid(), GetElementID(), &minimum, &maximum))
        return 0;
    return static_cast<int>(maximum);
}

int CText::OnInit()
{
    // A result of 0 means that no limit is known and keeps one set earlier through
    // SetMaximumLength.
    const int length = GetMaxLength();
    if (length > 0)
        maxLength_ = length;
    const int lines = GetMaxLines();
    if (lines > 0)
        maxLines_ = lines;
    return 1;
}

} // namespace UIProc
