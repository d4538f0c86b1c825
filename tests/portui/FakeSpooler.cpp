#include "tests/portui/FakeSpooler.h"

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/WinError.h"

#include <algorithm>

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif
#ifndef ERROR_INTERNAL_ERROR
#define ERROR_INTERNAL_ERROR 1359L
#endif
#include <cstring>

namespace zq::test {
namespace {

constexpr DWORD kValueBytes = 520;
int gHandleToken = 0;
HANDLE FakeHandle() { return &gHandleToken; }

const std::map<std::u16string, std::u16string> kValueQueries = {
    {u"GetDomainName", u"DomainName"},     {u"GetUserID", u"LoginID"},
    {u"GetServerURL", u"URL1"},            {u"GetAllowChangeURL", u"AllowChangeURL"},
    {u"GetLoginMode", u"LoginMode"},       {u"GetDeviceAddress", u"DeviceAddress"},
};

std::u16string Field(const WCHAR* field, std::size_t units)
{
    std::size_t n = 0;
    while (n < units && field[n])
        ++n;
    return std::u16string(field, n);
}

DWORD AnswerValue(const std::u16string& valueName, PBYTE output, DWORD outputSize, PDWORD needed)
{
    *needed = kValueBytes;
    if (outputSize < kValueBytes)
        return ERROR_INSUFFICIENT_BUFFER;
    auto& values = Spooler().values;
    auto it = values.find(valueName);
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    std::u16string text = it->second == u"$Local" ? std::u16string() : it->second;
    std::size_t units = std::min<std::size_t>(text.size(), outputSize / 2 - 1);
    std::memcpy(output, text.data(), units * 2);
    reinterpret_cast<WCHAR*>(output)[units] = 0;
    return ERROR_SUCCESS;
}

DWORD ConfigCommand(PBYTE input)
{
    if (!(Spooler().grantedAccess & SERVER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    _SConfigCommandData data;
    std::memcpy(&data, input, sizeof(data));
    Spooler().lastConfig = data;
    std::u16string domain = Field(data.Domain, kConfigDomainUnits);
    Spooler().values[u"DomainName"] = domain.empty() ? u"$Local" : domain;
    Spooler().values[u"URL1"] = Field(data.ServerUrl, kConfigUrlUnits);
    std::u16string address = Field(data.DeviceAddress, kConfigAddressUnits);
    if (!address.empty())
        Spooler().values[u"DeviceAddress"] = address;
    return ERROR_SUCCESS;
}

} // namespace

FakeSpooler& Spooler()
{
    static FakeSpooler spooler;
    return spooler;
}

void FakeSpooler::Reset() { *this = FakeSpooler{}; }

void FakeSpooler::SetUpPort(std::u16string url, std::u16string allowChange, std::u16string domain,
                            std::u16string address, std::u16string loginMode, std::u16string loginId)
{
    values = {{u"URL1", url},          {u"AllowChangeURL", allowChange}, {u"DomainName", domain},
              {u"DeviceAddress", address}, {u"LoginMode", loginMode},    {u"LoginID", loginId}};
}

std::u16string SystemText(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return u"The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return u"Access is denied.";
    case ERROR_INVALID_DATA: return u"The data is invalid.";
    case ERROR_BUSY: return u"The requested resource is in use.";
    case ERROR_INTERNAL_ERROR: return u"An internal error occurred.";
    default: return u"";
    }
}

} // namespace zq::test

using zq::test::Spooler;

// The spooler client as the library calls it: an Xcv name opens a handle
// with the requested access, which only an administrator may have.
ZQ_EXPORT BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, LPPRINTER_DEFAULTSW defaults)
{
    if (!printerName || !printer)
        return zq::platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    Spooler().openedNames.emplace_back(printerName);
    ACCESS_MASK wanted = defaults ? defaults->DesiredAccess : 0;
    if ((wanted & SERVER_ACCESS_ADMINISTER) && !zq::IsCurrentUserAdministrator())
        return zq::platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
    Spooler().grantedAccess = wanted;
    ++Spooler().openHandles;
    *printer = zq::test::FakeHandle();
    return TRUE;
}

ZQ_EXPORT BOOL ClosePrinter(HANDLE printer)
{
    if (printer != zq::test::FakeHandle())
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    --Spooler().openHandles;
    return TRUE;
}

ZQ_EXPORT BOOL XcvDataW(HANDLE xcv, PCWSTR dataName, PBYTE inputData, DWORD inputSize, PBYTE outputData, DWORD outputSize,
              PDWORD outputNeeded, PDWORD status)
{
    if (xcv != zq::test::FakeHandle() || !dataName || !status || !outputNeeded)
        return zq::platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    std::u16string command(dataName);
    Spooler().commands.push_back(command);
    if (auto failing = Spooler().callFails.find(command); failing != Spooler().callFails.end())
        return zq::platform::FailWith(failing->second, FALSE);
    if (!inputData || !outputData) {
        *status = ERROR_INVALID_PARAMETER;
        return TRUE;
    }
    if (auto refused = Spooler().refuse.find(command); refused != Spooler().refuse.end()) {
        *status = refused->second;
        return TRUE;
    }
    *outputNeeded = 0;
    if (auto query = zq::test::kValueQueries.find(command); query != zq::test::kValueQueries.end()) {
        *status = zq::test::AnswerValue(query->second, outputData, outputSize, outputNeeded);
    } else if (command == u"ConfigCommandOK") {
        *status = zq::test::ConfigCommand(inputData);
    } else if (command == u"DeletePort") {
        if (!(Spooler().grantedAccess & SERVER_ACCESS_ADMINISTER)) {
            *status = ERROR_ACCESS_DENIED;
            return TRUE;
        }
        Spooler().deletedPort.assign(reinterpret_cast<const WCHAR*>(inputData), inputSize / 2 - 1);
        *status = ERROR_SUCCESS;
    } else {
        *status = ERROR_INVALID_PARAMETER;
    }
    return TRUE;
}

ZQ_EXPORT DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD, va_list*)
{
    std::u16string text = zq::test::SystemText(messageId);
    if (text.empty() || !(flags & FORMAT_MESSAGE_ALLOCATE_BUFFER))
        return zq::platform::FailWith<DWORD>(ERROR_MR_MID_NOT_FOUND, 0);
    auto* copy = new WCHAR[text.size() + 1];
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    *reinterpret_cast<LPWSTR*>(buffer) = copy;
    return static_cast<DWORD>(text.size());
}

ZQ_EXPORT HLOCAL LocalFree(HLOCAL memory)
{
    delete[] static_cast<WCHAR*>(memory);
    return nullptr;
}

ZQ_EXPORT BOOL GetUserNameW(LPWSTR buffer, LPDWORD size)
{
    std::u16string name = zq::CurrentUserName();
    if (!buffer || !size || *size < name.size() + 1) {
        if (size)
            *size = static_cast<DWORD>(name.size() + 1);
        return zq::platform::FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}
