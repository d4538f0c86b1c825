/*
 * Answers questions about a function's model defaults from a cache filled on first use. Each
 * public getter goes through Entry, which searches the model once per function and records which
 * parts were present. The cache belongs to one engine and model at a time.
 */
#include "datamgr/ModelDefaults.h"

#include <memory>

#include "platform/WideString.h"
#include "settings/EngineNodeUtil.h"
#include "settings/UICore.h"
#include "settings/ValueContent.h"

namespace ConvDev {

const CModelDefaults::SEntry& CModelDefaults::Entry(UICore::CUICore& engine, DWORD functionId)
{
    // A reloaded engine has a model of its own.
    if (&engine != engine_ || engine.ModelInformation() != model_) {
        // The entries are copies from the former model, so they go when either pointer changes.
        // This also ends the life of references Entry returned earlier.
        entries_.clear();
        engine_ = &engine;
        model_ = engine.ModelInformation();
    }
    const auto found = entries_.find(functionId);
    if (found != entries_.end()) {
        return found->second;
    }
    SEntry entry;
    const std::unique_ptr<UICore::CCoreItemInfo> node = engine.ModelValueElement(functionId);
    // A function without a value element is stored too, with all its flags false, so its absence
    // is not searched for again.
    if (node) {
        entry.hasInteger = node->GetIntValue(UICore::NodeKind::Value, &entry.integer) != 0;
        entry.hasDouble = UICore::ReadValueDouble(node.get(), &entry.real);
        if (const UICore::CCoreBaseInfo* text = node->FirstChildOfKind(UICore::NodeKind::String)) {
            entry.hasText = true;
            entry.text = text->TextContent();
        }
        entry.hasMaxLength = node->GetAttribute(UICore::NodeKind::String, UICore::EngineAttr::MaxLength,
                                                &entry.maxLength) != 0;
    }
    // References into a std::map survive later insertions, so the result stays valid until the
    // entries are cleared.
    return entries_.emplace(functionId, std::move(entry)).first->second;
}

bool CModelDefaults::Integer(UICore::CUICore& engine, DWORD functionId, LONG* value)
{
    const SEntry& entry = Entry(engine, functionId);
    // The caller's value is written only when the model has one.
    if (entry.hasInteger) {
        *value = entry.integer;
    }
    return entry.hasInteger;
}

bool CModelDefaults::Double(UICore::CUICore& engine, DWORD functionId, double* value)
{
    const SEntry& entry = Entry(engine, functionId);
    if (entry.hasDouble) {
        *value = entry.real;
    }
    return entry.hasDouble;
}

HRESULT CModelDefaults::Text(UICore::CUICore& engine, DWORD functionId, WCHAR* buffer, DWORD chars)
{
    const SEntry& entry = Entry(engine, functionId);
    if (!entry.hasText) {
        return UICore::kNotAvailable;
    }
    const bool fits = zq::WideCopyBounded(buffer, chars, entry.text);
    // Runs even when the text did not fit, so the buffer may have changed although E_FAIL is
    // returned.
    UICore::NormalizeLineBreaks(buffer, chars);
    return fits ? S_OK : E_FAIL;
}

bool CModelDefaults::MaxLength(UICore::CUICore& engine, DWORD functionId, DWORD* length)
{
    const SEntry& entry = Entry(engine, functionId);
    if (entry.hasMaxLength) {
        *length = static_cast<DWORD>(entry.maxLength);
    }
    return entry.hasMaxLength;
}

} // namespace ConvDev
