// The server steps of the job pipeline: login, job start, capability query,
// settings changes, page upload, job end and logout.
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>

#include "platform/LastError.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "portmon/Log.h"
#include "portmon/PortMonitor.h"
#include "portmon/PortValues.h"
#include "portmon/SpoolDataConverter.h"
#include "portmon/SpoolerJobs.h"

namespace {

constexpr char16_t kLogTag[] = u"PortMonitor";
constexpr char16_t kClientName[] = u"Orvix_Quillon";
constexpr char16_t kUploadOverCapability[] = u"r_UploadOverCapabilityBody";
// Byte positions counted from the start of the record that GetStartJob() hands back, used by
// GetStartPrintRequest(). That method reads the raw bytes rather than named members, so a change
// in the layout of _SStartJob must be matched here or the wrong bytes go to the server without an
// error.
constexpr std::size_t kSettingsOffset = 4;
constexpr std::size_t kCategoryTypeOffset = 770;
constexpr std::size_t kXAttributeOffset = 771;

// Both values count as no printer, since Win32-style calls report a failed open with either one.
bool HasPrinter(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Acts on a request result as every throwing step does.
void CheckResult(Zqcp::REQUEST_ERROR_TYPE result, const char16_t* incomplete, const char16_t* failed, int line)
{
    // The three outcomes stay apart by exception type, so a catcher can tell an incomplete request
    // from a refused one. Any other result becomes a plain runtime_error with the failed text. The
    // line is passed in because __LINE__ here would name this function and not the step that
    // failed.
    switch (result) {
    case Zqcp::REQUEST_SUCCEEDED: return;
    case Zqcp::REQUEST_INCOMPLETE: throw Zqcp::CIncompleteException(FormatLogTextA(incomplete, kLogTag, line));
    case Zqcp::REQUEST_FAILED: throw Zqcp::CInvalidException(FormatLogTextA(failed, kLogTag, line));
    default: throw std::runtime_error(FormatLogTextA(failed, kLogTag, line));
    }
}

// LoginMode reads as 1 the way a C runtime converts text to a 32-bit number:
// leading blanks and a sign are accepted, conversion stops at the first other
// character, and a text that does not fit or holds no number is not 1.
bool LoginModeIsOne(const std::u16string& text)
{
    // Examples: " +1x" and "01" are 1; "-1", "- 1", "x1" and an empty text are not.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    // The index moves past either sign, but only a minus sets the flag. A second sign or a blank
    // after it then leaves no digits, and the text is refused.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        digits = true;
        value = value * 10 + (text[i++] - u'0');
        // Testing after each digit keeps the 64-bit value from overflowing however long the text
        // is. The extra 1 admits 2147483648, the magnitude of the smallest 32-bit number.
        // "4294967297" is refused here, where a 32-bit wrap would have turned it into 1.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return false;
    }
    if (!digits)
        return false;
    return (negative ? -value : value) == 1;
}

// Copies at most maxChars characters, so a fixed-size field that is filled to its end is not read
// beyond the bound.
std::u16string BoundedText(const char16_t* text, std::size_t maxChars)
{
    return std::u16string(text, zq::WideLengthBounded(text, maxChars));
}

// 32 upper-case hexadecimal digits; made once per page, so written directly
// rather than through the printf machinery.
std::u16string NewGuidText()
{
    // Seeded once, on the first call; later calls continue the same sequence.
    static std::mt19937_64 generator{std::random_device{}()};
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    constexpr int kHalves = 2;
    constexpr int kDigitsPerHalf = 16;
    std::u16string text(kHalves * kDigitsPerHalf, u'0');
    for (int half = 0; half < kHalves; ++half) {
        std::uint64_t bits = generator();
        // Fills each half from right to left, because the lowest four bits are the last digit:
        // bits ending in 0x1F put F at index 15 and 1 at index 14 of that half.
        for (int i = kDigitsPerHalf - 1; i >= 0; --i, bits >>= 4)
            text[half * kDigitsPerHalf + i] = kDigits[bits & 0xF];
    }
    return text;
}

// A port name is part of a file name: separators never leave the folder.
std::u16string FileNamePart(std::u16string name)
{
    // The name is a copy, so the port keeps its own. "a/b" and "a_b" both give "a_b"; the random
    // part that GetCacheFilePath() adds keeps their files apart.
    for (char16_t& c : name) {
        if (c == u'/' || c == u'\\')
            c = u'_';
    }
    return name;
}

} // namespace

