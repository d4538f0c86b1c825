/*
 * Moves values between the settings engine and two raw byte images, the DEVMODE and the device
 * property, using rows that say where an id lives. Access by item looks for a page row first and
 * falls back to the common converter. A fresh header clears and refills the line section and then
 * stores six summary words; later steps test and change bits in those words, so the header has to
 * be built before them. The merge fill runs after the job credentials are written and only
 * completes names that are still empty.
 */
#include "datamgr/ConvDevPage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/FieldText.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/LogPrinterPage.h"
#include "datamgr/UserRecords.h"
#include "platform/WideString.h"
#include "services/AUDFCtrl.h"
#include "services/ClientSidePrinter.h"
#include "services/FilePath.h"
#include "services/Scramble.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using namespace PagePlace;

const BYTE* Bytes(const DEVMODEW* record) { return reinterpret_cast<const BYTE*>(record); }

BYTE* Bytes(DEVMODEW* record) { return reinterpret_cast<BYTE*>(record); }

constexpr DWORD kPresetFunction = 157;
constexpr LONG kPresetFallback = 4;
constexpr FileUtil::FilePathId kDevmodeApiModulePath = 41;
constexpr DWORD kModuleNameChars = 260;
constexpr DWORD kPageFlagsBuilt = 0x40;
constexpr WORD kFlags3836BuiltOn = 0x2, kFlags3836BuiltOff = 0x4;

// Places of the job credentials that the merge fill completes.
constexpr WORD kUserAuthWord = 360, kUserName = 3212, kUserId = 3536;
constexpr std::size_t kNameChars = 16, kUserIdBytes = 84;

} // namespace

CConvDevPage::CConvDevPage(ConvStampMaker makeConvStamp) : makeConvStamp_(std::move(makeConvStamp)) {}

CConvDevPage::~CConvDevPage() = default;

const char* CConvDevPage::TraceClassName() const { return "ConvDev::CConvDevPage"; }

// Without a maker the result is a null pointer, so a caller has to test it.
std::unique_ptr<IConvStamp> CConvDevPage::CreateConvStamp() { return makeConvStamp_ ? makeConvStamp_() : nullptr; }

// Dereferences the engine, so one must exist already. The line functions and the final pass test
// for it before they come here.
CLineValues CConvDevPage::Values() { return CLineValues(*this, *Engine()); }

// --- checks and single fields -----------------------------------------------------------

int CConvDevPage::CheckDEVMODE(const DEVMODEW* record, DWORD size)
{
    return CheckDEVMODEForLine(Bytes(record), size, ProductLine::Page);
}

// A null or empty record is answered here, so the common check only gets a record with at least
// one byte.
int CConvDevPage::CheckPROPERTY(const BYTE* record, DWORD size)
{
    return record == nullptr || size == 0 ? kCheckInvalid : CConvDevCommon::CheckPROPERTY(record, size);
}

// The record is tested before the row lookup, so ids that go on to the common converter must also
// come with a full-size DEVMODE and a place for the value.
BOOL CConvDevPage::GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value)
{
    if (record == nullptr || size < kDevModeSize || value == nullptr) {
        return FALSE;
    }
    const SItemRow* row = FindPageAccessRow(functionId);
    if (row == nullptr) {
        return CConvDevCommon::GetDEVMODEItem(record, size, functionId, value);
    }
    *value = static_cast<DWORD>(DecodeRow(*row, Bytes(record)));
    return TRUE;
}

// Returns 1 once a page row is encoded, without a check of the value's range here.
int CConvDevPage::SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value)
{
    if (record == nullptr || size < kDevModeSize) {
        return 0;
    }
    const SItemRow* row = FindPageAccessRow(functionId);
    if (row == nullptr) {
        return CConvDevCommon::SetDEVMODEItem(record, size, functionId, value);
    }
    EncodeRow(*row, Bytes(record), static_cast<LONG>(value));
    return 1;
}

// The page line answers 0 for each call and leaves the caller's value untouched.
int CConvDevPage::GetInkSpecialValue(const DEVMODEW*, DWORD, DWORD*) { return 0; }

