/*
 * Carries confidential-job entries and the job user's identification between the settings engine
 * and stored records: one record per user under HKEY_CURRENT_USER and one kept with the printer.
 * Saving reads the engine into a record and then decides which copies to write; loading reads a
 * record and sets or resets the engine's functions. The public entries first fetch the engine into
 * engine_, which the small helpers use without a check, so no helper may run before that. The
 * capability bits of the printer summary decide which kind of data takes part.
 */
#include "datamgr/StoredUserData.h"

#include <algorithm>
#include <string>

#include "datamgr/LogPrinterCommon.h"
#include "platform/Registry.h"
#include "services/PrinterDataHelpers.h"
#include "services/ZQRegCtrl.h"
#include "services/ZQRegCtrlImpersonate.h"
#include "settings/UICore.h"

namespace DataMgr {

namespace {

using namespace ConfidentialJobField;
using UICore::FunctionValueType::Integer;

// PrinterCapsCommon2 bits.
constexpr DWORD kStoredDataOn = 0x1;
// Saving looks only at this bit or the next one; LoadStoredUserData wants kStoredDataOn as well.
constexpr DWORD kConfidentialJobOn = 0x2;
constexpr DWORD kUserAuthRecordsOn = 0x4;

// Functions of the confidential job.
constexpr DWORD kJobOn = 441, kJobType = 442, kJobPassword443 = 443, kJobUser = 444, kJobName = 445;
constexpr DWORD kJobPassword = 446, kJobUserKind = 448, kJobNameKind = 449, kJobType466 = 466;
// Functions of the job user.
constexpr DWORD kUserAuthOnFunction = 192, kUserAuthPlace = 193, kUserAuthKind = 801, kUserAuthId = 802;
constexpr DWORD kNextJobFunction = 112;

constexpr DWORD kStoredInRecord = 1; // 448 and 449: the record's own text
constexpr std::size_t kMostTextChars = 260;
// The limits for names and the password cut texts on their way into the engine; the user id limit
// applies when saving too.
constexpr std::size_t kMostNameChars = 15;
constexpr std::size_t kMostPasswordChars = 5;
constexpr std::size_t kMostUserIdChars = 84;
constexpr DWORD kPasswordJobType = 3;

// Overwrites the characters in place and keeps the length, so it must run while the string still
// holds its text.
void Wipe(std::u16string& text) { std::fill(text.begin(), text.end(), u'\0'); }

void Wipe(SUserRecord& record) { std::fill(record.begin(), record.end(), BYTE{0}); }

} // namespace

bool CStoredUserData::SummaryAllows(DWORD bit)
{
    // Without a summary the answer is no, and nothing is saved.
    const CLogPrinterCommon* summary = host_.FindLogPrinter();
    return summary != nullptr && (summary->PrinterCapsCommon2() & bit) != 0;
}

// The element id may be used only when this returns true.
bool CStoredUserData::Element(DWORD functionId, int defaults, DWORD* eid)
{
    return engine_->GetCurrentElementId(functionId, eid, static_cast<DWORD>(defaults)) == S_OK;
}

void CStoredUserData::SetElement(DWORD functionId, DWORD eid)
{
    engine_->SetCurrentElement(functionId, eid, nullptr, 0, 0, 0, 1, nullptr, 0, 0);
}

std::u16string CStoredUserData::Text(DWORD functionId, int defaults)
{
    // One character more than the engine is told of, and zeroed, so a text of the full 260
    // characters still ends in a terminator.
    WCHAR buffer[kMostTextChars + 1] = {};
    if (engine_->GetStringValue(functionId, buffer, kMostTextChars, nullptr, static_cast<DWORD>(defaults)) != S_OK) {
        // A failed read looks the same as an empty text to the callers.
        return {};
    }
    return std::u16string(buffer);
}

void CStoredUserData::SetText(DWORD functionId, std::u16string text, std::size_t mostChars)
{
    // The text is a copy, so it can be cut and wiped here; a caller's own string is left for the
    // caller to wipe. With a limit of 5, "1234567" is passed on as "12345" with a length of 6, the
    // terminator included.
    text.resize(std::min(text.size(), mostChars));
    engine_->SetStringValue(functionId, text.c_str(), static_cast<DWORD>(text.size() + 1), nullptr, 0);
    Wipe(text);
}

void CStoredUserData::ResetFunctions(std::initializer_list<DWORD> ids)
{
    for (DWORD id : ids) {
        engine_->ResetFunction(id);
    }
}

// --- saving -------------------------------------------------------------------------

// The record of the confidential-job entries, from the current settings or
// from the model's defaults.
SUserRecord CStoredUserData::ConfidentialJobRecord(int defaults)
{
    // Starts zeroed, so that two records built from equal settings also compare equal, which
    // SaveConfidentialJobData relies on.
    SUserRecord record{};
    std::u16string password = Text(kJobPassword, defaults);
    PutInvertedText(record, Password, PasswordChars, password);
    // The record now holds the inverted form, and the plain copy is no longer needed.
    Wipe(password);
    DWORD eid = 0;
    // An element that cannot be read is stored as 0; the conditional also keeps a value left in
    // eid by an earlier read out of the record.
    WriteRecordWord(record, UserKind, Element(kJobUserKind, defaults, &eid) ? eid : 0);
    PutInvertedText(record, UserName, UserNameChars, Text(kJobUser, defaults));
    WriteRecordWord(record, JobNameKind, Element(kJobNameKind, defaults, &eid) ? eid : 0);
    PutInvertedText(record, JobName, JobNameChars, Text(kJobName, defaults));
    return record;
}

void CStoredUserData::SaveConfidentialJobData()
{
    engine_ = host_.FindUICore();
    HANDLE printer = host_.GetPrinterHandle();
    std::u16string path;
    // The order matters: the engine and the printer are checked before the path is built and
    // before any helper reads a setting.
    if (printer == nullptr || engine_ == nullptr || !SummaryAllows(kConfidentialJobOn) ||
        !BuildUserKeyPath(printer, host_.FindPrinterInfo2(), path)) {
        return;
    }
    SUserRecord record = ConfidentialJobRecord(0);
    CZQRegCtrl key;
    // An existing key is always updated, even when the entries are back at their defaults; the
    // test below only decides whether a new key is worth making.
    if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false)) {
        // The user's key is made for a confidential job, and for entries of
        // one given without it (a user name typed in the job's settings, say):
        // loading resets the entries when there is no record, so entries left
        // unwritten would be lost the next time the sheet opens.
        DWORD eid = 0;
        const bool jobSet = (Element(kJobOn, 0, &eid) && eid == 1) || (Element(kJobPassword443, 0, &eid) && eid == 1);
        // Built the same way from the model's defaults, so that one comparison of the records
        // covers the password, both names and both kinds.
        SUserRecord defaults = ConfidentialJobRecord(1);
        const bool entriesGiven = record != defaults;
        Wipe(defaults);
        if (!(jobSet || entriesGiven) || !key.Create(HKEY_CURRENT_USER, path.c_str(), nullptr)) {
            // Leaving early must wipe the record too, since it carries the password.
            Wipe(record);
            return;
        }
    }
    WriteConfidentialJobRecord(key, record);
    Wipe(record);
}

