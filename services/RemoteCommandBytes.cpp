/*
 * Assembles the raw bytes of printer jobs as small vectors, which a caller joins in job order with
 * Append. Named commands go through RemoteCommand, which frames a name and its parameters, so
 * TimeCommand and the fixed commands supply only those two. No state is kept between calls;
 * TimeCommandNow alone depends on something outside its arguments, the local clock.
 */
#include "services/RemoteCommandBytes.h"

#include "platform/Time.h"

namespace CommuUtil {

namespace {

constexpr BYTE kEsc = 0x1B;

ByteBlock Text(const char* text)
{
    ByteBlock out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<BYTE>(*text));
    return out;
}

} // namespace

void Append(ByteBlock& out, const ByteBlock& block) { out.insert(out.end(), block.begin(), block.end()); }

ByteBlock JobLanguageHeader()
{
    // The zero bytes have to be listed here, because Text stops at the first zero and could not
    // carry them.
    ByteBlock out{0x00, 0x00, 0x00, kEsc, 0x01};
    Append(out, Text("@WRK 1284.4\n@WRK     \n"));
    return out;
}

ByteBlock ResetBlock() { return {kEsc, '@', kEsc, '@'}; }

ByteBlock RemoteModeEntry()
{
    ByteBlock out{kEsc, '(', 'R', 0x08, 0x00, 0x00};
    Append(out, Text("REMOTE1"));
    return out;
}

ByteBlock RemoteModeExit() { return {kEsc, 0x00, 0x00, 0x00}; }
ByteBlock FormFeed() { return {0x0C}; }
ByteBlock LineEnd() { return {0x0D, 0x0A}; }

ByteBlock RemoteCommand(const char (&name)[3], std::initializer_list<BYTE> parameters)
{
    // The length goes out low byte first and must fit 16 bits. PP with its three parameters
    // becomes the two letters followed by 03 00 00 01 FE.
    const size_t length = parameters.size();
    ByteBlock out{static_cast<BYTE>(name[0]), static_cast<BYTE>(name[1]), static_cast<BYTE>(length & 0xFF),
                  static_cast<BYTE>(length >> 8)};
    for (BYTE parameter : parameters)
        out.push_back(parameter);
    return out;
}

ByteBlock TimeCommand(const SYSTEMTIME& now)
{
    // The year goes high byte first, opposite to the length field: 2024 is 0x07E8 and is sent as
    // 07 E8.
    return RemoteCommand("TI",
                         {0x00, static_cast<BYTE>(now.wYear >> 8), static_cast<BYTE>(now.wYear & 0xFF),
                          static_cast<BYTE>(now.wMonth), static_cast<BYTE>(now.wDay), static_cast<BYTE>(now.wHour),
                          static_cast<BYTE>(now.wMinute), static_cast<BYTE>(now.wSecond)});
}

ByteBlock TimeCommandNow()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return TimeCommand(now);
}

ByteBlock JobStartCommand() { return RemoteCommand("JS", {0x00, 0x00, 0x00, 0x00}); }
ByteBlock PrintPatternCommand() { return RemoteCommand("PP", {0x00, 0x01, 0xFE}); }
ByteBlock StatusSheetCommand() { return RemoteCommand("SS", {0x00, 0x01}); }
ByteBlock LoadCommand() { return RemoteCommand("LD", {}); }
ByteBlock JobEndCommand() { return RemoteCommand("JE", {0x00}); }
ByteBlock SaveCommand() { return RemoteCommand("SV", {}); }

} // namespace CommuUtil
