// caps: asks the printer's driver module one device capability, as
// applications do through DrvDeviceCapabilities, and prints the answer: a
// number, or the count and then one entry a line, decoded by the index's
// output format.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinSpoolDriver.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DriverModule.h"

namespace {

using zq::spool::Args;
using zq::spool::Fail;

constexpr const char* kCapsWhat = "caps";
constexpr DWORD kFailed = static_cast<DWORD>(-1);
// DrvDeviceCapabilities takes the index as a WORD.
constexpr DWORD kLastIndex = 0xFFFF;

// Number and Hex are for answers that are themselves the value; the other formats decode entries
// the driver writes into a buffer.
enum class Format { Number, Hex, Words, Dwords, Points, Resolutions, Names };

// An entryBytes of 0 makes RunCaps print the first answer and stop. Otherwise it must equal what
// PrintEntry reads for the format: 2 for Words, 4 for Dwords, 8 for Points and Resolutions.
struct Capability {
    const char* name;
    WORD index;
    Format format;
    std::size_t entryBytes; // bytes of one entry; the characters of a name slot times 2
};

// clang-format off
constexpr Capability kCapabilities[] = {
    {"DC_FIELDS", 1, Format::Hex, 0},
    {"DC_PAPERS", 2, Format::Words, 2},
    {"DC_PAPERSIZE", 3, Format::Points, 8},
    {"DC_MINEXTENT", 4, Format::Hex, 0},
    {"DC_MAXEXTENT", 5, Format::Hex, 0},
    {"DC_BINS", 6, Format::Words, 2},
    {"DC_DUPLEX", 7, Format::Number, 0},
    {"DC_SIZE", 8, Format::Number, 0},
    {"DC_EXTRA", 9, Format::Number, 0},
    {"DC_VERSION", 10, Format::Hex, 0},
    {"DC_DRIVER", 11, Format::Hex, 0},
    {"DC_BINNAMES", 12, Format::Names, 48},
    {"DC_ENUMRESOLUTIONS", 13, Format::Resolutions, 8},
    {"DC_FILEDEPENDENCIES", 14, Format::Names, 128},
    {"DC_TRUETYPE", 15, Format::Number, 0},
    {"DC_PAPERNAMES", 16, Format::Names, 128},
    {"DC_ORIENTATION", 17, Format::Number, 0},
    {"DC_COPIES", 18, Format::Number, 0},
    {"DC_BINADJUST", 19, Format::Hex, 0},
    {"DC_EMF_COMPLIANT", 20, Format::Number, 0},
    {"DC_DATATYPE_PRODUCED", 21, Format::Number, 0},
    {"DC_COLLATE", 22, Format::Number, 0},
    {"DC_MANUFACTURER", 23, Format::Number, 0},
    {"DC_MODEL", 24, Format::Number, 0},
    {"DC_PERSONALITY", 25, Format::Names, 64},
    {"DC_PRINTRATE", 26, Format::Number, 0},
    {"DC_PRINTRATEUNIT", 27, Format::Number, 0},
    {"DC_PRINTERMEM", 28, Format::Number, 0},
    {"DC_MEDIAREADY", 29, Format::Names, 128},
    {"DC_STAPLE", 30, Format::Number, 0},
    {"DC_PRINTRATEPPM", 31, Format::Number, 0},
    {"DC_COLORDEVICE", 32, Format::Number, 0},
    {"DC_NUP", 33, Format::Dwords, 4},
    {"DC_MEDIATYPENAMES", 34, Format::Names, 128},
    {"DC_MEDIATYPES", 35, Format::Dwords, 4},
};
// clang-format on

// By DC_ name (any case) or number; an unknown number is asked as given.
bool FindCapability(const std::string& word, Capability& found)
{
    DWORD number = 0;
    const bool numeric = zq::spool::ParseDword(word, number);
    // The word is matched either as a number or as a name: 16 finds DC_PAPERNAMES, while 200 is in
    // no entry and goes on to the fallback below.
    for (const Capability& c : kCapabilities) {
        if ((numeric && c.index == number) ||
            (!numeric && zq::WideEqualsNoCase(zq::spool::Wide(word), zq::spool::Wide(c.name)))) {
            found = c;
            return true;
        }
    }
    // A name has to be in the table. A number above 65535 would lose its high bits in the cast to
    // WORD and ask for another index: 65538 would become 2.
    if (!numeric || number > kLastIndex)
        return false;
    // No entry layout is known for such an index, so its answer is printed as one unsigned number.
    found = {"", static_cast<WORD>(number), Format::Number, 0};
    return true;
}

// Copies the bytes out instead of casting the pointer, so the offset needs no alignment. The
// caller has to keep offset + sizeof(T) within the buffer.
template <class T>
T At(const std::vector<BYTE>& buffer, std::size_t offset)
{
    T value{};
    std::memcpy(&value, buffer.data() + offset, sizeof(T));
    return value;
}

void PrintEntry(const Capability& c, const std::vector<BYTE>& buffer, std::size_t i)
{
    // Entries lie end to end: with 48-byte name slots, entry 2 starts at byte 96.
    const std::size_t at = i * c.entryBytes;
    switch (c.format) {
    case Format::Words: std::printf("%u\n", At<WORD>(buffer, at)); break;
    case Format::Dwords: std::printf("%u\n", At<DWORD>(buffer, at)); break;
    case Format::Points:
    case Format::Resolutions: std::printf("%dx%d\n", At<int32_t>(buffer, at), At<int32_t>(buffer, at + 4)); break;
    // Names end up here. A name that fills its slot has no terminator, so the loop also stops at
    // the slot's end, after 24 units for 48 bytes.
    default: {
        std::u16string name;
        for (std::size_t k = 0; k < c.entryBytes / 2; ++k) {
            const auto unit = At<char16_t>(buffer, at + 2 * k);
            if (unit == u'\0')
                break;
            name.push_back(unit);
        }
        std::printf("%s\n", zq::spool::Narrow(name).c_str());
    }
    }
}

// Asks the driver twice for a list: first without a buffer for the count, then with one sized from
// it. The options, the capability and the --devmode file are checked before the driver's module is
// opened.
int RunCaps(const Args& args)
{
    zq::spool::Options options;
    std::string bad;
    if (!zq::spool::ParseOptions(args, zq::spool::ValuedOptions(kCapsWhat), options, bad))
        return Fail(kCapsWhat, bad);
    if (options.positional.size() != 2)
        return Fail(kCapsWhat, zq::spool::CommandUsage(kCapsWhat));
    Capability capability{};
    if (!FindCapability(options.positional[1], capability))
        return Fail(kCapsWhat, "unknown capability '" + zq::spool::EchoInput(options.positional[1]) +
                                   "': a capability is an index from 0 to " + std::to_string(kLastIndex) +
                                   " (16 bits) or a DC_ name, DC_FIELDS to DC_MEDIATYPES");
    std::vector<BYTE> devMode;
    if (const std::string* file = options.Find("--devmode")) {
        std::string error;
        if (!zq::spool::ReadDevModeFile(*file, devMode, error))
            return Fail(kCapsWhat, error);
    }
    const std::string& printer = options.positional[0];
    zq::spool::PrinterHandle handle;
    // The module has to stay in scope until the last call through caps, which is bound to one of
    // its exports.
    zq::spool::ModuleHandle module;
    using CapsFn = DWORD(HANDLE, LPWSTR, WORD, void*, DEVMODEW*);
    CapsFn* caps = nullptr;
    std::string reason;
    if (!zq::spool::OpenDriverModule(printer, handle, module, reason) ||
        !zq::spool::BindExport(module.get(), "DrvDeviceCapabilities", caps, reason))
        return Fail(kCapsWhat, reason);
    std::u16string device = zq::spool::Wide(printer);
    // Without --devmode the driver gets null. Otherwise the pointer refers into devMode, which
    // must not be resized before the last call.
    auto* record = devMode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devMode.data());
    // Clears what earlier calls left behind: the test after the call recognizes a refusal without
    // a reason by the last error still being ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    // A null output buffer asks for the count of entries, or for the value itself when the
    // capability has no entries.
    const DWORD answer = caps(handle.get(), device.data(), capability.index, nullptr, record);
    if (answer == kFailed && GetLastError() == ERROR_SUCCESS) {
        // A refusal without a reason is the driver not answering the index.
        if (*capability.name != '\0')
            return Fail(kCapsWhat, "the driver of " + printer + " does not answer " + capability.name + " (" +
                                       std::to_string(capability.index) + ") for this printer");
        return Fail(kCapsWhat, "capability index " + std::to_string(capability.index) + " is not one the driver of " +
                                   printer + " answers (the capabilities are 1 to 35, DC_FIELDS to DC_MEDIATYPES)");
    }
    // A last error was set here, so this is a failure of the call and not an unanswered index.
    if (answer == kFailed)
        return zq::spool::FailDriver(kCapsWhat, "DrvDeviceCapabilities");
    // The answer is the value, so no second call is made; 259 prints as 0x00000103 in Hex and as
    // 259 otherwise.
    if (capability.entryBytes == 0) {
        std::printf(capability.format == Format::Hex ? "0x%08x\n" : "%u\n", answer);
        return 0;
    }
    // One entry more than counted, so that a driver that writes past its
    // count shows as a mismatch rather than as damage.
    std::vector<BYTE> buffer((static_cast<std::size_t>(answer) + 1) * capability.entryBytes);
    // An answer of 3 for 48-byte slots gives a buffer of 4 * 48 = 192 bytes. The spare entry also
    // keeps data() from being null when the count is 0, which would make this another request for
    // the count.
    const DWORD filled = caps(handle.get(), device.data(), capability.index, buffer.data(), record);
    if (filled == kFailed)
        return zq::spool::FailDriver(kCapsWhat, "DrvDeviceCapabilities");
    // Checked before anything is printed, so two answers that disagree leave no partial list on
    // the output.
    if (filled != answer)
        return Fail(kCapsWhat,
                    "the driver counted " + std::to_string(answer) + " entries but wrote " + std::to_string(filled));
    std::printf("%u\n", answer);
    for (std::size_t i = 0; i < answer; ++i)
        PrintEntry(capability, buffer, i);
    return 0;
}

// RunCaps looks up --devmode by the spelling used here, so the two change together.
const zq::spool::GroupRegistrar kCapsGroup("caps", {
                                                       {"caps",
                                                        "caps PRINTER INDEX [--devmode FILE]",
                                                        "asks the printer's driver one device capability (a number or "
                                                        "DC_ name)",
                                                        RunCaps,
                                                        true,
                                                        {{"--devmode", "FILE"}}},
                                                   });

} // namespace