// Unlike the DEVMODE access, the row is looked up first. A common item is therefore judged by the
// common size rule, and the full property size is demanded only for page rows.
int CConvDevPage::GetPROPERTYItem(const BYTE* record, DWORD size, DWORD itemId, LONG* value)
{
    const SItemRow* row = FindPagePropertyRow(itemId);
    if (row == nullptr) {
        return CConvDevCommon::GetPROPERTYItem(record, size, itemId, value);
    }
    if (record == nullptr || size < kPropertySize || value == nullptr) {
        return 0;
    }
    *value = DecodeRow(*row, record);
    return 1;
}

int CConvDevPage::SetPROPERTYItem(BYTE* record, DWORD size, DWORD itemId, LONG value)
{
    const SItemRow* row = FindPagePropertyRow(itemId);
    if (row == nullptr) {
        return CConvDevCommon::SetPROPERTYItem(record, size, itemId, value);
    }
    if (record == nullptr || size < kPropertySize) {
        return 0;
    }
    EncodeRow(*row, record, value);
    return 1;
}

// --- per-function conversions -----------------------------------------------------------

int CConvDevPage::ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults)
{
    // The page step is passed as a callback and looks up its row only when the helper runs it.
    return ConvertLineToDevmode(*this, ProductLine::Page, DevmodeImage(), functionId, defaults, [&] {
        return WritePageLineFunction(functionId, defaults, FindPageLineRow(functionId));
    });
}

int CConvDevPage::ConvertZQDEVMODEToUICore(DWORD functionId, int defaults)
{
    return ConvertLineFromDevmode(*this, ProductLine::Page, DevmodeImage(), functionId, defaults,
                                  [&] { return ReadPageLineFunction(functionId, FindPageLineRow(functionId)); });
}

int CConvDevPage::ConvertUICoreToZQPROPERTY(BYTE* record, DWORD size, DWORD functionId, int defaults)
{
    return ConvertLinePropertyToRecord(*this, Engine(), ProductLine::Page, record, size, functionId, defaults);
}

int CConvDevPage::ConvertUICoreToZQPROPERTY(DWORD functionId, int defaults)
{
    // Converts into the object's own property image, whose size is fixed, by way of the overload
    // that takes a record.
    return ConvertUICoreToZQPROPERTY(PropertyImage(), kPropertySize, functionId, defaults);
}

int CConvDevPage::ConvertZQPROPERTYToUICore(const BYTE* record, DWORD size, DWORD functionId, int defaults)
{
    return ConvertLinePropertyToSettings(*this, Engine(), ProductLine::Page, record, size, functionId, defaults);
}

int CConvDevPage::ConvertZQPROPERTYToUICore(DWORD functionId, int defaults)
{
    return ConvertZQPROPERTYToUICore(PropertyImage(), kPropertySize, functionId, defaults);
}

// Reads the setting first and then picks the way to store it. The row may come from the page table
// or from the third line's table, so nothing here may assume page places.
int CConvDevPage::WritePageLineFunction(DWORD functionId, int defaults, const SItemRow* row)
{
    if (Engine() == nullptr) {
        return 0;
    }
    CLineValues values = Values();
    LONG value = 0;
    if (!values.Read(functionId, defaults, &value)) {
        return 0;
    }
    // A function without a row has no place in the image. It still counts as done, but only after
    // its value could be read.
    if (row == nullptr) {
        return 1;
    }
    // Rows with this rule need more than one field written, which a plain row write does not do.
    if ((row->rules & RowRule::WriteRule) != 0) {
        return WriteBarcode(*row, value);
    }
    return values.WriteRow(*row, DevmodeImage(), value, defaults);
}

int CConvDevPage::ReadPageLineFunction(DWORD functionId, const SItemRow* row)
{
    return Engine() == nullptr ? 0 : Values().ReadRow(functionId, row, DevmodeImage());
}

