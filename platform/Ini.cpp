/*
 * Reads and writes INI files behind the Windows profile functions. A read maps the name to a host
 * path, takes the parsed document from a cache checked by file stamp, finds section and key
 * through lower-case indexes, and copies the result into the caller's buffer. A write bypasses the
 * document cache: under a lock file it parses the current bytes, edits the list of lines and
 * renames a new file over the old one. The indexes describe the lines as parsed, so an edited
 * document is written out straight away and not searched again.
 */
#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileApi.h"
#include "platform/FileRights.h"
#include "platform/FileStamp.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

// Remembered from the read so that a rewrite keeps the file's encoding; a file that does not exist
// yet starts as Ansi.
enum class IniEncoding { Ansi, Utf8, Utf16 };

constexpr char kUtf16Bom[] = "\xFF\xFE";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// The line "Name = 'x'" gives key "Name" and value "'x'" with its quotes. Lines without '=' are
// kept too, because the section listing returns them whole.
struct IniEntry {
    std::u16string key;   // trimmed; empty for a line without '='
    std::u16string value; // trimmed, quotes not yet stripped
    std::u16string line;  // trimmed whole line
};

// headerLine and endLine form a half-open range that holds only until a line is inserted or
// erased.
struct IniSection {
    std::u16string name;
    size_t headerLine = 0; // index in IniDocument::lines
    size_t endLine = 0;    // one past the section's last line
    std::vector<IniEntry> entries;
    std::unordered_map<std::u16string, size_t> keyIndex; // lower-case key -> its first entry
};

