// The DEVMODE fields the printer supports: the model's field mask, with the
// duplex field following the duplex function and its unit.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "platform/DevMode.h"
#include "settings/UICore.h"

namespace DDI {

class CFunctionCapDMFieldsCommon {
public:
    CFunctionCapDMFieldsCommon() = default;
    CFunctionCapDMFieldsCommon(const CFunctionCapDMFieldsCommon&) = delete;
    CFunctionCapDMFieldsCommon& operator=(const CFunctionCapDMFieldsCommon&) = delete;
    virtual ~CFunctionCapDMFieldsCommon() = default;

    virtual int Initialize(HANDLE printer, const DEVMODEW* devMode, DataMgr::CDataManagerCommon* dataManager);
    virtual int GetFields(DWORD* mask, DWORD defaultMask);

private:
    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
    UICore::CUICore* engine_ = nullptr;
    int hasDuplex_ = 0;
    int hasDuplexUnit_ = 0;
    int initialized_ = 0;
};

} // namespace DDI
