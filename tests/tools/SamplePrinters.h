// The sample printers as the README installs them
// (scripts/add-sample-printer.sh), for the tests of the commands that open
// their UI, and the size of the pictures those commands write.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/TestSupport.h"

namespace zq::test {

// The script installs the modules of the tree named by ZQ_BUILD_DIR (else
// <checkout>/build): it is told this test's own tree, wherever that is and
// whatever the caller's environment says.
inline ProcessResult AddSamplePrinter(const std::string& name, const std::string& line)
{
    return RunProgram("/usr/bin/env", {"ZQ_BUILD_DIR=" ZQ_TEST_BUILD_DIR, "/bin/bash",
                                       ZQ_ROOT "/scripts/add-sample-printer.sh", name, "--line", line});
}

// One printer of the sample driver: its name and its product line.
struct SamplePrinter {
    std::string name;
    std::string line;
};

namespace sample_roots {

// The folder in which ctest keeps, for the length of one run, a copy of each
// installation of sample printers into an empty system root
// (ZQ_TEST_SAMPLE_ROOTS, emptied before the run's first tool test and removed
// after its last); empty outside ctest, where every installation runs the
// script.
inline std::filesystem::path Folder()
{
    const char* folder = std::getenv("ZQ_TEST_SAMPLE_ROOTS");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path();
}

// The name of the copy of installing `printers`, in this order, into an empty
// root: a digest of the printers and of the whole environment the script and
// zqspool run in (the user, the computer and the locale decide what they
// write), but for the root's own path, which nothing installed holds.
inline std::string Key(const std::vector<SamplePrinter>& printers)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ZQ_SYSTEM_ROOT=", 0) != 0 && variable.rfind("ZQ_TEST_SAMPLE_ROOTS=", 0) != 0)
            environment.push_back(variable);
    }
    std::sort(environment.begin(), environment.end());
    std::string text;
    for (const SamplePrinter& printer : printers)
        text += printer.name + '\0' + printer.line + '\0';
    text += '\1';
    for (const std::string& variable : environment)
        text += variable + '\0';
    std::uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : text)
        digest = (digest ^ c) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(digest));
    return name;
}

// Copies the contents of the folder `from` into the existing folder `to`,
// the files' modes kept.
inline void CopyContents(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec)
{
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
}

// Keeps a copy of the installed root under `copy`; made beside it and
// renamed into place, so that a test never sees half of one. A test that
// made the same copy first wins; one that cannot be kept only costs the next
// test the script.
inline void Keep(const std::filesystem::path& root, const std::filesystem::path& copy)
{
    std::error_code ec;
    std::filesystem::create_directories(copy.parent_path(), ec);
    std::string scratch = (copy.parent_path() / ".new.XXXXXX").string();
    if (!mkdtemp(scratch.data()))
        return;
    CopyContents(root, scratch, ec);
    if (ec || std::rename(scratch.c_str(), copy.c_str()) != 0)
        std::filesystem::remove_all(scratch, ec);
}

} // namespace sample_roots

// Installs `printers` in order on the system root named by ZQ_SYSTEM_ROOT, as
// the script installs them; a test failure when the script refuses one. Into
// an empty root under ctest, the copy of the same installation that an
// earlier test of the run kept is copied instead.
inline void InstallSamplePrinters(const std::vector<SamplePrinter>& printers)
{
    namespace fs = std::filesystem;
    // Whether the script installed every printer; the first it refuses is
    // the test's failure.
    auto runScript = [&printers] {
        for (const SamplePrinter& printer : printers) {
            const ProcessResult added = AddSamplePrinter(printer.name, printer.line);
            if (added.exitCode != 0) {
                [&added] { ASSERT_EQ(added.exitCode, 0) << added.out << added.err; }();
                return false;
            }
        }
        return true;
    };
    const fs::path kept = sample_roots::Folder();
    const char* rootName = std::getenv("ZQ_SYSTEM_ROOT");
    std::error_code ec;
    if (kept.empty() || !rootName || !fs::is_directory(rootName, ec) || !fs::is_empty(rootName, ec)) {
        runScript();
        return;
    }
    const fs::path root = rootName;
    const fs::path copy = kept / sample_roots::Key(printers);
    if (fs::is_directory(copy, ec)) {
        sample_roots::CopyContents(copy, root, ec);
        if (!ec)
            return;
        // The script then finds the root as the test left it: empty.
        for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
            fs::remove_all(entry.path(), ec);
    }
    if (runScript())
        sample_roots::Keep(root, copy);
}

// A test failure when the script refuses the printer.
inline void InstallSamplePrinter(const std::string& name, const std::string& line)
{
    InstallSamplePrinters({{name, line}});
}

// "Ink" of the ink line and "Page" of the page line.
inline void InstallBothSamplePrinters() { InstallSamplePrinters({{"Ink", "ink"}, {"Page", "page"}}); }

// A test in a system root of its own with both sample printers installed and
// a scratch folder.
class SamplePrintersTest : public ::testing::Test {
protected:
    void SetUp() override { InstallBothSamplePrinters(); }

    ScopedSystemRoot root;
    ScopedTempDir dir;
};

// The width and height of a PNG file (its header chunk); 0x0 for no PNG.
inline std::pair<unsigned, unsigned> PngSize(const std::filesystem::path& file)
{
    const std::string bytes = ReadFileBytes(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

} // namespace zq::test
