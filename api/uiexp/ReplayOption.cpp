/*
 * Builds a word of flag bits for one printer from its status reply, two words of printer bits, the
 * current settings and values kept in the settings store, and writes fresh values back to that
 * store on the way. Compute runs first and calls Bind, which fills the store, path, name and word
 * members the other methods use unchecked. The status half runs before the settings half, and each
 * condition is mostly gated by a bit of the printer words. The status half must read the paper
 * record of an earlier run before it overwrites it, and paperFlag_ carries the current result
 * between those steps.
 */
#include "api/uiexp/ReplayOption.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "api/uiexp/DRVUIExFuncInkIds.h"
#include "datamgr/DataManagerInk.h"
#include "platform/FileApi.h"
#include "platform/Registry.h"
#include "platform/WideString.h"
#include "services/AUDFCtrl.h"
#include "services/BidiInk.h"
#include "services/FilePath.h"
#include "services/STMCtrlInk.h"
#include "settings/UICoreDataValidater.h"

namespace UIExpFunc {

namespace {

constexpr DWORD kSettingMonitorOff = 1;
constexpr DWORD kPathMKIWT = 71;
constexpr DWORD kPathMECWT = 72;
constexpr DWORD kIniChars = 64;
constexpr DWORD kBrsFileChars = 260;
constexpr std::size_t kSerialIdBytes = 10;
// The flag is the last DWORD of the 20-byte status record: 16 + 4 = 20. StoredPaperFlagSet and
// StoreHeadRecords must agree on this offset.
constexpr DWORD kPrinterStatusFlagOffset = 16;
constexpr DWORD kInkListBytes = 8;
// One count byte plus seven entries fill the eight bytes of kInkListBytes, so the two constants
// must change together.
constexpr std::size_t kInkListEntries = 7;
constexpr DWORD kSupplyWarningExact = 0x00010000;
constexpr DWORD kNoField6 = 0xFF;

constexpr DWORD kFunctionSix = 6;
constexpr DWORD kFunctionPaperThick = 228;
constexpr DWORD kItemBit29Rule = 232;
constexpr DWORD kItemSelectiveComp = 238;

// The shift is on an unsigned value so that bit 31, which StatusFlags uses, is well defined. The
// bit must lie in 0 to 31.
DWORD Flag(int bit) { return 1u << bit; }

} // namespace

CReplayOption::CReplayOption(CDRVUIExFuncInk& owner, CommuUtil::CBidiInk& status) : owner_(owner), status_(status) {}

// Must succeed before any other method runs, because they dereference store_, paths_ and the data
// manager without checking. The UI core is tested here though not kept, since PaperThickBit
// fetches it again and calls it directly.
bool CReplayOption::Bind()
{
    DataMgr::CDataManagerInk* manager = owner_.GetDataManager();
    if (manager == nullptr || manager->GetUICore() == nullptr || manager->GetLogPrinter() == nullptr)
        return false;
    const PRINTER_INFO_2W* info = manager->GetPrinterInfo2();
    store_ = manager->GetAUDFController();
    paths_ = manager->GetFilePathManager();
    if (info == nullptr || info->pDriverName == nullptr || info->pPrinterName == nullptr || store_ == nullptr ||
        paths_ == nullptr)
        return false;
    driver_ = info->pDriverName;
    printer_ = info->pPrinterName;
    words_ = owner_.LogPrinterWords();
    return true;
}

DWORD CReplayOption::Compute()
{
    if (!Bind())
        return 0;
    CommuUtil::CSTMCtrlInk monitor;
    DWORD setting = 0;
    // A setting that cannot be read counts the same as setting 1. Only bits 18 and 19 can then be
    // returned, and nothing is written to the store.
    if (!monitor.GetSTMSetting(owner_.Printer(), &setting) || setting == kSettingMonitorOff)
        return PrinterRule18And19();
    DWORD bits = 0;
    const bool haveStatus = status_.HasReply() || status_.GetPrinterStatus() != 0;
    if (haveStatus && (words_.first != 0 || words_.second != 0))
        bits |= StatusFlags();
    // Runs even without a usable status, so the reply fields read there may be absent. With both
    // words zero neither half runs and the result is 0.
    if (words_.first != 0 || words_.second != 0)
        bits |= SettingFlags();
    return bits;
}

// --- the reply ---

const CommuUtil::CInkStatusReply& CReplayOption::Reply() const { return status_.Reply(); }

std::optional<BYTE> CReplayOption::Byte(BYTE type) const { return Reply().Byte(type); }

std::vector<BYTE> CReplayOption::Entries(BYTE type) const
{
    const auto& list = Reply().List(type);
    if (!list || list->empty())
        return {};
    // The first byte is the count, cut to the bytes really present so the copy cannot run past the
    // field. For example, {5, 1, 2} gives {1, 2} and {1, 7, 9} gives {7}.
    const std::size_t count = std::min<std::size_t>((*list)[0], list->size() - 1);
    return std::vector<BYTE>(list->begin() + 1, list->begin() + 1 + static_cast<std::ptrdiff_t>(count));
}

bool CReplayOption::HasEntry(BYTE type, BYTE code) const
{
    const std::vector<BYTE> entries = Entries(type);
    return std::find(entries.begin(), entries.end(), code) != entries.end();
}

bool CReplayOption::HasNonZeroEntry(BYTE type) const
{
    const std::vector<BYTE> entries = Entries(type);
    return std::any_of(entries.begin(), entries.end(), [](BYTE entry) { return entry != 0; });
}

DWORD CReplayOption::Element(DWORD functionId, SHORT attribute)
{
    return owner_.CurrentElementAttribute(functionId, attribute);
}

bool CReplayOption::ElementBit(DWORD functionId, int bit, SHORT attribute)
{
    return HasBit(Element(functionId, attribute), bit);
}

// --- the settings store ---

bool CReplayOption::Store(LPCWSTR value, const BYTE* data, DWORD size)
{
    return store_->SetBinaryValue(kAUDFPrinterRoot, driver_.c_str(), printer_.c_str(), value, data, size) != FALSE;
}

bool CReplayOption::StoreDword(LPCWSTR value, DWORD data)
{
    return store_->SetDWORDValue(kAUDFPrinterRoot, driver_.c_str(), printer_.c_str(), value, data) != FALSE;
}

// An empty result means the value could not be read, which callers keep apart from a stored 0. The
// sub-name is the printer's name for values kept per printer and null for those kept per driver.
std::optional<DWORD> CReplayOption::StoredDword(LPCWSTR value, LPCWSTR subName)
{
    DWORD data = 0;
    if (!store_->QueryDWORDValue(kAUDFPrinterRoot, driver_.c_str(), subName, value, &data))
        return std::nullopt;
    return data;
}

std::vector<BYTE> CReplayOption::StoredBinary(LPCWSTR value)
{
    DWORD size = 0;
    // The first query, with no buffer, asks only for the size; the second fills the buffer. A
    // failure of either gives an empty vector, the same as an empty value.
    if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driver_.c_str(), printer_.c_str(), value, nullptr, &size) ||
        size == 0)
        return {};
    std::vector<BYTE> data(size);
    if (!store_->QueryBinaryValue(kAUDFPrinterRoot, driver_.c_str(), printer_.c_str(), value, data.data(), &size))
        return {};
    data.resize(std::min<std::size_t>(size, data.size()));
    return data;
}

