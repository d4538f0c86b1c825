/*
 * Creates and deletes registry keys below the elevation policy root, each named by a newly made
 * GUID. Initialize has to succeed first, as it opens the settings store and creates the registry
 * object that the other two public methods share. Register fills a key with program name, folder
 * and policy, then keeps the GUID in the store under the driver, as APP1 or APP3 by program type.
 * Unregister reads that value back to find the key it must delete.
 */
#include "services/RegSilentElevationCommon.h"

#include "platform/Guid.h"
#include "platform/Registry.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "services/FilePath.h"
#include "services/LightFilePathManager.h"

#include <string>

namespace CommuUtil {
namespace {

constexpr DWORD kLibraryPathChars = 384;
constexpr DWORD kProgramChars = 384;
// 36 characters of GUID text plus the terminator.
constexpr DWORD kGuidChars = 37;
// Types 1 to 4 pass the range checks, but 2 and 4 have no program, so Register returns 0 for them.
constexpr int kFirstType = 1;
constexpr int kLastType = 4;

// Path id of the program of each elevation type; 0 for types without one.
FileUtil::FilePathId ProgramIdOf(int type)
{
    switch (type) {
    case 1: return FilePathIds::PreviewEditor;
    case 3: return FilePathIds::JobArranger;
    default: return 0;
    }
}

std::u16string ValueNameOf(int type) { return u"APP" + zq::Utf8ToWide(std::to_string(type)); }

// A stored GUID names a policy key below the elevation policy only when it
// has the shape of a GUID; anything else would let the store pick which key
// gets deleted.
bool IsGuidText(const std::u16string& text)
{
    if (text.size() != 36)
        return false;
    // Dashes must stand at 8, 13, 18 and 23, which gives the groups 8-4-4-4-12; the other places
    // take hexadecimal digits of either case. Braces are refused, as the callers add them.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char16_t c = text[i];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    return true;
}

} // namespace

// store_ is set only after its own Initialize succeeded and initialized_ comes last, so after a
// failed first call Register and Unregister return 0. paths and printer are kept as given, not
// copied, and must stay valid while this object uses them.
int CRegSilentElevationCommon::Initialize(LPCWSTR driverName, IFilePath* paths, HANDLE printer)
{
    if (driverName == nullptr || paths == nullptr)
        return 0;
    paths_ = paths;
    WCHAR library[kLibraryPathChars] = {};
    if (!paths->GetPath(FilePathIds::SettingsStoreLibrary, library, kLibraryPathChars, nullptr))
        return 0;
    auto store = std::make_unique<AUDF::CAUDFController>();
    if (FAILED(store->Initialize(kAUDFModeLibrary, printer, library)))
        return 0;
    store_ = std::move(store);
    driverName_ = std::make_unique<WCHAR[]>(MAX_PATH);
    StringCchCopyNW(driverName_.get(), MAX_PATH, driverName, MAX_PATH - 1);
    registry_ = std::make_unique<CZQRegCtrl>();
    printer_ = printer;
    initialized_ = 1;
    return 1;
}

bool CRegSilentElevationCommon::ReadStoredGuid(const std::u16string& valueName, std::u16string& guid)
{
    WCHAR text[kGuidChars] = {};
    DWORD length = kGuidChars;
    if (!store_->QueryStringValue(kAUDFPrinterRoot, driverName_.get(), nullptr, valueName.c_str(), text, &length))
        return false;
    // The bounded length keeps the read inside text even if no terminator is found in its 37
    // characters.
    guid.assign(text, zq::WideLengthBounded(text, kGuidChars));
    return true;
}

// Returns 0 when the preconditions fail: not initialized, a type without a program, no program
// name, or no printer. From the lookup of the stored GUID on, the result is 1 on each path, so 1
// does not tell whether a key was written.
int CRegSilentElevationCommon::Register(int programType, DWORD policy)
{
    if (!initialized_ || paths_ == nullptr || store_ == nullptr || programType < kFirstType || programType > kLastType)
        return 0;
    const FileUtil::FilePathId programId = ProgramIdOf(programType);
    if (programId == 0)
        return 0;
    WCHAR program[kProgramChars] = {};
    if (!paths_->GetIniString(programId, program, kProgramChars) || printer_ == nullptr)
        return 0;
    WCHAR folder[MAX_PATH] = {};
    // AppPath is the folder of the INI file, stored without its closing backslash.
    if (paths_->GetPath(FilePathIds::IniFile, folder, MAX_PATH, nullptr) &&
        FileUtil::FolderOfPath(folder, MAX_PATH, nullptr)) {
        const std::size_t length = zq::WideLength(folder);
        if (length > 0 && folder[length - 1] == u'\\')
            folder[length - 1] = u'\0';
    }
    const std::u16string valueName = ValueNameOf(programType);
    std::u16string existing;
    // A stored GUID means that this type is already registered for the driver. Going on would
    // create a second key and lose the GUID of the first.
    if (ReadStoredGuid(valueName, existing))
        return 1;

    GUID guid{};
    RPC_WSTR text = nullptr;
    if (FAILED(CoCreateGuid(&guid)) || UuidToStringW(&guid, &text) != RPC_S_OK)
        return 1;
    // The text is copied because RpcStringFreeW releases it on the next line, while the GUID is
    // needed to the end.
    const std::u16string guidText(reinterpret_cast<const WCHAR*>(text));
    RpcStringFreeW(&text);
    const std::u16string policyKey = std::u16string(kElevationPolicyRoot) + u"{" + guidText + u"}";
    CZQRegCtrl probe;
    // A key that can be opened exists already, so it is left as it is and no GUID is stored.
    if (probe.Open(HKEY_LOCAL_MACHINE, policyKey.c_str(), 0, KEY_READ, false))
        return 1;
    if (!registry_->Create(HKEY_LOCAL_MACHINE, policyKey.c_str(), nullptr))
        return 1;
    const std::u16string name(program);
    const std::u16string path(folder);
    // The string sizes are bytes with the terminator: a name of 7 characters gives 16. The first
    // value that fails stops the rest.
    const bool written =
        registry_->SetString(u"AppName", name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR))) &&
        registry_->SetString(u"AppPath", path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR))) &&
        registry_->SetDWORD(u"Policy", policy);
    // The GUID is stored only after all three values were written, so that a half-filled key does
    // not count as registered on the next call.
    if (written)
        store_->SetStringValue(kAUDFPrinterRoot, driverName_.get(), nullptr, valueName.c_str(), guidText.c_str(),
                               kGuidChars);
    return 1;
}

int CRegSilentElevationCommon::Unregister(int programType)
{
    if (!initialized_ || store_ == nullptr || programType < kFirstType || programType > kLastType)
        return 0;
    const std::u16string valueName = ValueNameOf(programType);
    std::u16string guid;
    // Without a stored GUID there is nothing to remove, which counts as success.
    if (!ReadStoredGuid(valueName, guid))
        return 1;
    // Text of another shape deletes no key, but the stored value is still removed below.
    if (IsGuidText(guid)) {
        const std::u16string policyKey = std::u16string(kElevationPolicyRoot) + u"{" + guid + u"}";
        // When the key cannot be deleted, the stored GUID stays, so a later call can still find
        // the key.
        if (!registry_->DeleteRegistryKeyTree(HKEY_LOCAL_MACHINE, policyKey.c_str()))
            return 0;
    }
    store_->DeleteValueOf(kAUDFPrinterRoot, driverName_.get(), nullptr, valueName.c_str());
    return 1;
}

} // namespace CommuUtil
