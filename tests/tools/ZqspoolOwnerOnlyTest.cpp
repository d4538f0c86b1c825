// The machine's files are its owner's alone: the registry holds the users'
// settings and their confidential-job passwords, the spool their documents.
// Whatever the umask of the one who runs the tools, nothing under the system
// root is open to the group or to others, and a root made before is closed
// by `zqspool init` with one warning line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Utf16;
using zq::test::Zqspool;

// Every file and folder below the root (the root too) that the group or
// others may read, write or enter, with its mode; links are not followed.
std::vector<std::string> OpenToOthers(const fs::path& root)
{
    std::vector<std::string> open;
    auto look = [&](const fs::path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            open.push_back(path.string() + " " + mode);
        }
    };
    look(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        look(entry.path());
    return open;
}

std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            text += kAlphabet[(v >> shift) & 63];
    }
    return text; // the whole groups only: what any encoding of a longer text starts with
}

// Every form in which the driver's converter writes a text into a record: the
// UTF-16 units and the narrow bytes, each in clear, with its bits reversed and
// then inverted, and inverted.
std::vector<std::string> WrittenForms(const std::string& ascii)
{
    const auto reversed = [](unsigned bits, int width) {
        unsigned out = 0;
        for (int i = 0; i < width; ++i)
            out |= ((bits >> i) & 1u) << (width - 1 - i);
        return out;
    };
    std::string wide, wideReversed, wideInverted, narrowReversed, narrowInverted;
    for (const char c : ascii) {
        const unsigned unit = static_cast<unsigned char>(c);
        for (const auto& [form, value] : {std::pair<std::string*, unsigned>{&wide, unit},
                                          {&wideReversed, ~reversed(unit, 16) & 0xFFFFu},
                                          {&wideInverted, ~unit & 0xFFFFu}}) {
            *form += static_cast<char>(value & 0xFF);
            *form += static_cast<char>(value >> 8);
        }
        narrowReversed += static_cast<char>(~reversed(unit, 8));
        narrowInverted += static_cast<char>(~unit);
    }
    return {wide, wideReversed, wideInverted, ascii, narrowReversed, narrowInverted};
}

// The bytes of every run of base64 characters in a text (at least 8 of them),
// decoded: what a reader of a PrintTicket finds in it, at any alignment.
std::string Base64Decoded(const std::string& text)
{
    const auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string decoded;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && sextet(text[end]) >= 0)
            ++end;
        if (end - i >= 8) {
            std::uint32_t bits = 0;
            int held = 0;
            for (std::size_t k = i; k < end; ++k) {
                bits = bits << 6 | static_cast<std::uint32_t>(sextet(text[k]));
                held += 6;
                if (held >= 8) {
                    held -= 8;
                    decoded += static_cast<char>((bits >> held) & 0xFF);
                }
            }
            decoded += '\n';
        }
        i = end + 1;
    }
    return decoded;
}

// The data of every value under a machine key and its subkeys, one entry per
// value, named by its path.
void CollectMachineValues(HKEY key, const std::string& path, std::vector<std::pair<std::string, std::string>>& values)
{
    for (DWORD i = 0;; ++i) {
        char16_t name[16384];
        DWORD nameLength = 16384;
        DWORD size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::string data(size, '\0');
        nameLength = 16384;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) ==
            ERROR_SUCCESS) {
            data.resize(size);
            values.emplace_back(path + " " + std::string(name, name + nameLength), data);
        }
    }
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::u16string child(name, nameLength);
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        CollectMachineValues(sub, path + "\\" + std::string(child.begin(), child.end()), values);
        RegCloseKey(sub);
    }
}

class ZqspoolOwnerOnlyTest : public ::testing::Test {
protected:
    zq::test::ScopedUmask mask{022};
    zq::test::ScopedSystemRoot root;
    zq::test::ScopedTempDir dir;
};

