/*
 * Moves the stamp text and the bitmap path between the engine's strings and their edit controls.
 * LoadValue picks the source, cuts the text to the lines that style and layout allow, and hands it
 * to ShowText, which fills the edit without triggering a store. StoreValue goes the other way with
 * the accepted text, but writes nothing when the text comes from a resource outside the user stamp
 * dialog. The edits and their labels share one test for whether the stamp type uses them, and
 * differ in how they react to it.
 */
#include "ui/dialogs/StampStringText.h"

#include "settings/EngineNodeUtil.h"
#include "stamp/StampManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

constexpr char16_t kLineBreak[] = u"\r\n";
constexpr int kThreeLines = 3;
constexpr DWORD kResourceStringChars = 512;
constexpr char16_t kCountPlaceholder[] = u"'col'";

// Whether the control stands for the function the stamp type does not use.
bool UnusedByType(const SStampFunctionIds& functions, DWORD fid, DWORD type)
{
    // Must come first: slot 1 has path 0, which a control without a function would otherwise
    // match.
    if (fid == 0)
        return false;
    if (fid == functions.path)
        return type != StampType::Picture;
    if (fid == functions.text)
        return type == StampType::Picture;
    return false;
}

} // namespace

std::u16string FirstLines(const std::u16string& text, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) {
        const std::size_t br = text.find(kLineBreak, at);
        if (br == std::u16string::npos)
            return text;
        // At the last wanted line the text is cut before its break. "A\r\nB\r\nC\r\nD" with 3
        // lines finds breaks at 1, 4 and 7 and returns the first 7 characters, "A\r\nB\r\nC". With
        // fewer breaks the whole text is returned.
        if (i == lines - 1)
            return text.substr(0, br);
        at = br + 2;
    }
    return text;
}

bool CStampStringText::IsPathInstance()
{
    const DWORD path = Functions().path;
    return path != 0 && GetFid() == path;
}

bool CStampStringText::IsMultiLineInstance()
{
    CDialogStamp* dialog = StampDialog();
    return dialog && GetCtrlID() == dialog->DialogIdOf(StampDialogId::MultiLineText);
}

int CStampStringText::OnInit()
{
    if (CDialogStamp* dialog = StampDialog())
        dialog->EnsureInitialized();
    const int result = CStampText::OnInit();
    // A store may change the text (a placeholder removed): the caret stays.
    SetKeepSelection(1);
    // Until the edit first loses focus, the caret counts as standing at the end of the text.
    caret_ = GetWindowTextLengthW(GetHwnd());
    return result;
}

