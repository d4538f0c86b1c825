/*
 * Explains in words why a printer of one product line cannot take a DEVMODE record's private part.
 * PrivatePartProblem runs the general check first, then the check for the wanted line, and uses
 * RecordLine and LineWord to name the line the record does belong to. An empty string means there
 * is nothing to report.
 */
#include "tools/zqspool/ForeignDevMode.h"

#include "platform/DevMode.h"

namespace zq::spool {

bool RecordLine(const std::vector<BYTE>& record, ConvDev::ProductLine& line)
{
    struct SCode {
        DWORD code;
        ConvDev::ProductLine line;
    };
    static constexpr SCode kCodes[] = {
        {1, ConvDev::ProductLine::Ink},
        {ConvDev::kProductCodeInk, ConvDev::ProductLine::Ink},
        {2, ConvDev::ProductLine::Page},
        {ConvDev::kProductCodePage, ConvDev::ProductLine::Page},
        {ConvDev::kProductCodeUnivLIJ, ConvDev::ProductLine::UnivLIJ},
    };
    // The product code is a 32-bit field, so all four of its bytes must lie inside the record. On
    // either false return, line keeps its old value.
    if (record.size() < ConvDev::DevOffset::kProductCode + 4)
        return false;
    const DWORD code = ConvDev::ReadRecordU32(record.data(), ConvDev::DevOffset::kProductCode);
    for (const SCode& entry : kCodes) {
        if (entry.code == code) {
            line = entry.line;
            return true;
        }
    }
    return false;
}

const char* LineWord(ConvDev::ProductLine line)
{
    switch (line) {
    case ConvDev::ProductLine::Ink: return "ink";
    case ConvDev::ProductLine::Page: return "page";
    case ConvDev::ProductLine::UnivLIJ: return "category";
    }
    return "unknown";
}

std::string PrivatePartProblem(const std::vector<BYTE>& record, ConvDev::ProductLine line)
{
    // A record shorter than the public part also gives an empty string, here and in
    // PublicPartOnly, so callers must catch short records by size.
    if (record.size() < ConvDev::kPublicDevModeSize ||
        ConvDev::ReadRecordU16(record.data(), ConvDev::DevOffset::kDriverExtra) == 0)
        return {};
    switch (ConvDev::CheckDEVMODE(record.data(), record.size())) {
    case ConvDev::kCheckInvalid:
        return "its public part is not one of this driver's DEVMODEs (dmSpecVersion or dmSize)";
    case ConvDev::kCheckForeign:
        return "its private part is not this driver's (too short, or another driver's or a cleared one)";
    case ConvDev::kCheckDamaged: return "its private part fails its check (a damaged signature, marker or section)";
    default: break;
    }
    if (ConvDev::CheckDEVMODEForLine(record.data(), record.size(), line) == ConvDev::kCheckValid)
        return {};
    ConvDev::ProductLine own{};
    // The product code alone is not enough: the other line is named only if the record passes that
    // line's check. With code 2 and an ink printer, own becomes Page, and a record valid for Page
    // is reported as the page line's, not the ink line's; otherwise the general message below is
    // given.
    if (RecordLine(record, own) && own != line &&
        ConvDev::CheckDEVMODEForLine(record.data(), record.size(), own) == ConvDev::kCheckValid)
        return std::string("its private part is the ") + LineWord(own) + " line's, not the " + LineWord(line) +
               " line's";
    return std::string("its private part fails the ") + LineWord(line) + " line's check (its product code, line " +
           "marker or section)";
}

std::string PublicPartOnly(const std::vector<BYTE>& record)
{
    if (record.size() < ConvDev::kPublicDevModeSize ||
        ConvDev::ReadRecordU16(record.data(), ConvDev::DevOffset::kDriverExtra) != 0)
        return {};
    return "it holds only a DEVMODE's public part (dmDriverExtra is 0)";
}

} // namespace zq::spool