TEST_F(ZqspoolOwnerOnlyTest, AConfidentialPrintLeavesNothingOthersCanRead)
{
    const ProcessResult installed = zq::test::AddSamplePrinter("Page", "page");
    ASSERT_EQ(installed.exitCode, 0) << installed.err;
    const std::string password = "5824";
    const ProcessResult set = Zqspool({"properties", "Page", "--page", "3", "--select", "1209=3", "--type",
                                       "6261=" + password, "--key", "enter", "--ok"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const fs::path document = dir.path() / "secret.txt";
    zq::test::WriteFileBytes(document, "a confidential page\n");
    const ProcessResult printed = Zqspool({"print", "Page", document.string()});
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    const ProcessResult jobs = Zqspool({"jobs", "Page"});
    ASSERT_EQ(jobs.out.find("1\tstatus=queued"), 0u) << jobs.out << jobs.err;

    const std::vector<std::string> open = OpenToOthers(root.path());
    EXPECT_TRUE(open.empty()) << ::testing::PrintToString(open);

    // The forms of the password a reader of the files would try first: in
    // clear, each UTF-16 unit's bits inverted (the form a DEVMODE keeps it
    // in), and in base64; the UTF-8 digits alone are too short to tell from
    // other numbers.
    std::string inverted = Utf16(password);
    for (char& c : inverted)
        c = static_cast<char>(~c);
    const std::vector<std::string> forms = {Utf16(password), inverted, Base64(Utf16(password)), Base64(password),
                                            Base64(inverted)};
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        const std::string bytes = zq::test::ReadFileBytes(entry.path());
        for (const std::string& form : forms)
            EXPECT_EQ(bytes.find(form), std::string::npos) << entry.path() << " holds the password";
    }
}

// The restricted-function account a user gave is that user's: a printer added
// afterwards, whose machine-wide default settings are made while the installer's
// own values are at hand, passes it to no other user, in no record that user
// can read.
TEST_F(ZqspoolOwnerOnlyTest, TheRestrictedFunctionAccountReachesNoOtherUser)
{
    const std::string user = "RfUserQ7";
    const std::string password = "Rq7#Zx9!Lm2Kp";
    ASSERT_EQ(Zqspool({"init"}).exitCode, 0);
    const ProcessResult first = zq::test::AddSamplePrinter("Page", "page");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Given in the restricted-function dialog of the printing preferences,
    // which stores it when its OK is pressed (a dialog run alone would put
    // it back).
    const ProcessResult account = Zqspool({"properties", "Page", "--page", "3", "--click", "1207", "--type",
                                           "5571=" + user, "--type", "5572=" + password, "--click", "5573"});
    ASSERT_EQ(account.exitCode, 0) << account.err;
    const ProcessResult second = zq::test::AddSamplePrinter("Page2", "page");
    ASSERT_EQ(second.exitCode, 0) << second.err;

    // The installer's own document settings carry the account, in the form
    // the scan below looks for: what it finds nowhere else is not there.
    const fs::path own = dir.path() / "own.dev";
    const ProcessResult ownDocument = Zqspool({"devmode", "document", "Page2", "--out", own.string()});
    ASSERT_EQ(ownDocument.exitCode, 0) << ownDocument.err;
    const std::string ownBytes = zq::test::ReadFileBytes(own);
    bool carried = false;
    for (const std::string& form : WrittenForms(password))
        carried = carried || ownBytes.find(form) != std::string::npos;
    EXPECT_TRUE(carried) << "the installer's own DEVMODE carries the password in none of the forms looked for";

    // What another user obtains: the settings of each printer as a DEVMODE
    // and as a PrintTicket, and every value of the machine's registry.
    std::vector<std::pair<std::string, std::string>> records;
    {
        zq::test::ScopedEnv bob("ZQ_USER", "bob");
        for (const std::string printer : {"Page", "Page2"}) {
            const fs::path devmode = dir.path() / (printer + ".dev");
            const ProcessResult document = Zqspool({"devmode", "document", printer, "--out", devmode.string()});
            ASSERT_EQ(document.exitCode, 0) << document.err;
            records.emplace_back("devmode document " + printer, zq::test::ReadFileBytes(devmode));
            const fs::path ticket = dir.path() / (printer + ".xml");
            const ProcessResult converted = Zqspool({"ticket", "from-devmode", printer, "--out", ticket.string()});
            ASSERT_EQ(converted.exitCode, 0) << converted.err;
            const std::string text = zq::test::ReadFileBytes(ticket);
            records.emplace_back("ticket from-devmode " + printer, text + Base64Decoded(text));
        }
    }
    std::vector<std::pair<std::string, std::string>> machine;
    CollectMachineValues(HKEY_LOCAL_MACHINE, "HKLM", machine);
    EXPECT_GT(machine.size(), 20u) << "the machine's registry was not read";
    for (auto& [name, data] : machine)
        records.emplace_back(name, data + Base64Decoded(data));

    for (const auto& [name, bytes] : records) {
        for (const std::string& secret : {user, password}) {
            const std::vector<std::string> forms = WrittenForms(secret);
            for (std::size_t i = 0; i < forms.size(); ++i)
                EXPECT_EQ(bytes.find(forms[i]), std::string::npos)
                    << name << " holds " << secret << " (form " << i << ")";
        }
    }
}

TEST_F(ZqspoolOwnerOnlyTest, InitClosesARootThatWasOpenToOthers)
{
    const ProcessResult first = Zqspool({"init"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_TRUE(OpenToOthers(root.path()).empty()) << ::testing::PrintToString(OpenToOthers(root.path()));
    ASSERT_EQ(Zqspool({"reg", "add", "HKLM\\SOFTWARE\\Kept", "Value", "--dword", "7"}).exitCode, 0);

    // A root made before its files were kept to their owner.
    fs::permissions(root.path(),
                    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    std::size_t opened = 1;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (entry.is_symlink())
            continue;
        fs::permissions(entry.path(),
                        entry.is_directory() ? fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                                   fs::perms::others_exec
                                             : fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add);
        ++opened;
    }
    const ProcessResult narrowed = Zqspool({"init"});
    ASSERT_EQ(narrowed.exitCode, 0) << narrowed.err;
    EXPECT_EQ(narrowed.err, "zqspool: init: warning: " + std::to_string(opened) +
                                " files and folders of the system root " + root.path().string() +
                                " were open to other users; they are now its owner's alone\n");
    EXPECT_TRUE(OpenToOthers(root.path()).empty()) << ::testing::PrintToString(OpenToOthers(root.path()));
    // Nothing was lost on the way, and a root already closed is said nothing of.
    const ProcessResult value = Zqspool({"reg", "query", "HKLM\\SOFTWARE\\Kept", "Value"});
    EXPECT_NE(value.out.find("7"), std::string::npos) << value.out << value.err;
    const ProcessResult again = Zqspool({"init"});
    EXPECT_EQ(again.err, "");
}

} // namespace
