// devmode: shows what a DEVMODE file holds, as the driver's converter reads
// it: the layout check, the header words and, for a private DEVMODE of this
// driver, every setting of the item map as "function=value", every function
// of the line section that the product code names as "line.function=value"
// and the two stamp records. It only reads the file; credentials are never
// shown. "default" and "convert" ask the printer's driver module for its
// default DEVMODE and for the conversion of a DEVMODE file, as applications
// do through DrvConvertDevMode; "document" asks for the document's DEVMODE
// through DocumentPropertiesW, as applications do without a dialog.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/PrivateStrings.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "platform/WinSpoolDriver.h"
#include "platform/spooler/Printers.h"
#include "platform/ui/WinUser.h"
#include "stamp/StampSet.h"
#include "stamp/StampWrapper.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/DriverModule.h"
#include "tools/zqspool/ForeignDevMode.h"

namespace {

using zq::spool::Args;
using zq::spool::Fail;

// Inspects DEVMODE files and produces new ones through the printer's driver or the spooler.
// RunDevmode picks the action. For show, RunShow checks the record before anything is decoded,
// unscrambles its texts in place and then lets the print functions walk the row tables over those
// same bytes, so their order matters. The writing actions size a buffer, from a query or from the
// driver's fixed record size, let the driver fill it and pass it to WriteRecord. BindConvert and
// ReadInputDevMode hand an exit code out on failure, which their callers return as it is.
constexpr const char* kDevmodeWhat = "devmode";
// The record length from which PrintHeader goes on to the private words; a shorter record gets
// only the five public lines.
constexpr std::size_t kHeaderEnd = ConvDev::DevOffset::kCommon;

// The product code decides which check runs: a record whose code names a product line is held
// against that line's layout, any other against the general one. RunShow depends on the order of
// the results, as it treats everything below kCheckDamaged as no private DEVMODE of this driver.
int Check(const std::vector<BYTE>& record)
{
    ConvDev::ProductLine line{};
    if (zq::spool::RecordLine(record, line)) {
        return ConvDev::CheckDEVMODEForLine(record.data(), record.size(), line);
    }
    return ConvDev::CheckDEVMODE(record.data(), record.size());
}

// The public words are read without a length test here, so the record must have passed Check
// first, as it has in RunShow.
void PrintHeader(const std::vector<BYTE>& record)
{
    using namespace ConvDev;
    const BYTE* r = record.data();
    std::printf("dmSpecVersion=0x%04x\n", ReadRecordU16(r, DevOffset::kSpecVersion));
    std::printf("dmDriverVersion=0x%04x\n", ReadRecordU16(r, DevOffset::kDriverVersion));
    std::printf("dmSize=%u\n", ReadRecordU16(r, DevOffset::kSize));
    std::printf("dmDriverExtra=%u\n", ReadRecordU16(r, DevOffset::kDriverExtra));
    std::printf("dmFields=0x%08x\n", ReadRecordU32(r, DevOffset::kFields));
    if (record.size() < kHeaderEnd) {
        return;
    }
    std::printf("privateSize=%u\n", ReadRecordU32(r, DevOffset::kPrivateSize));
    std::printf("signature=0x%08x\n", ReadRecordU32(r, DevOffset::kSignature));
    std::printf("privateVersion=0x%x\n", ReadRecordU32(r, DevOffset::kPrivateVersion));
    std::printf("productCode=%u\n", ReadRecordU32(r, DevOffset::kProductCode));
    std::printf("modelVersion=%u\n", ReadRecordU32(r, DevOffset::kModelVersion));
    // Each section entry is a pair of 32-bit words, the second one 4 bytes after the first,
    // printed as "first,second".
    std::printf("sections=%u,%u %u,%u %u,%u\n", ReadRecordU32(r, DevOffset::kSection1),
                ReadRecordU32(r, DevOffset::kSection1 + 4), ReadRecordU32(r, DevOffset::kSection2),
                ReadRecordU32(r, DevOffset::kSection2 + 4), ReadRecordU32(r, DevOffset::kSection3),
                ReadRecordU32(r, DevOffset::kSection3 + 4));
}

// True when the row's bytes overlap a credential field, even partly, so a row that covers only a
// piece of one is masked too. Both ranges are half-open: a row at 100 with 4 bytes is [100,104),
// which meets a field [102,110) but not one that starts at 104.
bool HoldsCredential(const ConvDev::SItemRow& row)
{
    const std::size_t begin = row.offset;
    // A row that reports no bytes counts as one byte. With an empty range, a row starting exactly
    // at a field's first byte would fail the test field.offset < end and its value would be
    // printed.
    const std::size_t end = begin + std::max<std::size_t>(row.FieldBytes(), 1);
    return std::any_of(std::begin(ConvDev::kCredentialFields), std::end(ConvDev::kCredentialFields),
                       [&](const ConvDev::SCredentialField& field) {
                           return begin < field.offset + field.size && field.offset < end;
                       });
}

// Expects a row for which IsText() holds: every coding other than Text and Utf8Text falls through
// to the byte text branch.
std::string TextOf(const ConvDev::SItemRow& row, const BYTE* image)
{
    if (row.coding == ConvDev::Coding::Text) {
        return zq::WideToUtf8(ConvDev::ReadWideField(image, row.offset, row.limit));
    }
    std::u16string text;
    // The load fails when no end of text is found within the row's limit; a fixed phrase is then
    // shown instead of bytes that run on into the next field.
    if (!ConvDev::LoadTextBytes(image + row.offset, row.limit, row.coding == ConvDev::Coding::Utf8Text, &text)) {
        return "(no terminator)";
    }
    return zq::WideToUtf8(text);
}

void PrintItems(const BYTE* image)
{
    // This row is printed as at least six hex digits instead of a signed decimal: a decoded 255
    // appears as "812=0x0000ff".
    constexpr DWORD kColourRow = 812;
    std::size_t count = 0;
    const ConvDev::SItemRow* rows = ConvDev::DevmodeItemRows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ConvDev::SItemRow& row = rows[i];
        if (!row.HasField()) {
            continue;
        }
        // Tested before the text and number branches, so a credential's value is neither decoded
        // nor formatted; the line still shows that the row exists.
        if (HoldsCredential(row)) {
            std::printf("%u=**\n", row.id);
        } else if (row.IsText()) {
            std::printf("%u=%s\n", row.id, TextOf(row, image).c_str());
        } else if (row.id == kColourRow) {
            std::printf("%u=0x%06x\n", row.id, static_cast<unsigned>(ConvDev::DecodeRow(row, image)));
        } else {
            std::printf("%u=%d\n", row.id, static_cast<int>(ConvDev::DecodeRow(row, image)));
        }
    }
}

