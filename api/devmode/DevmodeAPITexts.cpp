// Attributes, texts, paths, the logical-printer summary, the priority order,
// the language and the settings snapshot of the bound data manager.
#include <memory>

#include "api/devmode/DevmodeAPI.h"
#include "datamgr/DataManagerCommon.h"
#include "platform/Identity.h"
#include "services/AUDFCtrl.h"
#include "services/CommonHelpers.h"
#include "services/FilePath.h"
#include "services/RegTempPath.h"
#include "services/ZQMLManager.h"
#include "settings/ConfigVocabulary.h"
#include "settings/CorePriority.h"
#include "settings/UICoreDataValidater.h"
#include "uires/UIResource.h"
#include "uires/UIStyleTemplateManager.h"

namespace DevmodeAPI {

namespace {

using UICore::CNodeDataAccessor;

constexpr DWORD kPathChars = 384;
constexpr DWORD kUserNameChars = 257;
constexpr DWORD kTempPathSwitchChars = 16;
constexpr FileUtil::FilePathId kTempPathSwitch = 38;
constexpr WCHAR kTempFilePathValue[] = u"TempFilePath";
constexpr DWORD kLanguageFunction = 114;
constexpr DWORD kVersionFunction = 82, kVersionElement = 1;
constexpr DWORD kFlag4000 = 0x4000, kFlag2000 = 0x2000;
constexpr LONG kNoId = -1;
constexpr DWORD kMessageNoText = 0x8, kMessageFormatsName = 0x4;
constexpr DWORD kFormattedChars = 780;
constexpr SHORT kUstFlag = 27, kUstTextId = 503;
constexpr char16_t kNamePlaceholder[] = u"%s";

// A text read into a buffer of a fixed size; empty when the read failed.
template <class Read>
bool ReadBounded(DWORD chars, std::u16string* text, Read&& read)
{
    // The array starts zeroed, and its last slot is set to 0 again after the read, so the
    // assignment stops within the buffer even when the reader filled it completely: 384 slots give
    // a text of at most 383 characters. The text is assigned after a successful read, so a failed
    // one leaves the caller's string as it was.
    auto buffer = std::make_unique<WCHAR[]>(chars);
    if (!read(buffer.get(), chars)) {
        return false;
    }
    buffer[chars - 1] = 0;
    text->assign(buffer.get());
    return true;
}

} // namespace

// --- attributes ---

namespace {

// One attribute read of a node: 1 found, 0 not (also without engine). The
// boolean form is the engine's unsigned read.
int ReadNode(UICore::CUICoreDataValidater* engine, const CNodeDataAccessor& node, SHORT attributeId, LONG* value)
{
    return engine != nullptr && value != nullptr && engine->GetAttribute(node, attributeId, value) == S_OK ? 1 : 0;
}

int ReadNode(UICore::CUICoreDataValidater* engine, const CNodeDataAccessor& node, SHORT attributeId, double* value)
{
    return engine != nullptr && value != nullptr && engine->GetAttributeDouble(node, attributeId, value) == S_OK ? 1
                                                                                                                 : 0;
}

// Reads into an unsigned local and copies on success, so value keeps its former content when the
// read fails. 0xFFFFFFFF arrives as -1.
int ReadNodeBool(UICore::CUICoreDataValidater* engine, const CNodeDataAccessor& node, SHORT attributeId, LONG* value)
{
    DWORD read = 0;
    if (engine == nullptr || value == nullptr || engine->GetAttribute(node, attributeId, &read) != S_OK) {
        return 0;
    }
    *value = static_cast<LONG>(read);
    return 1;
}

} // namespace

int CDevmodeAPI::GetElementAttribute(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value)
{
    return ReadNode(Engine(), CNodeDataAccessor::Element(functionId, eid), attributeId, value);
}

int CDevmodeAPI::GetFunctionAttribute(DWORD functionId, SHORT attributeId, LONG* value)
{
    return ReadNode(Engine(), CNodeDataAccessor::Function(functionId), attributeId, value);
}

int CDevmodeAPI::GetElementAttributeDouble(DWORD functionId, DWORD eid, SHORT attributeId, double* value)
{
    return ReadNode(Engine(), CNodeDataAccessor::Element(functionId, eid), attributeId, value);
}

int CDevmodeAPI::GetFunctionAttributeDouble(DWORD functionId, SHORT attributeId, double* value)
{
    return ReadNode(Engine(), CNodeDataAccessor::Function(functionId), attributeId, value);
}

int CDevmodeAPI::GetElementAttributeBool(DWORD functionId, DWORD eid, SHORT attributeId, LONG* value)
{
    return ReadNodeBool(Engine(), CNodeDataAccessor::Element(functionId, eid), attributeId, value);
}

int CDevmodeAPI::GetFunctionAttributeBool(DWORD functionId, SHORT attributeId, LONG* value)
{
    return ReadNodeBool(Engine(), CNodeDataAccessor::Function(functionId), attributeId, value);
}

// The lookup by id also hands back a name and a length, which are dropped here. The type counts
// when the lookup reports success; otherwise the result is Unknown, whatever was written to type.
WORD CDevmodeAPI::GetAttributeValueType(SHORT attributeId)
{
    const WCHAR* name = nullptr;
    std::size_t length = 0;
    WORD type = AttrType::Unknown;
    return UICore::AttributeNameFromId(attributeId, &name, &length, &type) != 0 ? type : AttrType::Unknown;
}

int CDevmodeAPI::GetElementDefaultMargins(DWORD functionId, DWORD eid, SMargins* margins)
{
    UICore::CUICoreDataValidater* engine = Engine();
    RECT read{};
    if (engine == nullptr || margins == nullptr || engine->GetDefaultMargins(functionId, eid, &read) != S_OK) {
        return 0;
    }
    *margins = SMargins{read.left, read.top, read.right, read.bottom};
    return 1;
}

int CDevmodeAPI::EvaluateElementLogical(DWORD functionId, DWORD eid)
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr ? engine->EvaluateLogical(CNodeDataAccessor::Element(functionId, eid)) : 0;
}