// Writing goes by lines alone, so comments, blank lines and unknown text survive an edit; sections
// and sectionIndex are derived from them.
struct IniDocument {
    IniEncoding encoding = IniEncoding::Ansi;
    std::vector<std::u16string> lines; // as in the file, without line ends
    std::vector<IniSection> sections;
    std::unordered_map<std::u16string, size_t> sectionIndex; // lower-case name -> its first section
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string StripQuotes(const std::u16string& value)
{
    // One matching pair is removed, so a value quoted twice keeps its inner pair. The size test
    // keeps a lone quote, which is both front and back, from being taken for a pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::u16string DecodeText(const std::string& bytes, IniEncoding& encoding)
{
    // compare clamps the count to the text, so a file shorter than the mark simply does not match.
    if (bytes.compare(0, 2, kUtf16Bom) == 0) {
        encoding = IniEncoding::Utf16;
        std::u16string text;
        // Units are little-endian: bytes 41 00 give 'A'. An odd byte at the end is dropped. The
        // casts to unsigned char stop bytes from 0x80 up from sign-extending into the other half.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    if (bytes.compare(0, 3, kUtf8Bom) == 0) {
        encoding = IniEncoding::Utf8;
        return zq::Utf8ToWide(std::string_view(bytes).substr(3));
    }
    encoding = IniEncoding::Ansi;
    return zq::AnsiToWide(bytes);
}

std::string EncodeText(const std::u16string& text, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf16: {
        // DecodeText strips the mark, so it has to be put back here or the next read would take
        // the file for Ansi.
        std::string out(kUtf16Bom, 2);
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
    case IniEncoding::Utf8: return std::string(kUtf8Bom, 3) + zq::WideToUtf8(text);
    case IniEncoding::Ansi: break;
    }
    return zq::WideToAnsi(text);
}

std::vector<std::u16string> SplitLines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    std::u16string current;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // CR, LF and CRLF each end one line: "a\r\n\nb" gives "a", "" and "b".
        if (c == u'\r' || c == u'\n') {
            lines.push_back(current);
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    // A line end at the very end of the text adds no empty line; otherwise each rewrite would make
    // the file one line longer.
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

void IndexSections(IniDocument& doc)
{
    doc.sections.clear();
    doc.sectionIndex.clear();
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        std::u16string line = Trim(doc.lines[i]);
        if (!line.empty() && line.front() == u'[') {
            // A section's end is known only when the next header turns up; the last one is closed
            // after the loop.
            if (!doc.sections.empty())
                doc.sections.back().endLine = i;
            size_t close = line.find(u']');
            IniSection s;
            // For "[Main]" the bracket is at 5, so 4 characters from position 1 are taken. Without
            // a closing bracket the rest of the line is the name, and text after the bracket is
            // ignored.
            s.name = Trim(
                std::u16string_view(line).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
            s.headerLine = i;
            doc.sections.push_back(std::move(s));
            continue;
        }
        // Lines ahead of the first header belong to no section, so no lookup finds them.
        if (doc.sections.empty() || line.empty() || line.front() == u';')
            continue;
        IniEntry entry;
        entry.line = line;
        // The first '=' splits the line: "a=b=c" is key "a" with value "b=c".
        size_t eq = line.find(u'=');
        if (eq != std::u16string::npos) {
            entry.key = Trim(std::u16string_view(line).substr(0, eq));
            entry.value = Trim(std::u16string_view(line).substr(eq + 1));
        }
        auto& section = doc.sections.back();
        // emplace leaves an existing key alone, so the first of several duplicates wins. The size
        // is read before the push and is therefore this entry's index.
        if (!entry.key.empty())
            section.keyIndex.emplace(zq::WideLower(entry.key), section.entries.size());
        section.entries.push_back(std::move(entry));
    }
    if (!doc.sections.empty())
        doc.sections.back().endLine = doc.lines.size();
    // Again the first wins: of two sections with the same name, lookups and edits reach the
    // earlier one.
    for (size_t i = 0; i < doc.sections.size(); ++i)
        doc.sectionIndex.emplace(zq::WideLower(doc.sections[i].name), i);
}

IniDocument ParseDocument(const std::string& bytes)
{
    IniDocument doc;
    doc.lines = SplitLines(DecodeText(bytes, doc.encoding));
    IndexSections(doc);
    return doc;
}

const IniSection* FindSection(const IniDocument& doc, std::u16string_view name)
{
    // The pointer leads into doc.sections, so the document must outlive it.
    auto it = doc.sectionIndex.find(zq::WideLower(Trim(name)));
    return it == doc.sectionIndex.end() ? nullptr : &doc.sections[it->second];
}

const IniEntry* FindEntry(const IniSection& section, std::u16string_view key)
{
    auto it = section.keyIndex.find(zq::WideLower(Trim(key)));
    return it == section.keyIndex.end() ? nullptr : &section.entries[it->second];
}

// ---- files and the cache -------------------------------------------------

// Host paths of the names already mapped (per system root): mapping matches
// every folder of the path against the disk, which costs more than the read.
struct PathCache {
    std::mutex mutex;
    std::unordered_map<std::string, fs::path> hosts;
};

PathCache& MappedPaths()
{
    static PathCache* cache = new PathCache; // lives until process exit
    return *cache;
}

fs::path IniHostPath(LPCWSTR fileName)
{
    // A bare name such as "app.ini" means a file in the Windows folder, not the current directory.
    std::u16string name(fileName);
    if (name.find_first_of(u"\\/") == std::u16string::npos)
        name = std::u16string(zq::kWindowsPath) + u"\\" + name;
    // The root is part of the key because the configured root may change while the process runs.
    // The newline keeps root and name apart.
    std::string key = zq::ConfiguredSystemRoot().string() + '\n' + zq::WideToUtf8(name);
    auto& cache = MappedPaths();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.hosts.find(key);
        struct stat st {};
        // A remembered path counts only while its file exists; once it is gone the name is mapped
        // afresh, since it may return under another spelling.
        if (it != cache.hosts.end() && ::stat(it->second.c_str(), &st) == 0)
            return it->second;
    }
    fs::path host = zq::MapWindowsPath(std::u16string_view(name));
    struct stat st {};
    // Paths of missing files are not remembered, as their mapping may differ once something has
    // created them.
    if (::stat(host.c_str(), &st) == 0) {
        std::lock_guard lock(cache.mutex);
        cache.hosts[key] = host;
    }
    return host;
}

using zq::FileStamp;
using zq::StampOf;

// The document is shared and const, so a reader can go on using it after another thread has
// replaced this cache entry.
struct CachedDocument {
    FileStamp stamp;
    std::shared_ptr<const IniDocument> doc;
};

struct IniCache {
    std::mutex mutex;
    std::map<std::string, CachedDocument> files;
};

IniCache& Cache()
{
    static IniCache* cache = new IniCache; // lives until process exit
    return *cache;
}

std::string ReadBytes(const fs::path& host, bool& ok)
{
    std::ifstream in(host, std::ios::binary);
    // This reports whether the file opened; an empty file is a success with no bytes.
    ok = static_cast<bool>(in);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The parsed file, or null when it cannot be read.
std::shared_ptr<const IniDocument> LoadDocument(const fs::path& host)
{
    // The stamp is taken before the bytes are read. Taken afterwards, it could label old content
    // as the new version and keep it in the cache.
    FileStamp stamp;
    if (!StampOf(host, stamp))
        return nullptr;
    auto& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.files.find(host.string());
        if (it != cache.files.end() && it->second.stamp == stamp)
            return it->second.doc;
    }
    bool ok = false;
    std::string bytes = ReadBytes(host, ok);
    if (!ok)
        return nullptr;
    auto doc = std::make_shared<const IniDocument>(ParseDocument(bytes));
    FileStamp after;
    // A file rewritten while it was read is parsed again on the next call.
    if (StampOf(host, after) && after == stamp) {
        std::lock_guard lock(cache.mutex);
        cache.files[host.string()] = CachedDocument{stamp, doc};
    }
    return doc;
}

// ---- buffer results ------------------------------------------------------

DWORD CopyValue(std::u16string_view text, LPWSTR buffer, DWORD size)
{
    // Lengths exclude the terminator. "hello" needs size 6; with size 4 the buffer gets "hel", the
    // result is 3 and the error is ERROR_MORE_DATA.
    if (!buffer || size == 0)
        return 0;
    if (text.size() < size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 1), buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
}

DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    // One character has no room for the double terminator, and size - 2 below would wrap around.
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::u16string joined;
    for (const auto& item : items) {
        joined += item;
        joined += u'\0';
    }
    // Items "a" and "bc" join to 5 characters with their terminators, plus a final one, so size 6
    // fits and returns 5. With size 5 the cut keeps 3 characters, adds two terminators and returns
    // 3.
    if (joined.size() + 1 <= size) {
        std::copy(joined.begin(), joined.end(), buffer);
        buffer[joined.size()] = 0;
        // An empty list has no item terminator to form the first half of the double one, so both
        // are written here.
        if (joined.empty() && size > 1)
            buffer[1] = 0;
        return static_cast<DWORD>(joined.size());
    }
    std::copy(joined.begin(), joined.begin() + (size - 2), buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

std::u16string DefaultText(LPCWSTR defaultValue)
{
    // Trailing blanks of the caller's default are dropped, while leading blanks and quotes stay.
    std::u16string text = defaultValue ? std::u16string(defaultValue) : std::u16string();
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

std::vector<std::u16string> KeysOf(const IniSection& section)
{
    std::vector<std::u16string> keys;
    for (const auto& e : section.entries)
        if (!e.key.empty())
            keys.push_back(e.key);
    return keys;
}

// ---- writing -------------------------------------------------------------

// Serialises read-modify-write cycles of every process of the machine.
class IniWriteLock {
public:
    IniWriteLock()
    {
        fs::path lockFile = zq::MachineStatePath("locks") / "profile-files.lock";
        std::error_code ec;
        zq::CreateMachineFolders(lockFile.parent_path(), ec);
        // flock belongs to the open file description, and each object opens its own, so threads of
        // one process exclude each other as well. One file serves all INI files.
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, zq::kMachineFileMode);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~IniWriteLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    IniWriteLock(const IniWriteLock&) = delete;
    IniWriteLock& operator=(const IniWriteLock&) = delete;

private:
    int fd_ = -1;
};

bool ReplaceFile(const fs::path& host, const std::string& bytes)
{
    // The temporary sits beside the target so that the rename stays within one file system and
    // readers see either the old content or the new. Its name is fixed, so callers must hold
    // IniWriteLock.
    fs::path temp = host;
    temp += ".zqtmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings a write error, such as a full disk, to light before the old file is
        // replaced.
        if (!out.flush())
            return false;
    }
    zq::KeepToOwnerBelowRoot(temp);
    std::error_code ec;
    fs::rename(temp, host, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void RemoveSection(IniDocument& doc, const IniSection& section)
{
    // The range runs up to the next header, so comments and blank lines inside the section go with
    // it.
    doc.lines.erase(doc.lines.begin() + static_cast<long>(section.headerLine),
                    doc.lines.begin() + static_cast<long>(section.endLine));
}

// Entries do not record their line numbers, so the lines are scanned again, with the same trimming
// and comment rules as IndexSections. The first match is returned, which is also the one reads
// use.
std::optional<size_t> LineOfKey(const IniDocument& doc, const IniSection& section, std::u16string_view key)
{
    std::u16string wanted = Trim(key);
    for (size_t i = section.headerLine + 1; i < section.endLine; ++i) {
        std::u16string line = Trim(doc.lines[i]);
        if (line.empty() || line.front() == u';')
            continue;
        size_t eq = line.find(u'=');
        if (eq != std::u16string::npos && zq::WideEqualsNoCase(Trim(std::u16string_view(line).substr(0, eq)), wanted))
            return i;
    }
    return std::nullopt;
}

void SetKey(IniDocument& doc, LPCWSTR sectionName, LPCWSTR key, LPCWSTR value)
{
    const IniSection* section = FindSection(doc, sectionName);
    // The value is stored as given, quotes and blanks included. The whole line is replaced, so "
    // Size = 3" becomes "Size=4".
    std::u16string newLine = Trim(key) + u"=" + std::u16string(value);
    if (!section) {
        doc.lines.push_back(u"[" + Trim(sectionName) + u"]");
        doc.lines.push_back(newLine);
        return;
    }
    if (auto line = LineOfKey(doc, *section, key)) {
        doc.lines[*line] = newLine;
        return;
    }
    // After the section's last non-blank line, so blank separators stay where they are.
    size_t at = section->endLine;
    // With the header at 4, "a=1" at 5, a blank at 6 and endLine 7, the new line goes in at 6. The
    // lower bound keeps it below the header.
    while (at > section->headerLine + 1 && Trim(doc.lines[at - 1]).empty())
        --at;
    doc.lines.insert(doc.lines.begin() + static_cast<long>(at), newLine);
}

bool ApplyWrite(IniDocument& doc, LPCWSTR sectionName, LPCWSTR key, LPCWSTR value)
{
    const IniSection* section = FindSection(doc, sectionName);
    // A null key removes the whole section and a null value removes one key. False means that
    // nothing changed, so the caller can leave the file untouched.
    if (!key) {
        if (!section)
            return false;
        RemoveSection(doc, *section);
        return true;
    }
    if (!value) {
        if (!section)
            return false;
        auto line = LineOfKey(doc, *section, key);
        if (!line)
            return false;
        doc.lines.erase(doc.lines.begin() + static_cast<long>(*line));
        return true;
    }
    SetKey(doc, sectionName, key, value);
    return true;
}

// Each line gets CRLF, so a file that used bare LF is converted by its first edit.
std::u16string JoinLines(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    try {
        // This reference keeps the document alive for the pointers found in it below, even if
        // another thread replaces the cached copy.
        auto doc = fileName && *fileName ? LoadDocument(IniHostPath(fileName)) : nullptr;
        if (!doc)
            SetLastError(ERROR_FILE_NOT_FOUND);
        if (!section) {
            std::vector<std::u16string> names;
            if (doc)
                for (const auto& s : doc->sections)
                    names.push_back(s.name);
            return CopyList(names, buffer, size);
        }
        const IniSection* found = doc ? FindSection(*doc, section) : nullptr;
        if (!key)
            return CopyList(found ? KeysOf(*found) : std::vector<std::u16string>{}, buffer, size);
        const IniEntry* entry = found ? FindEntry(*found, key) : nullptr;
        if (!entry) {
            if (doc)
                SetLastError(ERROR_FILE_NOT_FOUND);
            return CopyValue(DefaultText(defaultValue), buffer, size);
        }
        // Cleared before the copy, because CopyValue may set ERROR_MORE_DATA and that has to
        // remain.
        SetLastError(ERROR_SUCCESS);
        return CopyValue(StripQuotes(entry->value), buffer, size);
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, CopyValue(u"", buffer, size));
    }
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    WCHAR text[64] = {};
    // The \x01 default marks a missing key or file. A key that exists with an empty value
    // therefore gives 0 and not the caller's default.
    GetPrivateProfileStringW(section, key, u"\x01", text, 64, fileName);
    if (text[0] == u'\x01' && text[1] == 0)
        return static_cast<UINT>(defaultValue);
    const WCHAR* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = *p == u'-';
    if (*p == u'-' || *p == u'+')
        ++p;
    unsigned base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        base = 16;
        p += 2;
    }
    // Parsing stops at the first character that is no digit, so "12px" gives 12 and "abc" gives 0.
    // Overflow wraps modulo 2^32: 4294967297 gives 1.
    std::uint32_t value = 0;
    for (;; ++p) {
        unsigned digit;
        if (*p >= u'0' && *p <= u'9')
            digit = *p - u'0';
        else if (base == 16 && *p >= u'a' && *p <= u'f')
            digit = *p - u'a' + 10;
        else if (base == 16 && *p >= u'A' && *p <= u'F')
            digit = *p - u'A' + 10;
        else
            break;
        value = value * base + digit;
    }
    // Negation is done in unsigned arithmetic, so "-1" gives 0xFFFFFFFF, which a caller can read
    // back as INT -1.
    return negative ? static_cast<UINT>(0u - value) : value;
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    if (!section || !fileName)
        return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    try {
        auto doc = LoadDocument(IniHostPath(fileName));
        std::vector<std::u16string> lines;
        const IniSection* found = doc ? FindSection(*doc, section) : nullptr;
        // Pairs are rebuilt without the blanks around '=', but quotes stay, unlike in
        // GetPrivateProfileStringW.
        if (found)
            for (const auto& e : found->entries)
                lines.push_back(e.key.empty() ? e.line : e.key + u"=" + e.value);
        if (!doc)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyList(lines, buffer, size);
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, DWORD{0});
    }
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName)
{
    // A null section selects the list of section names before the key is looked at.
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    if (!section || !fileName || !*fileName)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    try {
        fs::path host = IniHostPath(fileName);
        std::error_code ec;
        if (!fs::is_directory(host.parent_path(), ec))
            return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
        // The new content takes the file's place in its folder.
        if (DWORD err = zq::CheckWriteRights(host, zq::WriteReach::Entry))
            return FailWith(err, FALSE);
        // Held from before the read until after the rename, so that two writers cannot both start
        // from the same content and lose one change.
        IniWriteLock lock;
        IniDocument doc;
        std::u16string hostName = zq::Utf8ToWide(host.string());
        DWORD attributes = GetFileAttributesW(hostName.c_str());
        // The rename needs rights on the folder rather than on the file, so it would replace a
        // read-only file without this test.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        if (fs::exists(host, ec)) {
            bool ok = false;
            // Read from disk rather than through LoadDocument, whose documents are const and
            // shared with readers.
            std::string bytes = ReadBytes(host, ok);
            if (!ok)
                return FailWith(ERROR_ACCESS_DENIED, FALSE);
            doc = ParseDocument(bytes);
        } else if (!key || !value) {
            return TRUE; // nothing to remove from a file that does not exist
        }
        // Returning here leaves the file and its stamp alone, so cached copies stay valid.
        if (!ApplyWrite(doc, section, key, value))
            return TRUE; // what was to be removed is not there
        if (!ReplaceFile(host, EncodeText(JoinLines(doc.lines), doc.encoding)))
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(hostName.c_str(), attributes); // the replacement is a new file
        return TRUE;
    } catch (const std::exception&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    }
}
