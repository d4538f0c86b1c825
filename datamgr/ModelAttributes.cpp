/*
 * Wraps the engine's attribute query for functions and elements as found-or-not answers, with
 * variants that return a fallback when the query does not succeed.
 */
#include "datamgr/ModelAttributes.h"

#include "settings/UICore.h"

namespace ConvDev {

bool CModelAttributes::Function(DWORD functionId, SHORT attribute, LONG* value) const
{
    // Compared with S_OK exactly, because a positive HRESULT also counts as success for SUCCEEDED
    // and would pass as a value.
    return engine_.GetAttribute(UICore::CNodeDataAccessor::Function(functionId), attribute, value) == S_OK;
}

LONG CModelAttributes::FunctionOr(DWORD functionId, SHORT attribute, LONG fallback) const
{
    LONG value = 0;
    return Function(functionId, attribute, &value) ? value : fallback;
}

bool CModelAttributes::Element(DWORD functionId, LONG eid, SHORT attribute, LONG* value) const
{
    return engine_.GetAttribute(UICore::CNodeDataAccessor::Element(functionId, static_cast<DWORD>(eid)), attribute,
                                value) == S_OK;
}

LONG CModelAttributes::ElementOr(DWORD functionId, LONG eid, SHORT attribute, LONG fallback) const
{
    LONG value = 0;
    return Element(functionId, eid, attribute, &value) ? value : fallback;
}

} // namespace ConvDev