namespace Zqcp {

// The error code is cleared first so that one left by an earlier call cannot be taken for the
// cause of a failure here.
bool CPortMonitor::ReadJobInfo(zq::portmon::SpoolerJobInfo* job)
{
    SetLastError(0);
    if (!zq::portmon::SpoolerJobs().GetJob(port_->printerHandle, port_->jobId, job)) {
        ZQCP_LOG(LOG_ERROR, u"::GetJob() failed.");
        return false;
    }
    return true;
}

// Needs the status that GetRegistryValue() returned. ERROR_FILE_NOT_FOUND is worded as a missing
// value, and other codes are shown as numbers, so 5 reads as "cannot be read (error 5)".
void CPortMonitor::NoteUnreadValue(const char16_t* valueName, unsigned long status)
{
    const std::u16string value = u"the value " + std::u16string(valueName) + u" of port " + port_->portName;
    NoteJobFailure(status == ERROR_FILE_NOT_FOUND
                       ? value + u" is missing"
                       : value + u" cannot be read (error " + zq::Utf8ToWide(std::to_string(status)) + u")");
}

// The steps dereference both optionals only after this test. Logout() leaves the two values in
// place, so the answer stays true after it; loggedOut is what marks the session as over.
bool CPortMonitor::HasSession() const { return port_->serverUrl.has_value() && port_->accessToken.has_value(); }

// Must succeed before the other server steps, which take the address and token from the port
// entry.
void CPortMonitor::Login(const BYTE* data, unsigned long available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::Login");
    _SLoginRequest request;
    if (!GetLoginRequest(data, available, size, &request))
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"GetLoginRequest() failed."));
    std::u16string token;
    CHttpClient client;
    CheckResult(client.Login(request, &token), u"Login() incomplete.", u"Login() failed.", __LINE__);
    // Stored only after CheckResult() has passed, so a failed login leaves the entry's earlier
    // values as they were. Clearing loggedOut lets Logout() send a request for this new session.
    port_->serverUrl = request.Url;
    port_->accessToken = token;
    port_->loggedOut = false;
}

// Gathers the login data from the port's values, the spooler's job and, in login mode 1, the
// StartJob record. A false return becomes an exception in Login(); the job failure noted on the
// way carries the more exact reason.
bool CPortMonitor::GetLoginRequest(const BYTE* data, unsigned long available, int size, _SLoginRequest* request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetLoginRequest");
    if (!request || !HasPrinter(port_->printerHandle)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return false;
    }
    // The targets point into the request, which is why the null test has to come first. Reading
    // stops at the first value that fails, so the failure names that one.
    const std::pair<const char16_t*, std::u16string*> required[] = {{REG_ENTRY_URL1, &request->Url},
                                                                    {REG_ENTRY_DOMAIN_NAME, &request->DomainName}};
    for (const auto& [name, target] : required) {
        if (const unsigned long status = GetRegistryValue(name, target); status != 0) {
            ZQCP_LOG(LOG_ERROR, u"GetRegistryValue() failed.");
            NoteUnreadValue(name, status);
            return false;
        }
    }
    // Read in both login modes: the machine name is always needed, the user name only as a
    // fallback.
    zq::portmon::SpoolerJobInfo job;
    if (!ReadJobInfo(&job))
        return false;
    std::u16string loginMode;
    // An unreadable login mode fails the login instead of falling back to one of the modes, since
    // the wrong mode would log in a different user.
    if (const unsigned long status = GetRegistryValue(REG_ENTRY_LOGIN_MODE, &loginMode); status != 0) {
        ZQCP_LOG(LOG_ERROR, u"GetRegistryValue() failed.");
        NoteUnreadValue(REG_ENTRY_LOGIN_MODE, status);
        return false;
    }
    if (LoginModeIsOne(loginMode)) {
        const _SStartJob* startJob = nullptr;
        CSpoolDataConverter converter;
        if (!converter.GetStartJob(data, available, size, startJob)) {
            ZQCP_LOG(LOG_ERROR, u"GetStartJob() failed.");
            return false;
        }
        // The last character of the field is left out, so a user id that fills the field loses
        // that character.
        request->UserId = BoundedText(startJob->user.userId, zq::jobrecords::kUserIdChars - 1);
        // Mode 1 has no fallback: the job's owner as the spooler knows it is not used in place of
        // the user missing from the record.
        if (request->UserId.empty()) {
            ZQCP_LOG(LOG_ERROR, u"szLoginId empty.");
            NoteJobFailure(u"the port logs in as the user the job names (login mode 1), and this job names no user");
            return false;
        }
    } else {
        if (const unsigned long status = GetRegistryValue(REG_ENTRY_LOGIN_ID, &request->UserId); status != 0) {
            ZQCP_LOG(LOG_ERROR, u"GetRegistryValue() failed.");
            NoteUnreadValue(REG_ENTRY_LOGIN_ID, status);
            return false;
        }
        // The login id may be empty but must be readable. An empty one means the spooler's user
        // name for this job; a missing one has already failed above.
        if (request->UserId.empty())
            request->UserId = job.userName;
    }
    request->ClientId = job.machineName;
    if (!GetClientInfo(&request->ClientInfo)) {
        ZQCP_LOG(LOG_ERROR, u"GetClientInfo() failed.");
        return false;
    }
    request->ClientVersion = u"1.0";
    request->AuthType = u"LogonName";
    request->AccessKey.clear();
    return true;
}

