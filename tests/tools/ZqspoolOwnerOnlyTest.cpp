// The machine's files are its owner's alone: the registry holds the users'
// settings and their confidential-job passwords, the spool their documents.
// Whatever the umask of the one who runs the tools, nothing under the system
// root is open to the group or to others, and a root made before is closed
// by `zqspool init` with one warning line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

namespace fs = std::filesystem;
using zq::test::ProcessResult;
using zq::test::Zqspool;

// The umask most systems give their users, for the length of a test: the
// modes the tools give are their own, not the caller's mask.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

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

std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (const char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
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

class ZqspoolOwnerOnlyTest : public ::testing::Test {
protected:
    ScopedUmask mask{022};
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
