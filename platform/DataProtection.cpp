/*
 * Protecting data encrypts it with AES-256-GCM under a key file that belongs to the current user
 * or to the machine, and packs everything but the key and the entropy into one blob. Unprotecting
 * checks the blob's layout, takes the scope from it to find the key, and gives out plaintext and
 * description only after the tag has verified. Keys are made on first protection and never during
 * unprotection. Both entry points run inside a guard that turns exceptions into last errors, and
 * results are handed out in LocalAlloc memory.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/SystemRoot.h"
#include "platform/WideString.h"
#include "platform/WinError.h"

namespace fs = std::filesystem;
using zq::platform::FailWith;

namespace {

constexpr std::size_t kKeyBytes = 32;
// Twelve bytes is the default IV length of GCM in OpenSSL, so no call sets it; another value here
// would need one.
constexpr std::size_t kIvBytes = 12;
constexpr std::size_t kTagBytes = 16;
constexpr BYTE kMagic[4] = {'Z', 'Q', 'D', 'P'};
constexpr BYTE kVersion = 1;
constexpr char16_t kMachineKeyOwner[] = u"*machine";
constexpr BYTE kUserScope = 0;
constexpr BYTE kMachineScope = 1;
// magic, version, scope, description length (u32)
constexpr std::size_t kHeaderBytes = sizeof kMagic + 1 + 1 + 4;
// These offsets must match the order in which HeaderWithDescription writes the fields.
constexpr std::size_t kScopeAt = 5;
constexpr std::size_t kDescriptionLengthAt = 6;

using Key = std::array<BYTE, kKeyBytes>;
using Bytes = std::vector<BYTE>;

std::string HexName(const std::string& text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a negative char, as in non-ASCII UTF-8, would index in front of
    // the table.
    for (unsigned char c : text) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

bool ReadKey(const fs::path& path, Key& key)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A file shorter than a key counts as no key.
    return got == static_cast<ssize_t>(key.size());
}

// A new key is written to a private temporary file and published with link(),
// which fails when the name exists: a reader never sees a half-written key, and
// when two processes race, both end up with the one that was published first.
// The owner's key, made on first use; nothing when it can neither be read nor
// made, with `failure` saying why (a full disk as such).
std::optional<Key> LoadOrCreateKey(const std::u16string& owner, DWORD& failure)
{
    // The answer unless a more telling cause is noted below.
    failure = ERROR_ACCESS_DENIED;
    const fs::path path = zq::DataProtectionKeyPath(owner);
    Key key{};
    if (ReadKey(path, key))
        return key;
    std::error_code ec;
    zq::CreateMachineFolders(path.parent_path(), ec);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return std::nullopt;
    auto noteCause = [&failure](int error) {
        if (error == ENOSPC || error == EDQUOT)
            failure = ERROR_DISK_FULL;
    };
    // Process and thread id keep two makers from writing to the same temporary file.
    const fs::path temp = path.string() + ".new." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        noteCause(errno);
        // A full disk may have shown up already when the folders were made; the open then fails
        // only because the folder is missing, and its errno would hide the cause.
        if (ec == std::errc::no_space_on_device)
            failure = ERROR_DISK_FULL;
        // Another process may have published a key since the first read, so every failed attempt
        // to make one ends with another look.
        return ReadKey(path, key) ? std::optional<Key>(key) : std::nullopt;
    }
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    if (!written)
        noteCause(errno);
    // fchmod sets the mode whatever the umask removed at creation. The sync comes before the link
    // so that the final name does not point at data not yet on disk.
    written = written && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    if (!written)
        noteCause(errno);
    ::close(fd);
    const bool published = written && ::link(temp.c_str(), path.c_str()) == 0;
    if (written && !published)
        noteCause(errno);
    ::unlink(temp.c_str());
    if (published)
        return key;
    // Usually reached when link() found the name taken: the key made here is dropped and the
    // published one used, since blobs may already be sealed with it.
    return ReadKey(path, key) ? std::optional<Key>(key) : std::nullopt;
}

BYTE ScopeOf(DWORD flags) { return (flags & CRYPTPROTECT_LOCAL_MACHINE) ? kMachineScope : kUserScope; }

std::u16string KeyOwner(BYTE scope)
{
    return scope == kMachineScope ? std::u16string(kMachineKeyOwner) : zq::CurrentUserName();
}

// A null blob and an empty one give the same result, so passing no entropy equals passing entropy
// of zero length.
Bytes BlobBytes(const DATA_BLOB* blob)
{
    if (!blob || !blob->pbData || blob->cbData == 0)
        return {};
    return Bytes(blob->pbData, blob->pbData + blob->cbData);
}

struct CipherContext {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
};

// Fills cipher with as many bytes as plain, since GCM adds no padding, and writes kTagBytes to
// tag. An IV must not be used twice with the same key, so the caller draws a new one for each
// blob.
bool Seal(const Key& key, const BYTE* iv, const Bytes& aad, const Bytes& plain, Bytes& cipher, BYTE* tag)
{
    CipherContext c;
    int len = 0;
    cipher.resize(plain.size());
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv) != 1)
        return false;
    // A null output buffer tells OpenSSL that these bytes are only authenticated, not encrypted.
    // They must go in before the plaintext.
    if (!aad.empty() && EVP_EncryptUpdate(c.ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (!plain.empty() &&
        EVP_EncryptUpdate(c.ctx.get(), cipher.data(), &len, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    // The tag exists only after the final step.
    return EVP_EncryptFinal_ex(c.ctx.get(), cipher.data() + plain.size(), &len) == 1 &&
           EVP_CIPHER_CTX_ctrl(c.ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
}

// Reverses Seal. The decrypted bytes land in plain before the tag is checked, so plain must not be
// used when this returns false.
bool Open(const Key& key, const BYTE* iv, const Bytes& aad, const BYTE* cipher, std::size_t size, const BYTE* tag,
          Bytes& plain)
{
    CipherContext c;
    int len = 0;
    plain.resize(size);
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), iv) != 1)
        return false;
    if (!aad.empty() && EVP_DecryptUpdate(c.ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (size && EVP_DecryptUpdate(c.ctx.get(), plain.data(), &len, cipher, static_cast<int>(size)) != 1)
        return false;
    // The expected tag has to be set before the final step, which compares it. A changed header,
    // description, entropy or ciphertext and a wrong key all fail there alike.
    if (EVP_CIPHER_CTX_ctrl(c.ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, const_cast<BYTE*>(tag)) != 1)
        return false;
    return EVP_DecryptFinal_ex(c.ctx.get(), plain.data() + size, &len) == 1;
}

// The header and description, followed by the entropy, are authenticated.
Bytes AuthenticatedData(const Bytes& headerAndDescription, const Bytes& entropy)
{
    // The description's length is part of the header, so bytes cannot move between description and
    // entropy without changing the authenticated data.
    Bytes aad = headerAndDescription;
    aad.insert(aad.end(), entropy.begin(), entropy.end());
    return aad;
}

Bytes HeaderWithDescription(BYTE scope, const std::u16string& description)
{
    Bytes out(kMagic, kMagic + sizeof kMagic);
    out.push_back(kVersion);
    out.push_back(scope);
    const auto bytes = static_cast<std::uint32_t>(description.size() * sizeof(char16_t));
    // Lowest byte first: 300 characters are 600 bytes, 0x258, stored as 58 02 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(bytes >> (8 * i)));
    const auto* raw = reinterpret_cast<const BYTE*>(description.data());
    out.insert(out.end(), raw, raw + bytes);
    return out;
}

// The buffer passes to the caller, who frees it with LocalFree. On failure out is left untouched.
BOOL ReturnBlob(const Bytes& data, DATA_BLOB* out)
{
    auto* buffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, data.size()));
    if (!buffer)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    out->pbData = buffer;
    out->cbData = static_cast<DWORD>(data.size());
    return TRUE;
}

BOOL BadData() { return FailWith(static_cast<DWORD>(NTE_BAD_DATA), FALSE); }

BOOL Protect(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, DWORD flags, DATA_BLOB* out)
{
    const BYTE scope = ScopeOf(flags);
    DWORD failure = ERROR_SUCCESS;
    const auto key = LoadOrCreateKey(KeyOwner(scope), failure);
    if (!key)
        return FailWith(failure, FALSE);
    const Bytes header = HeaderWithDescription(scope, description ? std::u16string(description) : std::u16string());
    BYTE iv[kIvBytes];
    BYTE tag[kTagBytes];
    if (RAND_bytes(iv, sizeof iv) != 1)
        return FailWith(ERROR_GEN_FAILURE, FALSE);
    Bytes cipher;
    if (!Seal(*key, iv, AuthenticatedData(header, BlobBytes(entropy)), BlobBytes(in), cipher, tag))
        return FailWith(ERROR_GEN_FAILURE, FALSE);
    // Layout: header, description, IV, tag, ciphertext. A two-character description and 5 bytes of
    // data give 10 + 4 + 12 + 16 + 5 = 47 bytes. Entropy is not stored, so the caller must supply
    // the same bytes again to unprotect.
    Bytes blob = header;
    blob.insert(blob.end(), iv, iv + kIvBytes);
    blob.insert(blob.end(), tag, tag + kTagBytes);
    blob.insert(blob.end(), cipher.begin(), cipher.end());
    return ReturnBlob(blob, out);
}

BOOL Unprotect(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, DATA_BLOB* out)
{
    const Bytes blob = BlobBytes(in);
    // The shortest blob has no description and no data: 10 + 12 + 16 = 38 bytes. The size is
    // tested first, so the fixed offsets read after it lie inside the blob.
    if (blob.size() < kHeaderBytes + kIvBytes + kTagBytes || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0 ||
        blob[4] != kVersion || (blob[kScopeAt] != kUserScope && blob[kScopeAt] != kMachineScope))
        return BadData();
    std::uint32_t descriptionBytes = 0;
    for (int i = 0; i < 4; ++i)
        descriptionBytes |= static_cast<std::uint32_t>(blob[kDescriptionLengthAt + i]) << (8 * i);
    // The subtraction cannot wrap because of the minimum size above. An odd count would not be
    // whole UTF-16 characters.
    if (descriptionBytes % 2 != 0 || descriptionBytes > blob.size() - kHeaderBytes - kIvBytes - kTagBytes)
        return BadData();
    const std::size_t ivAt = kHeaderBytes + descriptionBytes;
    const Bytes header(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(ivAt));
    // The blob knows its scope; the caller's flag does not change it. A key
    // made now could not open it: a missing key is not made here.
    Key key{};
    // For user scope this is the key of whoever calls now. Another user's blob therefore ends in
    // NTE_BAD_KEYSET when the caller has no key, and in NTE_BAD_DATA when the caller's key does
    // not fit.
    if (!ReadKey(zq::DataProtectionKeyPath(KeyOwner(blob[kScopeAt])), key))
        return FailWith(static_cast<DWORD>(NTE_BAD_KEYSET), FALSE);
    const std::size_t cipherAt = ivAt + kIvBytes + kTagBytes;
    Bytes plain;
    if (!Open(key, blob.data() + ivAt, AuthenticatedData(header, BlobBytes(entropy)), blob.data() + cipherAt,
              blob.size() - cipherAt, blob.data() + ivAt + kIvBytes, plain))
        return BadData();
    if (description) {
        const std::size_t chars = descriptionBytes / 2;
        // LPTR zeroes the memory, which supplies the terminator that the copy leaves out. An empty
        // description comes back as an empty string, not as null.
        auto* text = static_cast<LPWSTR>(LocalAlloc(LPTR, (chars + 1) * sizeof(WCHAR)));
        if (!text)
            return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
        std::memcpy(text, blob.data() + kHeaderBytes, descriptionBytes);
        *description = text;
    }
    if (!ReturnBlob(plain, out)) {
        if (description) {
            // The call fails as a whole, so the caller must not be left with a description to
            // free.
            LocalFree(*description);
            *description = nullptr;
        }
        return FALSE;
    }
    return TRUE;
}

// Exceptions must not leave the extern "C" functions, whose callers expect FALSE and a last error.
// The vectors and strings used inside can throw bad_alloc, which gets its own code.
template <typename Fn>
BOOL Guarded(Fn&& fn)
{
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
    } catch (...) {
        return FailWith(ERROR_GEN_FAILURE, FALSE);
    }
}

} // namespace

namespace zq {

fs::path DataProtectionKeyPath(const std::u16string& user)
{
    // Hex keeps any user name from reaching outside the key folder.
    return MachineStatePath("protect") / (HexName(WideToUtf8(WideLower(user))) + ".key");
}

} // namespace zq

extern "C" {

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                      DWORD flags, DATA_BLOB* out)
{
    // A null data pointer is accepted when the count is zero, so empty data can be protected.
    if (!in || !out || (in->cbData && !in->pbData))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return Guarded([&] { return Protect(in, description, entropy, flags, out); });
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* out)
{
    if (!in || !out || (in->cbData && !in->pbData))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return Guarded([&] { return Unprotect(in, description, entropy, out); });
}

} // extern "C"
