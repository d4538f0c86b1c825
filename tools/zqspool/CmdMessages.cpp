// messages: the messages of the driver's UI that the current user asked not
// to see again for a printer's driver, listed one id per line; with --clear
// every message of the printer's style template shows again, as the reset
// button of the property sheet does it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/spooler/Printers.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/PrinterUI.h"
#include "ui/dialogs/MessageNotShowFlags.h"

namespace {

using namespace zq::spool;

// Finds the driver behind one printer and prints the message ids stored as switched off under that
// driver's name. RunMessages takes the printer name and an optional --clear in either order, opens
// the printer and has DriverNameOf turn the handle into a driver name. An empty name ends the
// command with the reason left in the shared string. With --clear the flags are reset before the
// ids are read, so the list printed shows what is still off after the reset.
constexpr const char* kMessagesWhat = "messages";

// The printer's driver name; empty with the reason when the printer or its
// driver cannot be had.
std::u16string DriverNameOf(HANDLE printer, const std::string& printerName, std::string& reason)
{
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    // The call without a buffer only asks for the size. A size too small for the structure means
    // that call failed, so the second one is skipped and GetLastError still tells why.
    if (needed < sizeof(PRINTER_INFO_2W) || !GetPrinterW(printer, 2, info.data(), needed, &needed)) {
        reason = printerName + ": " + ErrorText(GetLastError());
        return {};
    }
    // The strings of the structure lie inside info, so the buffer must live until the return
    // copies the driver name.
    const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (!printerInfo->pDriverName || !printerInfo->pDriverName[0]) {
        reason = printerName + ": the printer names no driver";
        return {};
    }
    needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed);
    // The driver's data is thrown away: only the success of the call counts, as proof that the
    // driver is installed.
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed)) {
        reason = "the driver " + Narrow(printerInfo->pDriverName) + " of " + printerName + " is not installed";
        return {};
    }
    if (UIProc::MessageNotShowKey(printerInfo->pDriverName).empty()) {
        reason = "the driver name of " + printerName + " is too long for the user's settings";
        return {};
    }
    return printerInfo->pDriverName;
}

int RunMessages(const Args& args)
{
    std::vector<std::string> positional;
    bool clear = false;
    // A word that starts with two dashes is never taken as the printer name, wherever it stands.
    for (const std::string& word : args) {
        if (word == "--clear")
            clear = true;
        else if (word.rfind("--", 0) == 0)
            return Fail(kMessagesWhat, "unknown option " + EchoInput(word) + " (" + CommandUsage(kMessagesWhat) + ")");
        else
            positional.push_back(word);
    }
    if (positional.size() != 1)
        return Fail(kMessagesWhat, CommandUsage(kMessagesWhat));
    std::string reason;
    PrinterHandle printer = OpenPrinterForUse(positional[0], reason);
    if (!printer)
        return Fail(kMessagesWhat, reason);
    const std::u16string driverName = DriverNameOf(printer.get(), positional[0], reason);
    if (driverName.empty())
        return Fail(kMessagesWhat, reason);
    if (clear) {
        std::unique_ptr<UIProc::CDataManagerUIView> data = OpenUIDataManager(printer.get(), reason);
        if (!data)
            return Fail(kMessagesWhat, reason);
        if (!UIProc::ClearAllMessageNotShowFlags(data.get()))
            return Fail(kMessagesWhat, "the printer's UI style template cannot be read");
    }
    const auto ids = UIProc::SuppressedMessageIds(driverName);
    if (ids.empty())
        std::printf("no messages are switched off for %s\n", positional[0].c_str());
    // DWORD differs in width between platforms, so the cast makes the value fit %lu.
    for (DWORD id : ids)
        std::printf("%lu\n", static_cast<unsigned long>(id));
    return 0;
}

const GroupRegistrar kMessagesGroup("messages",
                                    {
                                        {"messages",
                                         "messages PRINTER [--clear]",
                                         "lists the messages the user switched off for the printer's driver; "
                                         "--clear shows them all again",
                                         RunMessages,
                                         true,
                                         {{"--clear"}}},
                                    });

} // namespace
