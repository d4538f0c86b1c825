/*
 * Adds two special cases to the common paper source combo: a fixed text in place of the list, and
 * the refusal of a special source while special media is set. A selection is tested before the
 * base class handles it, so a refused source is never passed on for storing. The second class
 * shares the test and the refusal but picks the message from the source, and it controls whether
 * conditional messages appear.
 */
#include "ui/productline/InkPaperSourceCombo.h"

#include <string>

#include "platform/ui/WinUser.h"
#include "settings/NodeDataAccessor.h"
#include "settings/UICore.h"
#include "ui/framework/DialogCommon.h"
#include "ui/framework/UIDataManager.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kFixedTextFunction = 232;
constexpr DWORD kFixedTextValue = 2;
constexpr UINT kFixedTextString = 2880;
constexpr DWORD kMediaFunction = 1;
constexpr SHORT kFlagAttribute = 27;
constexpr SHORT kMessageAttribute = 14;
constexpr DWORD kSpecialMediaBit = 0x80;
constexpr DWORD kSourceRefusedMessage = 49;

bool ElementFlag(UICore::CUICore& engine, DWORD functionId, DWORD eid, DWORD* flag)
{
    return engine.GetAttribute(CNodeDataAccessor::Element(functionId, eid), kFlagAttribute, flag) == S_OK;
}

} // namespace

bool CPaperSourceComboInk::IsFixedText()
{
    IUIDataManager* data = GetDataManager();
    return data && data->GetItemValue(kFixedTextFunction, 0) == kFixedTextValue;
}

int CPaperSourceComboInk::OnInit()
{
    if (IsFixedText()) {
        ResetContent();
        std::u16string text;
        IUIResource* resources = GetDataManager()->GetUIResource();
        if (resources)
            resources->LoadString(kFixedTextString, text);
        // The entry is added even when no text could be loaded, so that there is an item to
        // select.
        AddString(text.c_str());
        SetCurSel(0);
    }
    return CPaperSourceCombo::OnInit();
}

void CPaperSourceComboInk::LoadValue()
{
    // Loading is skipped for the fixed text because the base class would fill the combo from the
    // setting.
    if (!IsFixedText())
        CPaperSourceCombo::LoadValue();
}

bool CPaperSourceComboInk::BothSpecial(DWORD* sourceFlag)
{
    IUIDataManager* data = GetDataManager();
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    *sourceFlag = 0;
    // The source's flag word is filled in before the media is looked at, so the caller can use it
    // even when the answer is false.
    if (!engine || GetCurSel() < 0 || !ElementFlag(*engine, GetFid(), GetElementID(), sourceFlag) ||
        !(*sourceFlag & kSpecialMediaBit))
        return false;
    DWORD mediaFlag = 0;
    return ElementFlag(*engine, kMediaFunction, data->GetItemValue(kMediaFunction, 0), &mediaFlag) &&
           (mediaFlag & kSpecialMediaBit);
}

int CPaperSourceComboInk::Refuse(DWORD messageId)
{
    ShowFunctionMessage(messageId, {});
    // The refused choice was not stored, so a refresh brings the controls back to the settings in
    // force.
    if (GetDialog())
        GetDialog()->RefreshControls(nullptr);
    return 0;
}

int CPaperSourceComboInk::OnSelChange()
{
    DWORD sourceFlag = 0;
    if (BothSpecial(&sourceFlag))
        return Refuse(kSourceRefusedMessage);
    return CPaperSourceCombo::OnSelChange();
}

int CPaperSourceComboInkV2::OnSelChange()
{
    // Switched on at each change, because an earlier choice may have switched them off.
    SetConditionalMessages(1);
    DWORD sourceFlag = 0;
    if (BothSpecial(&sourceFlag)) {
        DWORD messageId = 0;
        // No null checks are needed here: the test above succeeds only with a data manager and an
        // engine.
        UICore::CUICore* engine = GetDataManager()->GetUICore();
        if (engine->GetAttribute(CNodeDataAccessor::Element(GetFid(), GetElementID()), kMessageAttribute, &messageId) !=
            S_OK)
            messageId = kSourceRefusedMessage;
        return Refuse(messageId);
    }
    // Reached only when the pair was not refused, so this bit now means a special source without
    // special media.
    if (sourceFlag & kSpecialMediaBit)
        SetConditionalMessages(0);
    return CPaperSourceCombo::OnSelChange();
}

} // namespace UIProc