void CStoredUserData::SaveUserAuthData(int kind)
{
    engine_ = host_.FindUICore();
    if (host_.GetPrinterHandle() == nullptr || engine_ == nullptr || !SummaryAllows(kUserAuthRecordsOn)) {
        return;
    }
    SUserRecord record{};
    DWORD on = 0;
    const bool userAuthOn = Element(kUserAuthOnFunction, 0, &on) && on == 1;
    WriteRecordWord(record, UserAuthField::Flags, userAuthOn ? kUserAuthOn : 0);
    // With the switch off, these two occasions leave the stored records as they are. Other
    // occasions go on and store the switched-off state.
    if (!userAuthOn && (kind == kSaveAfterDocumentSheet || kind == kSaveAtInstallation)) {
        return;
    }
    // At installation the place, the kind and the id come from the model's defaults; the switch
    // above is read from the current settings.
    const int defaults = kind == kSaveAtInstallation ? 1 : 0;
    DWORD place = 0;
    DWORD userKind = 0;
    // Both must be readable, because a record without a valid place could not be assigned to the
    // printer or to a user.
    if (!Element(kUserAuthPlace, defaults, &place) || !Element(kUserAuthKind, defaults, &userKind)) {
        return;
    }
    WriteRecordWord(record, UserAuthField::Place, place);
    WriteRecordWord(record, UserAuthField::Function801, userKind);
    PutInvertedUserId(record, Text(kUserAuthId, defaults).substr(0, kMostUserIdChars));
    // The printer-wide copy goes first, and its answer tells whether the place calls for a user's
    // copy at all.
    if (WriteUserAuthToPrinter(record)) {
        WriteUserAuthToUserKey(record, kind);
    }
}

