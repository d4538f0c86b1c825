/*
 * Maps button codes to placeholders and fits a placeholder into the stamp text as a separate line.
 * CStampSecurityStrDlgButton::OnClick drives it: it opens the dialog, whose buttons end it with
 * their code, looks the code up, edits a copy of the stored text and writes it back to the engine.
 * The caret and the controls are updated only after that write succeeded.
 */
#include "ui/dialogs/SecurityString.h"

#include "ui/dialogs/StampStringText.h"
#include "uires/USTCondition.h"

namespace UIProc {
namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
constexpr std::size_t kLineBreakLength = 2;
constexpr int kMaxLines = 3;
// Also the value result holds before the dialog runs; it lies outside the codes 8 to 14.
constexpr int kCancelled = 2;

struct SCodeRow {
    int code;
    const char16_t* placeholder;
};

// clang-format off
constexpr SCodeRow kCodes[] = {
    {8, u"'user'"}, {9, u"'pc'"}, {10, u"'ip'"}, {11, u"'date'"}, {12, u"'time'"}, {13, u"'doc'"}, {14, u"'col'"},
};
// clang-format on

int CountLineBreaks(const std::u16string& text)
{
    int count = 0;
    for (std::size_t at = text.find(kLineBreak); at != std::u16string::npos; at = text.find(kLineBreak, at + 2))
        ++count;
    return count;
}

bool EndsWithLineBreak(const std::u16string& text)
{
    return text.size() >= kLineBreakLength &&
           text.compare(text.size() - kLineBreakLength, kLineBreakLength, kLineBreak) == 0;
}

bool LineBreakBefore(const std::u16string& text, std::size_t at)
{
    return at >= kLineBreakLength && text.compare(at - kLineBreakLength, kLineBreakLength, kLineBreak) == 0;
}

} // namespace

std::u16string SecurityStringOfCode(int code)
{
    for (const SCodeRow& row : kCodes)
        if (row.code == code)
            return row.placeholder;
    return {};
}

bool InsertSecurityString(std::u16string& text, int& caret, const std::u16string& placeholder, bool threeLines)
{
    // Counted before trailing breaks are dropped, so three breaks refuse the insertion even when
    // blank lines make them up.
    if (placeholder.empty() || (threeLines && CountLineBreaks(text) >= kMaxLines))
        return false;
    std::u16string result = text;
    while (EndsWithLineBreak(result))
        result.resize(result.size() - kLineBreakLength);
    // The caret may point past the shortened text: "AB" plus a break with caret 4 becomes "AB"
    // with caret 2. A negative caret counts as 0.
    std::size_t at = std::min<std::size_t>(caret < 0 ? 0 : static_cast<std::size_t>(caret), result.size());
    std::size_t newCaret = 0;
    if (at == 0) {
        result = result.empty() ? placeholder : placeholder + kLineBreak + result;
        newCaret = placeholder.size();
    } else if (LineBreakBefore(result, at)) {
        // The placeholder becomes the line above the caret's line.
        result.insert(at - kLineBreakLength, kLineBreak + placeholder);
        // For "AB", a break and "CD" with caret 4, 'pc' goes in after "AB" and ends at 4 + 4 = 8,
        // where the caret lands.
        newCaret = at + placeholder.size();
    } else {
        // A caret inside a line does not split it; the placeholder follows the line's end. With
        // caret 1 in "AB", break, "CD", lineEnd is 2 and the new caret 2 + 2 + 4 = 8.
        const std::size_t lineEnd = result.find(kLineBreak, at);
        if (lineEnd == std::u16string::npos) {
            result += kLineBreak + placeholder;
            newCaret = result.size();
        } else {
            result.insert(lineEnd, kLineBreak + placeholder);
            newCaret = lineEnd + kLineBreakLength + placeholder.size();
        }
    }
    // Lines are breaks plus one. text and caret are assigned after this test, so a refusal leaves
    // them untouched.
    if (result.size() > static_cast<std::size_t>(kStampTextMax) ||
        (threeLines && CountLineBreaks(result) + 1 > kMaxLines))
        return false;
    text = std::move(result);
    caret = static_cast<int>(newCaret);
    return true;
}

CSecurityStringAddDialog::CSecurityStringAddDialog(WORD dialogId, CUIDataPackageCommon* package, int slot)
    : CDialogCommon(dialogId, package), slot_(slot)
{
}

CSecurityStringAddButton::CSecurityStringAddButton(CDialogCommon* dialog, UIRes::CUSTControlInfo* node,
                                                   CUIDataPackageCommon* package, int code)
    : CButton(dialog, node, package), code_(code)
{
}

int CSecurityStringAddButton::OnClick()
{
    if (CDialogCommon* dialog = GetDialog())
        EndDialog(dialog->GetHwnd(), code_);
    return 1;
}

int CSecurityStringAddButtonCOL::OnClick()
{
    // The base call ends the dialog, so the message comes before it.
    ReportChangeMessage(NodeAttribute(UIRes::USTAttr::Mid), nullptr, nullptr, nullptr);
    return CSecurityStringAddButton::OnClick();
}

int CSecurityStringAddButtonDOC::AdjustState(int state)
{
    const auto* owner = dynamic_cast<IStampSlotOwner*>(GetDialog());
    if (owner && owner->GetStampSlot() == 1)
        return ControlState::Hidden;
    // A disabled state is lifted to normal; only hidden is kept.
    return state == ControlState::Hidden ? state : ControlState::Normal;
}

int CStampSecurityStrDlgButton::OnClick()
{
    CDialogStamp* dialog = StampDialog();
    UICore::CUICore* engine = Engine();
    if (!dialog || !engine)
        return 0;
    int result = kCancelled;
    OpenDialog(&result, GetPackage(), 0);
    const std::u16string placeholder = SecurityStringOfCode(result);
    if (result == kCancelled || placeholder.empty())
        return 0;
    const DWORD textId = dialog->DialogIdOf(StampDialogId::MultiLineText);
    auto* textControl = dynamic_cast<CStampStringText*>(dialog->FindControl(textId));
    const SStampFunctionIds& functions = dialog->Functions();
    std::u16string text = dialog->ReadString(functions.text, kStampTextMax);
    int caret = textControl ? textControl->GetCaret() : static_cast<int>(text.size());
    const bool threeLines = dialog->GetStampSlot() == 1 && dialog->CurrentElement(functions.layout) == kThreeLineLayout;
    if (!InsertSecurityString(text, caret, placeholder, threeLines))
        return 0;
    // The length counts characters and includes the terminator.
    if (engine->SetStringValue(functions.text, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0) < 0)
        return 0;
    if (textControl)
        textControl->SetCaret(caret);
    dialog->RefreshControls(nullptr);
    return 1;
}

} // namespace UIProc
