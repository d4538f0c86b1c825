// The settings-store controller: IAUDFCtrl over the outside settings-store
// library (bound by ordinal) or over the built-in data file.
#pragma once

#include "services/AUDFCtrl.h"
#include "services/AUDFWriteJournal.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AUDF {

// Entry points of the settings-store library, by ordinal.
// clang-format off
struct AUDFLibraryEntries {
    // Each pointer starts null, which the forwarding methods read as "not offered by the library".
    // Binding by ordinal checks no types, so a signature here must match the export exactly.
    LONG (*createKey)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) = nullptr;
    LONG (*openKey)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY) = nullptr;
    LONG (*deleteKey)(HKEY, LPCWSTR) = nullptr;
    LONG (*closeKey)(HKEY) = nullptr;
    LONG (*enumKey)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, LPFILETIME) = nullptr;
    // Also called with null data, to ask for the size of a value before it is read.
    LONG (*queryValue)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) = nullptr;
    LONG (*deleteValue)(HKEY, LPCWSTR) = nullptr;
    LONG (*setValue)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) = nullptr;
    LONG (*enumValue)(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) = nullptr;
    // Takes null for facts that are not wanted, which the tree and empty-key deletions make use
    // of.
    LONG (*queryInfoKey)(HKEY, LPWSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
            LPFILETIME) = nullptr;
    LONG (*probeDataFile)(REGSAM, HANDLE*, LPDWORD) = nullptr;
    // Returns nothing, so CleanVirtualStore cannot report whether the cleaning worked.
    void (*clean)() = nullptr;
};
// clang-format on

// Ordinals of the settings-store library's exports.
namespace AUDFOrdinal {
// These numbers are a contract with the library's export table. A wrong one would bind a different
// function under this signature, and the mistake would show only when it is called.
inline constexpr WORD CreateKey = 2;
inline constexpr WORD OpenKey = 4;
inline constexpr WORD DeleteKey = 6;
inline constexpr WORD CloseKey = 7;
inline constexpr WORD EnumKey = 9;
inline constexpr WORD QueryValue = 11;
inline constexpr WORD DeleteValue = 13;
inline constexpr WORD SetValue = 15;
inline constexpr WORD EnumValue = 17;
inline constexpr WORD QueryInfoKey = 19;
inline constexpr WORD ProbeDataFile = 20;
inline constexpr WORD Clean = 22;
} // namespace AUDFOrdinal

// One controller stands for one store and keeps the state its calls share: the chosen mode, the
// module with its entries, and the paths of open keys. Handles should be closed through the
// controller that opened them, or its record of their paths goes stale.
class CAUDFController : public IAUDFCtrl {
public:
    CAUDFController() = default;
    ~CAUDFController() override;
    // Copies are forbidden because the destructor frees the module, and two owners would free it
    // twice.
    CAUDFController(const CAUDFController&) = delete;
    CAUDFController& operator=(const CAUDFController&) = delete;