bool CPortMonitor::GetClientInfo(std::u16string* clientInfo)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetClientInfo");
    if (!clientInfo) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return false;
    }
    utsname name{};
    if (uname(&name) != 0) {
        ZQCP_LOG(LOG_ERROR, u"::GetVersionEx() failed.");
        return false;
    }
    int major = 0;
    int minor = 0;
    // Only the first two numbers of the kernel release are used: "6.8.0-45-generic" gives 6 and 8,
    // and the text ends in "/Win/6.8". A number that cannot be read stays 0.
    std::sscanf(name.release, "%d.%d", &major, &minor);
    *clientInfo = zq::FormatWide(u"%s/Win/%d.%d", kClientName, major, minor);
    return true;
}

// Needs the session from Login() and the same StartJob record. PostData() refuses to work until
// the job id and upload address stored here are set.
void CPortMonitor::StartPrint(const BYTE* data, unsigned long available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::StartPrint");
    if (!data || !HasSession())
        throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid parameter."));
    _SStartPrintRequest request;
    if (!GetStartPrintRequest(data, available, size, &request))
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"GetStartPrintRequest() faild."));
    _SStartPrintResult result;
    CHttpClient client;
    CheckResult(client.StartPrint(request, &result), u"StartPrint() incomplete.", u"StartPrint() failed.", __LINE__);
    port_->serverJobId = result.JobId;
    port_->uploadUri = result.UploadUri;
}

bool CPortMonitor::GetStartPrintRequest(const BYTE* data, unsigned long available, int size,
                                        _SStartPrintRequest* request)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetStartPrintRequest");
    // The session is tested again here because the optionals are dereferenced below.
    if (!data || !request || !HasSession() || !HasPrinter(port_->printerHandle)) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return false;
    }
    zq::portmon::SpoolerJobInfo job;
    if (!ReadJobInfo(&job))
        return false;
    // The status is dropped on purpose of the flow: unlike the login values, an unreadable device
    // address does not stop the job.
    GetRegistryValue(REG_ENTRY_DEVICE_ADDRESS, &request->DeviceAddress);
    request->AccessToken = *port_->accessToken;
    request->Url = *port_->serverUrl;
    request->JobName = job.document;
    request->PrintMode = u"driver";
    const _SStartJob* startJob = nullptr;
    CSpoolDataConverter converter;
    if (!converter.GetStartJob(data, available, size, startJob)) {
        ZQCP_LOG(LOG_ERROR, u"GetStartJob() failed.");
        return false;
    }
    // From here the record is read by byte position: the settings block from byte 4 on, as long as
    // PrintSettings in the request, then the single bytes 770 and 771.
    const BYTE* payload = reinterpret_cast<const BYTE*>(startJob);
    std::memcpy(&request->PrintSettings, payload + kSettingsOffset, sizeof(request->PrintSettings));
    request->DriverCategoryType = payload[kCategoryTypeOffset];
    request->XAttribute = payload[kXAttributeOffset];
    return true;
}

