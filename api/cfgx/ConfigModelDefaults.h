// The handle's settings model as the reference of its CfgX document: set
// operations change the model first (inside a snapshot that is rolled back
// when the engine refuses), record which functions changed, and then write
// the model into the document. A list function's current element becomes its
// default element in the document; integer, double and string functions give
// their current value as the document's value.
//
// One function's value moves between exactly one source (a settings model or
// a delta-CfgX file) and exactly one target (a settings model or the handle's
// CfgX document). Results are the family's codes (api/ZQDriverAPI.h).
#pragma once

#include <map>

#include "api/ZQDriverAPI.h"
#include "platform/WinTypes.h"

namespace UICore {
class CUICore;
class CDeltaCfgXDataHandler;
} // namespace UICore

namespace CFGXAPI {

class IConfigHandleContext;

// The two ends of one transfer; exactly one source and one target are set.
struct TransferEnds {
    UICore::CUICore* sourceModel = nullptr;
    UICore::CDeltaCfgXDataHandler* sourceDelta = nullptr;
    UICore::CUICore* targetModel = nullptr;
    bool toDocument = false;
};

class CConfigModelDefaults {
public:
    explicit CConfigModelDefaults(IConfigHandleContext& handle) : handle_(handle) {}
    CConfigModelDefaults(const CConfigModelDefaults&) = delete;
    CConfigModelDefaults& operator=(const CConfigModelDefaults&) = delete;

    // A function counts as changed when all are (after a default DEVMODE was
    // taken over) or when its default was set through the API.
    bool IsChanged(DWORD functionId) const;
    void MarkChanged(DWORD functionId);
    void MarkAllChanged() { allChanged_ = true; }
    void ClearChanged();

    LONG TransferListDefault(DWORD functionId, const TransferEnds& ends);
    LONG TransferIntegerDefault(DWORD functionId, const TransferEnds& ends);
    LONG TransferDoubleDefault(DWORD functionId, const TransferEnds& ends);
    LONG TransferStringDefault(DWORD functionId, const TransferEnds& ends);
    // By the value type in the given model; other types are skipped (OK).
    LONG TransferDefault(DWORD functionId, UICore::CUICore& typeModel, const TransferEnds& ends);

    // Without a model: the handle's model into the CfgX document; with one:
    // that model into the handle's model.
    LONG WriteModelToDocument(UICore::CUICore* model = nullptr);
    // The handle's model into the given model.
    LONG CopyModelTo(UICore::CUICore& model);
    // Every function of the file's SetFunctionDefault section into the
    // handle's model.
    LONG ApplyDeltaDefaults(UICore::CDeltaCfgXDataHandler& delta);
    // Every function of the handle's model back to its model default.
    LONG ResetModel();

    // The default of one function: valueType ZQ_CFGX_VALUE_NUMBER gives an
    // element id of a list function or an integer, ZQ_CFGX_VALUE_TEXT a
    // pointer to textLength characters for a string function. With strict a
    // list element must pass the prohibition rules, which move the other
    // settings as needed, and a refusal answers ZQ_CFGX_ERR_REFUSED; without
    // it the element is taken as given. engineOption 1 runs the engine's
    // dependency pass (the element's recommendations).
    LONG SetDefault(LONG functionId, INT_PTR value, LONG valueType, LONG textLength, LONG strict, LONG engineOption);

private:
    // The handle's model when the handle is ready; the code otherwise.
    LONG ReadyModel(UICore::CUICore** model);
    // Walks every function of the walked model.
    LONG TransferAll(UICore::CUICore& walked, const TransferEnds& ends);
    LONG ApplyNewDefault(UICore::CUICore& model, LONG functionId, INT_PTR value, DWORD type, LONG textLength,
                         LONG strict, LONG engineOption);

    IConfigHandleContext& handle_;
    std::map<DWORD, LONG> changed_;
    bool allChanged_ = false;
};

} // namespace CFGXAPI
