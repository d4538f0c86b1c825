/*
 * Binds the shared base to function 7, so that the inherited list and attribute methods answer for
 * the paper sources.
 */
#include "ddi/FunctionCapInputBinCommon.h"

namespace DDI {

namespace {

constexpr DWORD kPaperSourceFunction = 7;

} // namespace

int CFunctionCapInputBinCommon::InitializeInputBin(HANDLE printer, const DEVMODEW* devMode,
                                                   DataMgr::CDataManagerCommon* dataManager)
{
    return Initialize(printer, devMode, kPaperSourceFunction, dataManager);
}

} // namespace DDI
