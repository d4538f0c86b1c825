// The job password dialog export: the page-line dialog object, bound to the
// printer, shows the dialog for the caller's record and is deleted with
// everything it bound. ZQ_PASSWORD_NO_DIALOG when there is no printer, no
// object, or the call is abandoned.
#include "api/ZQDriverAPI.h"
#include "api/uiexp/PasswordDialogCommon.h"
#include "ddi/ApiBackEnds.h"
#include "ui/pages/PageFactories.h"

extern "C" {

ZQ_CFGX_API int32_t DispPasswordDialog(void* printer, SJobPasswordRecord* record, void*)
{
    try {
        if (printer == nullptr)
            return ZQ_PASSWORD_NO_DIALOG;
        // A caller that loaded the module without its entry routine still
        // gets the driver's own dialog classes.
        UIProc::InstallDriverUIFactories();
        auto* create = DDI::ApiBackEnds().createPasswordDialog;
        std::unique_ptr<UIExpFunc::CPasswordDialogCommon> page = create != nullptr ? create() : nullptr;
        if (page == nullptr || page->Initialize(printer) == 0)
            return ZQ_PASSWORD_NO_DIALOG;
        return page->ShowForRecord(record);
    } catch (...) {
        return ZQ_PASSWORD_NO_DIALOG;
    }
}

} // extern "C"