// The rows of the line a product code names, in id order: the third line's
// own rows take the place of the page rows of the same id.
std::vector<ConvDev::SItemRow> LineRows(ConvDev::ProductLine line)
{
    std::size_t count = 0;
    const ConvDev::SItemRow* rows = line == ConvDev::ProductLine::Ink ? ConvDev::InkLineRows(count)
                                                                      : ConvDev::PageLineRows(count);
    // The rows are copied, because the third line replaces entries below and the shared table must
    // stay as it is.
    std::vector<ConvDev::SItemRow> result(rows, rows + count);
    if (line == ConvDev::ProductLine::UnivLIJ) {
        // First pass: a page row whose id the third line also defines is overwritten in place, so
        // that id does not appear twice.
        for (ConvDev::SItemRow& row : result) {
            if (const ConvDev::SItemRow* own = ConvDev::FindLIJLineRow(row.id)) {
                row = *own;
            }
        }
        std::size_t ownCount = 0;
        const ConvDev::SItemRow* own = ConvDev::LIJLineRows(ownCount);
        // Second pass: only rows whose id the page table lacks are appended, since the others went
        // in above. With page ids 1, 2, 5 and own ids 2, 3 the list is now 1, own 2, 5, 3, and the
        // sort below makes it 1, 2, 3, 5.
        for (std::size_t i = 0; i < ownCount; ++i) {
            if (ConvDev::FindPageLineRow(own[i].id) == nullptr) {
                result.push_back(own[i]);
            }
        }
        std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }
    return result;
}

