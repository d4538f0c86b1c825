/*
 * Thin read helpers over the settings engine that turn its result codes into true or false. An
 * output is written only after the engine answers S_OK, so a caller can preset a default and
 * ignore the result.
 */
#include "datamgr/SummaryItems.h"

#include <vector>

#include "settings/UICore.h"

namespace DataMgr {

bool ReadItemAttribute(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, SHORT attribute, DWORD* value)
{
    // Read into a local first, so that a failed call cannot disturb the caller's preset value.
    DWORD read = 0;
    if (engine.GetAttribute(item, attribute, &read) != S_OK) {
        return false;
    }
    *value = read;
    return true;
}

bool ReadLogItemAttribute(UICore::CUICore& engine, DWORD kind, SHORT attribute, DWORD* value)
{
    return ReadItemAttribute(engine, UICore::CNodeDataAccessor::LogItem(kind), attribute, value);
}

bool ReadItemAttributeText(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, SHORT attribute, DWORD chars,
                           std::u16string* text)
{
    // One zeroed character more than the engine is told about, so the text ends even if all
    // `chars` are filled.
    std::vector<WCHAR> buffer(chars + 1, 0);
    DWORD length = chars;
    if (engine.GetAttributeString(item, attribute, buffer.data(), &length) != S_OK) {
        return false;
    }
    *text = std::u16string(buffer.data());
    return true;
}

bool ReadItemText(UICore::CUICore& engine, const UICore::CNodeDataAccessor& item, DWORD chars, std::u16string* text)
{
    std::vector<WCHAR> buffer(chars + 1, 0);
    DWORD capacity = chars;
    if (engine.GetNodeText(item, buffer.data(), &capacity) != S_OK) {
        return false;
    }
    *text = std::u16string(buffer.data());
    return true;
}

} // namespace DataMgr