// Fetches the limits that PostData() tests each chunk against, so it has to run before the first
// page data. Until then PostData() would judge by whatever limits the entry holds.
void CPortMonitor::GetPrintDataCapability()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetPrintDataCapability");
    if (!HasSession())
        throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid parameter."));
    _SGetPrintDataCapabilityRequest request{*port_->serverUrl, *port_->accessToken, port_->serverJobId.value_or(u"")};
    _SGetPrintDataCapabilityResult result{};
    CHttpClient client;
    CheckResult(client.GetPrintDataCapability(request, &result), u"GetPrintDataCapability() incomplete.",
                u"GetPrintDataCapability() failed.", __LINE__);
    port_->pageLimit = static_cast<DWORD>(result.Pages);
    port_->pageSizeLimit = static_cast<DWORD>(result.PageSize);
    port_->totalSizeLimit = static_cast<DWORD>(result.TotalSize);
}

// Sends the settings of a ResetJob record for the job that StartPrint() opened. Nothing in the
// port entry changes, so page and byte counts run on across a settings change.
void CPortMonitor::UpdatePrint(const BYTE* data, unsigned long available, int size)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::UpdatePrint");
    if (!data || !HasSession())
        throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid parameter."));
    const _SResetJob* reset = nullptr;
    CSpoolDataConverter converter;
    if (!converter.GetResetJob(data, available, size, reset))
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"GetResetJob() failed."));
    _SUpdatePrintRequest request;
    request.Url = *port_->serverUrl;
    request.AccessToken = *port_->accessToken;
    request.JobId = port_->serverJobId.value_or(u"");
    request.PrintSettings = reset->settings.parameter;
    CHttpClient client;
    CheckResult(client.UpdatePrint(request), u"UpdatePrint incomplete.", u"UpdatePrint failed.", __LINE__);
}

// Ends the server's job but not the session; Logout() is a separate step that still needs the
// token.
void CPortMonitor::EndPrint()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::EndPrint");
    if (!HasSession())
        throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid parameter."));
    _SEndPrintRequest request{*port_->serverUrl, *port_->accessToken, port_->serverJobId.value_or(u"")};
    CHttpClient client;
    CheckResult(client.EndPrint(request), u"EndPrint() incomplete.", u"EndPrint() failed.", __LINE__);
}

void CPortMonitor::Logout()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::Logout");
    if (!HasSession()) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return;
    }
    // After an EndJob the pipeline may call again for a later failure: the
    // session is over already, and a second request would be refused.
    if (port_->loggedOut) {
        ZQCP_LOG(LOG_TRACE, u"No session to log out.");
        return;
    }
    // Set before the request goes out, so a logout that fails is not tried a second time either.
    port_->loggedOut = true;
    _SLogoutRequest request{*port_->serverUrl, *port_->accessToken};
    CHttpClient client;
    // The result is ignored, and a missing session above only returns, so that a logout during
    // failure handling does not replace the first error with its own.
    client.Logout(request);
}

// Reports to the server and ignores the result: PostData() calls it just before throwing, and that
// exception must remain the one that counts. An id other than the over-capability one is sent with
// an empty text.
void CPortMonitor::SendErrorLog(ERROR_LOG_MESSAGE_ID id)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::SendErrorLog");
    if (!HasSession()) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return;
    }
    _SSendErrorLogRequest request{*port_->serverUrl, *port_->accessToken, port_->serverJobId.value_or(u""),
                                  id == ERROR_LOG_UPLOAD_OVER_CAPABILITY ? kUploadOverCapability : u""};
    CHttpClient client;
    client.SendErrorLog(request);
}