int CDevmodeAPI::IsUserDefinedElement(DWORD functionId, DWORD eid)
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr ? engine->IsUserDefinedElement(CNodeDataAccessor::Element(functionId, eid)) : 0;
}

// --- texts ---

HRESULT CDevmodeAPI::GetResourceString(UINT id, std::u16string* text)
{
    IUIResource* resources = DataManager() != nullptr ? DataManager()->GetUIResource() : nullptr;
    if (resources == nullptr || text == nullptr) {
        return E_FAIL;
    }
    return resources->LoadString(id, *text) ? S_OK : E_FAIL;
}

// Tries the element's name first and its sub text second; a name that loads but is empty also goes
// on to the sub text. Functions that are not lists give 1, apart from E_FAIL for missing resources
// or text.
HRESULT CDevmodeAPI::GetElementName(DWORD functionId, DWORD eid, std::u16string* text)
{
    if (!IsFunctionType(functionId, ValueType::List)) {
        return 1;
    }
    IUIResource* resources = DataManager()->GetUIResource();
    if (resources == nullptr || text == nullptr) {
        return E_FAIL;
    }
    if (resources->GetElementName(functionId, eid, *text) && !text->empty()) {
        return S_OK;
    }
    return resources->GetElementSubText(functionId, eid, *text) ? S_OK : E_FAIL;
}

HRESULT CDevmodeAPI::GetFunctionName(DWORD functionId, std::u16string* text)
{
    IUIResource* resources = DataManager() != nullptr ? DataManager()->GetUIResource() : nullptr;
    if (resources == nullptr || text == nullptr) {
        return E_FAIL;
    }
    return resources->GetFunctionName(functionId, *text) ? S_OK : E_FAIL;
}