int CReplayOption::IniNumber(DWORD pathId)
{
    WCHAR text[kIniChars] = {};
    if (!paths_->GetIniString(pathId, text, kIniChars) || std::u16string_view(text) == kIniMissingValue)
        return 0;
    // Text that does not start with a number gives 0, just as a missing string does.
    return static_cast<int>(std::strtol(zq::WideToUtf8(text).c_str(), nullptr, 10));
}

DWORD CReplayOption::MessageFlags()
{
    // The driver name is appended without a separator, so the root constant has to supply one. A
    // failed read yields 0, which means no message switch is set.
    const std::u16string key = std::u16string(kAUDFPrinterRoot) + driver_;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), kMessageFlagsValue, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 0;
    return value;
}

// --- the status flags ---

DWORD CReplayOption::PaperStatusFlag() const
{
    if (!HasBit(words_.first, 17))
        return 0;
    // The key chooses which of the printer's paper fields report a problem.
    if (const_cast<CReplayOption*>(this)->IniNumber(kPathMKIWT) == 1)
        return !Reply().List(36) || HasNonZeroEntry(36) || HasNonZeroEntry(41) ? 1 : 0;
    return Reply().List(14).has_value() || HasNonZeroEntry(42) ? 1 : 0;
}

bool CReplayOption::StoredPaperFlagSet()
{
    // Both values come from StoreHeadRecords, so this reports what an earlier computation found. A
    // missing marker or a record shorter than 20 bytes counts as not set.
    if (StoredDword(kPaperFlagValue, printer_.c_str()) != std::optional<DWORD>(1))
        return false;
    const std::vector<BYTE> record = StoredBinary(kPrinterStatusValue);
    if (record.size() < kPrinterStatusFlagOffset + sizeof(DWORD))
        return false;
    DWORD flag = 0;
    std::memcpy(&flag, record.data() + kPrinterStatusFlagOffset, sizeof(flag));
    return flag == 1;
}

