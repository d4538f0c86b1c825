// The ZQDD exports. Each makes the forwarder of the caller's context record
// through the module's back-end rows, runs the operation of the same name,
// deletes the forwarder and answers the forwarded result. Without a
// forwarder, or when the call is abandoned, each answers its own value.
#include "api/ZQDriverAPI.h"
#include "api/devmode/ZQDIWrapperByZQDI2.h"
#include "ddi/ApiBackEnds.h"

namespace {

using DevmodeAPI::CZQDIWrapperByZQDI2;

template <class Operation>
int32_t Forward(ZQDDCONTEXT context, int32_t noForwarder, Operation&& operation)
{
    try {
        auto* create = DDI::ApiBackEnds().createZQDIWrapperByZQDI2;
        std::unique_ptr<CZQDIWrapperByZQDI2> forwarder = create != nullptr ? create(context) : nullptr;
        if (forwarder == nullptr)
            return noForwarder;
        return operation(*forwarder);
    } catch (...) {
        return noForwarder;
    }
}

} // namespace

extern "C" {

ZQ_CFGX_API int32_t ZQDD_Open(ZQDDCONTEXT context)
{
    return Forward(context, ZQDD_NO_FORWARDER, [](CZQDIWrapperByZQDI2& f) { return f.Open(); });
}

ZQ_CFGX_API int32_t ZQDD_Close(ZQDDCONTEXT context)
{
    return Forward(context, ZQDD_NO_FORWARDER_OTHER, [](CZQDIWrapperByZQDI2& f) { return f.Close(); });
}

ZQ_CFGX_API int32_t ZQDD_GetOrgDevMode(ZQDDCONTEXT context, void* devmode)
{
    return Forward(context, ZQDD_NO_FORWARDER_OTHER, [&](CZQDIWrapperByZQDI2& f) { return f.GetOrgDevMode(devmode); });
}

ZQ_CFGX_API int32_t ZQDD_GetDrivInfo(ZQDDCONTEXT context, void* info)
{
    return Forward(context, ZQDD_NO_FORWARDER_OTHER, [&](CZQDIWrapperByZQDI2& f) { return f.GetDrivInfo(info); });
}

ZQ_CFGX_API int32_t ZQDD_GetCmdLevel(ZQDDCONTEXT context, uint32_t level)
{
    return Forward(context, ZQDD_NO_FORWARDER_CMD_LEVEL, [&](CZQDIWrapperByZQDI2& f) { return f.GetCmdLevel(level); });
}

ZQ_CFGX_API int32_t ZQDD_GetData(ZQDDCONTEXT context, uint32_t functionId, void* data)
{
    return Forward(context, ZQDD_NO_FORWARDER, [&](CZQDIWrapperByZQDI2& f) { return f.GetData(functionId, data); });
}

ZQ_CFGX_API int32_t ZQDD_SetData(ZQDDCONTEXT context, uint32_t functionId, void* data)
{
    return Forward(context, ZQDD_NO_FORWARDER, [&](CZQDIWrapperByZQDI2& f) { return f.SetData(functionId, data); });
}

ZQ_CFGX_API int32_t ZQDD_GetRange(ZQDDCONTEXT context, uint32_t functionId, void* range)
{
    return Forward(context, ZQDD_NO_FORWARDER, [&](CZQDIWrapperByZQDI2& f) { return f.GetRange(functionId, range); });
}

} // extern "C"