int CStampStringText::OnNotify(UINT code)
{
    if (code == EN_KILLFOCUS) {
        // The end of the selection is noted while the edit is losing focus, so the position is
        // still known once another control has it.
        DWORD start = 0, end = 0;
        SendMessageW(GetHwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        caret_ = static_cast<int>(end);
    }
    return CStampText::OnNotify(code);
}

DWORD CStampStringText::TextResourceId()
{
    UICore::CUICore* engine = Engine();
    CDialogStamp* dialog = StampDialog();
    if (!engine || !dialog)
        return 0;
    // A non-zero id means the text shown comes from a resource; LoadValue and StoreValue both
    // branch on that.
    const DWORD text = dialog->Functions().text;
    DWORD id = 0;
    engine->GetAttribute(UICore::CNodeDataAccessor::Element(text, dialog->CurrentElement(text)),
                         UICore::EngineAttr::DataRscid, &id);
    return id;
}

bool CStampStringText::TextStyle2Or3()
{
    Stamp::CStampManager* stamps = GetStampManager();
    return stamps && stamps->IsTextStyle2Or3();
}

void CStampStringText::ShowText(const std::u16string& text)
{
    // One character more for the terminator; the string is then cut to the count actually copied.
    std::u16string shown(static_cast<std::size_t>(GetWindowTextLengthW(GetHwnd())) + 1, u'\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextW(GetHwnd(), shown.data(), static_cast<int>(shown.size()))));
    // Rewriting an equal text would move the caret for nothing.
    if (shown == text)
        return;
    // Loading is no user change: the shown text is taken without a store.
    changeGuard_ = 1;
    // The guard has to span both calls, because setting the text can raise a change notification
    // before it returns.
    SetWindowTextW(GetHwnd(), text.c_str());
    int accepted = 0;
    ReadText(&accepted, 1);
    changeGuard_ = 0;
}

void CStampStringText::LoadValue()
{
    CDialogStamp* dialog = StampDialog();
    IUIDataManager* data = GetDataManager();
    if (!dialog || !data || !Engine())
        return;
    if (IsPathInstance()) {
        ShowText(dialog->ReadString(GetFid(), kStampPathMax));
        return;
    }
    const bool style23 = TextStyle2Or3();
    // On a page only the instance that fits the style loads: the multi-line one for styles 2 and
    // 3, the single-line one otherwise. The other keeps its contents.
    if (!dialog->IsUserStampDialog() && IsMultiLineInstance() != style23)
        return;
    std::u16string text;
    // The user stamp dialog edits the stored string, so a resource text is not looked up there.
    const DWORD resourceId = dialog->IsUserStampDialog() ? 0 : TextResourceId();
    WCHAR buffer[kResourceStringChars] = {};
    IUIResource* resources = data->GetUIResource();
    const bool fromResource = resourceId != 0 && resources &&
                              resources->GetString(resourceId, buffer, kResourceStringChars);
    text = fromResource ? std::u16string(buffer) : dialog->ReadString(dialog->Functions().text, kStampTextMax);
    // Three cases follow: styles 2 and 3 with layout 51 are cut to three lines, with another
    // layout they stay whole, and the plain style keeps one line.
    const bool threeLines = style23 && dialog->CurrentElement(dialog->Functions().layout) == kThreeLineLayout;
    SetMaximumLines(threeLines ? kThreeLines : 0);
    if (threeLines)
        text = FirstLines(text, kThreeLines);
    else if (!style23)
        text = FirstLines(text, 1);
    ShowText(text);
    // The image gets the text as cut above, or null when it comes from the stored string, which
    // drops an earlier resource text.
    if (Stamp::CStampManager* stamps = GetStampManager(); stamps && stamps->image())
        stamps->image()->SetPreviewText(fromResource ? text.c_str() : nullptr);
}

int CStampStringText::StoreValue(DWORD mode, std::vector<DWORD>* messages, DWORD optionA, DWORD optionB, DWORD extra)
{
    CDialogStamp* dialog = StampDialog();
    UICore::CUICore* engine = Engine();
    if (!engine || !dialog)
        return 0;
    if (IsPathInstance())
        return CStampText::StoreValue(mode, messages, optionA, optionB, extra);
    // Reports success although nothing is written, so a built-in text does not count as a failed
    // store.
    if (!dialog->IsUserStampDialog() && TextResourceId() != 0)
        return 1;
    std::u16string text = GetAcceptedText();
    const bool locked = engine->GetFunctionState(UICore::CNodeDataAccessor::Function(GetFid())) ==
                        UICore::NodeState::Locked;
    // The placeholder is removed only from an unlocked text stamp while a special mode is on;
    // otherwise it is stored as typed.
    if (!locked && dialog->StampType() == StampType::Text && engine->IsAnySpecialModeOn())
        Stamp::EraseAllOccurrences(text, kCountPlaceholder);
    if (engine->SetStringValue(GetFid(), text.c_str(), static_cast<DWORD>(text.size() + 1), messages, 0) < 0)
        return 0;
    // Reached only once the engine has taken the string, so the dialog does not hear of a refused
    // text.
    dialog->OnStampTextTyped(text);
    return 1;
}

int CStampStringText::AdjustState(int state)
{
    const int own = CStampText::AdjustState(state);
    CDialogStamp* dialog = StampDialog();
    // Hidden from the base class wins; a control the type does use keeps the base state.
    if (!dialog || own == ControlState::Hidden || !UnusedByType(dialog->Functions(), GetFid(), dialog->StampType()))
        return own;
    return dialog->IsUserStampDialog() ? ControlState::Hidden : ControlState::Disabled;
}

int CStampStringTextTitle::AdjustState(int state)
{
    const int own = CStampStatic::AdjustState(state);
    CDialogStamp* dialog = StampDialog();
    if (!dialog || !UnusedByType(dialog->Functions(), GetFid(), dialog->StampType()))
        return own;
    // Unlike the edit, which is only disabled on a page, the label is hidden in both kinds of
    // dialog.
    return ControlState::Hidden;
}

} // namespace UIProc