// The printer-wide copy. False when the record is kept printer-wide only, or
// by no user. A place that keeps no user's record (the administrator's) still
// updates the switch and the place of the printer-wide copy: the sheets read
// both back from it, and a stale place would show the choice made before.
bool CStoredUserData::WriteUserAuthToPrinter(const SUserRecord& record)
{
    HANDLE printer = host_.GetPrinterHandle();
    const DWORD place = ReadRecordWord(record, UserAuthField::Place);
    // Here the printer-wide record is the only one, so it is replaced as a whole, id and kind
    // included.
    if (place == kUserAuthPrinterWide) {
        WritePrinterUserRecord(printer, record);
        return false;
    }
    const bool perUser = place == kUserAuthPerUser || place == kUserAuthPerUserNextJob;
    SUserRecord stored{};
    // With nothing stored yet the full record is written, whatever the place, which gives later
    // loads a switch and a place to read.
    if (!ReadPrinterUserRecord(printer, stored)) {
        WritePrinterUserRecord(printer, record);
        return perUser;
    }
    // Only the switch and the place are kept up to date here; the id and the
    // kind stay those of the printer-wide record.
    const DWORD flags = ReadRecordWord(record, UserAuthField::Flags) & kUserAuthOn;
    const DWORD storedFlags = ReadRecordWord(stored, UserAuthField::Flags);
    // Printer data is written only when the switch or the place differs, so saving unchanged
    // settings leaves it alone.
    if ((storedFlags & kUserAuthOn) != flags || ReadRecordWord(stored, UserAuthField::Place) != place) {
        // Exchanges just the switch bit and keeps the other stored flags: a switch turned off
        // clears that bit and nothing else.
        WriteRecordWord(stored, UserAuthField::Flags, (storedFlags & ~kUserAuthOn) | flags);
        WriteRecordWord(stored, UserAuthField::Place, place);
        WritePrinterUserRecord(printer, stored);
    }
    return perUser;
}

void CStoredUserData::WriteUserAuthToUserKey(const SUserRecord& record, int kind)
{
    std::u16string path;
    if (!BuildUserKeyPath(host_.GetPrinterHandle(), host_.FindPrinterInfo2(), path)) {
        return;
    }
    CZQRegCtrl key;
    // A missing key is created only while the switch is on; with the switch off there is nothing
    // to update, and the function ends.
    if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false)) {
        DWORD on = 0;
        const int defaults = kind == kSaveAtInstallation ? 1 : 0;
        if (!Element(kUserAuthOnFunction, defaults, &on) || on != 1 ||
            !key.Create(HKEY_CURRENT_USER, path.c_str(), nullptr)) {
            return;
        }
    }
    const DWORD place = ReadRecordWord(record, UserAuthField::Place);
    // The place and the occasion must fit together. A per-user record is written after the
    // document sheet, a next-job record from the authentication dialog; other pairs write no
    // value.
    if (place == kUserAuthPerUser && kind == kSaveAfterDocumentSheet) {
        WriteUserRecord(key, kUserAuthValue, record);
    } else if (place == kUserAuthPerUserNextJob && kind == kSaveFromAuthenticationDialog) {
        // The next-job value can mark a pending job, while the second copy is the one from which
        // loading takes the id and the kind.
        WriteUserRecord(key, kNextJobUserValue, record);
        WriteUserRecord(key, kUserAuthValue, record);
    }
}

// --- loading --------------------------------------------------------------------------

