/*
 * Keeps one fake port's state in a single shared object and serves Xcv calls from it. Install
 * registers a provider that creates a FakeSession each time the port is opened. The session
 * records each command, answers from the refusal table if the command is listed there, and
 * otherwise reads or changes the shared values. Tests prepare that state before driving the dialog
 * and inspect it afterwards, so Reset has to come before any setup that should last.
 */
#include "tests/portui/FakeSpooler.h"

#include "platform/ErrorText.h"
#include "platform/Memory.h"
#include "platform/WinError.h"
#include "platform/spooler/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace zq::test {
namespace {

// Answers have a fixed size of 260 UTF-16 units, so at most 259 units of text fit before the
// terminator.
constexpr DWORD kValueBytes = 520;

// clang-format off
const std::map<std::u16string, std::u16string> kValueQueries = {
    {u"GetDomainName", u"DomainName"},     {u"GetUserID", u"LoginID"},
    {u"GetServerURL", u"URL1"},            {u"GetAllowChangeURL", u"AllowChangeURL"},
    {u"GetLoginMode", u"LoginMode"},       {u"GetDeviceAddress", u"DeviceAddress"},
};
// clang-format on

std::u16string FakeSpoolerField(const WCHAR* field, std::size_t units)
{
    std::size_t n = 0;
    // The bound is tested first, so a field filled to its last unit without a terminator is not
    // read past its end.
    while (n < units && field[n])
        ++n;
    return std::u16string(field, n);
}

// The required size is reported before the size check, so a caller with a short buffer still
// learns that it needs 520 bytes.
DWORD AnswerValue(const std::u16string& valueName, BYTE* output, DWORD outputSize, DWORD* needed)
{
    *needed = kValueBytes;
    if (outputSize < kValueBytes)
        return ERROR_INSUFFICIENT_BUFFER;
    auto& values = Spooler().values;
    auto it = values.find(valueName);
    if (it == values.end())
        return ERROR_FILE_NOT_FOUND;
    // A stored $Local is answered as an empty string, the reverse of what ConfigCommand does with
    // an empty domain.
    std::u16string text = it->second == u"$Local" ? std::u16string() : it->second;
    // One unit is kept for the terminator: a 520-byte buffer gives 520 / 2 - 1 = 259. The size
    // check above keeps the subtraction from wrapping.
    std::size_t units = std::min<std::size_t>(text.size(), outputSize / 2 - 1);
    std::memcpy(output, text.data(), units * 2);
    reinterpret_cast<WCHAR*>(output)[units] = 0;
    return ERROR_SUCCESS;
}

DWORD ConfigCommand(const BYTE* input, DWORD inputSize)
{
    // The access that counts is the one granted when the handle was opened, not the user's rights
    // at the time of the call.
    if (!(Spooler().grantedAccess & SERVER_ACCESS_ADMINISTER))
        return ERROR_ACCESS_DENIED;
    _SConfigCommandData data;
    if (inputSize < sizeof(data))
        return ERROR_INVALID_PARAMETER;
    std::memcpy(&data, input, sizeof(data));
    // Recorded only after both checks, so an empty lastConfig means that no configuration was
    // accepted.
    Spooler().lastConfig = data;
    std::u16string domain = FakeSpoolerField(data.domain, std::size(data.domain));
    Spooler().values[u"DomainName"] = domain.empty() ? u"$Local" : domain;
    Spooler().values[u"URL1"] = FakeSpoolerField(data.serverUrl, std::size(data.serverUrl));
    std::u16string address = FakeSpoolerField(data.deviceAddress, std::size(data.deviceAddress));
    // An empty address leaves the stored one in place, while an empty URL does overwrite.
    if (!address.empty())
        Spooler().values[u"DeviceAddress"] = address;
    return ERROR_SUCCESS;
}

class FakeSession : public zq::XcvSession {
public:
    // Balances the increment made in the provider, so a test can detect a handle that was left
    // open.
    ~FakeSession() override { --Spooler().openHandles; }

    DWORD XcvData(const WCHAR* dataName, const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputSize,
                  DWORD* outputNeeded) override
    {
        std::u16string command(dataName);
        // Recorded ahead of every check, so refused and malformed commands show up in the list
        // too.
        Spooler().commands.push_back(command);
        if (!input || !output)
            return ERROR_INVALID_PARAMETER;
        // A refusal wins over the access checks below and leaves the port values untouched.
        if (auto refused = Spooler().refuse.find(command); refused != Spooler().refuse.end())
            return refused->second;
        *outputNeeded = 0;
        if (auto query = kValueQueries.find(command); query != kValueQueries.end())
            return AnswerValue(query->second, output, outputSize, outputNeeded);
        if (command == u"ConfigCommandOK")
            return ConfigCommand(input, inputSize);
        if (command == u"DeletePort") {
            if (!(Spooler().grantedAccess & SERVER_ACCESS_ADMINISTER))
                return ERROR_ACCESS_DENIED;
            // The byte count includes the terminator: QPORT1 arrives as 14 bytes, and 14 / 2 - 1
            // keeps 6 units.
            Spooler().deletedPort.assign(reinterpret_cast<const WCHAR*>(input), inputSize / 2 - 1);
            return ERROR_SUCCESS;
        }
        return ERROR_INVALID_PARAMETER;
    }
};

} // namespace

FakeSpooler& Spooler()
{
    static FakeSpooler spooler;
    return spooler;
}

void FakeSpooler::Install()
{
    // The callback captures nothing and reaches the state through Spooler(), so a Reset after
    // registration does not disconnect it.
    zq::RegisterXcvProvider(kFakeMonitorName, [](zq::XcvTarget, const std::u16string& object, ACCESS_MASK granted) {
        Spooler().openedNames.push_back(object);
        Spooler().grantedAccess = granted;
        ++Spooler().openHandles;
        return std::unique_ptr<zq::XcvSession>(std::make_unique<FakeSession>());
    });
    ASSERT_EQ(zq::AddPortEntry(portName, kFakeMonitorName), static_cast<DWORD>(ERROR_SUCCESS));
}

// Assigns over the one instance, so references to it stay valid. The open handle count restarts at
// zero, so sessions should be closed by then.
void FakeSpooler::Reset() { *this = FakeSpooler{}; }

void FakeSpooler::SetUpPort(std::u16string url, std::u16string allowChange, std::u16string domain,
                            std::u16string address, std::u16string loginMode, std::u16string loginId)
{
    // Replaces the whole map, so a value left from an earlier setup cannot survive.
    values = {{u"URL1", url},
              {u"AllowChangeURL", allowChange},
              {u"DomainName", domain},
              {u"DeviceAddress", address},
              {u"LoginMode", loginMode},
              {u"LoginID", loginId}};
}

std::u16string SystemText(DWORD code)
{
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer here, which has to be
    // released with LocalFree once the text is copied.
    LPWSTR text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::u16string result = length ? std::u16string(text, length) : std::u16string();
    if (text)
        LocalFree(text);
    return result;
}

} // namespace zq::test