// Takes one chunk of a page, collects it in a cache file and uploads the page once all payloadSize
// bytes are there. Returns the bytes it used, which can be fewer than count. The counters are
// worked out in locals and stored at the end, so a throw leaves the entry's counts unchanged.
unsigned long CPortMonitor::PostData(const BYTE* data, unsigned long count, int payloadSize)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::PostData");
    ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"cbBuf=%d, nContentLength=%d", static_cast<int>(count), payloadSize));
    if (count == 0)
        return 0;
    if (port_->portName.empty() || !port_->uploadUri || !port_->accessToken || !port_->serverJobId || !data)
        throw std::invalid_argument(ZQCP_ERROR_TEXT(u"Invalid parameter."));
    // Kept apart from the running count because 0 here means the first chunk of a page, which
    // later decides between creating a cache file and continuing one.
    const DWORD previousBytes = port_->pageBytes;
    DWORD pageBytes = previousBytes;
    DWORD pages = port_->pageCount;
    std::uint64_t jobBytes = port_->jobBytes;
    ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"dwPageSize=%d", static_cast<int>(pageBytes)));
    const std::uint64_t expected = payloadSize < 0 ? 0 : static_cast<std::uint64_t>(payloadSize);
    // Summed in 64 bits so that it cannot wrap. For a payload of 1000 with 600 bytes held, a chunk
    // of 300 is taken whole and the page stays open at 900. A chunk of 500 completes it: 400 are
    // taken, and the other 100 belong to what follows the page.
    const bool completes = expected <= std::uint64_t{pageBytes} + count;
    const DWORD taken = completes ? static_cast<DWORD>(expected - pageBytes) : static_cast<DWORD>(count);
    if (completes)
        ++pages;
    pageBytes += taken;
    jobBytes += taken;
    ZQCP_LOG(LOG_TRACE,
             zq::FormatWide(u"dwPageSize=%d, dwWritten=%d", static_cast<int>(pageBytes), static_cast<int>(taken)));

    // The limits are tested before the disk is touched, and the first one exceeded gives the
    // reason.
    const char16_t* overLimit = nullptr;
    // The page total rises only with the chunk that completes a page. With a limit of 10 and 10
    // pages done, the early chunks of page 11 pass and its last one is refused. The comparison is
    // signed, so a limit with the top bit set counts as negative and refuses every chunk.
    if (static_cast<std::int32_t>(pages) > static_cast<std::int32_t>(port_->pageLimit)) {
        overLimit = u"Invalid range (Pages).";
        NoteJobFailure(
            zq::FormatWide(u"the job has more pages than the server takes (at most %d, the server's limit, which "
                           u"zqserver's --pages raises)",
                           static_cast<int>(port_->pageLimit)));
    } else if (ToCapabilityUnit(pageBytes) > port_->pageSizeLimit) {
        overLimit = u"Invalid range (Page-size).";
        NoteJobFailure(zq::FormatWide(u"page %d is larger than the server takes (%u bytes; at most %d MiB a page, the "
                                      u"server's limit, which zqserver's --page-size raises)",
                                      static_cast<int>(port_->pageCount + 1), static_cast<unsigned>(expected),
                                      static_cast<int>(port_->pageSizeLimit)));
    } else if (ToCapabilityUnit(jobBytes) > std::uint64_t{port_->totalSizeLimit}) {
        overLimit = u"Invalid range (Total-size).";
        NoteJobFailure(zq::FormatWide(u"the job is larger than the server takes (at most %d MiB a job, the server's "
                                      u"limit, which zqserver's --total-size raises)",
                                      static_cast<int>(port_->totalSizeLimit)));
    }
    if (overLimit) {
        SendErrorLog(ERROR_LOG_UPLOAD_OVER_CAPABILITY);
        throw std::range_error(ZQCP_ERROR_TEXT(overLimit));
    }
    if (GetTempFolderPathW().empty())
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"::GetTempFolderPathW() failed."));

    // A page that finds no room in the data folder fails the job for want of
    // room, which the user is told in those words.
    const auto noteFullDisk = [this](int error) {
        if (error != ENOSPC && error != EDQUOT)
            return;
        // pageCount holds completed pages only, so the page in progress is one more.
        NoteJobFailure(zq::FormatWide(u"the disk is full: the monitor's data folder %s has no room left for page %d",
                                      GetTempFolderPathW().c_str(), static_cast<int>(port_->pageCount + 1)));
        SetLastError(ERROR_DISK_FULL);
    };
    std::unique_ptr<zq::portmon::CacheFile> file;
    if (previousBytes == 0) {
        // With no bytes collected, a handle still held belongs to no page in progress. It is
        // dropped so that the new page starts in a file of its own.
        if (port_->hCacheFileHandle) {
            ZQCP_LOG(LOG_WARNING, u"hCacheFileHandle does not init.");
            port_->hCacheFileHandle.reset();
        }
        const std::string path = zq::WideToUtf8(GetCacheFilePath());
        ZQCP_LOG(LOG_TRACE, zq::Utf8ToWide(path));
        file = zq::portmon::CacheFile::Create(path);
        if (!file) {
            // errno is passed on at once, before another call can change it.
            noteFullDisk(errno);
            throw std::runtime_error(ZQCP_ERROR_TEXT(u"::CreateFile() failed."));
        }
    } else {
        if (!port_->hCacheFileHandle)
            throw std::runtime_error(ZQCP_ERROR_TEXT(u"File handle is null."));
        // The handle moves into the local, so a throw from here on closes the file. The entry then
        // has no handle while its byte count is still above 0, and a further chunk of this page
        // fails on the test above.
        file = std::move(port_->hCacheFileHandle);
    }
    if (!file->Append(data, taken)) {
        noteFullDisk(errno);
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"::WriteFile() failed."));
    }

    if (completes) {
        // The buffer belongs to the port entry and keeps its capacity from page to page. The page
        // is read back from the file because data holds only the last chunk of it.
        std::vector<BYTE>& page = port_->pageReadBack;
        page.resize(expected);
        if (!file->ReadFromStart(page.data(), page.size()))
            throw std::runtime_error(ZQCP_ERROR_TEXT(u"::ReadFile() failed."));
        _SPostDataRequest request;
        request.Url = *port_->uploadUri;
        request.AccessToken = *port_->accessToken;
        request.JobId = *port_->serverJobId;
        request.ContentLength = static_cast<std::uint32_t>(expected);
        request.ContentType = MIME_CONTENT_TYPE_PNG;
        CHttpClient client;
        // The page is in memory now and its file goes whatever the answer
        // (an exception closes it too): it is closed, and so deleted, while
        // the page travels rather than after.
        const REQUEST_ERROR_TYPE posted = client.PostData(std::move(request), page, [&file] { file.reset(); });
        // Covers the case where the upload ended without calling the callback; otherwise the
        // pointer is null already and this does nothing.
        file.reset();
        CheckResult(posted, u"PostData() incomplete.", u"PostData() failed.", __LINE__);
        // Makes the next call start a new page and a new cache file.
        pageBytes = 0;
    }
    // Reached only when nothing has thrown, so a page whose upload failed is not counted.
    port_->pageCount = pages;
    port_->pageBytes = pageBytes;
    port_->jobBytes = jobBytes;
    // The file is still set only for an unfinished page; the next chunk picks it up from the
    // entry.
    if (file)
        port_->hCacheFileHandle = std::move(file);
    ZQCP_LOG(LOG_TRACE, zq::FormatWide(u"nPages=%d, dwPageSize=%d, dwWritten=%d", static_cast<int>(pages),
                                       static_cast<int>(pageBytes), static_cast<int>(taken)));
    return taken;
}

