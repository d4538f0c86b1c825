/*
 * Sends one kind of printer command, chosen by number in the constructor, and reads settings back.
 * Maintenance commands go out at once as a RAW document. For a setting, SetValue must first fill
 * setting_, which SendSettingJob then sends between a load and a save command. QueryValue does not
 * print: it loads a library, sends the query through its remote or D4 function, and has
 * ParseValueReply decode the answer. The commands up to kLastSettingCommand share one table, which
 * holds the bytes to send and the reply text to expect.
 */
#include "services/RemoteCmd.h"

#include "platform/Module.h"
#include "platform/spooler/Printers.h"
#include "services/CommLibraryExports.h"
#include "services/DllModule.h"
#include "services/RemoteCommandBytes.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace CommuUtil {

namespace {

constexpr DWORD kLastSettingCommand = kRemoteCmdDirectOff;
constexpr DWORD kLastCommand = kRemoteCmdNozzleCheck;
constexpr WCHAR kMaintenanceDocument[] = u"ORVIX Printer Maintenance";
constexpr WCHAR kSettingDocument[] = u"ORVIX PrinterSetting";
constexpr WCHAR kRawDatatype[] = u"RAW";
constexpr char kReplyHeader[] = "@BDC PS\r\n";
// Counts the header without the terminator of the literal, so that the comparison with a reply
// leaves the terminator out.
constexpr size_t kReplyHeaderBytes = 9;
constexpr BYTE kUnsetLow = 0xFF;

// templ is the whole set command with its value bytes still zero, and valueAt is the index of the
// first of them. The third byte of templ and of the queries equals the number of bytes after the
// fourth, 7 in the EX template, so it has to change with the length. Remote and D4 forms differ in
// the case of the two letters.
struct SettingRow {
    ByteBlock templ;
    size_t valueAt;
    ByteBlock remoteQuery;
    std::string_view remotePrefix;
    ByteBlock d4Query;
    std::string_view d4Prefix;
};

// The command number is the row index, so the rows must follow the numbering of the commands.
// There is no range check here: callers first compare the command with kLastSettingCommand.
const SettingRow& SettingOf(DWORD command)
{
    static const SettingRow kRows[] = {
        {{'O', 'T', 0x04, 0x00, 0x00, 0x01, 0x00, 0x00},
         6,
         {'O', 'T', 0x02, 0x00, 0x01, 0x01},
         "OT:01",
         {'o', 't', 0x02, 0x00, 0x01, 0x01},
         "ot:01"},
        {{'E', 'X', 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00},
         9,
         {'E', 'X', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x34},
         "EX:00000034:",
         {'e', 'x', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x34},
         "ex:00000034:"},
        {{'O', 'N', 0x02, 0x00, 0x00, 0x00},
         5,
         {'O', 'N', 0x01, 0x00, 0x01},
         "ON:",
         {'o', 'n', 0x01, 0x00, 0x01},
         "on:"},
        {{'D', 'O', 0x02, 0x00, 0x00, 0x00},
         5,
         {'D', 'O', 0x01, 0x00, 0x01},
         "DO:",
         {'d', 'o', 0x01, 0x00, 0x01},
         "do:"},
    };
    return kRows[command];
}

constexpr DWORD kMaxOffTimer = 750;
constexpr DWORD kMaxSleepMinutes = 720;
constexpr DWORD kSecondsPerMinute = 60;
// This is 43200, which still fits the two value bytes of the command.
constexpr DWORD kMaxSleepSeconds = kMaxSleepMinutes * kSecondsPerMinute;

std::vector<ByteBlock> CleaningBlocks()
{
    return {JobLanguageHeader(), ResetBlock(), RemoteModeEntry(), RemoteCommand("CH", {0x00, 0x00}),
            RemoteModeExit(),    ResetBlock(), RemoteModeEntry(), JobEndCommand(),
            RemoteModeExit()};
}

std::vector<ByteBlock> NozzleCheckBlocks()
{
    return {JobLanguageHeader(),
            ResetBlock(),
            RemoteModeEntry(),
            TimeCommandNow(),
            JobStartCommand(),
            PrintPatternCommand(),
            RemoteCommand("EX", {0x00, 0x00, 0x00, 0x00, 0x33, 0xFF, 0x01, 0x00}),
            RemoteCommand("NC", {0x00, 0x00}),
            RemoteModeExit(),
            LineEnd(),
            LineEnd(),
            RemoteModeEntry(),
            RemoteCommand("VI", {0x00, 0x00}),
            LoadCommand(),
            RemoteModeExit(),
            FormFeed(),
            ResetBlock(),
            RemoteModeEntry(),
            JobEndCommand(),
            RemoteModeExit()};
}

// One RAW document whose blocks go out with a WritePrinter each; the spooler
// reports write failures through the job, so their results are not checked.
BOOL SendBlocks(HANDLE printer, LPCWSTR documentName, const std::vector<ByteBlock>& blocks)
{
    DOC_INFO_1W doc{};
    doc.pDocName = const_cast<LPWSTR>(documentName);
    doc.pDatatype = const_cast<LPWSTR>(kRawDatatype);
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
        return FALSE;
    // The document is already open, so it has to be ended before leaving.
    if (!StartPagePrinter(printer)) {
        EndDocPrinter(printer);
        return FALSE;
    }
    for (const auto& block : blocks) {
        DWORD written = 0;
        WritePrinter(printer, const_cast<BYTE*>(block.data()), static_cast<DWORD>(block.size()), &written);
    }
    const BOOL pageEnded = EndPagePrinter(printer);
    const BOOL docEnded = EndDocPrinter(printer);
    // Both calls are made before their results are joined; joining the calls themselves would skip
    // EndDocPrinter whenever the page failed to end.
    return pageEnded && docEnded;
}

int HexDigit(BYTE c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two hexadecimal characters as one byte, or -1.
int HexByte(const BYTE* text)
{
    const int high = HexDigit(text[0]);
    const int low = HexDigit(text[1]);
    // "3C" gives 3 * 16 + 12 = 60. A bad character in either place gives -1, which no pair of
    // digits can produce.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool StartsWith(const BYTE* text, size_t length, std::string_view prefix)
{
    // The length test comes first so that memcmp does not read past a short text.
    return length >= prefix.size() && std::memcmp(text, prefix.data(), prefix.size()) == 0;
}

} // namespace

CRemoteCmd::CRemoteCmd(DWORD command)
{
    // A number past the last command leaves valid_ unset, and the methods then refuse to work
    // rather than index the table with it.
    if (command <= kLastCommand) {
        command_ = command;
        valid_ = 1;
    }
}

CRemoteCmd::~CRemoteCmd() = default;

BOOL CRemoteCmd::SendMaintenanceCommand(HANDLE printer)
{
    try {
        if (!valid_ || printer == nullptr)
            return FALSE;
        if (command_ == kRemoteCmdCleaning)
            return SendBlocks(printer, kMaintenanceDocument, CleaningBlocks());
        if (command_ == kRemoteCmdNozzleCheck)
            return SendBlocks(printer, kMaintenanceDocument, NozzleCheckBlocks());
        // Setting commands are valid too, but they have no maintenance job and end here.
        return FALSE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CRemoteCmd::SetValue(DWORD value)
{
    if (!valid_ || command_ > kLastSettingCommand)
        return FALSE;
    const SettingRow& row = SettingOf(command_);
    std::memset(setting_, 0, sizeof(setting_));
    // The longest template is the EX row with 11 bytes, so setting_ must hold at least that many.
    std::memcpy(setting_, row.templ.data(), row.templ.size());
    BYTE* at = setting_ + row.valueAt;
    switch (command_) {
    case kRemoteCmdOffTimer:
    case kRemoteCmdSleepTime: {
        const bool minutes = command_ == kRemoteCmdSleepTime;
        const DWORD limit = minutes ? kMaxSleepMinutes : kMaxOffTimer;
        // Zero and values above the limit are not refused: they become FF FF and the call returns
        // TRUE. ParseValueReply reads FFFF back as 0.
        if (value >= 1 && value <= limit) {
            // Sleep time is given in minutes and sent in seconds, low byte first: 10 minutes are
            // 600 seconds, 0x0258, placed as 58 02. The off timer is placed without conversion.
            const DWORD placed = minutes ? value * kSecondsPerMinute : value;
            at[0] = static_cast<BYTE>(placed & 0xFF);
            at[1] = static_cast<BYTE>(placed >> 8);
        } else {
            at[0] = kUnsetLow;
            at[1] = kUnsetLow;
        }
        break;
    }
    // The two switches treat other numbers differently: a value of 2 becomes 0 here, but 1 in the
    // default case.
    case kRemoteCmdPowerOn: at[0] = value <= 1 ? static_cast<BYTE>(value) : 0; break;
    default: at[0] = value != 0 ? 1 : 0; break;
    }
    return TRUE;
}

BOOL CRemoteCmd::SendSettingJob(HANDLE printer)
{
    try {
        if (!valid_ || command_ > kLastSettingCommand || printer == nullptr)
            return FALSE;
        // setting_ is a fixed buffer, so the number of bytes to send comes from the template.
        // SetValue must have run before, as nothing here fills the buffer.
        const size_t length = SettingOf(command_).templ.size();
        const ByteBlock setting(setting_, setting_ + length);
        return SendBlocks(
            printer, kSettingDocument,
            {JobLanguageHeader(), RemoteModeEntry(), LoadCommand(), setting, SaveCommand(), RemoteModeExit()});
    } catch (...) {
        return FALSE;
    }
}

// Expects the reply without its header. *value is 0 after each failure but also for a timer that
// is not set, so only the return value tells the two apart.
BOOL CRemoteCmd::ParseValueReply(const BYTE* text, DWORD length, DWORD* value, BOOL remote)
{
    if (value == nullptr)
        return FALSE;
    *value = 0;
    if (!valid_ || command_ > kLastSettingCommand || text == nullptr)
        return FALSE;
    const SettingRow& row = SettingOf(command_);
    const std::string_view prefix = remote ? row.remotePrefix : row.d4Prefix;
    // A match also proves that length is at least the prefix size, so the subtraction below cannot
    // wrap.
    if (!StartsWith(text, length, prefix))
        return FALSE;
    const BYTE* digits = text + prefix.size();
    const size_t available = length - prefix.size();
    if (command_ == kRemoteCmdOffTimer || command_ == kRemoteCmdSleepTime) {
        if (available < 4)
            return FALSE;
        // Only capitals match. A lower-case "ffff" is read as 65535 and refused by the limits
        // below.
        if (std::memcmp(digits, "FFFF", 4) == 0)
            return TRUE;
        const int low = HexByte(digits);
        const int high = HexByte(digits + 2);
        if (low < 0 || high < 0)
            return FALSE;
        // The low byte comes first, as in SetValue: "5802" gives 0x58 and 0x02, together 0x0258 or
        // 600.
        const DWORD number = static_cast<DWORD>(high << 8 | low);
        if (command_ == kRemoteCmdOffTimer) {
            if (number > kMaxOffTimer)
                return FALSE;
            *value = number;
        } else {
            // The limit is in seconds because the reply is. The division drops a started minute,
            // so 90 seconds are reported as 1.
            if (number > kMaxSleepSeconds)
                return FALSE;
            *value = number / kSecondsPerMinute;
        }
        return TRUE;
    }
    if (available < 2)
        return FALSE;
    const int flag = HexByte(digits);
    // This also catches the -1 that HexByte returns for characters that are not hexadecimal.
    if (flag != 0 && flag != 1)
        return FALSE;
    *value = static_cast<DWORD>(flag);
    return TRUE;
}

BOOL CRemoteCmd::QueryValue(LPCWSTR printerName, LPCWSTR libraryPath, DWORD* value)
{
    try {
        if (value == nullptr)
            return FALSE;
        *value = 0;
        if (!valid_ || command_ > kLastSettingCommand || printerName == nullptr || libraryPath == nullptr)
            return FALSE;
        // The function pointers taken below are good only while the library stays loaded, so this
        // object has to live until the reply has been freed.
        FileUtil::CDllModule library;
        library.Load(libraryPath, false);
        auto d4Send = library.Export<PrSendReceiveCommandFn>("PrSendReceiveD4Command");
        auto d4Free = library.Export<PrReplyFreeFn>("PrD4ReplyFree");
        // The D4 pair is required even if the remote way is chosen later.
        if (d4Send == nullptr || d4Free == nullptr)
            return FALSE;
        auto checkChannel = library.Export<PrCheckCurrentChannelFn>("PrCheckCurrentChannel");
        auto remoteSend = library.Export<PrSendReceiveCommandFn>("PrSendReceiveRemoteCommand");
        auto remoteFree = library.Export<PrReplyFreeFn>("PrRemoteReplyFree");
        bool remote = false;
        // The channel is asked for only when all three functions of the remote way exist;
        // otherwise the query goes by D4. A channel other than kChannelFailed and kChannelD4 means
        // remote.
        if (checkChannel != nullptr && remoteSend != nullptr && remoteFree != nullptr) {
            const INT channel = checkChannel(printerName);
            if (channel == kChannelFailed)
                return FALSE;
            remote = channel != kChannelD4;
        }
        const SettingRow& row = SettingOf(command_);
        const ByteBlock& query = remote ? row.remoteQuery : row.d4Query;
        std::memset(query_, 0, sizeof(query_));
        std::memcpy(query_, query.data(), query.size());
        BYTE* reply = nullptr;
        DWORD replyLength = 0;
        const INT rc = (remote ? remoteSend : d4Send)(printerName, query_, static_cast<DWORD>(query.size()), &reply,
                                                      &replyLength);
        // From here on there is a reply to free, and it must go back through the free function of
        // the way that produced it. An early return added before that call would leak it.
        if (reply == nullptr)
            return FALSE;
        const size_t prefixLength = (remote ? row.remotePrefix : row.d4Prefix).size();
        BOOL answer = FALSE;
        DWORD parsed = 0;
        // The length is tested before the header is compared. For "OT:01" at least 5 + 9 = 14
        // bytes are needed; whether the digits follow is left to ParseValueReply.
        if (rc == 0 && replyLength >= prefixLength + kReplyHeaderBytes &&
            std::memcmp(reply, kReplyHeader, kReplyHeaderBytes) == 0)
            answer = ParseValueReply(reply + kReplyHeaderBytes, replyLength - kReplyHeaderBytes, &parsed,
                                     remote ? TRUE : FALSE);
        (remote ? remoteFree : d4Free)(reply);
        // The caller's value stays 0 unless the call succeeded and the whole reply was accepted.
        if (answer)
            *value = parsed;
        return answer;
    } catch (...) {
        return FALSE;
    }
}

} // namespace CommuUtil
