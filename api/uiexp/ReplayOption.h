// The replay option of a pre-print request: a word of flags derived from the
// printer's reported status, the current settings and the values the driver
// keeps per printer in the settings store, which the computation refreshes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/uiexp/DRVUIExFuncInk.h"
#include "platform/WinTypes.h"

class IAUDFCtrl;
class IFilePath;

namespace CommuUtil {
class CBidiInk;
class CInkStatusReply;
} // namespace CommuUtil

namespace UIExpFunc {

// Values kept in the settings store.
inline constexpr WCHAR kHeadIdValue[] = u"KX_HEADID";
inline constexpr WCHAR kPrinterStatusValue[] = u"KX_PRNSTATUS";
inline constexpr WCHAR kPaperFlagValue[] = u"KXPaperFlag";
inline constexpr WCHAR kInkListValue[] = u"ZQHT_INFO";
inline constexpr WCHAR kWasteInkValue[] = u"ZQIWF_INFO";
inline constexpr WCHAR kRemainingTimeValue[] = u"ZQRT_INFO";
inline constexpr WCHAR kHighPrecisionInfoValue[] = u"HPIInfo";
inline constexpr WCHAR kHighPrecisionIdValue[] = u"HighPrecisionID";
inline constexpr WCHAR kSerialInfoValue[] = u"CRIInfo";
inline constexpr WCHAR kSerialNumberValue[] = u"SerialNo";
inline constexpr WCHAR kInkInfoValue[] = u"IKInfo";
inline constexpr WCHAR kBrsFileValue[] = u"BRSFileName";
inline constexpr WCHAR kCheckPaperThickValue[] = u"CheckPaperThick";
inline constexpr WCHAR kSelectiveCompValue[] = u"SelectiveCompBk";
// The per-user message switches.
inline constexpr WCHAR kMessageFlagsValue[] = u"MESDLG_FLAG";

inline constexpr DWORD kPrinterStatusBytes = 20;
inline constexpr DWORD kHeadIdBytes = 112;

class CReplayOption {
public:
    CReplayOption(CDRVUIExFuncInk& owner, CommuUtil::CBidiInk& status);
    DWORD Compute();

private:
    bool Bind();
    DWORD StatusFlags();
    DWORD SettingFlags();
    DWORD PrinterRule18And19();
    DWORD PaperStatusFlag() const;
    bool StoredPaperFlagSet();
    bool BrsFileMissing();
    void StoreHeadRecords();
    void StoreKeptStatusValues();
    void StoreInkInfo();
    void StoreHighPrecisionAndSerial();
    DWORD PaperThickBit();
    DWORD MessageFlags();
    int IniNumber(DWORD pathId);

    // Status fields of the reply.
    const CommuUtil::CInkStatusReply& Reply() const;
    std::optional<BYTE> Byte(BYTE type) const;
    // The entries of a list field (after its count byte); empty when absent.
    std::vector<BYTE> Entries(BYTE type) const;
    bool HasEntry(BYTE type, BYTE code) const;
    bool HasNonZeroEntry(BYTE type) const;
    DWORD Element(DWORD functionId, SHORT attribute = 27);
    bool ElementBit(DWORD functionId, int bit, SHORT attribute = 27);

    bool Store(LPCWSTR value, const BYTE* data, DWORD size);
    bool StoreDword(LPCWSTR value, DWORD data);
    std::optional<DWORD> StoredDword(LPCWSTR value, LPCWSTR subName);
    std::vector<BYTE> StoredBinary(LPCWSTR value);

    CDRVUIExFuncInk& owner_;
    CommuUtil::CBidiInk& status_;
    IAUDFCtrl* store_ = nullptr;
    IFilePath* paths_ = nullptr;
    std::u16string driver_;
    std::u16string printer_;
    SLogPrinterWords words_;
    DWORD paperFlag_ = 0;
};

} // namespace UIExpFunc
