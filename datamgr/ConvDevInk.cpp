/*
 * Moves the ink line's settings between the settings engine, the DEVMODE record and the property
 * record, and falls back on CConvDevCommon for what is not special to that line. A function goes
 * through the shared line conversion into WriteLineFunction or ReadLineFunction, which find its
 * row and either copy the value by that row or hand it to a rule method. Building a header runs
 * the common part first, then the line section. ApplyRegistryOverrides has to run before the
 * functions are read if the administrator's values are to replace those of the record.
 */
#include "datamgr/ConvDevInk.h"

#include <cstring>
#include <string>

#include "datamgr/DevmodeItemMap.h"
#include "datamgr/LineSectionMap.h"
#include "datamgr/LogPrinterInk.h"
#include "platform/DevMode.h"
#include "services/AUDFCtrl.h"
#include "services/FilePath.h"
#include "services/STMCtrlInk.h"
#include "settings/UICore.h"

namespace ConvDev {

namespace {

using namespace InkPlace;
using UICore::FunctionValueType::List;

const BYTE* Bytes(const DEVMODEW* record) { return reinterpret_cast<const BYTE*>(record); }

BYTE* Bytes(DEVMODEW* record) { return reinterpret_cast<BYTE*>(record); }

// The line section lies inside the full record, so a shorter buffer is refused before a field in
// it is touched.
bool HoldsLineSection(const void* record, DWORD size) { return record != nullptr && size >= kDevModeSize; }

// Bits of the ink capability word (LogPrinterData item 100).
constexpr DWORD kCapsLineHeader = 0x1000;
constexpr DWORD kCapsLineHeaderWide = 0x2000;
constexpr DWORD kCapsBandHeight = 0x4000;
constexpr DWORD kCapsAllFlagsF = 0x10;
// The three bits together, 0x7000. RefreshLineHeader writes the band height just when the whole
// set is present.
constexpr DWORD kCapsBandHeightAll = kCapsLineHeader | kCapsLineHeaderWide | kCapsBandHeight;

// Function 132 as the header presets it.
constexpr WORD kPreset132Wide = 17, kPreset132 = 16, kPreset132Plain = 3;

// Bits 0 and 9, the whole set for a model without the line header; the next value, bit 12, is the
// set for a wide header.
constexpr DWORD kFlagsFAll = 0x201;
constexpr DWORD kFlagsFWide = 0x1000;
constexpr DWORD kFunction203 = 203, kFunction228 = 228;
constexpr FileUtil::FilePathId kNextPagePath = 70;
constexpr DWORD kNextPageChars = 32;

constexpr DWORD kMonitorKindUsable1 = 3, kMonitorKindUsable2 = 4;
constexpr DWORD kPaperSourceFunction = 7;
constexpr DWORD kResolutionFunction = 5, kFunction73 = 73;
constexpr WORD kFunction73Place = 3526, kResolutionPlace = 374, kMediaFlag2 = 3452;

// A summary that is null or not of the ink class gives 0, as dynamic_cast yields null for both.
DWORD BandHeightOf(const DataMgr::CLogPrinterCommon* summary)
{
    const auto* ink = dynamic_cast<const DataMgr::CLogPrinterInk*>(summary);
    return ink != nullptr ? ink->BandHeight() : 0;
}

} // namespace

CConvDevInk::CConvDevInk(ConvStampMaker makeConvStamp) : makeConvStamp_(std::move(makeConvStamp)) {}

CConvDevInk::~CConvDevInk() = default;

const char* CConvDevInk::TraceClassName() const { return "ConvDev::CConvDevInk"; }

// Without a maker there is no stamp converter and null is returned.
std::unique_ptr<IConvStamp> CConvDevInk::CreateConvStamp() { return makeConvStamp_ ? makeConvStamp_() : nullptr; }

// The engine is dereferenced here, so a caller has to know that it is not null.
CLineValues CConvDevInk::Values() { return CLineValues(*this, *Engine()); }

// --- checks and single fields -------------------------------------------------------

int CConvDevInk::CheckDEVMODE(const DEVMODEW* record, DWORD size)
{
    return CheckDEVMODEForLine(Bytes(record), size, ProductLine::Ink);
}

int CConvDevInk::CheckPROPERTY(const BYTE* record, DWORD size)
{
    return record == nullptr || size == 0 ? kCheckInvalid : CConvDevCommon::CheckPROPERTY(record, size);
}

// Functions with a row in the ink access map are read here, the rest by the base class. The second
// argument of the lookup is false for reading and true in SetDEVMODEItem.
BOOL CConvDevInk::GetDEVMODEItem(const DEVMODEW* record, DWORD size, DWORD functionId, DWORD* value)
{
    if (!HoldsLineSection(record, size) || value == nullptr) {
        return FALSE;
    }
    const SItemRow* row = FindInkAccessRow(functionId, false);
    if (row == nullptr) {
        return CConvDevCommon::GetDEVMODEItem(record, size, functionId, value);
    }
    *value = static_cast<DWORD>(DecodeRow(*row, Bytes(record)));
    return TRUE;
}

int CConvDevInk::SetDEVMODEItem(DEVMODEW* record, DWORD size, DWORD functionId, DWORD value)
{
    if (!HoldsLineSection(record, size)) {
        return 0;
    }
    const SItemRow* row = FindInkAccessRow(functionId, true);
    if (row == nullptr) {
        return CConvDevCommon::SetDEVMODEItem(record, size, functionId, value);
    }
    // These fields are switches: a value of 5 is stored as 1.
    EncodeRow(*row, Bytes(record), value != 0 ? 1 : 0);
    return 1;
}

int CConvDevInk::GetDestinationProfile(const DEVMODEW* record, DWORD size, WORD* flags, WORD* index)
{
    if (!HoldsLineSection(record, size) || flags == nullptr || index == nullptr) {
        return 0;
    }
    *flags = ReadRecordU16(Bytes(record), ProfileFlags);
    *index = ReadRecordU16(Bytes(record), ProfileIndex);
    return 1;
}

int CConvDevInk::SetDestinationProfile(DEVMODEW* record, DWORD size, WORD flags, WORD index)
{
    if (!HoldsLineSection(record, size)) {
        return 0;
    }
    WriteRecordU16(Bytes(record), ProfileFlags, flags);
    WriteRecordU16(Bytes(record), ProfileIndex, index);
    return 1;
}

// The stored switch wins; otherwise the installed monitor decides.
DWORD CConvDevInk::GetMonitorFlags()
{
    if (Printer() == nullptr) {
        return kMonitorFlagNone;
    }
    CommuUtil::CSTMCtrlInk monitor;
    DWORD stored = 0;
    if (monitor.GetSTMSetting(Printer(), &stored)) {
        return stored;
    }
    return InstalledMonitorFlags();
}

// Loading the monitor information is done once for a printer and remembered with its handle;
// another handle makes it load again. The stored switch is not part of this memory, so
// GetMonitorFlags asks for it at every call that has a printer.
DWORD CConvDevInk::InstalledMonitorFlags()
{
    if (installedMonitorFlags_ && installedMonitorFlags_->printer == Printer()) {
        return installedMonitorFlags_->flags;
    }
    CommuUtil::CSTMCtrlInk monitor;
    DWORD flags = kMonitorFlagNone;
    if (monitor.LoadMonitorInfo(Printer(), CommuUtil::kInkMonitorInfoKind)) {
        const int kind = monitor.GetMonitorKind();
        // Kinds 3 and 4 give 0, which ReadRule turns into 1 for the monitor function. Another
        // kind, or a failed load, gives kMonitorFlagNone.
        flags = kind == kMonitorKindUsable1 || kind == kMonitorKindUsable2 ? 0 : kMonitorFlagNone;
    }
    // A failed load is remembered as well and is not tried again for the same printer.
    installedMonitorFlags_ = SMonitorFlags{Printer(), flags};
    return flags;
}

// The media of the ink line: the element of function 5, or the element it
// changes into for the paper and media the record names.
int CConvDevInk::GetInkSpecialValue(const DEVMODEW* record, DWORD size, DWORD* value)
{
    if (!HoldsLineSection(record, size) || value == nullptr) {
        return 0;
    }
    const BYTE* image = Bytes(record);
    *value = ReadRecordU16(image, kResolutionPlace);
    // Without an engine the answer is 0, but the value already holds the record's own element. A
    // result of 0 therefore means unchanged, not empty.
    if (Engine() == nullptr) {
        return 0;
    }
    int result = 0;
    LONG changed = 0;
    // The record's bits are tested before the model is asked, and the element changes just when it
    // has a ChangeEid.
    if (TestBits(image, FlagsB, Bit(17) | Bit(18)) && TestBits(image, kMediaFlag2, Bit(1)) &&
        TestBits(image, ResolutionFlag, Bit(11)) &&
        Values().Attribute(kResolutionFunction, static_cast<LONG>(*value), LineAttr::ChangeEid, &changed)) {
        *value = static_cast<DWORD>(changed);
        result = 1;
    }
    // The second change starts from the element that the first may have left, so the two can
    // follow one another: 5 may become 8 by the first, and the second then looks up the attributes
    // of 8.
    if (ReadRecordU16(image, kFunction73Place) != 0 && TestBits(image, kMediaFlag2, Bit(6)) &&
        TestBits(image, ResolutionFlag, Bit(15)) && SpecialFromChangeEid2(image, value) != 0) {
        result = 1;
    }
    return result;
}

// The second change of function 5's element: always when the element gives
// no case mask, else when the mask has the bit of the position of the
// record's function 73 element in that function's list.
int CConvDevInk::SpecialFromChangeEid2(const BYTE* image, DWORD* value)
{
    CLineValues values = Values();
    const LONG eid = static_cast<LONG>(*value);
    LONG changed = 0;
    if (!values.Attribute(kResolutionFunction, eid, LineAttr::ChangeEid2, &changed)) {
        return 0;
    }
    LONG mask = 0;
    if (!values.Attribute(kResolutionFunction, eid, LineAttr::ChangeEid2Case, &mask)) {
        *value = static_cast<DWORD>(changed);
        return 1;
    }
    UICore::AccessorList elements;
    if (Engine()->GetElementList(kFunction73, &elements, 0) != S_OK) {
        return 0;
    }
    const DWORD wanted = ReadRecordU16(image, kFunction73Place);
    constexpr std::size_t kMaskBits = 32;
    // The position in the list picks the bit. With the record's element at position 3, a mask of
    // 0x8 allows the change and a mask of 0x4 does not. Positions from 32 on have no bit and end
    // in no change.
    for (std::size_t i = 0; i < elements.size() && i < kMaskBits; ++i) {
        if (elements[i].id2 == wanted) {
            if ((static_cast<DWORD>(mask) & Bit(static_cast<int>(i))) == 0) {
                return 0;
            }
            *value = static_cast<DWORD>(changed);
            return 1;
        }
    }
    return 0;
}

// --- per-function conversions --------------------------------------------------------

int CConvDevInk::ConvertUICoreToZQDEVMODE(DWORD functionId, int defaults)
{
    // The shared line conversion is given the ink step as a lambda. It captures the parameters by
    // reference, so it must not be kept beyond this call.
    return ConvertLineToDevmode(*this, ProductLine::Ink, DevmodeImage(), functionId, defaults,
                                [&] { return WriteLineFunction(functionId, defaults); });
}

int CConvDevInk::ConvertZQDEVMODEToUICore(DWORD functionId, int defaults)
{
    return ConvertLineFromDevmode(*this, ProductLine::Ink, DevmodeImage(), functionId, defaults,
                                  [&] { return ReadLineFunction(functionId); });
}

int CConvDevInk::ConvertUICoreToZQPROPERTY(BYTE* record, DWORD size, DWORD functionId, int defaults)
{
    return ConvertLinePropertyToRecord(*this, Engine(), ProductLine::Ink, record, size, functionId, defaults);
}

// Works on the converter's own property image; the overload above takes a record from the caller.
int CConvDevInk::ConvertUICoreToZQPROPERTY(DWORD functionId, int defaults)
{
    return ConvertUICoreToZQPROPERTY(PropertyImage(), kPropertySize, functionId, defaults);
}

int CConvDevInk::ConvertZQPROPERTYToUICore(const BYTE* record, DWORD size, DWORD functionId, int defaults)
{
    return ConvertLinePropertyToSettings(*this, Engine(), ProductLine::Ink, record, size, functionId, defaults);
}

int CConvDevInk::ConvertZQPROPERTYToUICore(DWORD functionId, int defaults)
{
    return ConvertZQPROPERTYToUICore(PropertyImage(), kPropertySize, functionId, defaults);
}

int CConvDevInk::WriteLineFunction(DWORD functionId, int defaults)
{
    if (Engine() == nullptr) {
        return 0;
    }
    CLineValues values = Values();
    LONG value = 0;
    // The value is read before the row is looked up, so a failed read returns 0 even for a
    // function that has no row.
    if (!values.Read(functionId, defaults, &value)) {
        return 0;
    }
    const SItemRow* row = FindInkLineRow(functionId);
    // A function without a row has no place in the line section, and nothing is written for it.
    if (row == nullptr) {
        return 1;
    }
    if ((row->rules & RowRule::WriteRule) != 0) {
        return WriteRule(*row, value);
    }
    return values.WriteRow(*row, DevmodeImage(), value, defaults);
}

int CConvDevInk::ReadLineFunction(DWORD functionId)
{
    if (Engine() == nullptr) {
        return 0;
    }
    const SItemRow* row = FindInkLineRow(functionId);
    if (row != nullptr && (row->rules & RowRule::ReadRule) != 0) {
        return ReadRule(*row);
    }
    // Functions without a row also come here, with a null row, and are left to ReadRow.
    return Values().ReadRow(functionId, row, DevmodeImage());
}

// --- rules of the ink functions -------------------------------------------------------

int CConvDevInk::WriteRule(const SItemRow& row, LONG value)
{
    using Rule = int (CConvDevInk::*)(const SItemRow&, LONG);
    static constexpr struct {
        DWORD id;
        Rule rule;
    } kRules[] = {
        {LineRuleId::SilentMode, &CConvDevInk::WriteSilentMode},
        {LineRuleId::PaperSource, &CConvDevInk::WritePaperSource},
        {LineRuleId::Barcode, &CConvDevInk::WriteBarcode},
        {LineRuleId::Clip, &CConvDevInk::WriteClip},
    };
    // A row that is marked with a write rule but has no entry in the table succeeds with nothing
    // written, so a new rule needs its line above.
    for (const auto& entry : kRules) {
        if (entry.id == row.id) {
            return (this->*entry.rule)(row, value);
        }
    }
    return 1;
}

// Values other than 1 to 3 set bit 1 when their element's flag has bit 0.
int CConvDevInk::WriteSilentMode(const SItemRow& row, LONG value)
{
    EncodeRow(row, DevmodeImage(), value);
    LONG flag = 0;
    // Value 4 with flag 1 sets the bit; value 2 does not, nor does value 4 with flag 2. The bit is
    // just set here and not cleared for other values.
    if ((value < 1 || value > 3) && Values().Attribute(row.id, value, LineAttr::Flag, &flag) && (flag & 1) != 0) {
        SetBits(DevmodeImage(), FlagsA, Bit(1), true);
    }
    return 1;
}

// On, the public paper source becomes the element's sub-element.
int CConvDevInk::WritePaperSource(const SItemRow& row, LONG value)
{
    BYTE* image = DevmodeImage();
    EncodeRow(row, image, value);
    // Just the value 1 touches the public source, and just when the public part names one;
    // otherwise the stored switch is the whole change.
    if (value != 1 || (ReadRecordU32(image, PublicField::Fields) & DM_DEFAULTSOURCE) == 0) {
        return 1;
    }
    const LONG source = ReadField(image, PublicField::DefaultSource, FieldWidth::I16);
    LONG sub = 0;
    // If element 7 has sub-element 12, a public 7 becomes 12. A source without a sub-element stays
    // as it is.
    if (Values().Attribute(kPaperSourceFunction, source, LineAttr::SubEid, &sub)) {
        WriteField(image, PublicField::DefaultSource, FieldWidth::I16, sub);
    }
    return 1;
}

int CConvDevInk::WriteBarcode(const SItemRow& row, LONG value)
{
    BYTE* image = DevmodeImage();
    EncodeRow(row, image, value);
    CLineValues values = Values();
    // Two bytes side by side, the standard attribute first and the barcode attribute after it. An
    // attribute the element lacks is written as 0, so nothing of an earlier choice remains.
    image[LinePlace::XAttributes] = static_cast<BYTE>(
        values.AttributeOr(row.id, value, LineAttr::StandardXAttribute, 0));
    image[LinePlace::XAttributes + 1] = static_cast<BYTE>(
        values.AttributeOr(row.id, value, LineAttr::BarcodeXAttribute, 0));
    return 1;
}

int CConvDevInk::WriteClip(const SItemRow& row, LONG value)
{
    BYTE* image = DevmodeImage();
    // Value 1 takes its length from the model, or 0 if the model gives none. Other values write
    // length 0, yet a nonzero one still sets the bit below.
    const LONG length = value == 1 ? Values().AttributeOr(row.id, 1, LineAttr::ClipLength, 0) : 0;
    WriteRecordU16(image, ClipLength, static_cast<WORD>(length));
    SetBits(image, FlagsB, Bit(20), value != 0);
    return 1;
}

int CConvDevInk::ReadRule(const SItemRow& row)
{
    if (row.id == LineRuleId::PaperSource) {
        return ReadPaperSource(row);
    }
    CLineValues values = Values();
    // The monitor function is not read from the image: it is 0 when the flags say that there is no
    // usable monitor, and 1 otherwise.
    if (row.id == LineRuleId::Monitor) {
        return values.Apply(row.id, (GetMonitorFlags() & kMonitorFlagNone) != 0 ? 0 : 1);
    }
    LONG value = 0;
    // The administrator's value goes before the one in the record; the image is decoded just when
    // there is no override for this function.
    if (!ReadOverride(row, &value)) {
        value = DecodeRow(row, DevmodeImage());
    }
    return values.Apply(row.id, value);
}

// While the overrides are loaded, five functions come from the store.
bool CConvDevInk::ReadOverride(const SItemRow& row, LONG* value) const
{
    // Until the store has been read through, the functions come from the image.
    if (overrides_.loaded == 0) {
        return false;
    }
    switch (row.id) {
    case LineRuleId::SilentMode: *value = static_cast<LONG>(overrides_.silentMode); return true;
    // Three of the values are switches, where a number other than 1, such as 2, counts as off.
    // SilentMode and SelectiveComp pass on their number as it stands.
    case LineRuleId::FastFeed: *value = overrides_.fastFeedMode == 1 ? 1 : 0; return true;
    case LineRuleId::PaperThick: *value = overrides_.checkPaperThick == 1 ? 1 : 0; return true;
    case LineRuleId::PaperWidth: *value = overrides_.checkPaperWidth == 1 ? 1 : 0; return true;
    case LineRuleId::SelectiveComp: *value = static_cast<LONG>(overrides_.selectiveCompBk); return true;
    default: return false;
    }
}

// A public paper source that an application set decides over the stored
// bit: on when it is the sub-element of its element.
int CConvDevInk::ReadPaperSource(const SItemRow& row)
{
    const BYTE* image = DevmodeImage();
    const LONG stored = DecodeRow(row, image);
    CLineValues values = Values();
    const LONG source = ReadField(image, PublicField::DefaultSource, FieldWidth::I16);
    LONG sub = 0;
    // The stored bit stays in force when the public source is not set, when bit 16 of Flags2308 is
    // set, or when the source has no sub-element.
    if ((ReadRecordU32(image, PublicField::Fields) & DM_DEFAULTSOURCE) == 0 ||
        TestBits(image, LinePlace::Flags2308, Bit(16)) ||
        !values.Attribute(kPaperSourceFunction, source, LineAttr::SubEid, &sub)) {
        return values.Apply(row.id, stored);
    }
    const bool equal = sub == source;
    if (Engine()->GetFunctionType(row.id) != List) {
        return values.Apply(row.id, equal ? 1 : 0);
    }
    // The argument tells the engine about the stored state beside the one now set. With the
    // sub-element in the public part, a stored 0 gives 1 and a stored 1 gives 0; without it, the
    // stored value itself is passed.
    const DWORD front = equal ? (stored == 0 ? 1 : 0) : static_cast<DWORD>(stored);
    const HRESULT set = Engine()->UICore::CUICore::SetCurrentElement(row.id, equal ? 1 : 0, nullptr, 0, 0, front, 0,
                                                                     nullptr, 0, 0);
    // An element that is not available at present counts as done, so it does not make the
    // conversion fail.
    return set == S_OK || set == UICore::kNotAvailable ? 1 : 0;
}

// --- headers --------------------------------------------------------------------------

int CConvDevInk::BuildDEVMODEHeader(int mode)
{
    SHeaderBuildInput input;
    if (!MakeHeaderBuildInput(mode, &input)) {
        return 0;
    }
    BYTE* image = DevmodeImage();
    if (BuildCommonHeader(image, mode, input) == 0) {
        return 0;
    }
    // A fresh build clears the line section first; the frame and the header are written after it,
    // or the clearing would wipe them out.
    if (mode == kBuildFresh) {
        std::memset(image + DevOffset::kLine, 0, kLineSectionSize);
        BuildLineFrame(image, mode, ProductLine::Ink, input);
        WriteFreshLineHeader(image, Companions().summary->GetLineCaps1());
    }
    // This must follow the fresh header, which writes FlagsF as a whole and sets the band height
    // to 0, and would undo what is set here.
    RefreshLineHeader(image);
    return 1;
}

void CConvDevInk::WriteFreshLineHeader(BYTE* image, DWORD caps)
{
    const bool header = (caps & kCapsLineHeader) != 0;
    const bool wide = (caps & kCapsLineHeaderWide) != 0;
    // Both bits give 17, the header bit alone 16. Without the header bit the answer is 3, even
    // when the wide bit is set.
    const WORD preset = header && wide ? kPreset132Wide : (header ? kPreset132 : kPreset132Plain);
    WriteRecordU16(image, DevOffset::kFunction132, preset);
    WriteRecordU16(image, DevOffset::kBuildWord, 0);

    WCHAR nextPage[kNextPageChars + 1] = {};
    if (Companions().paths->GetIniString(kNextPagePath, nextPage, kNextPageChars + 1) != 0) {
        // Just the first character counts: 1 sets bit 1, 2 sets bits 1 and 2, and another text
        // leaves both clear.
        if (nextPage[0] == u'1') {
            SetBits(image, FlagsD, Bit(1), true);
        } else if (nextPage[0] == u'2') {
            SetBits(image, FlagsD, Bit(1) | Bit(2), true);
        }
    }

    DWORD flags = 0;
    image[BandHeight] = 0;
    // A header that is not wide leaves the flags at 0. Otherwise the model either takes its whole
    // set, 0x1000 with a wide header and 0x201 without a header, or has bits 0 and 7 set by the
    // presence of functions 203 and 228.
    if (!header || wide) {
        const DWORD all = header ? kFlagsFWide : kFlagsFAll;
        if ((caps & kCapsAllFlagsF) != 0) {
            flags = all;
        } else {
            flags |= Engine()->HasFunction(kFunction203) != 0 ? Bit(0) : 0;
            flags |= Engine()->HasFunction(kFunction228) != 0 ? Bit(7) : 0;
        }
    }
    WriteRecordU32(image, FlagsF, flags);
    WriteRecordU32(image, Marker, kInkLineMarker);
}

// The words of the logical-printer summary, refreshed at every build.
void CConvDevInk::RefreshLineHeader(BYTE* image)
{
    const DataMgr::CLogPrinterCommon* summary = Companions().summary;
    WriteRecordU32(image, CapsInk1, summary->GetLineCaps1());
    WriteRecordU32(image, CapsInk2, summary->GetLineCaps2());
    // With one of the three bits missing, bit 16 and the band height are left as they stand in the
    // image.
    if ((summary->GetLineCaps1() & kCapsBandHeightAll) == kCapsBandHeightAll) {
        SetBits(image, FlagsF, Bit(16), true);
        image[BandHeight] = static_cast<BYTE>(BandHeightOf(summary));
    }
}

// The namespace has to be named: without it the lookup would find the member of the same name and
// not the free function.
int CConvDevInk::BuildPropertyHeader(int mode) { return ConvDev::BuildPropertyHeader(PropertyImage(), mode); }

int CConvDevInk::ApplyStoredDeviceProperty(int mode, const BYTE* record, DWORD size)
{
    return ApplyStoredLineProperty(*this, Printer(), DevmodeImage(), PropertyImage(), mode, record, size);
}

// --- the administrator overrides ---------------------------------------------------------

// A value missing from the store is given the model's default and written
// back, so that the administrator finds it there.
int CConvDevInk::ApplyRegistryOverrides()
{
    // The overrides are reset before the first return, so a failed call does not leave the values
    // of an earlier one in force.
    overrides_ = SOverrides{};
    IAUDFCtrl* store = Companions().store;
    const PRINTER_INFO_2W* info = Companions().printerInfo;
    if (store == nullptr || info == nullptr || info->pDriverName == nullptr || Engine() == nullptr) {
        return 0;
    }
    const std::u16string path = std::u16string(kAUDFPrinterRoot) + info->pDriverName;
    HKEY key = nullptr;
    // A key that cannot be opened is no failure: the answer is 1, and the functions go on being
    // read from the image.
    if (store->OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 1;
    }
    static constexpr struct {
        const WCHAR* name;
        DWORD functionId;
        DWORD SOverrides::*member;
    } kValues[] = {
        {u"SilentMode", LineRuleId::SilentMode, &SOverrides::silentMode},
        {u"FastFeedMode", LineRuleId::FastFeed, &SOverrides::fastFeedMode},
        {u"CheckPaperThick", LineRuleId::PaperThick, &SOverrides::checkPaperThick},
        {u"SelectiveCompBk", LineRuleId::SelectiveComp, &SOverrides::selectiveCompBk},
        {u"CheckPaperWidth", LineRuleId::PaperWidth, &SOverrides::checkPaperWidth},
    };
    // The member pointer in the table lets one loop fill the five fields; a new override needs a
    // line there and a case in ReadOverride.
    for (const auto& entry : kValues) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        DWORD type = 0;
        // A value counts as found just when it has the size of a DWORD; one of another size is
        // handled as missing.
        if (store->QueryValue(key, entry.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            size == sizeof(value)) {
            overrides_.*entry.member = value;
            continue;
        }
        DWORD element = 0;
        if (Engine()->GetCurrentElementId(entry.functionId, &element, 1) == S_OK) {
            overrides_.*entry.member = element;
            store->SetValue(key, entry.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&element), sizeof(element));
        }
    }
    // Set after the loop, once the five values have been gone through, since this is what makes
    // ReadOverride use them.
    overrides_.loaded = 1;
    store->CloseKey(key);
    return 1;
}

} // namespace ConvDev