// Finds the message of an element in three steps: the message id from the element's Mid attribute,
// an optional case id from a controlling function, then the entry in the style templates whose
// text id is loaded as a resource string. 1 means there is no message to show; E_FAIL means a
// needed object is missing.
HRESULT CDevmodeAPI::GetElementMessage(DWORD functionId, DWORD eid, std::u16string* text)
{
    if (DataManager() == nullptr || Engine() == nullptr || DataManager()->GetUIResource() == nullptr ||
        text == nullptr) {
        return E_FAIL;
    }
    LONG mid = kNoId;
    if (!GetElementAttribute(functionId, eid, Attr::Mid, &mid) || mid == kNoId) {
        return 1;
    }
    // When the element names a controlling function, the case comes from that function's current
    // element. With Mid 40, MsgCtrlFid 9 and function 9 at element 3 whose MsgCtrlIid is 2, the
    // entry looked up is message 40, case 2. A controller that can't supply a case ends the search
    // with 1 instead of using the plain message.
    LONG subId = kNoId;
    LONG controller = 0;
    if (GetElementAttribute(functionId, eid, Attr::MsgCtrlFid, &controller)) {
        DWORD current = 0;
        if (Engine()->GetCurrentElementId(static_cast<DWORD>(controller), &current, 0) != S_OK ||
            !GetElementAttribute(static_cast<DWORD>(controller), current, Attr::MsgCtrlIid, &subId) || subId == kNoId) {
            return 1;
        }
    }
    UIRes::CUIStyleTemplateManager* templates = DataManager()->GetStyleTemplateManager();
    if (templates == nullptr) {
        return E_FAIL;
    }
    UIRes::CUSTMessageInfo* entry = subId == kNoId ? templates->FindMessageInfo(static_cast<DWORD>(mid))
                                                   : templates->FindMessageCaseInfo(static_cast<DWORD>(mid),
                                                                                    static_cast<DWORD>(subId), 0);
    DWORD flag = 0, textId = 0;
    if (entry == nullptr) {
        return 1;
    }
    entry->GetAttribute(kUstFlag, &flag);
    if ((flag & kMessageNoText) != 0 || !entry->GetAttribute(kUstTextId, &textId) ||
        GetResourceString(textId, text) != S_OK || text->empty()) {
        return 1;
    }
    if ((flag & kMessageFormatsName) != 0) {
        // The text carries the element's name at its placeholder; it is put
        // in place as text, never read as a format of its own.
        std::u16string name;
        if (!DataManager()->GetUIResource()->GetElementName(functionId, eid, name)) {
            return 1;
        }
        if (const std::size_t at = text->find(kNamePlaceholder); at != std::u16string::npos) {
            text->replace(at, 2, name);
        }
        // Caps the combined text at 779 characters, which with a terminator fills 780. A text of
        // 779 passes uncut, one of 780 loses its last character. Texts that take no name skip this
        // cap.
        if (text->size() >= kFormattedChars) {
            text->resize(kFormattedChars - 1);
        }
    }
    return S_OK;
}

HRESULT CDevmodeAPI::GetPath(DWORD pathId, std::u16string* text)
{
    IFilePath* paths = DataManager() != nullptr ? DataManager()->GetFilePathManager() : nullptr;
    if (paths == nullptr || text == nullptr) {
        return E_FAIL;
    }
    return ReadBounded(kPathChars, text,
                       [&](WCHAR* buffer, DWORD chars) { return paths->GetPath(pathId, buffer, chars, nullptr) != 0; })
               ? S_OK
               : E_FAIL;
}

HRESULT CDevmodeAPI::GetIniString(DWORD stringId, std::u16string* text)
{
    IFilePath* paths = DataManager() != nullptr ? DataManager()->GetFilePathManager() : nullptr;
    if (paths == nullptr || text == nullptr) {
        return E_FAIL;
    }
    return ReadBounded(kPathChars, text,
                       [&](WCHAR* buffer, DWORD chars) { return paths->GetIniString(stringId, buffer, chars) != 0; })
               ? S_OK
               : E_FAIL;
}

// Reads the stored path under the driver's name and the current Windows user. If that read fails,
// UpdateTempPath runs once and the same read is tried again; a refresh that reports 0 ends in
// E_FAIL.
HRESULT CDevmodeAPI::GetTempFilePath(std::u16string* text)
{
    IAUDFCtrl* store = DataManager() != nullptr ? DataManager()->GetAUDFController() : nullptr;
    const DRIVER_INFO_2W* driver = DataManager() != nullptr ? DataManager()->GetDriverInfo2() : nullptr;
    if (store == nullptr || driver == nullptr || driver->pName == nullptr || text == nullptr) {
        return E_FAIL;
    }
    WCHAR user[kUserNameChars] = {};
    DWORD userChars = kUserNameChars;
    if (!GetUserNameW(user, &userChars)) {
        return E_FAIL;
    }
    auto read = [&](WCHAR* buffer, DWORD chars) {
        // length is set anew in each call because the store gets a pointer to it and the lambda
        // can run twice.
        DWORD length = chars;
        return store->QueryStringValue(kAUDFPrinterRoot, driver->pName, user, kTempFilePathValue, buffer, &length) !=
               FALSE;
    };
    if (ReadBounded(kPathChars, text, read)) {
        return S_OK;
    }
    return UpdateTempPath() != 0 && ReadBounded(kPathChars, text, read) ? S_OK : E_FAIL;
}