// 323: with bit 19 of the fifth summary word the element and its extended
// attributes, else one bit.
int CConvDevPage::WriteBarcode(const SItemRow& row, LONG value)
{
    BYTE* image = DevmodeImage();
    // The bit comes from a summary word that the header builder stores, so the header must be in
    // the image before this function is converted.
    if (!TestBits(image, Word4, Bit(19))) {
        SetBits(image, PageFlags, Bit(21), value != 0);
        return 1;
    }
    WriteRecordU16(image, Function323, static_cast<WORD>(value));
    CLineValues values = Values();
    // The two attributes sit in neighbouring bytes and are looked up for the value just written.
    // Each is cut to its low byte, and 0 is the fallback passed for both.
    image[LinePlace::XAttributes] = static_cast<BYTE>(
        values.AttributeOr(row.id, value, LineAttr::StandardXAttribute, 0));
    image[LinePlace::XAttributes + 1] = static_cast<BYTE>(
        values.AttributeOr(row.id, value, LineAttr::BarcodeXAttribute, 0));
    return 1;
}

// --- headers ---------------------------------------------------------------------------------

int CConvDevPage::BuildDEVMODEHeader(int mode) { return BuildPageHeader(mode, ProductLine::Page); }

// Shared by the page line and the third line, which differ in the line passed in and in their
// override of the summary words. A failure in the first two steps returns 0 before the line
// section is touched.
int CConvDevPage::BuildPageHeader(int mode, ProductLine line)
{
    SHeaderBuildInput input;
    if (!MakeHeaderBuildInput(mode, &input)) {
        return 0;
    }
    BYTE* image = DevmodeImage();
    if (BuildCommonHeader(image, mode, input) == 0) {
        return 0;
    }
    // Only a fresh build clears the line section. In the other modes its contents stay, apart from
    // the summary words written below.
    if (mode == kBuildFresh) {
        std::memset(image + DevOffset::kLine, 0, kLineSectionSize);
        BuildLineFrame(image, mode, line, input);
        WriteFreshPageHeader(image);
    }
    // Written in every mode, and after the clearing above, which would otherwise wipe them. Word i
    // goes to Word0 + 4 * i: with the first word at 3796, index 4 lands at 3812.
    DWORD words[kLineWordCount] = {};
    SummaryLineWords(words);
    for (int i = 0; i < kLineWordCount; ++i) {
        WriteRecordU32(image, Word0 + 4 * i, words[i]);
    }
    return 1;
}

void CConvDevPage::WriteFreshPageHeader(BYTE* image)
{
    CLineValues values = Values();
    LONG preset = kPresetFallback;
    // The fallback is assigned again because a failed read may have changed the variable. The
    // final pass treats 4 as one of the presets that switch its paired bits on.
    if (!values.Read(kPresetFunction, 0, &preset)) {
        preset = kPresetFallback;
    }
    WriteRecordU16(image, DevOffset::kFunction132, static_cast<WORD>(preset));
    WriteRecordU16(image, DevOffset::kBuildWord, 0);
    WriteRecordU16(image, Kept3832, 0);
    IFilePath* paths = Companions().paths;
    WCHAR module[kModuleNameChars + 1] = {};
    // The name field is written only when a path service exists and returns a module name;
    // otherwise this step leaves it alone.
    if (paths != nullptr && paths->GetIniString(kDevmodeApiModulePath, module, kModuleNameChars + 1) != 0) {
        const std::string text = "DLLName32=" + zq::WideToAnsi(module);
        std::memset(image + DllName, 0, DllNameBytes);
        // The field keeps its terminator: a longer name is cut.
        std::memcpy(image + DllName, text.data(), std::min(text.size(), DllNameBytes - 1));
    }
    WriteRecordU16(image, Word3912, 0);
    SetBits(image, PageFlags, kPageFlagsBuilt, true);
    // Bits 0x2 and 0x4 are kept as opposites while the other bits survive: 0x5 loses 0x4, gains
    // 0x2 and becomes 0x3.
    const WORD flags = ReadRecordU16(image, Flags3836);
    WriteRecordU16(image, Flags3836, static_cast<WORD>((flags & ~kFlags3836BuiltOff) | kFlags3836BuiltOn));
    WriteRecordU32(image, Marker, kPageLineMarker);
}