// The line section as "ink.function=value", "page.function=value" or
// "lij.function=value", by the product code; nothing for an unknown code.
void PrintLineSection(const std::vector<BYTE>& record)
{
    ConvDev::ProductLine line{};
    if (!zq::spool::RecordLine(record, line)) {
        return;
    }
    const char* prefix = "lij";
    if (line != ConvDev::ProductLine::UnivLIJ) {
        prefix = line == ConvDev::ProductLine::Ink ? "ink" : "page";
    }
    for (const ConvDev::SItemRow& row : LineRows(line)) {
        // A row with custom coding needs its own decode function; without one there is no value to
        // print, so the row is left out, like a row without a field.
        if (!row.HasField() || (row.coding == ConvDev::Coding::Custom && row.decode == nullptr)) {
            continue;
        }
        if (row.IsText()) {
            // The rows' offsets count from the start of the whole record, not from the start of
            // the line section.
            std::printf("%s.%u=%s\n", prefix, row.id, TextOf(row, record.data()).c_str());
        } else {
            std::printf("%s.%u=%d\n", prefix, row.id, static_cast<int>(ConvDev::DecodeRow(row, record.data())));
        }
    }
}

// Tenths of a degree as whole degrees, rounded half away from zero.
LONG AngleDegrees(LONG tenths)
{
    const LONG folded = Stamp::NormalizeStampAngle(tenths);
    // Integer division cuts towards zero, so a negative value is negated, rounded and negated
    // back. A folded 455 gives 460 / 10 = 46 and -455 gives -46; adding 5 to -455 directly would
    // give -45. A folded 454 gives 45.
    return folded >= 0 ? (folded + 5) / 10 : -((-folded + 5) / 10);
}

// A slot is empty only when all kStampSetSize bytes are zero; a single other byte sends it on to
// the header test.
bool IsEmptySlot(const BYTE* slot)
{
    return std::all_of(slot, slot + Stamp::kStampSetSize, [](BYTE b) { return b == 0; });
}

// One stamp record as "stampN.item=value" lines; false when its header is
// not that of a stamp record.
bool PrintStampSlot(const BYTE* image, int slot, std::size_t offset)
{
    const std::string name = "stamp" + std::to_string(slot);
    const BYTE* bytes = image + offset;
    // An unused slot is a normal state and counts as success. It has to be recognised before the
    // header test, which judges the version and size words.
    if (IsEmptySlot(bytes)) {
        std::printf("%s=none\n", name.c_str());
        return true;
    }
    Stamp::SStampSet record{};
    // Copied into a local record, since the slot is a place in a byte buffer that need not be
    // aligned for the struct.
    std::memcpy(&record, bytes, sizeof(record));
    // Both words must match before the wrapper reads any item, because the items are found by this
    // version's layout. The values found are printed to help tell a foreign version from random
    // bytes.
    if (record.version != Stamp::kStampSetVersion || record.size != Stamp::kStampSetSize) {
        std::printf("%s=damaged (version 0x%x, size %u)\n", name.c_str(), record.version, record.size);
        return false;
    }
    const Stamp::CStampWrapper stamp(&record, sizeof(record));
    const LONG type = stamp.GetInt(Stamp::Type);
    std::printf("%s.type=%d\n", name.c_str(), static_cast<int>(type));
    // A built-in text without a text of its own has only a resource id to show, so the number is
    // printed in place of the words.
    if (type == Stamp::kTypeBuiltInText && stamp.GetInt(Stamp::OwnText) == 0) {
        std::printf("%s.textResourceId=%d\n", name.c_str(), static_cast<int>(stamp.GetInt(Stamp::TextResourceId)));
    } else {
        // Any type other than an image is shown by its text, including a built-in one whose text
        // was replaced.
        const int item = type == Stamp::kTypeImage ? Stamp::ImagePath : Stamp::Text;
        std::printf("%s.%s=%s\n", name.c_str(), item == Stamp::ImagePath ? "image" : "text",
                    zq::WideToUtf8(stamp.GetItem(item).GetText()).c_str());
    }
    std::printf("%s.style=%d\n", name.c_str(), static_cast<int>(stamp.GetInt(Stamp::Style)));
    std::printf("%s.position=%d\n", name.c_str(), static_cast<int>(stamp.GetInt(Stamp::Position)));
    std::printf("%s.angle=%d\n", name.c_str(), static_cast<int>(AngleDegrees(stamp.GetInt(Stamp::Angle))));
    // The colour field holds blue, green, red: read as a number, 0xRRGGBB.
    std::printf("%s.color=0x%06x\n", name.c_str(), static_cast<unsigned>(record.color & 0xFFFFFF));
    return true;
}