// Each call gives a new name, so it is called once per page and later chunks go through the open
// handle. Port "a/b" gives a name of the form a_b_, 32 digits and .tmp in the data folder.
std::u16string CPortMonitor::GetCacheFilePath()
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetCacheFilePath");
    const std::u16string folder = GetTempFolderPathW();
    if (folder.empty())
        throw std::runtime_error(ZQCP_ERROR_TEXT(u"::GetTempFolderPathW() failed."));
    return folder + u"/" + FileNamePart(port_->portName) + u"_" + NewGuidText() + u".tmp";
}

// Returns 0 on success. A null target and an unnamed port have codes of their own; otherwise the
// status of ReadPortValue() is passed through, which NoteUnreadValue() relies on to tell a missing
// value from an unreadable one.
unsigned long CPortMonitor::GetRegistryValue(std::u16string valueName, std::u16string* value)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::GetRegistryValue");
    if (!value) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_PARAMETER;
    }
    if (port_->portName.empty()) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_DATA;
    }
    return zq::portmon::ReadPortValue(port_->portName, valueName, value);
}

// The port name selects whose value is written, so an unnamed port is refused before anything is
// stored.
unsigned long CPortMonitor::SetRegistryValue(std::u16string valueName, std::u16string value)
{
    ZQCP_TRACE_SCOPE(u"Zqcp::CPortMonitor::SetRegistryValue");
    if (port_->portName.empty()) {
        ZQCP_LOG(LOG_ERROR, u"Invalid parameter.");
        return ERROR_INVALID_DATA;
    }
    return zq::portmon::WritePortValue(port_->portName, valueName, value);
}

} // namespace Zqcp