bool CReplayOption::BrsFileMissing()
{
    const auto& serial = Reply().SerialNumber();
    if (!serial)
        return false;
    char id[2 * kSerialIdBytes + 1] = {};
    // Ten serial bytes become 20 hex digits, with a short serial padded by zero bytes and a longer
    // one cut. For example, "AB1" gives 41423100000000000000. Each write also puts a terminator
    // that the next one overwrites, hence the extra character in the buffer.
    for (std::size_t i = 0; i < kSerialIdBytes; ++i) {
        const BYTE byte = i < serial->size() ? static_cast<BYTE>((*serial)[i]) : 0;
        std::snprintf(id + 2 * i, 3, "%02X", byte);
    }
    const std::u16string serialId = zq::Utf8ToWide(id);
    WCHAR file[kBrsFileChars] = {};
    DWORD length = kBrsFileChars;
    // No stored name, or an empty one, counts as a missing file; otherwise the file itself must
    // exist.
    if (!store_->QueryStringValue(kAUDFPrinterRoot, driver_.c_str(), serialId.c_str(), kBrsFileValue, file, &length) ||
        file[0] == u'\0')
        return true;
    return GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES;
}

void CReplayOption::StoreKeptStatusValues()
{
    // When the reply has no entries for this field or the next one, the value stored earlier is
    // left as it is.
    if (HasBit(words_.first, 19) && !Entries(27).empty()) {
        BYTE list[kInkListBytes] = {};
        if (status_.GetInkList(list))
            Store(kInkListValue, list, kInkListBytes);
    }
    if (HasBit(words_.first, 18) && !Entries(21).empty()) {
        const std::vector<BYTE> entries = Entries(21);
        BYTE record[kInkListBytes] = {};
        // The record is a count followed by up to seven entries, zero padded. Entries {3, 4} are
        // stored as 2, 3, 4 and five zeros; nine entries are stored as 7 and the first seven.
        const std::size_t kept = std::min(entries.size(), kInkListEntries);
        record[0] = static_cast<BYTE>(kept);
        std::copy_n(entries.begin(), kept, record + 1);
        Store(kWasteInkValue, record, kInkListBytes);
    }
    // Unlike the two lists above, an absent field overwrites the stored value, with 0.
    if (HasBit(words_.first, 20))
        StoreDword(kRemainingTimeValue, Byte(29).value_or(0));
}

DWORD CReplayOption::StatusFlags()
{
    paperFlag_ = PaperStatusFlag();
    StoreKeptStatusValues();
    DWORD bits = 0;
    // Reads the previous run's record, so it has to come before StoreHeadRecords. A problem
    // reported once therefore still sets bit 0 in the next computation: the flag is stored as 1,
    // the next run sees it and stores 0, and the run after that is clear.
    if (HasBit(words_.first, 17) && StoredPaperFlagSet())
        bits |= Flag(0);
    DataMgr::CDataManagerInk* manager = owner_.GetDataManager();
    const bool cartridgeRule = HasBit(words_.second, 16) && ElementBit(kFunctionMedia, 2) &&
                               ElementBit(kFunctionQuality, 2);
    // Bits 3 and 4 exclude each other. Bit 4 looks at the low 16 bits only, so warning flags of
    // 0x00010000 still set it.
    if (cartridgeRule) {
        if (status_.CheckCartridgeSet(manager))
            bits |= Flag(3);
        else if ((status_.GetSupplyWarningFlags() & 0xFFFF) == 0)
            bits |= Flag(4);
    }
    if (HasBit(words_.first, 2) && Byte(24) == std::optional<BYTE>(2))
        bits |= Flag(5);
    if (HasBit(words_.second, 3) && Byte(28) == std::optional<BYTE>(1))
        bits |= Flag(9);
    if (HasBit(words_.second, 20) && HasEntry(4, 68))
        bits |= Flag(21);
    if (HasBit(words_.second, 20) && ElementBit(kFunctionMedia, 0))
        bits |= Flag(22);
    if (paperFlag_ != 0)
        bits |= Flag(0);
    if (HasNonZeroEntry(57))
        bits |= Flag(23);
    // The file check stands last so that the store and file lookups happen only when the other
    // conditions hold.
    if (HasBit(words_.first, 23) && ElementBit(kFunctionMedia, 13) && Reply().SerialNumber() && BrsFileMissing())
        bits |= Flag(24);
    if (HasBit(words_.second, 28) && HasEntry(4, 75))
        bits |= Flag(31);
    StoreHeadRecords();
    return bits;
}