bool PrintStamps(const BYTE* image)
{
    // Both calls are made before the results are joined. Written as one && expression, a damaged
    // first slot would keep the second from being printed.
    const bool first = PrintStampSlot(image, 0, ConvDev::ItemPlace::StampSlot0);
    const bool second = PrintStampSlot(image, 1, ConvDev::ItemPlace::StampSlot1);
    return first && second;
}

int RunShow(const std::string& file)
{
    std::vector<BYTE> record;
    if (std::string error; !zq::spool::ReadDevModeFile(file, record, error)) {
        return Fail(kDevmodeWhat, error);
    }
    const int check = Check(record);
    // Printed before the result is judged, so the number is there for a rejected file as well.
    std::printf("check=%d\n", check);
    if (check < ConvDev::kCheckDamaged) {
        // Pushes the buffered check line out before the failure is reported, so that the two keep
        // their order when both streams end in one place.
        std::fflush(stdout);
        return Fail(kDevmodeWhat,
                    file + (check == ConvDev::kCheckInvalid ? " is not a DEVMODE"
                                                            : " is not a private DEVMODE of this driver"));
    }
    // A damaged private part is not read as settings: what it holds is
    // whatever the damage left there.
    if (check == ConvDev::kCheckDamaged) {
        ConvDev::ProductLine line{};
        // PrivatePartProblem needs a product line to compare with, so a record whose code names
        // none gets a fixed reason.
        const std::string why = zq::spool::RecordLine(record, line)
                                    ? zq::spool::PrivatePartProblem(record, line)
                                    : "its private part names no product line of this driver";
        std::fflush(stdout);
        return Fail(kDevmodeWhat, file + " is a damaged private DEVMODE: " + why);
    }
    PrintHeader(record);
    // The text fields travel scrambled; they are shown as the converter reads them.
    ConvDev::UnscramblePrivateStrings(record.data());
    // This and the line section must come after the unscrambling, which changed the record in
    // memory; the file itself stays untouched.
    PrintItems(record.data());
    PrintLineSection(record);
    // The stamps come last, so a damaged one makes the command fail only after all other settings
    // have been printed.
    if (!PrintStamps(record.data())) {
        std::fflush(stdout);
        return Fail(kDevmodeWhat, file + " holds a damaged stamp record");
    }
    return 0;
}

