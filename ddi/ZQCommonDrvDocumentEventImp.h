// The document events for an already chosen product line: the driver's own
// DEVMODE at device-context creation (with the rules that decide function 131
// and the optional DEVMODE dumps), its release, the refresh of the temporary
// paths at document start and the companion programs after it. The data
// manager is borrowed from the universal class, which makes and deletes it.
#pragma once

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrvImplementInterfaces.h"

namespace DDI {

// The private DEVMODE handed out by CreateDCPre and ResetDCPre is allocated
// here and freed by the matching Post event through these two.
DEVMODEW* AllocateEventDevMode(DWORD size);
void FreeEventDevMode(DEVMODEW* devMode);

// Converter modes of the events' data managers: the DEVMODE events merge as
// a device context does, the document events only read.
inline constexpr int kEventConvModeDevMode = 1;
inline constexpr int kEventConvModePlain = 0;

// Initialises the data manager of a document event for the printer (model-load
// flags 4); 1 when done.
int InitializeDocumentEventDataManager(DataMgr::CDataManagerCommon& dataManager, HANDLE printer, int convMode);

class CZQCommonDrvDocumentEventImp : public IDrvDocumentEventImp {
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
    virtual int SetContext(DataMgr::CDataManagerCommon* dataManager);

private:
    // CreateDCPre and ResetDCPre once their input DEVMODE is known.
    INT MakeDriverDevMode(HANDLE printer, const DEVMODEW* input, void* out);

    DataMgr::CDataManagerCommon* dataManager_ = nullptr;
};

// Function ids the document events read and write in a DEVMODE. The model
// data gives them their meaning; the events rely on their numbers only, so
// those whose role is not named elsewhere keep their number as their name.
namespace DocEventItems {
inline constexpr DWORD kItem17 = 17;
inline constexpr DWORD kDuplex = 26;
inline constexpr DWORD kItem30 = 30;
inline constexpr DWORD kStampSlot0 = 40;
inline constexpr DWORD kJobArranger = 112;
inline constexpr DWORD kPreview = 113;
inline constexpr DWORD kItem121 = 121;
inline constexpr DWORD kItem123 = 123;
inline constexpr DWORD kItem131 = 131;
inline constexpr DWORD kJobUser = 192;
inline constexpr DWORD kJobUserKind = 193;
inline constexpr DWORD kItem237 = 237;
inline constexpr DWORD kItem311 = 311;
inline constexpr DWORD kStampSlot1 = 411;
inline constexpr DWORD kItem850 = 850;
// The element of function 112 that a DEVMODE asking for the arranger gets.
inline constexpr DWORD kJobArrangerElement = 3;
// The element of function 193 that asks for authentication at print time.
inline constexpr DWORD kJobUserAuthenticated = 3;
} // namespace DocEventItems

} // namespace DDI