// The summary must not be null. The cast decides only words 2, 3 and 5, which are 0 when the
// summary is not of the page class.
void CConvDevPage::SummaryLineWords(DWORD (&words)[6]) const
{
    const DataMgr::CLogPrinterCommon* summary = Companions().summary;
    const auto* page = dynamic_cast<const DataMgr::CLogPrinterPage*>(summary);
    words[0] = summary->GetLineCaps1();
    words[1] = summary->GetLineCaps2();
    words[2] = page != nullptr ? page->PrinterCapsPage3() : 0;
    words[3] = page != nullptr ? page->PrinterCapsPage4() : 0;
    words[4] = summary->GetLineCaps5();
    words[5] = page != nullptr ? page->PrinterPanel() : 0;
}

int CConvDevPage::BuildPropertyHeader(int mode) { return ConvDev::BuildPropertyHeader(PropertyImage(), mode); }

int CConvDevPage::ApplyStoredDeviceProperty(int mode, const BYTE* record, DWORD size)
{
    return ApplyStoredLineProperty(*this, Printer(), DevmodeImage(), PropertyImage(), mode, record, size);
}

// Tests whether the driver's key can be opened, reads no values from it and closes it at once. A
// missing key is no failure: the result is 1 either way.
int CConvDevPage::ApplyRegistryOverrides()
{
    overridesLoaded_ = 0;
    IAUDFCtrl* store = Companions().store;
    const PRINTER_INFO_2W* info = Companions().printerInfo;
    // The driver name is tested because it is appended to a string below, which needs a valid
    // pointer.
    if (store != nullptr && info != nullptr && info->pDriverName != nullptr) {
        const std::u16string path = std::u16string(kAUDFPrinterRoot) + info->pDriverName;
        HKEY key = nullptr;
        if (store->OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            overridesLoaded_ = 1;
            store->CloseKey(key);
        }
    }
    // Either source is enough, and the bit is also cleared when neither applies, so a state
    // carried in by the image does not last.
    const bool clientSide = IsClientMade() != 0 || (info != nullptr && IsClientSidePrinter(info));
    SetBits(DevmodeImage(), DevOffset::kStateWord, kStateClientSide, clientSide);
    return 1;
}

// --- merging for printing ----------------------------------------------------------------------

void CConvDevPage::WriteMergeCredentials()
{
    BYTE* image = DevmodeImage();
    WriteJobCredentials(image);
    // Taken after the credentials are written and before the user record is updated. The fill then
    // stores its names in the form the strings had at that point.
    const bool scrambled = TestBits(image, DevOffset::kStateWord, kStateStringsScrambled);
    UpdateNextJobUserRecord(image);
    FillJobUserNames(image, scrambled);
}

// A confidential job or an authenticated job without a user name gets the
// name of the calling user; a name already there stays.
void CConvDevPage::FillJobUserNames(BYTE* image, bool scrambled)
{
    std::u16string name;
    // This bit decides alone: once it is set the function returns from this branch, even when no
    // name was written, and the user id below is not considered.
    if (TestBits(image, ItemPlace::Flags2448, Bit(8))) {
        // The tests run from left to right, so the calling user is asked for only when the name is
        // really needed.
        if (TestBits(image, ItemPlace::Flags3192, Bit(0)) || !ReadWideField(image, kUserName, kNameChars).empty() ||
            !DataMgr::CallingUserName(&name)) {
            return;
        }
        if (scrambled) {
            ScrambleStringW(name.data(), zq::services::kScrambleInvert);
        }
        WriteWideField(image, kUserName, kNameChars, name);
        return;
    }
    // The first byte of the id stands for the whole field: if it is not zero, an id is already
    // there and stays.
    if (!TestBits(image, kUserAuthWord, Bit(11)) || TestBits(image, ItemPlace::Flags3532, Bit(1)) ||
        image[kUserId] != 0 || !DataMgr::CallingUserName(&name)) {
        return;
    }
    // The limit passed is 83 of the 84 bytes, which leaves room for a closing zero.
    std::string id = DataMgr::Utf8Prefix(name, kUserIdBytes - 1);
    if (scrambled) {
        ScrambleStringA(id.data(), zq::services::kScrambleInvert);
    }
    // Clearing the whole field first removes old bytes behind a shorter id and supplies its
    // terminator.
    std::memset(image + kUserId, 0, kUserIdBytes);
    std::memcpy(image + kUserId, id.data(), id.size());
}

} // namespace ConvDev