    LONG OpenKey(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) override;
    LONG CloseKey(HKEY key) override;
    LONG CreateKey(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                   LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) override;
    LONG DeleteKey(HKEY root, LPCWSTR subKey) override;
    LONG EnumKey(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                 LPDWORD classLength, LPFILETIME lastWrite) override;
    LONG QueryInfoKey(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorLength, LPFILETIME lastWrite) override;
    LONG QueryValue(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) override;
    LONG DeleteValue(HKEY key, LPCWSTR valueName) override;
    LONG SetValue(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override;
    LONG EnumValue(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) override;
    LONG ProbeDataFile(REGSAM access, HANDLE* file, LPDWORD size) override;
    LONG CleanVirtualStore() override;
    // The methods ending in At take a complete key path below HKEY_LOCAL_MACHINE and work in
    // library mode only.
    BOOL QueryStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, LPDWORD length) override;
    BOOL QueryBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, LPBYTE buffer, LPDWORD size) override;
    BOOL QueryDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) override;
    // The variants with root, name and subName build that path themselves and then call their At
    // counterpart. A null subName leaves out the last level.
    BOOL QueryStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPWSTR buffer,
                          LPDWORD length) override;
    BOOL QueryBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPBYTE buffer,
                          LPDWORD size) override;
    BOOL QueryDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPDWORD value) override;
    BOOL SetStringAt(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) override;
    BOOL SetBinaryAt(LPCWSTR keyPath, LPCWSTR valueName, const BYTE* data, DWORD size) override;
    BOOL SetDWORDAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) override;
    BOOL SetStringValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, LPCWSTR text,
                        DWORD length) override;
    BOOL SetBinaryValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, const BYTE* data,
                        DWORD size) override;
    BOOL SetDWORDValue(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName, DWORD value) override;
    BOOL DeleteValueOf(LPCWSTR root, LPCWSTR name, LPCWSTR subName, LPCWSTR valueName) override;
    // The AtPath queries also check the stored type, and this one returns only terminated text.
    // Its capacity is in characters and, unlike the length of QueryStringAt, is not updated.
    BOOL QueryStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPWSTR buffer, DWORD capacity) override;
    BOOL QueryDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD value) override;
    // Refuses text whose last counted character is not the terminator, so what it stores can be
    // read back as a complete string.
    BOOL SetStringAtPath(LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR text, DWORD length) override;
    BOOL SetDWORDAtPath(LPCWSTR keyPath, LPCWSTR valueName, DWORD value) override;
    BOOL DeleteKeyTree(HKEY root, LPCWSTR keyPath) override;
    BOOL DeleteKeyIfEmpty(HKEY root, LPCWSTR keyPath) override;
    // The caller owns the returned buffer. Null means there is no usable name, and the caller must
    // then not build a path.
    std::unique_ptr<WCHAR[]> MapKeyName(LPCWSTR name, BOOL noResolve) override;
    // To be called before any other method, and once per controller: a second load would replace
    // library_ without freeing the first module.
    HRESULT Initialize(int mode, HANDLE printer, LPCWSTR libraryPath) override;

    // Whether the library bound in library mode exports the store's key and
    // value entries: a library that loads but holds none is no settings store.
    bool LibraryHasStoreEntries() const;

private:
    bool LibraryReady() const;
    // The path must point to kKeyPathChars characters, as the capacity is not passed along.
    bool BuildKeyPath(LPCWSTR root, LPCWSTR name, LPCWSTR subName, WCHAR* path);
    BOOL QueryAt(LPCWSTR keyPath, LPCWSTR valueName, LPDWORD type, LPBYTE data, LPDWORD size);
    // Creates the key if it cannot be opened, and counts the value as stored only once the key has
    // closed without error.
    BOOL SetAt(LPCWSTR keyPath, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size);

    // For the journal of writes (AUDFWriteJournal.h): the key path of each
    // open key, what a value holds, and the journal told of a write.
    std::u16string PathBelow(HKEY root, LPCWSTR subKey) const;
    std::u16string JournalLibrary() const;
    // Goes through QueryValue and so reads from whichever store is active.
    std::optional<StoreJournal::SValue> ValueOf(HKEY key, LPCWSTR valueName);

    int mode_ = 0;
    // Holds an entry from a successful open or create until CloseKey. Its paths are complete, so a
    // key opened below another handle can still be named in the journal.
    std::map<HKEY, std::u16string> keyPaths_;
    WCHAR libraryPath_[MAX_PATH] = {};
    // Used for resolving names and not closed here, so it has to stay valid as long as names are
    // mapped. Null turns resolving off.
    HANDLE printer_ = nullptr;
    // Freed by the destructor. It stays null with the built-in store and after a failed load.
    HMODULE library_ = nullptr;
    AUDFLibraryEntries entries_;
    bool builtIn_ = false; // Initialize chose the built-in data file
};

} // namespace AUDF