// Bit 0 of the number in ini string 38 switches the refresh off: 1 or 3 returns 0 at once, while 0
// or 2 goes on.
int CDevmodeAPI::UpdateTempPath()
{
    IFilePath* paths = DataManager() != nullptr ? DataManager()->GetFilePathManager() : nullptr;
    if (paths == nullptr) {
        return 0;
    }
    WCHAR value[kTempPathSwitchChars] = {};
    int parsed = 0;
    // An absent or unparsable string counts as 0, so the refresh stays on by default. The
    // assignment also discards a value that a failed parse may have left in parsed.
    if (paths->GetIniString(kTempPathSwitch, value, kTempPathSwitchChars) == 0 ||
        ParseIntegerW(&parsed, value, static_cast<int>(kTempPathSwitchChars)) == 0) {
        parsed = 0;
    }
    if ((parsed & 1) != 0) {
        return 0;
    }
    CommuUtil::CRegTempPath updater;
    return updater.UpdateWithController(DataManager()->GetPrinterHandle(), DataManager()->GetAUDFController());
}

// --- the logical-printer summary ---

namespace {

// Common front of the summary readers: checks the data manager, its printer summary and the output
// pointer, then stores what the given reader returns. The reader is called after these checks, so
// the lambdas below take a reference with no test of their own.
template <class Read>
HRESULT ReadSummary(DataMgr::CDataManagerCommon* dataManager, DWORD* value, Read&& read)
{
    DataMgr::CLogPrinterCommon* summary = dataManager != nullptr ? dataManager->GetLogPrinter() : nullptr;
    if (summary == nullptr || value == nullptr) {
        return E_FAIL;
    }
    *value = read(*summary);
    return S_OK;
}

} // namespace

HRESULT CDevmodeAPI::GetLogPrinterItem65(DWORD* value)
{
    return ReadSummary(DataManager(), value, [](DataMgr::CLogPrinterCommon& s) { return s.PrinterType(); });
}

HRESULT CDevmodeAPI::GetLogPrinterItem63(DWORD* value)
{
    return ReadSummary(DataManager(), value, [](DataMgr::CLogPrinterCommon& s) { return s.BaseResolution(); });
}

HRESULT CDevmodeAPI::GetLogPrinterItem66(DWORD* value)
{
    return ReadSummary(DataManager(), value, [](DataMgr::CLogPrinterCommon& s) { return s.PrinterYears(); });
}

HRESULT CDevmodeAPI::HasLogPrinterFlag4000(DWORD* value)
{
    return ReadSummary(DataManager(), value, [](DataMgr::CLogPrinterCommon& s) {
        return (s.PrinterCapsCommon() & kFlag4000) != 0 ? DWORD{1} : DWORD{0};
    });
}

HRESULT CDevmodeAPI::HasLogPrinterFlag2000(DWORD* value)
{
    return ReadSummary(DataManager(), value, [](DataMgr::CLogPrinterCommon& s) {
        return (s.PrinterCapsCommon() & kFlag2000) != 0 ? DWORD{1} : DWORD{0};
    });
}

// Three outcomes: S_OK with the version, 1 when function 82 is absent or its element 1 is hidden
// or not found, and E_FAIL when the element is there without a Version attribute or the engine or
// pointer is missing. Other states, such as locked, still report the version.
HRESULT CDevmodeAPI::GetFunction82Version(DWORD* value)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || value == nullptr) {
        return E_FAIL;
    }
    const LONG state = engine->GetElementState(CNodeDataAccessor::Element(kVersionFunction, kVersionElement), 0,
                                               nullptr);
    if (!engine->HasFunction(kVersionFunction) || state == UICore::NodeState::Hidden ||
        state == UICore::NodeState::NotFound) {
        return 1;
    }
    LONG version = 0;
    if (!GetElementAttribute(kVersionFunction, kVersionElement, Attr::Version, &version)) {
        return E_FAIL;
    }
    *value = static_cast<DWORD>(version);
    return S_OK;
}

