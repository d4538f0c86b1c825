/*
 * Carries a text rather than a choice: the string travels in KeywordExtra::text between the ticket
 * parameter and engine function 468, and the numeric value is unused. IsAvailable guards the
 * capabilities and ticket methods, which otherwise succeed without doing anything. The limits
 * offered come from the engine, while SetValue applies its own cut at 23 characters.
 */
#include "printticket/JobUserNameCommon.h"

#include <array>

#include "printticket/PTDataManagerCommon.h"
#include "printticket/PTNamespaces.h"
#include "settings/CoreBaseInfo.h"
#include "settings/UICore.h"

namespace PTProvider {

namespace {

constexpr DWORD kUserNameFunction = 468;
constexpr DWORD kLimitsElement = 0;
constexpr std::size_t kUserNameChars = 23;
constexpr std::size_t kUserNameBufferChars = 260;

} // namespace

CJobUserNameCommon::CJobUserNameCommon(CPTDataManagerCommon* holder)
    : CParameterKeywordBase(u"JobUserName", kPrivateNamespace, 0, kDataTypeString, u"characters", u"Optional")
{
    Initialize(holder, 0);
}

// Needs the data manager, its user name switch, the engine and the function together; the order of
// the tests keeps null pointers from being used.
bool CJobUserNameCommon::IsAvailable()
{
    IPTDataManagerAccess* dataManager = holder_ ? holder_->DataManager() : nullptr;
    UICore::CUICore* engine = Engine();
    return dataManager && dataManager->IsPTUserNameEnabled() && engine && engine->HasFunction(kUserNameFunction);
}

HRESULT CJobUserNameCommon::BuildOptions()
{
    // A string parameter has no options to list, so they are only marked as built.
    MarkOptionsBuilt();
    return S_OK;
}

HRESULT CJobUserNameCommon::WriteToCapabilities(IXMLDOMDocument2* document)
{
    return IsAvailable() ? CParameterKeywordBase::WriteToCapabilities(document) : S_OK;
}

HRESULT CJobUserNameCommon::ReadFromTicket() { return IsAvailable() ? CParameterKeywordBase::ReadFromTicket() : S_OK; }

HRESULT CJobUserNameCommon::WriteToTicket(IXMLDOMDocument2* ticket)
{
    return IsAvailable() ? CParameterKeywordBase::WriteToTicket(ticket) : S_OK;
}

HRESULT CJobUserNameCommon::GetStringLimits(StringLimits* record)
{
    UICore::CUICore* engine = Engine();
    if (!record)
        return E_INVALIDARG;
    if (!engine)
        return E_FAIL;
    const auto element = UICore::CNodeDataAccessor::Element(kUserNameFunction, kLimitsElement);
    LONG minimum = 0;
    LONG maximum = 0;
    // Both limits must be read before the record is written, so a failure leaves the caller's
    // record unchanged.
    if (engine->GetAttribute(element, UICore::NodeAttr::Min, &minimum) != S_OK ||
        engine->GetAttribute(element, UICore::NodeAttr::Max, &maximum) != S_OK)
        return E_FAIL;
    *record = StringLimits{minimum, maximum, std::u16string()};
    return S_OK;
}

HRESULT CJobUserNameCommon::SetValue(LONG, const KeywordExtra* extra)
{
    if (!extra)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    const std::u16string text = extra->text.substr(0, kUserNameChars);
    // The length passed includes the terminating null: a name of 30 characters is cut to 23 and
    // passed as 24.
    return engine->SetStringValue(kUserNameFunction, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0);
}

HRESULT CJobUserNameCommon::GetValue(LONG* value, KeywordExtra* extra)
{
    if (!extra)
        return E_INVALIDARG;
    UICore::CUICore* engine = Engine();
    if (!engine)
        return E_FAIL;
    if (value)
        *value = 0;
    std::array<WCHAR, kUserNameBufferChars> buffer{};
    const HRESULT result = engine->GetStringValue(kUserNameFunction, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  nullptr, 0);
    // The caller's text is replaced only on S_OK; with another result it keeps what it held, and
    // the engine's code is returned.
    if (result == S_OK)
        extra->text = buffer.data();
    return result;
}

} // namespace PTProvider