using ConvertFn = BOOL(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

// The conversion export of the printer's driver module; false after the
// failure was reported.
bool BindConvert(const std::string& printer, zq::spool::PrinterHandle& handle, zq::spool::ModuleHandle& module,
                 ConvertFn*& convert, int& exitCode)
{
    // The handle and module belong to the caller because the function pointer leads into that
    // module and can be called only while it stays loaded. The export is looked up only if the
    // module opened.
    std::string reason;
    if (!zq::spool::OpenDriverModule(printer, handle, module, reason) ||
        !zq::spool::BindExport(module.get(), "DrvConvertDevMode", convert, reason)) {
        exitCode = Fail(kDevmodeWhat, reason);
        return false;
    }
    return true;
}

int WriteRecord(const std::string& file, const std::vector<BYTE>& record)
{
    std::string reason;
    if (!zq::spool::WriteOutputFile(file, record, reason))
        return Fail(kDevmodeWhat, reason);
    std::printf("%zu bytes written to %s\n", record.size(), file.c_str());
    return 0;
}

// devmode default PRINTER --out FILE: the size query first, then the record.
int RunDefault(const zq::spool::Options& options)
{
    const std::string* out = options.Find("--out");
    // The action word is itself the first positional, so two positionals mean the action and the
    // printer.
    if (options.positional.size() != 2 || !out)
        return Fail(kDevmodeWhat, zq::spool::CommandUsage(kDevmodeWhat));
    const std::string& printer = options.positional[1];
    zq::spool::PrinterHandle handle;
    zq::spool::ModuleHandle module;
    ConvertFn* convert = nullptr;
    int exitCode = 0;
    if (!BindConvert(printer, handle, module, convert, exitCode))
        return exitCode;
    std::u16string name = zq::spool::Wide(printer);
    LONG needed = 0;
    // Without an output buffer the driver is expected to return FALSE and store the byte count in
    // needed. A TRUE, or a count of zero or less, gives no usable size.
    if (convert(name.data(), nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT) || needed <= 0)
        return Fail(kDevmodeWhat, printer + ": the driver did not tell the size of its DEVMODE");
    std::vector<BYTE> record(static_cast<std::size_t>(needed));
    // Clears the error code that the size query may have left, so that it is not taken for the
    // reason of a failure in the next call.
    SetLastError(ERROR_SUCCESS);
    if (!convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(record.data()), &needed, CDM_DRIVER_DEFAULT))
        return zq::spool::FailDriver(kDevmodeWhat, "DrvConvertDevMode");
    return WriteRecord(*out, record);
}

// A DEVMODE file whose dmSize plus dmDriverExtra bytes are all there; false
// after the failure was reported.
bool ReadInputDevMode(const std::string& file, std::vector<BYTE>& input, int& exitCode)
{
    if (std::string error; !zq::spool::ReadDevModeFile(file, input, error)) {
        exitCode = Fail(kDevmodeWhat, error);
        return false;
    }
    return true;
}

// devmode convert PRINTER --in FILE --out FILE: the input's dmSize plus
// dmDriverExtra bytes into a private DEVMODE of the driver's size.
int RunConvert(const zq::spool::Options& options)
{
    const std::string* in = options.Find("--in");
    const std::string* out = options.Find("--out");
    if (options.positional.size() != 2 || !in || !out)
        return Fail(kDevmodeWhat, zq::spool::CommandUsage(kDevmodeWhat));
    std::vector<BYTE> input;
    int exitCode = 0;
    // The input is read before the driver is loaded, so an unreadable file ends the command
    // without touching the printer.
    if (!ReadInputDevMode(*in, input, exitCode))
        return exitCode;
    const std::string& printer = options.positional[1];
    zq::spool::PrinterHandle handle;
    zq::spool::ModuleHandle module;
    ConvertFn* convert = nullptr;
    if (!BindConvert(printer, handle, module, convert, exitCode))
        return exitCode;
    std::vector<BYTE> record(ConvDev::kDevModeSize);
    auto* output = reinterpret_cast<DEVMODEW*>(record.data());
    // The two sizes tell the driver how much room the output has, so they must be set before the
    // call and add up to the length of the buffer. Both are 16-bit fields: the private part must
    // not exceed 65535 bytes.
    output->dmSize = static_cast<WORD>(ConvDev::kPublicDevModeSize);
    output->dmDriverExtra = static_cast<WORD>(ConvDev::kDevModeSize - ConvDev::kPublicDevModeSize);
    std::u16string name = zq::spool::Wide(printer);
    LONG needed = 0;
    SetLastError(ERROR_SUCCESS);
    if (!convert(name.data(), reinterpret_cast<DEVMODEW*>(input.data()), output, &needed, CDM_CONVERT))
        return zq::spool::FailDriver(kDevmodeWhat, "DrvConvertDevMode");
    return WriteRecord(*out, record);
}

