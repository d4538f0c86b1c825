// The document events as GDI calls them: each event that needs the printer's
// settings chooses the product line from the printer's device-property
// record, makes that line's data manager for the length of the call and runs
// the common body; the others trace and answer.
#pragma once

#include "ddi/ZQCommonDrvDocumentEventImp.h"

namespace DDI {

class CZQUnivDrvDocumentEventImp : public CZQCommonDrvDocumentEventImp {
public:
    INT AbortDoc(HANDLE printer) override;
    INT CreateDCPost(HANDLE printer, ULONG inSize, void* in) override;
    INT CreateDCPre(HANDLE printer, ULONG inSize, void* in, void* out) override;
    INT DeleteDC(HANDLE printer) override;
    INT EndDocPost(HANDLE printer) override;
    INT EndDocPre(HANDLE printer) override;
    INT EndPage(HANDLE printer) override;
    INT Escape(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out) override;
    INT QueryFilter(HANDLE printer, ULONG inSize, void* in, ULONG outSize, void* out) override;
    INT ResetDCPost(HANDLE printer, ULONG inSize, void* in) override;
    INT ResetDCPre(HANDLE printer, ULONG inSize, void* in, void* out) override;
    INT StartDocPost(HANDLE printer, ULONG inSize, DWORD jobId) override;
    INT StartDocPre(HANDLE printer, ULONG inSize, void* in) override;
    INT StartPage(HANDLE printer) override;

private:
    // CreateDCPre (reset false) and ResetDCPre around their common bodies.
    INT RunDevModeEvent(bool reset, HANDLE printer, ULONG inSize, void* in, void* out);
};

} // namespace DDI