void CReplayOption::StoreHeadRecords()
{
    uint32_t summary[CommuUtil::kInkSummaryWords] = {};
    status_.GetInkLevelSummary(summary);
    // Set after the summary is fetched, because it replaces whatever the call left in the first
    // word. The store then reads 112 bytes, so the summary array must have at least 28 words.
    summary[0] = 1;
    Store(kHeadIdValue, reinterpret_cast<const BYTE*>(summary), kHeadIdBytes);
    if (!HasBit(words_.first, 17))
        return;
    BYTE record[kPrinterStatusBytes] = {};
    std::memcpy(record + kPrinterStatusFlagOffset, &paperFlag_, sizeof(paperFlag_));
    Store(kPrinterStatusValue, record, kPrinterStatusBytes);
    // The marker is 1 whatever paperFlag_ holds: it says that a record was written, while the
    // record carries the flag itself.
    StoreDword(kPaperFlagValue, 1);
}

// --- the setting flags ---

void CReplayOption::StoreInkInfo()
{
    BYTE field[CommuUtil::kStatusFieldMaxBytes] = {};
    DWORD size = sizeof(field);
    if (status_.GetStatusField15(field, &size) && size != 0) {
        Store(kInkInfoValue, field, size);
        return;
    }
    const std::vector<BYTE> stored = StoredBinary(kInkInfoValue);
    // Without a fresh field, a stored value survives only if it is longer than two bytes, starts
    // with 0 and has a non-zero second byte. So {0, 3, 5} is kept, while {0, 3} is replaced by {0,
    // 0}.
    if (stored.size() > 2 && stored[0] == 0 && stored[1] != 0)
        return;
    const BYTE none[2] = {0, 0};
    Store(kInkInfoValue, none, sizeof(none));
}

DWORD CReplayOption::PrinterRule18And19()
{
    if (!HasBit(words_.second, 18))
        return 0;
    DWORD bits = 0;
    const std::optional<BYTE> field49 = Byte(49);
    const bool bit18 = field49 == std::optional<BYTE>(128) || field49 == std::optional<BYTE>(160) || HasEntry(4, 68);
    if (bit18)
        bits |= Flag(18);
    // Bit 18 lifts the media block. With media bits 4 and 5 and quality bit 5 set and no source
    // block, field 49 at 128 gives both bits 18 and 19; without a bit 18 condition neither is set.
    const bool mediaBlocked = ElementBit(kFunctionMedia, 5) && !bit18 && ElementBit(kFunctionQuality, 5);
    const bool sourceBlocked = ElementBit(kFunctionPaperSource, 2) ||
                               (ElementBit(kFunctionPaperSource, 3) && owner_.GetFunctionValue(kFunctionTwoSided) == 1);
    if (ElementBit(kFunctionMedia, 4) && !mediaBlocked && !sourceBlocked)
        bits |= Flag(19);
    return bits;
}

DWORD CReplayOption::PaperThickBit()
{
    UICore::CUICoreDataValidater* engine = owner_.GetDataManager()->GetUICore();
    if (!engine->HasFunction(kFunctionPaperThick) || HasBit(MessageFlags(), 21))
        return 0;
    const std::optional<DWORD> stored = StoredDword(kCheckPaperThickValue, nullptr);
    // The first run only records the current choice as 0 or 1 and returns no flag; bit 10 can
    // appear from the next run on. The store is called directly because StoreDword would file the
    // value under the printer's name.
    if (!stored) {
        const DWORD thick = owner_.GetFunctionValue(kFunctionPaperThick) != 0 ? 1 : 0;
        store_->SetDWORDValue(kAUDFPrinterRoot, driver_.c_str(), nullptr, kCheckPaperThickValue, thick);
        return 0;
    }
    return *stored != 0 ? Flag(10) : 0;
}

