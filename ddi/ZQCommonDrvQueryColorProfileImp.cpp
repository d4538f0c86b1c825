/*
 * Names the ICC profile file that colour management should use for a DEVMODE. DrvQueryColorProfile
 * first passes its arguments through AcceptColorProfileQuery, then lets ProfileName choose a name
 * and copies that name, cut if needed, into the caller's buffer. ProfileName loads the DEVMODE
 * into the data manager's UI engine and decides from the settings it reads back there. SetContext
 * must have supplied the data manager beforehand, since without one the query answers FALSE.
 */
#include "ddi/ZQCommonDrvQueryColorProfileImp.h"

#include <algorithm>
#include <string>

#include "ddi/DdiTrace.h"
#include "platform/LastError.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/FilePath.h"

namespace DDI {

namespace {

constexpr DWORD kColorFunction = 6;
constexpr DWORD kProfileFunction = 82;
constexpr DWORD kProfileModeFunction = 83;
constexpr DWORD kMonochrome = 1;
constexpr DWORD kStandardProfile = 2;
constexpr DWORD kNoProfile = 4;
constexpr DWORD kDriverProfile = 0;
constexpr DWORD kDriverHandlesColour = 10;
constexpr DWORD kColourDefault = 2;
constexpr DWORD kConversionLoadFlags = 12;
constexpr FileUtil::FilePathId kStandardProfilePath = 15;
constexpr DWORD kProfileNameChars = 260;
constexpr WCHAR kSrgbProfile[] = u"sRGB Color Space Profile.icm";

DWORD CurrentOr(UICore::CUICore& engine, DWORD functionId, DWORD fallback)
{
    DWORD eid = 0;
    return engine.GetCurrentElementId(functionId, &eid, 0) == S_OK ? eid : fallback;
}

} // namespace

bool AcceptColorProfileQuery(HANDLE printer, DEVMODEW* devMode, ULONG queryMode, void* profile, ULONG* profileSize,
                             ULONG* profileFlags)
{
    if (!printer || !devMode || !profile || !profileSize || !profileFlags || queryMode != QCP_DEVICEPROFILE)
        return false;
    // The size is both input and output: a caller passing 519 gets FALSE and finds 520 there, so
    // it can retry with a large enough buffer.
    if (*profileSize < kProfileBufferBytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        *profileSize = kProfileBufferBytes;
        return false;
    }
    return true;
}

int CZQCommonDrvQueryColorProfileImp::SetContext(DataMgr::CDataManagerCommon* dataManager)
{
    dataManager_ = dataManager;
    return 1;
}

bool CZQCommonDrvQueryColorProfileImp::ProfileName(HANDLE printer, DEVMODEW* devMode, std::u16string& name)
{
    if (!dataManager_ || !dataManager_->Initialize(printer, DataMgr::kCallerOther, nullptr, nullptr, 0, 0, nullptr,
                                                   kConversionLoadFlags, 0))
        return false;
    ConvDev::IConvDev* converter = dataManager_->GetConvDev();
    UICore::CUICore* engine = dataManager_->GetUICore();
    if (!converter || !engine)
        return false;
    // This has to come before any engine read below, because the list and the current elements are
    // taken from the engine and must reflect this DEVMODE.
    converter->SetDEVMODEtoUICore(devMode, static_cast<DWORD>(devMode->dmSize) + devMode->dmDriverExtra, nullptr,
                                  ConvDev::kListOnly, 0);
    UICore::AccessorList profiles;
    if (engine->GetElementList(kProfileFunction, &profiles, 0) != S_OK ||
        std::none_of(profiles.begin(), profiles.end(),
                     [](const UICore::CNodeDataAccessor& element) { return element.id2 == kStandardProfile; }))
        return false;
    // A setting the engine can't report falls back to a value that doesn't by itself rule out a
    // profile: colour becomes 2, which is not monochrome.
    const DWORD colour = CurrentOr(*engine, kColorFunction, kColourDefault);
    const DWORD profile = CurrentOr(*engine, kProfileFunction, 0);
    const DWORD profileMode = CurrentOr(*engine, kProfileModeFunction, 0);
    // Profile 0 is refused only together with mode 10. Profile 0 with mode 3, for example, passes
    // here and gets the sRGB name below.
    if (colour == kMonochrome || profile == kNoProfile ||
        (profile == kDriverProfile && profileMode == kDriverHandlesColour))
        return false;
    if (profile != kStandardProfile) {
        name = kSrgbProfile;
        return true;
    }
    // Only the standard profile takes its file name from the ini string; an empty string counts as
    // no profile, so the caller never receives an empty name.
    IFilePath* paths = dataManager_->GetFilePathManager();
    if (!paths || !dataManager_->GetLogPrinter())
        return false;
    WCHAR text[kProfileNameChars] = {};
    if (!paths->GetIniString(kStandardProfilePath, text, kProfileNameChars) || text[0] == u'\0')
        return false;
    name = text;
    return true;
}

BOOL CZQCommonDrvQueryColorProfileImp::DrvQueryColorProfile(HANDLE printer, DEVMODEW* devMode, ULONG queryMode,
                                                            void* profile, ULONG* profileSize, ULONG* profileFlags)
{
    TraceMethod("DDI::CZQCommonDrvQueryColorProfileImp::DrvQueryColorProfile");
    if (!AcceptColorProfileQuery(printer, devMode, queryMode, profile, profileSize, profileFlags))
        return FALSE;
    std::u16string name;
    if (!ProfileName(printer, devMode, name))
        return FALSE;
    // The size is in bytes, the name in WCHARs. 520 bytes give a capacity of 260, so at most 259
    // characters are kept and one place remains for the terminator. The accepted minimum size also
    // keeps capacity - 1 from wrapping below zero.
    const std::size_t capacity = *profileSize / sizeof(WCHAR);
    const std::size_t kept = std::min(name.size(), capacity - 1);
    auto* buffer = static_cast<WCHAR*>(profile);
    std::copy_n(name.data(), kept, buffer);
    buffer[kept] = u'\0';
    *profileFlags = QCP_PROFILEDISK;
    return TRUE;
}

} // namespace DDI