void CStoredUserData::LoadStoredUserData()
{
    const CLogPrinterCommon* summary = host_.GetLogPrinter();
    if (summary == nullptr) {
        return;
    }
    const DWORD caps = summary->PrinterCapsCommon2();
    // This bit governs both kinds of data: without it neither the job nor the user is loaded,
    // whatever the other bits say.
    if ((caps & kStoredDataOn) == 0) {
        return;
    }
    if ((caps & kConfidentialJobOn) != 0) {
        LoadConfidentialJobData();
        // Must follow the load, which can reset function 443, the one the reconciling looks at.
        ReconcileJobTypeAfterLoad(kReconcileAfterLoad);
    }
    if ((caps & kUserAuthRecordsOn) != 0) {
        LoadUserAuthData();
    }
}

void CStoredUserData::LoadConfidentialJobData()
{
    engine_ = host_.FindUICore();
    std::u16string path;
    if (engine_ == nullptr || !BuildUserKeyPath(host_.GetPrinterHandle(), host_.FindPrinterInfo2(), path)) {
        return;
    }
    CZQRegCtrl key;
    SUserRecord record{};
    // No key and no readable record are treated alike: all eight job functions go back to their
    // reset state, so entries of an earlier session do not linger.
    if (!key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false) ||
        !ReadConfidentialJobRecord(key, record)) {
        ResetFunctions(
            {kJobOn, kJobType, kJobPassword443, kJobUser, kJobName, kJobPassword, kJobUserKind, kJobNameKind});
        return;
    }
    const DWORD userKind = ReadRecordWord(record, UserKind);
    SetElement(kJobUserKind, userKind);
    // The text is taken over only for kind 1. With another kind the record's text is not used and
    // the text function is left as it is.
    if (userKind == kStoredInRecord) {
        SetText(kJobUser, TakeInvertedText(record, UserName, UserNameChars), kMostNameChars);
    }
    const DWORD nameKind = ReadRecordWord(record, JobNameKind);
    SetElement(kJobNameKind, nameKind);
    if (nameKind == kStoredInRecord) {
        SetText(kJobName, TakeInvertedText(record, JobName, JobNameChars), kMostNameChars);
    }
    // A password field without a terminator is not taken as a text, and both password functions
    // then keep their values.
    if (HasTerminator(record, Password, PasswordChars)) {
        std::u16string password = TakeInvertedText(record, Password, PasswordChars);
        if (password.empty()) {
            // An empty password resets the pair together, so 443 does not stay on with no password
            // behind it.
            ResetFunctions({kJobPassword443, kJobPassword});
        } else {
            // SetText wipes only its own copy; this one is wiped below.
            SetText(kJobPassword, password, kMostPasswordChars);
        }
        Wipe(password);
    }
    Wipe(record);
}

// Function 466 is read and set as the model declares it: its value when it
// is an integer function, else its element.
void CStoredUserData::ReconcileJobTypeAfterLoad(int reason)
{
    engine_ = host_.FindUICore();
    if (reason != kReconcileAfterLoad || engine_ == nullptr) {
        return;
    }
    DWORD password = 0;
    // Acts only when 443 can be read and is 0; in other cases the job type stands.
    if (!Element(kJobPassword443, 0, &password) || password != 0) {
        return;
    }
    if (engine_->GetFunctionType(kJobType466) == Integer) {
        LONG value = 0;
        // With 443 at 0 and 466 at 3, 466 goes back to 0; any other type is kept.
        if (engine_->GetIntValue(kJobType466, &value, nullptr, nullptr, 0) == S_OK && value == kPasswordJobType) {
            engine_->SetIntValue(kJobType466, 0, nullptr, 0);
        }
        return;
    }
    DWORD type = 0;
    // The same rule for a model that offers 466 as a list of elements.
    if (Element(kJobType466, 0, &type) && type == kPasswordJobType) {
        SetElement(kJobType466, 0);
    }
}

