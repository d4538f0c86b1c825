/*
 * Reaches the data manager behind the dialog's interface by a checked cast and hands it, through a
 * host that lives only for this call, to the stored user data.
 */
#include "ui/dialogs/AuthenticationUserRecords.h"

#include "datamgr/DataManagerUserDataHost.h"
#include "datamgr/StoredUserData.h"
#include "ui/framework/DataManagerUIView.h"

namespace UIProc {

void SaveUserAuthRecords(IUIDataManager* data, int kind)
{
    auto* view = dynamic_cast<CDataManagerUIView*>(data);
    if (!view || !view->Get())
        return;
    DataMgr::CDataManagerUserDataHost host(*view->Get());
    DataMgr::CStoredUserData(host).SaveUserAuthData(kind);
}

} // namespace UIProc