// --- priority order, language, snapshot ---

HRESULT CDevmodeAPI::GetFunctionOrder(std::vector<DWORD>* ids)
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr ? engine->GetFunctionIdList(ids, 1, 0) : E_FAIL;
}

HRESULT CDevmodeAPI::SetFunctionOrder(const std::vector<DWORD>& ids)
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || engine->Priority() == nullptr) {
        return E_FAIL;
    }
    return engine->Priority()->SetOrder(ids) != 0 ? S_OK : E_FAIL;
}

// The current language comes from the language manager, with the engine's value of function 114 as
// fallback. With useDefault set the manager is not asked for its language, yet it must exist or
// the call fails. Without an engine to fall back on, id becomes 0 and the result is E_FAIL.
HRESULT CDevmodeAPI::GetLanguageId(DWORD* id, DWORD useDefault)
{
    ZQLMW::CZQMLManager* languages = DataManager() != nullptr ? DataManager()->GetMLManager() : nullptr;
    if (languages == nullptr || id == nullptr) {
        return E_FAIL;
    }
    WORD language = 0;
    if (useDefault == 0 && languages->GetLanguageId(&language) == S_OK) {
        *id = language;
        return S_OK;
    }
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        *id = 0;
        return E_FAIL;
    }
    return engine->GetCurrentElementId(kLanguageFunction, id, useDefault);
}

// Changes the language in a fixed order: the language manager, then function 114 in the engine,
// then the resource strings. Setting the default, or an id of 0, skips the manager. A later step
// that fails leaves the earlier ones done, so callers can't take a failure to mean that nothing
// changed.
HRESULT CDevmodeAPI::SetLanguage(DWORD id, DWORD useDefault)
{
    if (useDefault == 0 && id != 0) {
        ZQLMW::CZQMLManager* languages = DataManager() != nullptr ? DataManager()->GetMLManager() : nullptr;
        if (languages == nullptr) {
            return E_FAIL;
        }
        if (const HRESULT changed = languages->ChangeLanguage(static_cast<WORD>(id)); changed != S_OK) {
            return changed;
        }
        // Reads back what the manager now uses, so the engine stores the language in effect even
        // if it differs from the one asked for. If this read fails, the requested id is stored.
        WORD language = 0;
        if (languages->GetLanguageId(&language) == S_OK) {
            id = language;
        }
    }
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr) {
        return E_FAIL;
    }
    const HRESULT set = engine->SetIntValue(kLanguageFunction, static_cast<LONG>(id), nullptr, useDefault);
    if (set != S_OK) {
        return set;
    }
    // A change of the default returns without a reload; for the current language the call succeeds
    // only once the strings are reloaded.
    return useDefault != 0 || ReloadResourceStrings() != 0 ? S_OK : E_FAIL;
}

int CDevmodeAPI::ReloadResourceStrings()
{
    IUIResource* resources = DataManager() != nullptr ? DataManager()->GetUIResource() : nullptr;
    IFilePath* paths = DataManager() != nullptr ? DataManager()->GetFilePathManager() : nullptr;
    if (resources == nullptr || paths == nullptr) {
        return 0;
    }
    return resources->ReloadLanguageModule(paths) ? 1 : 0;
}

// Save and restore share the one key, so they work as a pair on a single snapshot. The engine
// reports success as 1, and other results become E_FAIL.
HRESULT CDevmodeAPI::SaveSettingsSnapshot()
{
    UICore::CUICoreDataValidater* engine = Engine();
    return engine != nullptr && engine->SaveSnapshot(kSnapshotKey, 0) == 1 ? S_OK : E_FAIL;
}

// Restoring also deletes the snapshot. If the deletion fails the result is E_FAIL although the
// settings have been restored by then, so a failure doesn't prove that the settings are unchanged.
HRESULT CDevmodeAPI::RestoreSettingsSnapshot()
{
    UICore::CUICoreDataValidater* engine = Engine();
    if (engine == nullptr || engine->RestoreSnapshot(kSnapshotKey) != 1) {
        return E_FAIL;
    }
    return engine->DeleteSnapshot(kSnapshotKey) == 1 ? S_OK : E_FAIL;
}

} // namespace DevmodeAPI
