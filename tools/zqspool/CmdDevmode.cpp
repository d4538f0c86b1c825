// devmode: shows what a DEVMODE file holds, as the driver's converter reads
// it: the layout check, the header words and, for a private DEVMODE of this
// driver, every setting of the item map as "function=value" and every
// function of the line section that the product code names as
// "line.function=value". It only reads the file; credentials are never shown.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/PrivateRecords.h"
#include "datamgr/PrivateStrings.h"
#include "platform/WideString.h"
#include "tools/zqspool/Command.h"

namespace {

using zq::spool::Args;
using zq::spool::Fail;

constexpr const char* kWhat = "devmode";
constexpr std::size_t kHeaderEnd = ConvDev::DevOffset::kCommon;

// The line whose tests apply: by the product code of a record long enough
// to carry one, else none (the common check).
bool LineOf(const std::vector<BYTE>& record, ConvDev::ProductLine* line)
{
    struct SCode {
        DWORD code;
        ConvDev::ProductLine line;
    };
    static constexpr SCode kCodes[] = {
        {1, ConvDev::ProductLine::Ink},  {ConvDev::kProductCodeInk, ConvDev::ProductLine::Ink},
        {2, ConvDev::ProductLine::Page}, {ConvDev::kProductCodePage, ConvDev::ProductLine::Page},
        {ConvDev::kProductCodeUnivLIJ, ConvDev::ProductLine::UnivLIJ},
    };
    if (record.size() < ConvDev::DevOffset::kProductCode + 4) {
        return false;
    }
    const DWORD code = ConvDev::ReadRecordU32(record.data(), ConvDev::DevOffset::kProductCode);
    for (const SCode& entry : kCodes) {
        if (entry.code == code) {
            *line = entry.line;
            return true;
        }
    }
    return false;
}

int Check(const std::vector<BYTE>& record)
{
    ConvDev::ProductLine line{};
    if (LineOf(record, &line)) {
        return ConvDev::CheckDEVMODEForLine(record.data(), record.size(), line);
    }
    return ConvDev::CheckDEVMODE(record.data(), record.size());
}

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
    std::printf("sections=%u,%u %u,%u %u,%u\n", ReadRecordU32(r, DevOffset::kSection1),
                ReadRecordU32(r, DevOffset::kSection1 + 4), ReadRecordU32(r, DevOffset::kSection2),
                ReadRecordU32(r, DevOffset::kSection2 + 4), ReadRecordU32(r, DevOffset::kSection3),
                ReadRecordU32(r, DevOffset::kSection3 + 4));
}

bool HoldsCredential(const ConvDev::SItemRow& row)
{
    const std::size_t begin = row.offset;
    const std::size_t end = begin + std::max<std::size_t>(row.FieldBytes(), 1);
    return std::any_of(std::begin(ConvDev::kCredentialFields), std::end(ConvDev::kCredentialFields),
                       [&](const ConvDev::SCredentialField& field) {
                           return begin < field.offset + field.size && field.offset < end;
                       });
}

std::string TextOf(const ConvDev::SItemRow& row, const BYTE* image)
{
    if (row.coding == ConvDev::Coding::Text) {
        return zq::WideToUtf8(ConvDev::ReadWideField(image, row.offset, row.limit));
    }
    std::u16string text;
    if (!ConvDev::LoadTextBytes(image + row.offset, row.limit, row.coding == ConvDev::Coding::Utf8Text, &text)) {
        return "(no terminator)";
    }
    return zq::WideToUtf8(text);
}

void PrintItems(std::vector<BYTE> record)
{
    // The text fields travel scrambled; they are shown as the converter reads them.
    BYTE* image = record.data();
    ConvDev::UnscramblePrivateStrings(image);
    constexpr DWORD kColourRow = 812;
    std::size_t count = 0;
    const ConvDev::SItemRow* rows = ConvDev::DevmodeItemRows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ConvDev::SItemRow& row = rows[i];
        if (!row.HasField()) {
            continue;
        }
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
    std::vector<ConvDev::SItemRow> result(rows, rows + count);
    if (line == ConvDev::ProductLine::UnivLIJ) {
        for (ConvDev::SItemRow& row : result) {
            if (const ConvDev::SItemRow* own = ConvDev::FindLIJLineRow(row.id)) {
                row = *own;
            }
        }
        std::size_t ownCount = 0;
        const ConvDev::SItemRow* own = ConvDev::LIJLineRows(ownCount);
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
    if (!LineOf(record, &line)) {
        return;
    }
    const char* prefix = "lij";
    if (line != ConvDev::ProductLine::UnivLIJ) {
        prefix = line == ConvDev::ProductLine::Ink ? "ink" : "page";
    }
    for (const ConvDev::SItemRow& row : LineRows(line)) {
        if (!row.HasField() || (row.coding == ConvDev::Coding::Custom && row.decode == nullptr)) {
            continue;
        }
        if (row.IsText()) {
            std::printf("%s.%u=%s\n", prefix, row.id, TextOf(row, record.data()).c_str());
        } else {
            std::printf("%s.%u=%d\n", prefix, row.id, static_cast<int>(ConvDev::DecodeRow(row, record.data())));
        }
    }
}

int RunShow(const std::string& file)
{
    std::vector<BYTE> record;
    if (!zq::spool::ReadFileBytes(file, record)) {
        return Fail(kWhat, "cannot read " + file);
    }
    if (record.size() < ConvDev::kPublicDevModeSize) {
        return Fail(kWhat, file + " holds " + std::to_string(record.size()) +
                               " bytes, fewer than the 220 of a DEVMODE");
    }
    const int check = Check(record);
    std::printf("check=%d\n", check);
    if (check < ConvDev::kCheckDamaged) {
        std::fflush(stdout);
        return Fail(kWhat, file + (check == ConvDev::kCheckInvalid ? " is not a DEVMODE"
                                                                    : " is not a private DEVMODE of this driver"));
    }
    PrintHeader(record);
    PrintItems(record);
    PrintLineSection(record);
    return 0;
}

int RunDevmode(const Args& args)
{
    if (args.empty() || args[0] != "show") {
        return Fail(kWhat, args.empty() ? "needs an action (show FILE)" : "unknown action '" + args[0] + "' (show)");
    }
    if (args.size() != 2) {
        return Fail(kWhat, "show needs exactly one FILE");
    }
    return RunShow(args[1]);
}

const zq::spool::GroupRegistrar kGroup("devmode", {
    {"devmode", "devmode show FILE", "shows the check, header and settings of a DEVMODE file", RunDevmode, false},
});

} // namespace