void CReplayOption::StoreHighPrecisionAndSerial()
{
    const auto keep = [&](LPCWSTR infoValue, bool reported) {
        const DWORD old = StoredDword(infoValue, printer_.c_str()).value_or(0);
        // Bit 1 records whether the reply had the field, bit 0 is preserved and higher bits are
        // dropped. An old value of 1 becomes 3 when reported, and 3 goes back to 1 when not. The
        // stored ID or serial itself stays when the field is absent.
        StoreDword(infoValue, reported ? ((old & 3) | 2) : (old & 1));
    };
    if (HasBit(words_.first, 21)) {
        const auto& field32 = Reply().Field32();
        if (field32)
            Store(kHighPrecisionIdValue, field32->data(), static_cast<DWORD>(field32->size()));
        keep(kHighPrecisionInfoValue, field32.has_value());
    }
    if (HasBit(words_.first, 22)) {
        const auto& serial = Reply().SerialNumber();
        if (serial) {
            const std::u16string text = zq::AnsiToWide(*serial);
            store_->SetStringValue(kAUDFPrinterRoot, driver_.c_str(), printer_.c_str(), kSerialNumberValue,
                                   text.c_str(), static_cast<DWORD>(text.size()));
        }
        keep(kSerialInfoValue, serial.has_value());
    }
    if (HasBit(words_.second, 19))
        StoreInkInfo();
}

DWORD CReplayOption::SettingFlags()
{
    StoreHighPrecisionAndSerial();
    DWORD bits = 0;
    if (HasBit(words_.second, 4) && HasEntry(4, 0))
        bits |= Flag(12);
    const BYTE field6 = Reply().Field6First();
    // A first byte of 0xFF is taken as no value. Otherwise bits 13 and 14 mark the two ways the
    // field and the paper source setting can disagree: 2 without the setting's bit, or another
    // value with it.
    if (HasBit(words_.second, 5) && field6 != kNoField6) {
        const bool sourceFlag = ElementBit(kFunctionPaperSource, 6);
        if (field6 == 2 && !sourceFlag)
            bits |= Flag(13);
        if (field6 != 2 && sourceFlag)
            bits |= Flag(14);
    }
    if (HasBit(words_.second, 17) && ElementBit(kFunctionMedia, 3) && owner_.GetFunctionValue(kFunctionSix) != 1) {
        const DWORD warning = status_.GetSupplyWarningFlags();
        // The two tests cannot both hold: 0x00010000 sets bit 16, anything up to 0xFFFF, including
        // 0, sets bit 17, and a value such as 0x00020000 sets neither.
        if (warning == kSupplyWarningExact)
            bits |= Flag(16);
        if (warning <= 0xFFFF)
            bits |= Flag(17);
    }
    bits |= PrinterRule18And19();
    bits |= PaperThickBit();
    if (IniNumber(kPathMECWT) >= 1)
        bits |= Flag(20);
    if (HasBit(words_.second, 7) && !HasBit(MessageFlags(), 22) && ElementBit(kFunctionPaperSource, 12)) {
        const DWORD choice = owner_.GetFunctionValue(kFunctionPaperChoice);
        const DWORD paper = choice == 1 || choice == 2 ? kFunctionPaperAlternative : kFunctionPaper;
        if (ElementBit(paper, 14)) {
            const DWORD item = owner_.GetFunctionValue(kItemBit29Rule);
            const bool chosen = item == 1 || item == 2 || ElementBit(kFunctionMedia, 14);
            // Once the paper element has bit 14, exactly one of bits 29 and 30 is set.
            bits |= chosen ? Flag(29) : Flag(30);
        }
    }
    if (HasBit(words_.second, 9)) {
        // A stored value takes precedence over the current setting, though the setting is read in
        // either case because the argument of value_or is evaluated first.
        const DWORD selective =
            StoredDword(kSelectiveCompValue, nullptr).value_or(owner_.GetFunctionValue(kItemSelectiveComp));
        if (selective == 1 && ElementBit(kFunctionMedia, 4, kAttrMediaFlags) && ElementBit(kFunctionQuality, 14))
            bits |= Flag(25);
    }
    return bits;
}

DWORD CDRVUIExFuncInk::ComputeReplayOption(CommuUtil::CBidiInk& status)
{
    // A new object serves each call, so only the settings store carries anything from one
    // computation to the next.
    return CReplayOption(*this, status).Compute();
}

} // namespace UIExpFunc
