// The REST/JSON client of the print-management server. Every request builds its
// own client and configuration, waits for the answer and reports a
// REQUEST_ERROR_TYPE; failures are logged under the request's name. The HTTP
// library stays inside HttpClient.cpp.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "formats/JobRecords.h"
#include "platform/WinTypes.h"

namespace web::json {
class value;
}
namespace web::http {
class http_exception;
}

namespace Zqcp {

enum REQUEST_ERROR_TYPE : int {
    REQUEST_SUCCEEDED = 0,
    REQUEST_INCOMPLETE = 1,
    REQUEST_FAILED = 2,
};

enum MIME_CONTENT_TYPE : int {
    MIME_CONTENT_TYPE_PNG = 0,
};

struct _SLoginRequest {
    std::u16string Url, AuthType, UserId, DomainName, AccessKey, ClientInfo, ClientId, ClientVersion;
};
struct _SLogoutRequest {
    std::u16string Url, AccessToken;
};
struct _SStartPrintRequest {
    std::u16string Url, AccessToken, JobName, PrintMode, DeviceAddress;
    std::int32_t DriverCategoryType = 0;
    std::int32_t XAttribute = 0;
    _SPrintSettingsParameter PrintSettings{};
};
struct _SStartPrintResult {
    std::u16string JobId, UploadUri;
};
struct _SGetPrintDataCapabilityRequest {
    std::u16string Url, AccessToken, JobId;
};
struct _SGetPrintDataCapabilityResult {
    std::int32_t Pages = 0;
    std::int32_t PageSize = 0;
    std::int32_t TotalSize = 0;
};
struct _SPostDataRequest {
    std::u16string Url, AccessToken, JobId;
    std::uint32_t ContentLength = 0;
    MIME_CONTENT_TYPE ContentType = MIME_CONTENT_TYPE_PNG;
};
struct _SUpdatePrintRequest {
    std::u16string Url, AccessToken, JobId;
    _SPrintSettingsParameter PrintSettings{};
};
struct _SEndPrintRequest {
    std::u16string Url, AccessToken, JobId;
};
struct _SSendErrorLogRequest {
    std::u16string Url, AccessToken, JobId, MessageId;
};

class ZQ_EXPORT CHttpClient {
public:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&);
    CHttpClient& operator=(const CHttpClient&);

    REQUEST_ERROR_TYPE Login(_SLoginRequest request, std::u16string* accessToken);
    REQUEST_ERROR_TYPE StartPrint(_SStartPrintRequest request, _SStartPrintResult* result);
    REQUEST_ERROR_TYPE GetPrintDataCapability(_SGetPrintDataCapabilityRequest request,
                                              _SGetPrintDataCapabilityResult* result);
    REQUEST_ERROR_TYPE PostData(_SPostDataRequest request, const std::vector<BYTE>& data);
    // The same upload; `whileSending` runs once the request is on its way,
    // before its answer is awaited, so that work of the caller overlaps the
    // transfer. It runs at most once, and not at all when the request
    // cannot be started.
    REQUEST_ERROR_TYPE PostData(_SPostDataRequest request, const std::vector<BYTE>& data,
                                const std::function<void()>& whileSending);
    REQUEST_ERROR_TYPE UpdatePrint(_SUpdatePrintRequest request);
    REQUEST_ERROR_TYPE EndPrint(_SEndPrintRequest request);
    REQUEST_ERROR_TYPE Logout(_SLogoutRequest request);
    REQUEST_ERROR_TYPE SendErrorLog(_SSendErrorLogRequest request);

    static bool AreTheSame(std::u16string a, std::string b);
    static bool AreTheSame(std::u16string a, std::u16string b);
    static std::u16string ToWString(const std::string& text);
    static void DisplayToConsole(std::string text);
    static void DisplayToConsole(std::u16string text);

    // Exposed for the protocol tests: the JSON texts the requests would send.
    static std::string PrintSettingsJsonText(const _SPrintSettingsParameter& settings);
    static std::u16string PrintQualityStringValue(int value);
    static std::u16string PaperSourceStringValue(int value);
    static std::u16string ColorModeStringValue(int value);
    static std::u16string TwoSidedPrintingStringValue(int value);
    static std::u16string BindingPositionStringValue(int value);
    static std::u16string BindingPositionStartPageValue(int value);
    static std::u16string MultiPageStringValue(int value);
    static std::u16string PaperDirectionStringValue(int value);
    static std::u16string OutputUnitStringValue(int value);
    static std::u16string StapleStringValue(int value);
    static std::u16string PunchStringValue(unsigned char value);
    static std::u16string FoldStringValue(unsigned char value);
    static std::u16string MimeContentTypeStringValue(MIME_CONTENT_TYPE value);

    // The error line of a refused request, from the server's JSON answer text.
    static void LogHttpErrorText(std::u16string requestName, const std::string& body);

private:
    static web::json::value CreatePrintDataJson(_SPrintSettingsParameter settings);
    static void LogHttpError(std::u16string requestName, web::json::value body);
    static void LogException(std::u16string requestName, const std::exception& error);
    static void LogException(std::u16string requestName, const web::http::http_exception& error);
    static void LogHttpSetOptionError(std::u16string requestName, DWORD error);
    // Runs a request's exchange; an exception is logged under the request's
    // name and gives `onException`.
    template <typename Exchange>
    static REQUEST_ERROR_TYPE Guarded(const char16_t* requestName, REQUEST_ERROR_TYPE onException, Exchange&& exchange);
};

} // namespace Zqcp

namespace zq::portmon {

inline constexpr std::chrono::seconds kDefaultRequestTimeout{60};
// Folder of the machine's extra trusted root certificates (PEM files), beside
// the system's CA store.
inline constexpr char16_t kTrustedRootsFolder[] = u"C:\\ProgramData\\ORVIX\\TrustedRoots";

// Tests shorten the time-out: in-process, or for a program that loads the
// monitor through the environment variable (milliseconds, 1 to the default;
// anything else is ignored); a negative time-out set in-process goes back to
// the variable's. The monitor itself never changes it.
inline constexpr char kRequestTimeoutVariable[] = "ZQ_MONITOR_REQUEST_TIMEOUT_MS";
void SetRequestTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds RequestTimeout();

} // namespace zq::portmon