void CStoredUserData::LoadUserAuthData()
{
    engine_ = host_.FindUICore();
    HANDLE printer = host_.GetPrinterHandle();
    const PRINTER_INFO_2W* info = host_.FindPrinterInfo2();
    if (engine_ == nullptr || info == nullptr) {
        return;
    }
    SUserRecord printerRecord{};
    // The printer-wide record comes first, as it alone tells where the identification is kept.
    // Without it the switch, the kind and the id are reset, and the place is not touched.
    if (!ReadPrinterUserRecord(printer, printerRecord)) {
        ResetFunctions({kUserAuthOnFunction, kUserAuthKind, kUserAuthId});
        return;
    }
    const DWORD on = ReadRecordWord(printerRecord, UserAuthField::Flags) & kUserAuthOn;
    const DWORD place = ReadRecordWord(printerRecord, UserAuthField::Place);
    SetElement(kUserAuthOnFunction, on);
    SetElement(kUserAuthPlace, place);
    // Switch and place have been shown by now; with the switch off the id and the kind are not
    // loaded.
    if (on == 0) {
        return;
    }
    if (place == kUserAuthPrinterWide) {
        ApplyUserAuthRecord(printerRecord);
        return;
    }
    // Any other place keeps no user's record, so there is no key to open.
    if (place != kUserAuthPerUser && place != kUserAuthPerUserNextJob) {
        return;
    }
    std::u16string path;
    if (!BuildUserKeyPath(printer, info, path)) {
        return;
    }
    CZQRegCtrlImpersonate key;
    // The outcome is kept instead of returning at once, because the per-user case has to clear the
    // entries when the key is missing.
    const bool opened = key.Open(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, false);
    SUserRecord userRecord{};
    if (place == kUserAuthPerUser) {
        if (opened && ReadUserRecord(key, kUserAuthValue, userRecord)) {
            ApplyUserAuthRecord(userRecord);
        } else {
            // No record for this user: the id is emptied and the kind set to 0, so the sheet does
            // not go on showing an identification that is not this user's.
            SetText(kUserAuthId, std::u16string(), 0);
            SetElement(kUserAuthKind, 0);
        }
        return;
    }
    // For the next-job place a missing key leaves the id and the kind unchanged, unlike the
    // per-user case.
    if (!opened) {
        return;
    }
    SUserRecord nextJob{};
    // This record serves only for its flag, which turns function 112 on; the id and the kind come
    // from the other value below.
    if (ReadUserRecord(key, kNextJobUserValue, nextJob) &&
        (ReadRecordWord(nextJob, UserAuthField::Flags) & kUserAuthNextJob) != 0) {
        SetElement(kNextJobFunction, 1);
    }
    if (ReadUserRecord(key, kUserAuthValue, userRecord)) {
        ApplyUserAuthRecord(userRecord);
    }
}

void CStoredUserData::ApplyUserAuthRecord(const SUserRecord& record)
{
    // Finds the engine itself when no earlier call has set it, so it can be used without a load
    // before it.
    if (engine_ == nullptr && (engine_ = host_.FindUICore()) == nullptr) {
        return;
    }
    SetText(kUserAuthId, TakeInvertedUserId(record), kMostUserIdChars);
    SetElement(kUserAuthKind, ReadRecordWord(record, UserAuthField::Function801));
}

// --- the user's key of a deleted printer --------------------------------------------------

void DeletePerUserPrinterKey(HANDLE printer, const PRINTER_INFO_2W* info)
{
    // The driver name becomes part of the path that the deletion is checked against, so it must
    // not be missing or empty.
    if (printer == nullptr || info == nullptr || info->pDriverName == nullptr || info->pDriverName[0] == 0) {
        return;
    }
    CZQRegCtrlImpersonate key;
    std::u16string path;
    if (!BuildUserKeyPath(printer, info, path)) {
        return;
    }
    // A path cut short could name the key of another driver or printer.
    const std::u16string driverKey = std::u16string(kPrinterUserKeyRoot) + info->pDriverName + u"\\";
    // The path must begin with the driver's key and go on beyond it. For a driver "Abc", a path
    // ending in "Abc\Office" passes, while one that stops at "Abc\" is refused, as deleting it
    // would take the keys of all the driver's printers.
    if (path.size() <= driverKey.size() || path.compare(0, driverKey.size(), driverKey) != 0) {
        return;
    }
    // Removes the printer's key with everything below it, the job and the user records included.
    key.DeleteRegistryKeyTree(HKEY_CURRENT_USER, path.c_str());
}

} // namespace DataMgr
