/*
 * Resolves numbered driver files to full paths: an id gives an INI section and key, the INI gives
 * a value, and a composition rule decides which folder the value is joined to. Both initialisers
 * go through CommonInitialize before they set the language manager, and lookups answer 0 until it
 * has succeeded. GetPath sits on top of ComposePath and adds the rules for user files, model files
 * and id 21, which depend on the location mode, work folder and language manager.
 */
#include "services/FilePathManager.h"

#include "platform/KnownFolders.h"
#include "platform/WideFormat.h"
#include "platform/WideString.h"
#include "platform/WinError.h"
#include "services/LightFilePathManager.h"
#include "services/ZQMLManager.h"

#include <string>
#include <vector>

namespace FileUtil {
namespace {

constexpr std::size_t kMaxInputChars = 520;
constexpr DWORD kValueChars = MAX_PATH;
constexpr DWORD kScratchChars = 384;
constexpr DWORD kColourChars = 384;
constexpr WCHAR kConvBinFolder[] = u"ConvBinData";

// Where an INI value is anchored: in the data folder, in ConvBinData below it, through the
// language manager, in the system colour directory, or in the INI file's folder.
enum class Composition { DataFolder, ConvBin, Language, Colour, IniFolder };

Composition CompositionOf(FilePathId id)
{
    switch (id) {
    case 1:
    case 2:
    case 3:
    case 19:
    case 25:
    case 42:
    case 54:
    case 55:
    case 56:
    case 100: return Composition::DataFolder;
    case 18:
    case 20:
    case 23:
    case 24: return Composition::ConvBin;
    case 4:
    case 6:
    case 30:
    case 31:
    case 46: return Composition::Language;
    case 15: return Composition::Colour;
    // An id without a case resolves beside the INI file, so a new id needs a case only if its file
    // lives elsewhere.
    default: return Composition::IniFolder;
    }
}

bool IsUserFileId(FilePathId id) { return id == 2 || id == 18 || id == 19 || id == 20; }
bool IsModelFileId(FilePathId id) { return id == 1 || id == 3; }

// Room for the text, its terminator and one more character.
DWORD CopyCapacity(LPCWSTR text) { return static_cast<DWORD>(zq::WideLength(text) + 2); }

std::unique_ptr<WCHAR[]> CopyOf(LPCWSTR text)
{
    const DWORD capacity = CopyCapacity(text);
    auto copy = std::make_unique<WCHAR[]>(capacity);
    StringCchCopyW(copy.get(), capacity, text);
    return copy;
}

// The bounded scan refuses text with no terminator within 520 characters; the longest text
// accepted has 519.
bool Terminated(LPCWSTR text) { return zq::WideLengthBounded(text, kMaxInputChars) < kMaxInputChars; }

std::u16string FileNamePart(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// A path that does not fit is not handed out cut.
int CopyResult(const std::u16string& text, LPWSTR buffer, DWORD capacity)
{
    // size() leaves out the terminator, so a path of 10 characters needs a capacity of 11.
    if (text.size() + 1 > capacity)
        return 0;
    return SUCCEEDED(StringCchCopyW(buffer, capacity, text.c_str())) ? 1 : 0;
}

} // namespace

CFilePathManager::~CFilePathManager() { DropLanguageManager(); }

void CFilePathManager::DropLanguageManager()
{
    // A manager lent through InitializeWithMLManager is only forgotten here, not deleted.
    if (ownsLanguageManager_)
        delete languageManager_;
    languageManager_ = nullptr;
    ownsLanguageManager_ = 0;
}

int CFilePathManager::CommonInitialize(LPCWSTR iniPath, LPCWSTR workFolder, int locationMode)
{
    initialized_ = 0;
    if (iniPath == nullptr || !Terminated(iniPath) || iniPath[0] == u'\0')
        return 0;
    iniPath_ = CopyOf(iniPath);
    workFolder_.reset();
    if (workFolder != nullptr && workFolder[0] != u'\0' && Terminated(workFolder))
        workFolder_ = CopyOf(workFolder);
    // Set before the work is finished because the lookups called below refuse while it is 0. Each
    // required step that fails sets it back.
    initialized_ = 1;
    const DWORD iniCapacity = CopyCapacity(iniPath);
    iniFolder_ = std::make_unique<WCHAR[]>(iniCapacity);
    if (!GetFolder(FilePathIds::IniFile, iniFolder_.get(), iniCapacity, nullptr)) {
        iniFolder_.reset();
        initialized_ = 0;
        return 0;
    }
    WCHAR library[kScratchChars] = {};
    WCHAR driverFolder[kScratchChars] = {};
    // Both entries must resolve or the INI file is rejected; the library path is not used further.
    // locationMode_ still has its earlier value here, which does not matter because id 9 is
    // neither a user nor a model file.
    if (!GetPath(FilePathIds::SettingsStoreLibrary, library, kScratchChars, nullptr) ||
        !GetIniString(FilePathIds::DriverNameForInstall, driverFolder, kScratchChars)) {
        initialized_ = 0;
        return 0;
    }
    WCHAR dataFolder[kScratchChars] = {};
    dataFolder_.reset();
    // The data folder is optional: without it initialisation still succeeds, and ComposeInData
    // later refuses the ids that need it.
    if (GetDataFolder(driverFolder, dataFolder, kScratchChars) && dataFolder[0] != u'\0')
        dataFolder_ = CopyOf(dataFolder);
    locationMode_ = locationMode;
    return 1;
}

int CFilePathManager::Initialize(LPCWSTR languageName, LPCWSTR iniPath, LPCWSTR workFolder, int locationMode)
{
    if (!CommonInitialize(iniPath, workFolder, locationMode))
        return 0;
    WCHAR driverFolder[kScratchChars] = {};
    if (!GetIniString(FilePathIds::DriverNameForInstall, driverFolder, kScratchChars)) {
        initialized_ = 0;
        return 0;
    }
    DropLanguageManager();
    auto manager = std::make_unique<ZQLMW::CZQMLManager>();
    // The new manager stays in the unique_ptr until SetDriver succeeds, so a failure frees it and
    // leaves languageManager_ null.
    if (FAILED(manager->SetDriver(languageName != nullptr ? languageName : driverFolder, iniPath_.get()))) {
        iniFolder_.reset();
        initialized_ = 0;
        return 0;
    }
    languageManager_ = manager.release();
    ownsLanguageManager_ = 1;
    return 1;
}

int CFilePathManager::InitializeWithMLManager(ZQLMW::CZQMLManager* languageManager, LPCWSTR iniPath, LPCWSTR workFolder,
                                              int locationMode)
{
    if (languageManager == nullptr || iniPath == nullptr || !CommonInitialize(iniPath, workFolder, locationMode))
        return 0;
    // Dropping also clears the ownership flag, so the lent manager is not deleted later. It must
    // outlive its use here and must not be the one this object already owns.
    DropLanguageManager();
    languageManager_ = languageManager;
    return 1;
}

int CFilePathManager::GetIniKeyOf(PathTableKind kind, FilePathId id, LPWSTR section, DWORD sectionCapacity, LPWSTR key,
                                  DWORD keyCapacity)
{
    PathTableEntry entry{};
    if (section == nullptr || key == nullptr || !LookupPathTable(id, kind, entry))
        return 0;
    return SUCCEEDED(StringCchCopyW(section, sectionCapacity, entry.section)) &&
                   SUCCEEDED(StringCchCopyW(key, keyCapacity, entry.key))
               ? 1
               : 0;
}

int CFilePathManager::GetIniString(FilePathId id, LPWSTR buffer, DWORD capacity)
{
    if (!initialized_ || buffer == nullptr || capacity == 0)
        return 0;
    buffer[0] = u'\0';
    WCHAR section[MAX_PATH] = {};
    WCHAR key[MAX_PATH] = {};
    if (!GetIniKey(id, section, MAX_PATH, key, MAX_PATH))
        return 0;
    return ReadIniValue(iniPath_.get(), PathTableEntry{section, key}, buffer, capacity);
}

int CFilePathManager::GetDataFolder(LPCWSTR folderName, LPWSTR buffer, DWORD capacity)
{
    return initialized_ ? MakeDataFolder(folderName, buffer, capacity) : 0;
}

int CFilePathManager::GetFolder(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    // subFolder is held back for FolderOfPath. The buffer must first hold the whole file path, so
    // a capacity that fits only the folder fails.
    if (!initialized_ || buffer == nullptr || capacity == 0 || !GetPath(id, buffer, capacity, nullptr))
        return 0;
    return FolderOfPath(buffer, capacity, subFolder);
}

int CFilePathManager::ComposeInData(LPCWSTR middle, LPCWSTR value, LPCWSTR subFolder, LPWSTR buffer, DWORD capacity)
{
    if (dataFolder_ == nullptr || ClimbsOut(value) || ClimbsOut(subFolder))
        return 0;
    std::u16string path(dataFolder_.get());
    // Null parts are skipped along with their separator: data folder D, middle ConvBinData, no
    // subfolder and value x.bin give D\ConvBinData\x.bin.
    for (LPCWSTR part : {middle, subFolder, value}) {
        if (part != nullptr) {
            path += u"\\";
            path += part;
        }
    }
    return CopyResult(path, buffer, capacity);
}

int CFilePathManager::ColourFolder(LPWSTR buffer, DWORD capacity)
{
    // The system is asked once and the answer kept; a failed query stores nothing, so the next
    // call asks again. The size passed is in bytes, not characters.
    if (colourFolder_ == nullptr) {
        auto folder = std::make_unique<WCHAR[]>(kColourChars);
        DWORD size = kColourChars * sizeof(WCHAR);
        if (!GetColorDirectoryW(nullptr, folder.get(), &size))
            return 0;
        colourFolder_ = std::move(folder);
    }
    return CopyResult(colourFolder_.get(), buffer, capacity);
}

int CFilePathManager::ComposePath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    if (!initialized_ || iniFolder_ == nullptr || buffer == nullptr || capacity == 0)
        return 0;
    WCHAR section[MAX_PATH] = {};
    WCHAR key[MAX_PATH] = {};
    WCHAR value[kValueChars] = {};
    // The INI value is required for every composition, so a language file with no value fails here
    // even if the language manager could find it by section and key.
    if (!GetIniKey(id, section, MAX_PATH, key, MAX_PATH) || !GetIniString(id, value, kValueChars))
        return 0;
    switch (CompositionOf(id)) {
    case Composition::DataFolder: return ComposeInData(nullptr, value, subFolder, buffer, capacity);
    case Composition::ConvBin: return ComposeInData(kConvBinFolder, value, subFolder, buffer, capacity);
    case Composition::Language:
        // Without a manager, or when it finds no library, the path falls back to the INI file's
        // folder.
        if (languageManager_ != nullptr) {
            DWORD size = capacity;
            if (SUCCEEDED(languageManager_->GetLibraryPath(section, key, buffer, &size)))
                return 1;
        }
        break;
    case Composition::Colour: {
        WCHAR folder[kColourChars] = {};
        if (!ColourFolder(folder, kColourChars))
            return 0;
        return CopyResult(std::u16string(folder) + u"\\" + value, buffer, capacity);
    }
    case Composition::IniFolder: break;
    }
    // No separator is inserted here, unlike in the other joins, so this relies on one being
    // present already.
    return CopyResult(std::u16string(iniFolder_.get()) + value, buffer, capacity);
}

// Keeps the folder of the path in buffer and takes only the file name from the language manager:
// C:\drv\a.dll with the answer D:\x\b.dll becomes C:\drv\b.dll. The caller must have checked that
// languageManager_ is not null.
int CFilePathManager::ReplaceFileName(LPWSTR buffer, DWORD capacity)
{
    WCHAR section[MAX_PATH] = u"CommonDrvInfo";
    WCHAR key[MAX_PATH] = {};
    if (!GetIniKey(21, section, MAX_PATH, key, MAX_PATH)) {
        // Section is written again because the failed lookup may have changed it. Product lines
        // other than 2 and 3 use the key ending in I.
        StringCchCopyW(section, MAX_PATH, u"CommonDrvInfo");
        StringCchCopyW(key, MAX_PATH,
                       productLine_ == 2   ? u"CFGXFileP"
                       : productLine_ == 3 ? u"CFGXFileL"
                                           : u"CFGXFileI");
    }
    std::vector<WCHAR> answer(capacity, u'\0');
    DWORD size = capacity;
    if (FAILED(languageManager_->GetLibraryPath2(section, key, answer.data(), &size)))
        return 0;
    const std::u16string composed(buffer);
    const std::size_t slash = composed.find_last_of(u'\\');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : composed.substr(0, slash + 1);
    return CopyResult(folder + FileNamePart(answer.data()), buffer, capacity);
}

int CFilePathManager::GetPath(FilePathId id, LPWSTR buffer, DWORD capacity, LPCWSTR subFolder)
{
    if (!initialized_ || buffer == nullptr || capacity == 0)
        return 0;
    // Answered without ComposePath, which needs iniFolder_; CommonInitialize asks for this id
    // while that folder is still being worked out.
    if (id == FilePathIds::IniFile)
        return CopyResult(iniPath_.get(), buffer, capacity);
    // User files resolve only in the installed location mode; in others the caller gets an empty
    // buffer and 0.
    if (IsUserFileId(id)) {
        buffer[0] = u'\0';
        return locationMode_ == kLocationInstalled ? ComposePath(id, buffer, capacity, subFolder) : 0;
    }
    if (!IsModelFileId(id) && id != 21 && id != 22)
        return ComposePath(id, buffer, capacity, subFolder);
    if (!ComposePath(id, buffer, capacity, subFolder))
        return 0;
    if (id == 21)
        return languageManager_ != nullptr ? ReplaceFileName(buffer, capacity) : 1;
    if (id == 22)
        return 1;
    // For model files 1 and 3 a work folder replaces the composed folder and only the file name is
    // kept. ComposePath must still have succeeded, and subFolder is added again only in the
    // kLocationApiAdmin mode.
    const std::u16string fileName = FileNamePart(buffer);
    if (workFolder_ != nullptr) {
        if (ClimbsOut(subFolder))
            return 0;
        std::u16string path(workFolder_.get());
        if (locationMode_ == kLocationApiAdmin && subFolder != nullptr)
            path += u"\\" + std::u16string(subFolder);
        return CopyResult(path + u"\\" + fileName, buffer, capacity);
    }
    // ComposePath has already filled the buffer, so it is emptied before this mode reports failure
    // for lack of a work folder.
    if (locationMode_ == kLocationApi) {
        buffer[0] = u'\0';
        return 0;
    }
    return 1;
}

} // namespace FileUtil
