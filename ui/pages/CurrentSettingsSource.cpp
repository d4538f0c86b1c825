/*
 * Answers the questions of the settings-list builder by passing each to the manager, the engine,
 * the resources or the data manager, and turns their integer and HRESULT results into plain
 * values. It keeps no results, so an answer reflects the state at the time of the call. The four
 * references must outlive the object.
 */
#include "ui/pages/CurrentSettingsSource.h"

#include "platform/WinError.h"
#include "settings/UICore.h"
#include "ui/framework/UIDataManager.h"
#include "ui/framework/UIProcManagerCommon.h"
#include "uires/UIResource.h"

namespace UIProc {
namespace {

// Bit that must be set in a function's flags before ShownFunctionName gives out its name.
constexpr DWORD kFunctionShowsName = 0x100000;
constexpr SHORT kFlagAttribute = 27;

} // namespace

bool CCurrentSettingsSource::IsShown(DWORD functionId) { return manager_.IsFunctionShown(functionId, nullptr) != 0; }

bool CCurrentSettingsSource::IsEnabled(DWORD functionId)
{
    return manager_.IsFunctionEnabled(functionId, nullptr, nullptr) != 0;
}

bool CCurrentSettingsSource::IsElementShown(DWORD functionId, DWORD eid)
{
    return manager_.IsElementShown(functionId, eid) != 0;
}

int CCurrentSettingsSource::SelectableCount(DWORD functionId)
{
    // The count is the length of the list the manager fills, so an untouched list counts as 0.
    UICore::AccessorList selectable;
    manager_.GetFunctionElements(functionId, &selectable, 0, 0);
    return static_cast<int>(selectable.size());
}

std::vector<DWORD> CCurrentSettingsSource::ElementIds(DWORD functionId)
{
    UICore::AccessorList elements;
    std::vector<DWORD> ids;
    // A failed query and a function without elements look the same to the caller: both give an
    // empty list.
    if (engine_.GetElementList(functionId, &elements, 0) != S_OK)
        return ids;
    for (const UICore::CNodeDataAccessor& element : elements)
        ids.push_back(element.id2);
    return ids;
}

bool CCurrentSettingsSource::CurrentElement(DWORD functionId, DWORD* eid)
{
    // Only S_OK counts as an answer; another success code such as S_FALSE is reported as false.
    return engine_.GetCurrentElementId(functionId, eid, 0) == S_OK;
}

bool CCurrentSettingsSource::IntValue(DWORD functionId, LONG* value)
{
    return engine_.GetIntValue(functionId, value, nullptr, nullptr, 0) == S_OK;
}

DWORD CCurrentSettingsSource::ValueType(DWORD functionId) { return engine_.GetFunctionType(functionId); }

bool CCurrentSettingsSource::ElementName(DWORD functionId, DWORD eid, std::u16string& text)
{
    return resources_.GetElementName(functionId, eid, text) != 0;
}

bool CCurrentSettingsSource::ShownFunctionName(DWORD functionId, std::u16string& text)
{
    // The flag is tested first, so without it the resources are not asked and text stays as it
    // was.
    return (engine_.GetFunctionFlags(functionId) & kFunctionShowsName) && resources_.GetFunctionName(functionId, text);
}

bool CCurrentSettingsSource::ElementFlag(DWORD functionId, DWORD eid, DWORD* flag)
{
    return engine_.GetAttribute(UICore::CNodeDataAccessor::Element(functionId, eid), kFlagAttribute, flag) == S_OK;
}

bool CCurrentSettingsSource::String(UINT id, std::u16string& text) { return resources_.LoadString(id, text) != 0; }

std::u16string CCurrentSettingsSource::QualityText()
{
    // Comes back empty if the manager writes nothing to it.
    std::u16string text;
    manager_.GetQualityText(text, rightToLeft_ ? 1 : 0);
    return text;
}

int CCurrentSettingsSource::ActivePageIndex() { return manager_.GetActivePageIndex(); }

DWORD CCurrentSettingsSource::ItemValue(DWORD itemId) { return data_.GetItemValue(itemId, 0); }

} // namespace UIProc
