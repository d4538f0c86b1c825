/*
 * Builds a stamp bitmap in two stages: PrepareRecord makes a local copy of the caller's record and
 * completes it, and DrawStampToBitmap then draws from that copy. The caller's record is const and
 * stays as it was. The job info serves twice, once for the printer name that leads to the UI
 * resources and once as input to the drawing. A failed preparation returns 0 before anything is
 * drawn.
 */
#include "ddi/StampBitmapExport.h"

#include <cstring>
#include <string>

#include "datamgr/DataManagerCommon.h"
#include "ddi/DrawStamp.h"
#include "ddi/LineDataManager.h"
#include "ddi/ProductLine.h"
#include "services/Scramble.h"
#include "services/ZQMLManager.h"
#include "stamp/StampSet.h"
#include "stamp/StampWrapper.h"
#include "uires/UIResource.h"

namespace StampExport {

namespace {

constexpr std::size_t kJobPrinterName = 562;
constexpr std::size_t kJobPrinterUnits = 261;
constexpr int kUnscrambleMode = 1;
// One unit of the text capacity is kept for the terminating null.
constexpr std::size_t kTextChars = Stamp::kTextCapacity - 1;

// Stops at the first null or after 261 units, so a name that fills its field without a terminator
// is still bounded. The field ends at byte 562 + 261 * 2 = 1084, and the job info must reach that
// far.
std::u16string JobPrinterName(const BYTE* jobInfo)
{
    std::u16string name;
    for (std::size_t i = 0; i < kJobPrinterUnits; ++i) {
        char16_t unit = 0;
        // Copied bytewise because the job info is a plain byte buffer that need not be aligned for
        // char16_t.
        std::memcpy(&unit, jobInfo + kJobPrinterName + i * sizeof(unit), sizeof(unit));
        if (unit == u'\0')
            break;
        name.push_back(unit);
    }
    return name;
}

// The line's data manager of the printer: page unless the record says ink
// or the third line.
int StampLine(HANDLE printer)
{
    const WORD line = DDI::GetProductLineFromDeviceProperty(printer);
    return line == DataMgr::kProductLineInk || line == DataMgr::kProductLineUnivLIJ ? line : DataMgr::kProductLinePage;
}

// The built-in text of the record's resource id, in the record's language
// when it names one.
int LoadBuiltInText(Stamp::SStampSet& record, const BYTE* jobInfo)
{
    Stamp::CStampWrapper wrapper(&record, Stamp::kStampSetSize);
    const std::u16string printerName = JobPrinterName(jobInfo);
    DDI::ScopedPrinter printer = DDI::OpenPrinterFor(printerName.c_str());
    if (!printer)
        return 0;
    auto dataManager = DDI::CreateLineDataManager(StampLine(printer.get()));
    if (!dataManager || !dataManager->Initialize(printer.get()))
        return 0;
    IUIResource* resources = dataManager->GetUIResource();
    if (!resources)
        return 0;
    const LONG language = wrapper.GetInt(Stamp::LanguageId);
    // A language id counts only when the record's flag marks it valid; otherwise the language that
    // Initialize left in place is used.
    if (language != 0 && (record.flags2 & Stamp::kFlags2LanguageValid)) {
        // The language must change before the module is reloaded, and both must precede
        // LoadString, or the text would come from the earlier language. A null language manager
        // only skips the change, while a null path manager ends the call.
        if (ZQLMW::CZQMLManager* languages = dataManager->GetMLManager())
            languages->ChangeLanguage(static_cast<WORD>(language));
        IFilePath* paths = dataManager->GetFilePathManager();
        if (!paths || !resources->ReloadLanguageModule(paths))
            return 0;
    }
    std::u16string text;
    if (!resources->LoadString(static_cast<UINT>(wrapper.GetInt(Stamp::TextResourceId)), text))
        return 0;
    // A text that is too long is cut to the capacity, not rejected.
    if (text.size() > kTextChars)
        text.resize(kTextChars);
    return wrapper.SetItem(Stamp::CStampDataValue::FromText(text.c_str()), Stamp::Text);
}

int PrepareRecord(Stamp::SStampSet& record, const void* source, std::size_t size, const BYTE* jobInfo)
{
    // Zeroed first, so whatever the copy does not fill reads as zero.
    record = {};
    Stamp::StoreStampSet(&record, source, size);
    if (record.flags2 & Stamp::kFlags2TextScrambled) {
        if (record.type == Stamp::kTypeUserText || record.type == Stamp::kTypeImage) {
            // The source may lack a terminator and the unscrambler is given no length, so the last
            // unit is forced to null beforehand.
            record.textArea[Stamp::kTextAreaUnits - 1] = u'\0';
            UnscrambleStringW(record.textArea, kUnscrambleMode);
        }
        // Cleared for the other record types as well, so later readers take the text as plain.
        record.flags2 &= ~Stamp::kFlags2TextScrambled;
    }
    Stamp::CStampWrapper wrapper(&record, Stamp::kStampSetSize);
    // Resources are consulted only for a built-in text that has a resource id and no own text;
    // other records are ready as they stand.
    if (wrapper.GetInt(Stamp::Type) == Stamp::kTypeBuiltInText && wrapper.GetInt(Stamp::TextResourceId) != 0 &&
        wrapper.GetInt(Stamp::OwnText) == 0)
        return LoadBuiltInText(record, jobInfo);
    return 1;
}

} // namespace

int CreateStampBitmap(BITMAPINFO** info, void** bits, const void* record, std::size_t recordSize, const void* jobInfo,
                      std::size_t jobInfoSize, void* request, std::size_t requestSize)
{
    if (!info || !bits || !record || !jobInfo || !request || recordSize == 0 || jobInfoSize == 0 || requestSize == 0)
        return 0;
    const auto* job = static_cast<const BYTE*>(jobInfo);
    // The records are checked before a printer is opened for the built-in text.
    if (jobInfoSize < kJobInfoSize || requestSize < kBitmapRequestSize)
        return 0;
    Stamp::SStampSet local{};
    if (!PrepareRecord(local, record, recordSize, job))
        return 0;
    return DrawStampToBitmap(info, bits, &local, Stamp::kStampSetSize, job, jobInfoSize, static_cast<BYTE*>(request),
                             requestSize);
}

int DeleteStampBitmap(BITMAPINFO** info, void** bits)
{
    if (!info || !bits)
        return 0;
    Stamp::FreeBitmapInfo(info, bits);
    return 1;
}

} // namespace StampExport