// devmode document PRINTER --out FILE [--in FILE]: the application's path
// without a dialog: DocumentPropertiesW asks the size, then merges the input
// (if any) into the printer's DEVMODE.
int RunDocument(const zq::spool::Options& options)
{
    const std::string* in = options.Find("--in");
    const std::string* out = options.Find("--out");
    if (options.positional.size() != 2 || !out)
        return Fail(kDevmodeWhat, zq::spool::CommandUsage(kDevmodeWhat));
    std::vector<BYTE> input;
    int exitCode = 0;
    if (in && !ReadInputDevMode(*in, input, exitCode))
        return exitCode;
    const std::string& printer = options.positional[1];
    std::string reason;
    zq::spool::PrinterHandle handle = zq::spool::OpenPrinterForUse(printer, reason);
    if (!handle)
        return Fail(kDevmodeWhat, reason);
    std::u16string name = zq::spool::Wide(printer);
    SetLastError(ERROR_SUCCESS);
    // With mode 0 and no buffers the call only returns the byte count of the full DEVMODE; a
    // negative result is an error.
    const LONG size = DocumentPropertiesW(nullptr, handle.get(), name.data(), nullptr, nullptr, 0);
    if (size < 0)
        return zq::spool::FailDriver(kDevmodeWhat, "DocumentPropertiesW");
    // The cast to unsigned is valid only after the negative case was handled above; -1 would
    // otherwise pass as a huge size.
    if (static_cast<DWORD>(size) < ConvDev::kDevModeSize)
        return Fail(kDevmodeWhat, printer + ": the driver's DEVMODE of " + std::to_string(size) +
                                      " bytes is smaller than the " + std::to_string(ConvDev::kDevModeSize) +
                                      " of its private DEVMODE");
    std::vector<BYTE> record(static_cast<std::size_t>(size));
    // Stays null without --in; the call is made with the same flags either way.
    auto* inDevMode = in ? reinterpret_cast<DEVMODEW*>(input.data()) : nullptr;
    SetLastError(ERROR_SUCCESS);
    // DM_IN_PROMPT is left out, so no dialog opens. Success is exactly IDOK, so a plain test for
    // nonzero would also accept the negative error result.
    if (DocumentPropertiesW(nullptr, handle.get(), name.data(), reinterpret_cast<DEVMODEW*>(record.data()), inDevMode,
                            DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return zq::spool::FailDriver(kDevmodeWhat, "DocumentPropertiesW");
    return WriteRecord(*out, record);
}

int RunDevmode(const Args& args)
{
    const char* const kActions = "(show FILE, default PRINTER --out FILE, convert PRINTER --in FILE --out FILE, "
                                 "document PRINTER --out FILE [--in FILE])";
    if (args.empty())
        return Fail(kDevmodeWhat, std::string("needs an action ") + kActions);
    // Handled before the option parser, since show takes one file and no options.
    if (args[0] == "show") {
        if (args.size() != 2)
            return Fail(kDevmodeWhat, "show needs exactly one FILE");
        return RunShow(args[1]);
    }
    // Checked ahead of the options, so a mistyped action is named as such and not reported as a
    // bad option. It also leaves convert as the only remaining case in the last line.
    if (args[0] != "default" && args[0] != "convert" && args[0] != "document")
        return Fail(kDevmodeWhat, "unknown action '" + args[0] + "' " + kActions);
    zq::spool::Options options;
    std::string bad;
    if (!zq::spool::ParseOptions(args, zq::spool::ValuedOptions("devmode"), options, bad))
        return Fail(kDevmodeWhat, bad);
    if (args[0] == "document")
        return RunDocument(options);
    return args[0] == "default" ? RunDefault(options) : RunConvert(options);
}

// Being a namespace-scope object, it hands in the command when it is constructed at program start;
// no other code here refers to it.
const zq::spool::GroupRegistrar kDevmodeGroup("devmode",
                                              {
                                                  {"devmode",
                                                   "devmode show FILE | default PRINTER --out FILE | convert "
                                                   "PRINTER --in FILE --out FILE | document PRINTER --out FILE "
                                                   "[--in FILE]",
                                                   "shows a DEVMODE file; writes the driver's default or "
                                                   "converted DEVMODE, or the document's DEVMODE as "
                                                   "applications get it",
                                                   RunDevmode,
                                                   false,
                                                   {{"--in", "FILE"}, {"--out", "FILE"}}},
                                              });

} // namespace
