/*
 * Moves names and passwords between the settings engine, the windows and the controls. String
 * reads go through a zeroed buffer of kTextChars, and a failed engine read yields an empty string;
 * writes report the engine's messages through the control. Buffers that may hold a password are
 * cleared after copying, while the returned string is the caller's to Wipe.
 */
#include "ui/dialogs/CommExPasswordText.h"

#include <string.h>

#include "datamgr/LogPrinterCommon.h"
#include "platform/Identity.h"
#include "settings/UICore.h"
#include "ui/framework/ComCtrl.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/controls/Text.h"

namespace UIProc::PasswordText {

bool LoginName(std::u16string& name)
{
    WCHAR buffer[kTextChars] = {};
    DWORD size = kTextChars;
    // On failure `name` is left as it was, so a caller that ignores the result must start with an
    // empty string.
    if (!GetUserNameW(buffer, &size))
        return false;
    name = buffer;
    return true;
}

bool HasNonAscii(const std::u16string& text)
{
    for (char16_t c : text) {
        if (c > 0x7F)
            return true;
    }
    return false;
}

DWORD ItemValue(IUIDataManager* data, DWORD id) { return data ? data->GetItemValue(id, 0) : 0; }

DWORD ItemValue(CComCtrl& control, DWORD id) { return ItemValue(control.GetDataManager(), id); }

std::u16string FunctionString(IUIDataManager* data, DWORD functionId)
{
    UICore::CUICore* engine = data ? data->GetUICore() : nullptr;
    WCHAR buffer[kTextChars] = {};
    if (!engine || engine->GetStringValue(functionId, buffer, kTextChars, nullptr, 0) != S_OK)
        return {};
    std::u16string text(buffer);
    explicit_bzero(buffer, sizeof(buffer));
    return text;
}

int WriteFunctionString(CComCtrl& control, DWORD functionId, const std::u16string& text)
{
    UICore::CUICore* engine = control.GetDataManager() ? control.GetDataManager()->GetUICore() : nullptr;
    if (!engine)
        return 0;
    UICore::MessageList messages;
    // The length counts the terminator: "abc" is passed as 4.
    const HRESULT result = engine->SetStringValue(functionId, text.c_str(), static_cast<DWORD>(text.size() + 1),
                                                  &messages, 0);
    // Messages are reported even when the engine refuses the value; only an exact S_OK then counts
    // as success.
    for (DWORD messageId : messages) {
        DWORD flag = 0;
        control.ReportChangeMessage(messageId, &flag, nullptr, nullptr);
    }
    return result == S_OK ? 1 : 0;
}

DWORD LogPrinterItem80(IUIDataManager* data)
{
    auto* logPrinter = data ? dynamic_cast<DataMgr::CLogPrinterCommon*>(data->GetLogPrinter()) : nullptr;
    return logPrinter ? logPrinter->PrinterCapsCommon2() : 0;
}

void Wipe(std::u16string& text)
{
    // size() counts 16-bit characters, so 8 of them clear 16 bytes; this has to come before
    // clear(), which need not erase the characters.
    if (!text.empty())
        explicit_bzero(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

void AllowAlphanumeric(CText& box)
{
    box.SetRangeMode(RangeMode::Allowed);
    box.AddAllowedCharRange(u'0', u'9');
    box.AddAllowedCharRange(u'A', u'Z');
    box.AddAllowedCharRange(u'a', u'z');
}

std::u16string WindowText(CComCtrl& control)
{
    WCHAR buffer[kTextChars] = {};
    control.GetText(buffer, static_cast<int>(kTextChars));
    std::u16string text(buffer);
    explicit_bzero(buffer, sizeof(buffer));
    return text;
}

} // namespace UIProc::PasswordText
