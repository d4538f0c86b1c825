// A stand-in port monitor behind the platform's XcvDataW, registered as the
// Xcv provider of its own monitor: it keeps one port's values, answers the
// Xcv commands as the monitor does, records every command it receives and can
// refuse any of them, which the real monitor cannot be made to do on demand.
#pragma once

#include "portmon/Monitor.h"
#include "portui/MonitorUi.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

struct FakeSpooler {
    std::u16string portName = u"QPORT1";
    // Port values; a missing entry reads as ERROR_FILE_NOT_FOUND.
    std::map<std::u16string, std::u16string> values;
    // Status answered for a command instead of running it.
    std::map<std::u16string, DWORD> refuse;

    std::vector<std::u16string> commands;
    std::optional<_SConfigCommandData> lastConfig;
    std::vector<std::u16string> openedNames;
    ACCESS_MASK grantedAccess = 0;
    int openHandles = 0;
    std::u16string deletedPort;

    // Registers the stand-in and enters its port in the machine's port list.
    void Install();
    void Reset();
    // The values of a port set up by an installation with a server URL.
    void SetUpPort(std::u16string url, std::u16string allowChange = u"1", std::u16string domain = u"$Local",
                   std::u16string address = u"", std::u16string loginMode = u"0", std::u16string loginId = u"");
};

FakeSpooler& Spooler();

inline constexpr char16_t kFakeMonitorName[] = u"Fake Quillon Monitor";

// The text FormatMessageW gives for a code.
std::u16string SystemText(DWORD code);

} // namespace zq::test
