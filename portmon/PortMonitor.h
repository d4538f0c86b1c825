// The job pipeline of one port: turns the job record stream that the spooler
// writes to the port into the requests of the print-management server. A
// transient view of a port entry; all job state lives in the entry.
#pragma once

#include <string>

#include "platform/WinTypes.h"
#include "portmon/HttpClient.h"
#include "portmon/PortEntry.h"
#include "portmon/SpoolerJobs.h"

namespace Zqcp {

enum ERROR_LOG_MESSAGE_ID : int {
    ERROR_LOG_UPLOAD_OVER_CAPABILITY = 0,
};

class ZQ_EXPORT CPortMonitor {
public:
    explicit CPortMonitor(LCMINIPORT* port);
    ~CPortMonitor();

    BOOL StartDocPort(const char16_t* printerName, DWORD jobId, DWORD level, const BYTE* docInfo);
    BOOL WritePort(const BYTE* buffer, DWORD size, DWORD* written);
    BOOL EndDocPort();

    unsigned long GetRegistryValue(std::u16string valueName, std::u16string* value);
    unsigned long SetRegistryValue(std::u16string valueName, std::u16string value);

    static DWORD ToCapabilityUnit(DWORD bytes);
    static std::uint64_t ToCapabilityUnit(std::uint64_t bytes);

private:
    DWORD WriteStartJob(const BYTE* data, DWORD available, int size);
    DWORD WriteStartPage(const BYTE* data, DWORD available, int size);
    DWORD WritePngData(const BYTE* data, DWORD available, int size);
    DWORD WriteEndPage(int size);
    DWORD WriteResetJob(const BYTE* data, DWORD available, int size);
    DWORD WriteEndJob(int size);
    DWORD TakeRecord(DWORD type, const BYTE* data, DWORD available, int size);

    void InitializePortHandle();
    void ReleaseJobState();
    void DeleteCacheFiles();
    bool SetJobCommand(DWORD command);
    bool GetJobStatus(DWORD* status);
    bool SetJobStatus(DWORD bits);
    // Tells the spooler that the whole job is at the port; throws when the
    // job was cancelled meanwhile.
    void MarkSentWhole();

    void Login(const BYTE* data, unsigned long available, int size);
    void StartPrint(const BYTE* data, unsigned long available, int size);
    void GetPrintDataCapability();
    void UpdatePrint(const BYTE* data, unsigned long available, int size);
    void EndPrint();
    void Logout();
    void SendErrorLog(ERROR_LOG_MESSAGE_ID id);
    unsigned long PostData(const BYTE* data, unsigned long count, int payloadSize);
    std::u16string GetCacheFilePath();

    bool GetLoginRequest(const BYTE* data, unsigned long available, int size, _SLoginRequest* request);
    bool GetClientInfo(std::u16string* clientInfo);
    bool GetStartPrintRequest(const BYTE* data, unsigned long available, int size, _SStartPrintRequest* request);
    bool HasSession() const;
    bool ReadJobInfo(zq::portmon::SpoolerJobInfo* job);
    // Names the port value that could not be read as the cause of the job's failure.
    void NoteUnreadValue(const char16_t* valueName, unsigned long status);

    LCMINIPORT* port_;
};

} // namespace Zqcp
