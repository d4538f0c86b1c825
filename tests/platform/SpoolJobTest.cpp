#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DataProtection.h"
#include "platform/DevMode.h"
#include "platform/Identity.h"
#include "platform/LastError.h"
#include "platform/Warning.h"
#include "platform/WideString.h"
#include "platform/spooler/Printers.h"
#include "platform/spooler/SpoolerInternal.h"
#include "tests/support/TestSupport.h"

namespace {

using zq::test::ScopedSystemRoot;

constexpr char16_t kSpoolJobPrinter[] = u"Spool Printer";

struct Printer {
    HANDLE h = nullptr;
    ~Printer()
    {
        if (h)
            ClosePrinter(h);
    }
};

// The start of a process in clock ticks since boot (the 22nd field of its
// stat line), read here apart from the spooler's own reading; -1 when the
// process is gone.
long long StartTicksOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks; the 3rd field follows its last ')'.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(rest >> field))
            return -1;
    }
    return std::stoll(field);
}

// A process that runs while the object lives.
class RunningChild {
public:
    RunningChild() : pid_(zq::test::SpawnProgram({"/bin/sleep", "600"})) {}
    ~RunningChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    pid_t Pid() const { return pid_; }
    // Whether this process and the other one started in different clock ticks.
    bool StartsApartFrom(pid_t other) const
    {
        const long long mine = StartTicksOf(pid_);
        const long long theirs = StartTicksOf(other);
        return pid_ > 0 && mine >= 0 && theirs >= 0 && mine != theirs;
    }

private:
    pid_t pid_;
};

class SpoolJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DRIVER_INFO_2W d{};
        d.pName = const_cast<LPWSTR>(u"Drv");
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2W info{};
        info.pPrinterName = const_cast<LPWSTR>(kSpoolJobPrinter);
        info.pDriverName = const_cast<LPWSTR>(u"Drv");
        info.pPortName = const_cast<LPWSTR>(u"FILE:");
        printer.h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(printer.h, nullptr);
    }

    DWORD StartJob(HANDLE h, const char16_t* document)
    {
        DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(u"RAW")};
        return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    }

    void WritePage(HANDLE h, const std::string& bytes)
    {
        ASSERT_TRUE(StartPagePrinter(h));
        DWORD written = 0;
        ASSERT_TRUE(WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written));
        EXPECT_EQ(written, bytes.size());
        ASSERT_TRUE(EndPagePrinter(h));
    }

    std::vector<BYTE> GetJob(HANDLE h, DWORD id, DWORD level)
    {
        DWORD needed = 0;
        EXPECT_FALSE(GetJobW(h, id, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetJobW(h, id, level, buffer.data(), needed, &needed)) << GetLastError();
        return buffer;
    }

    // The job's record at level 2 says it failed, holds nothing, and why.
    void ExpectDataGone(DWORD id)
    {
        const std::vector<BYTE> two = GetJob(printer.h, id, 2);
        const auto* info = reinterpret_cast<const JOB_INFO_2W*>(two.data());
        EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_ERROR));
        EXPECT_EQ(info->Size, 0u);
        ASSERT_NE(info->pStatus, nullptr);
        EXPECT_EQ(std::u16string(info->pStatus), zq::kJobDataGoneText);
    }

    ScopedSystemRoot root;
    Printer printer;
};

TEST_F(SpoolJobTest, JobBytesAndRecordAreStored)
{
    DWORD id = StartJob(printer.h, u"Report.pdf");
    ASSERT_NE(id, 0u);
    WritePage(printer.h, "page one;");
    WritePage(printer.h, "page two");
    ASSERT_TRUE(EndDocPrinter(printer.h));

    std::vector<BYTE> two = GetJob(printer.h, id, 2);
    auto* info = reinterpret_cast<JOB_INFO_2W*>(two.data());
    EXPECT_EQ(info->JobId, id);
    EXPECT_EQ(std::u16string(info->pDocument), u"Report.pdf");
    EXPECT_EQ(std::u16string(info->pPrinterName), kSpoolJobPrinter);
    EXPECT_EQ(std::u16string(info->pUserName), zq::CurrentUserName());
    EXPECT_EQ(std::u16string(info->pDriverName), u"Drv");
    EXPECT_EQ(info->Size, 17u);
    EXPECT_EQ(info->TotalPages, 2u);
    EXPECT_EQ(info->Status & JOB_STATUS_SPOOLING, 0u);
    EXPECT_GE(info->Submitted.wYear, 2024);

    std::vector<BYTE> bytes;
    ASSERT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, id, bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "page one;page two");
    struct stat st {};
    ASSERT_EQ(stat(zq::SpoolFilePath(kSpoolJobPrinter, id).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A queued job whose spool file went behind the spooler's back can never
// print: every view of it (GetJobW, EnumJobsW, the despooler's list and job)
// shows it as an error without bytes, with the words why, while its stored
// status stays its own; its data cannot be read, which is told apart from a
// job that is not there. Its file back, it is whole again.
TEST_F(SpoolJobTest, AJobWhoseSpoolFileIsGoneShowsAnErrorAndSaysItsDataIsGone)
{
    const DWORD id = StartJob(printer.h, u"Gone");
    ASSERT_NE(id, 0u);
    WritePage(printer.h, "the job's page");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    const std::filesystem::path file = zq::SpoolFilePath(kSpoolJobPrinter, id);
    const std::filesystem::path away = root.path() / "away.spl";
    std::filesystem::rename(file, away);

    ExpectDataGone(id);
    DWORD needed = 0, returned = 0;
    EnumJobsW(printer.h, 0, 10, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> listed(needed);
    ASSERT_TRUE(EnumJobsW(printer.h, 0, 10, 1, listed.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 1u);
    const auto* one = reinterpret_cast<const JOB_INFO_1W*>(listed.data());
    EXPECT_EQ(one->Status, static_cast<DWORD>(JOB_STATUS_ERROR));
    ASSERT_NE(one->pStatus, nullptr);
    EXPECT_EQ(std::u16string(one->pStatus), zq::kJobDataGoneText);
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(kSpoolJobPrinter, jobs), ERROR_SUCCESS);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].dataGone);
    zq::SpoolJob job;
    ASSERT_EQ(zq::GetSpoolJob(kSpoolJobPrinter, id, job), ERROR_SUCCESS);
    EXPECT_TRUE(job.dataGone);
    EXPECT_EQ(job.size, 0u);
    std::vector<BYTE> bytes;
    EXPECT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, id, bytes), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, id + 1, bytes), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // What is shown was never stored: a pause keeps the job's own status.
    ASSERT_TRUE(SetJobW(printer.h, id, 0, nullptr, JOB_CONTROL_PAUSE)) << GetLastError();
    std::filesystem::rename(away, file);
    const std::vector<BYTE> two = GetJob(printer.h, id, 2);
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(two.data());
    EXPECT_EQ(info->Status, static_cast<DWORD>(JOB_STATUS_PAUSED));
    EXPECT_EQ(info->Size, 14u);
    EXPECT_EQ(info->pStatus, nullptr);
    ASSERT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, id, bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the job's page");
}

// Something other than a file in a spool file's place (a folder, a link, a
// pipe) holds none of the job's data: the job says its data is gone, as when
// the file was moved away, and reading its data neither fails without words,
// nor waits on the pipe, nor hands out what a link leads to.
TEST_F(SpoolJobTest, AJobWithNoFileInItsSpoolFilesPlaceSaysItsDataIsGone)
{
    const std::filesystem::path elsewhere = root.path() / "elsewhere.txt";
    zq::test::WriteFileBytes(elsewhere, "not the job's data");
    const struct {
        const char* name;
        void (*put)(const std::filesystem::path& file, const std::filesystem::path& elsewhere);
    } rows[] = {
        {"a folder", [](const auto& file, const auto&) { std::filesystem::create_directory(file); }},
        {"a link to a file", [](const auto& file, const auto& to) { std::filesystem::create_symlink(to, file); }},
        {"a link that leads nowhere",
         [](const auto& file, const auto& to) { std::filesystem::create_symlink(to.string() + ".none", file); }},
        {"a pipe", [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DWORD id = StartJob(printer.h, u"Replaced");
        ASSERT_NE(id, 0u);
        WritePage(printer.h, "the job's page");
        ASSERT_TRUE(EndDocPrinter(printer.h));
        const std::filesystem::path file = zq::SpoolFilePath(kSpoolJobPrinter, id);
        std::filesystem::remove(file);
        row.put(file, elsewhere);

        ExpectDataGone(id);
        std::vector<zq::SpoolJob> jobs;
        ASSERT_EQ(zq::ListSpoolJobs(kSpoolJobPrinter, jobs), ERROR_SUCCESS);
        ASSERT_FALSE(jobs.empty());
        EXPECT_TRUE(jobs.back().dataGone);
        std::vector<BYTE> bytes;
        EXPECT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, id, bytes), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_TRUE(bytes.empty()) << std::string(bytes.begin(), bytes.end());

        // The job goes, and what was put in its place is no concern of the next.
        ASSERT_TRUE(SetJobW(printer.h, id, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
        std::error_code ignored;
        std::filesystem::remove_all(file, ignored);
    }
}

TEST_F(SpoolJobTest, SpoolingJobShowsLiveSizeAndStatus)
{
    DWORD id = StartJob(printer.h, u"Live");
    ASSERT_NE(id, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer.h, const_cast<char*>("abcd"), 4, &written));
    std::vector<BYTE> one = GetJob(printer.h, id, 1);
    auto* info = reinterpret_cast<JOB_INFO_1W*>(one.data());
    EXPECT_TRUE(info->Status & JOB_STATUS_SPOOLING);
    EXPECT_EQ(info->Position, 1u);
    std::vector<BYTE> two = GetJob(printer.h, id, 2);
    EXPECT_EQ(reinterpret_cast<JOB_INFO_2W*>(two.data())->Size, 4u);
    // A second document may not start while one is open.
    EXPECT_EQ(StartJob(printer.h, u"Second"), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
    ASSERT_TRUE(EndDocPrinter(printer.h));
}

TEST_F(SpoolJobTest, CallsOutOfOrderFail)
{
    DWORD written = 0;
    struct Case {
        const char* what;
        BOOL (*call)(HANDLE);
    } cases[] = {
        {"StartPage", StartPagePrinter},
        {"EndPage", EndPagePrinter},
        {"EndDoc", EndDocPrinter},
        {"Abort", AbortPrinter},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call(printer.h)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC)) << c.what;
    }
    EXPECT_FALSE(WritePrinter(printer.h, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
    EXPECT_FALSE(WritePrinter(nullptr, const_cast<char*>("x"), 1, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolJobTest, AbortAndUnfinishedJobsLeaveNothing)
{
    DWORD aborted = StartJob(printer.h, u"Aborted");
    ASSERT_NE(aborted, 0u);
    WritePage(printer.h, "x");
    ASSERT_TRUE(AbortPrinter(printer.h));
    {
        Printer other;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &other.h, nullptr));
        ASSERT_NE(StartJob(other.h, u"Left open"), 0u);
    } // closed without EndDocPrinter
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(kSpoolJobPrinter, jobs), ERROR_SUCCESS);
    EXPECT_TRUE(jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, aborted)));
}

TEST_F(SpoolJobTest, JobControlCommands)
{
    DWORD id = StartJob(printer.h, u"Controlled");
    WritePage(printer.h, "data");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    auto status = [&] { return reinterpret_cast<JOB_INFO_1W*>(GetJob(printer.h, id, 1).data())->Status; };
    struct Step {
        DWORD command;
        DWORD set;
        DWORD clear;
    } steps[] = {
        {JOB_CONTROL_PAUSE, JOB_STATUS_PAUSED, 0},
        {JOB_CONTROL_RESUME, 0, JOB_STATUS_PAUSED},
        {JOB_CONTROL_SENT_TO_PRINTER, JOB_STATUS_PRINTED, 0},
        {JOB_CONTROL_RESTART, JOB_STATUS_RESTART, JOB_STATUS_PRINTED},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(SetJobW(printer.h, id, 0, nullptr, s.command)) << s.command;
        DWORD now = status();
        EXPECT_EQ(now & s.set, s.set) << s.command;
        EXPECT_EQ(now & s.clear, 0u) << s.command;
    }
    EXPECT_FALSE(SetJobW(printer.h, id, 0, nullptr, 99));
    ASSERT_TRUE(SetJobW(printer.h, id, 0, nullptr, JOB_CONTROL_CANCEL));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer.h, id, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, id)));
}

TEST_F(SpoolJobTest, StatusBitsSetThroughLevelTwo)
{
    DWORD id = StartJob(printer.h, u"Status");
    WritePage(printer.h, "data");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    std::vector<BYTE> buffer = GetJob(printer.h, id, 2);
    auto* info = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
    info->Status |= JOB_STATUS_ERROR;
    info->pStatus = const_cast<LPWSTR>(u"Server not reachable");
    ASSERT_TRUE(SetJobW(printer.h, id, 2, buffer.data(), 0));
    std::vector<BYTE> after = GetJob(printer.h, id, 2);
    auto* updated = reinterpret_cast<JOB_INFO_2W*>(after.data());
    EXPECT_TRUE(updated->Status & JOB_STATUS_ERROR);
    EXPECT_EQ(std::u16string(updated->pStatus), u"Server not reachable");
    EXPECT_EQ(updated->Size, 4u);
}

TEST_F(SpoolJobTest, CancelledWhileWritingStopsTheWriter)
{
    DWORD id = StartJob(printer.h, u"Doomed");
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer.h, const_cast<char*>("ab"), 2, &written));
    Printer admin;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &admin.h, &all));
    ASSERT_TRUE(SetJobW(admin.h, id, 0, nullptr, JOB_CONTROL_DELETE));
    EXPECT_FALSE(WritePrinter(printer.h, const_cast<char*>("cd"), 2, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_FALSE(EndDocPrinter(printer.h));
}

// A job its sender holds is marked when cancelled, not removed under it: the
// sender learns who cancelled it at its next look, though it marks the job as
// printing again meanwhile; a later cancel does not rename the first.
TEST_F(SpoolJobTest, ACancelOfAJobBeingSentIsKeptForItsSender)
{
    DWORD id = StartJob(printer.h, u"Sent");
    WritePage(printer.h, "data");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    ASSERT_EQ(zq::SetSpoolJobStatus(kSpoolJobPrinter, id, JOB_STATUS_PRINTING, 0), static_cast<DWORD>(ERROR_SUCCESS));
    Printer admin;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &admin.h, &all));
    {
        zq::ScopedThreadUser carol(u"carol");
        ASSERT_TRUE(SetJobW(admin.h, id, 0, nullptr, JOB_CONTROL_CANCEL));
    }
    ASSERT_EQ(zq::SetSpoolJobStatus(kSpoolJobPrinter, id, JOB_STATUS_PRINTING, 0), static_cast<DWORD>(ERROR_SUCCESS));
    zq::HeldJobState state;
    ASSERT_EQ(zq::LookAtHeldJob(kSpoolJobPrinter, id, state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(state.cancelled);
    EXPECT_FALSE(state.printerDeleted);
    EXPECT_EQ(state.by, u"carol");
    {
        zq::ScopedThreadUser dave(u"dave");
        ASSERT_TRUE(SetJobW(admin.h, id, 0, nullptr, JOB_CONTROL_DELETE));
    }
    ASSERT_EQ(zq::LookAtHeldJob(kSpoolJobPrinter, id, state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(state.by, u"carol");
    zq::SpoolJob job;
    ASSERT_EQ(zq::GetSpoolJob(kSpoolJobPrinter, id, job), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(job.status & (JOB_STATUS_DELETING | JOB_STATUS_PRINTING),
              DWORD{JOB_STATUS_DELETING | JOB_STATUS_PRINTING});
    // Once the sender has removed it, and once its printer is gone, the job
    // still reads as cancelled.
    ASSERT_EQ(zq::DeleteSpoolJob(kSpoolJobPrinter, id), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(zq::LookAtHeldJob(kSpoolJobPrinter, id, state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(state.cancelled);
    EXPECT_TRUE(state.by.empty());
    ASSERT_TRUE(DeletePrinter(admin.h));
    ASSERT_EQ(zq::LookAtHeldJob(kSpoolJobPrinter, id, state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(state.printerDeleted);
}

// A port that has the whole job marks it complete before it completes it at
// its device: from then on, while its sender runs, a cancel is refused (also
// once the port has marked it printed), and the job goes on. A job cancelled
// first is never marked complete. A complete job nobody sends any more is
// cancelled as any other.
TEST_F(SpoolJobTest, AJobSentWholeIsTooLateToCancelAndACancelledJobIsNeverCompleted)
{
    Printer admin;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &admin.h, &all));
    auto sentJob = [&](const char16_t* document) {
        const DWORD id = StartJob(printer.h, document);
        WritePage(printer.h, "data");
        EXPECT_TRUE(EndDocPrinter(printer.h));
        EXPECT_EQ(zq::SetSpoolJobStatus(kSpoolJobPrinter, id, JOB_STATUS_PRINTING, 0),
                  static_cast<DWORD>(ERROR_SUCCESS));
        return id;
    };
    // As the port marks it, through the job's record.
    auto markComplete = [&](DWORD id) {
        std::vector<BYTE> buffer = GetJob(printer.h, id, 2);
        reinterpret_cast<JOB_INFO_2W*>(buffer.data())->Status |= JOB_STATUS_COMPLETE;
        return SetJobW(printer.h, id, 2, buffer.data(), 0);
    };
    auto status = [&](DWORD id) { return reinterpret_cast<JOB_INFO_1W*>(GetJob(printer.h, id, 1).data())->Status; };

    const DWORD whole = sentJob(u"Whole");
    ASSERT_TRUE(markComplete(whole)) << GetLastError();
    for (const DWORD command : {DWORD{JOB_CONTROL_SENT_TO_PRINTER}, DWORD{0}}) {
        SCOPED_TRACE(command);
        if (command != 0) {
            ASSERT_TRUE(SetJobW(printer.h, whole, 0, nullptr, command));
        }
        for (const DWORD cancel : {DWORD{JOB_CONTROL_CANCEL}, DWORD{JOB_CONTROL_DELETE}}) {
            EXPECT_FALSE(SetJobW(admin.h, whole, 0, nullptr, cancel));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
        }
        zq::HeldJobState state;
        ASSERT_EQ(zq::LookAtHeldJob(kSpoolJobPrinter, whole, state), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_FALSE(state.cancelled);
        EXPECT_EQ(status(whole) & (JOB_STATUS_COMPLETE | JOB_STATUS_DELETING), DWORD{JOB_STATUS_COMPLETE});
    }

    const DWORD stopped = sentJob(u"Stopped");
    ASSERT_TRUE(SetJobW(admin.h, stopped, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_FALSE(markComplete(stopped));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(status(stopped) & (JOB_STATUS_COMPLETE | JOB_STATUS_DELETING), DWORD{JOB_STATUS_DELETING});

    // Nobody sends it: its sender let it go.
    const DWORD left = sentJob(u"Left");
    ASSERT_EQ(zq::SetSpoolJobStatus(kSpoolJobPrinter, left, JOB_STATUS_COMPLETE, 0), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(SetJobW(admin.h, left, 0, nullptr, JOB_CONTROL_CANCEL)) << GetLastError();
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, left)));
}

TEST_F(SpoolJobTest, OnlyOwnerOrAdministratorControlsAJob)
{
    // Every way SetJobW changes a job: each control and a new record.
    struct Way {
        const char* name;
        DWORD level;
        DWORD command;
    };
    const Way ways[] = {
        {"pause", 0, JOB_CONTROL_PAUSE},  {"resume", 0, JOB_CONTROL_RESUME}, {"restart", 0, JOB_CONTROL_RESTART},
        {"level 1 record", 1, 0},         {"level 2 record", 2, 0},          {"cancel", 0, JOB_CONTROL_CANCEL},
        {"delete", 0, JOB_CONTROL_DELETE}};
    JOB_INFO_1W one{};
    one.pDocument = const_cast<LPWSTR>(u"Renamed");
    JOB_INFO_2W two{};
    two.pDocument = const_cast<LPWSTR>(u"Renamed");
    const auto infoOf = [&](DWORD level) {
        return level == 1   ? reinterpret_cast<LPBYTE>(&one)
               : level == 2 ? reinterpret_cast<LPBYTE>(&two)
                            : static_cast<LPBYTE>(nullptr);
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        DWORD id = 0;
        {
            zq::ScopedThreadUser alice(u"alice");
            Printer p;
            ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, nullptr));
            id = StartJob(p.h, u"Alice's");
            WritePage(p.h, "a");
            ASSERT_TRUE(EndDocPrinter(p.h));
        }
        {
            zq::ScopedThreadUser bob(u"bob");
            Printer p;
            PRINTER_DEFAULTSW most{nullptr, nullptr, MAXIMUM_ALLOWED};
            ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, &most));
            EXPECT_FALSE(SetJobW(p.h, id, way.level, infoOf(way.level), way.command));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
            zq::SpoolJob job;
            ASSERT_EQ(zq::GetSpoolJob(kSpoolJobPrinter, id, job), ERROR_SUCCESS) << "bob's call removed it";
            EXPECT_EQ(job.document, u"Alice's");
            EXPECT_EQ(job.status & JOB_STATUS_PAUSED, 0u);
        }
        // The owner and an administrator may.
        for (const char16_t* user : {u"alice", u"root"}) {
            if (way.command == JOB_CONTROL_CANCEL || way.command == JOB_CONTROL_DELETE) {
                if (std::u16string(user) == u"alice")
                    continue; // the job goes: the administrator's turn comes with the next one
            }
            zq::ScopedThreadUser who(user);
            Printer p;
            PRINTER_DEFAULTSW most{nullptr, nullptr, MAXIMUM_ALLOWED};
            ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, &most));
            EXPECT_TRUE(SetJobW(p.h, id, way.level, infoOf(way.level), way.command)) << GetLastError();
        }
    }
    // The owner's own cancel of a job of hers.
    zq::ScopedThreadUser alice(u"alice");
    Printer p;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, nullptr));
    const DWORD id = StartJob(p.h, u"Alice's");
    WritePage(p.h, "a");
    ASSERT_TRUE(EndDocPrinter(p.h));
    EXPECT_TRUE(SetJobW(p.h, id, 0, nullptr, JOB_CONTROL_CANCEL));
}

TEST_F(SpoolJobTest, EnumJobsSlicesTheQueue)
{
    std::vector<DWORD> ids;
    for (const char16_t* doc : {u"one", u"two", u"three"}) {
        ids.push_back(StartJob(printer.h, doc));
        WritePage(printer.h, "x");
        ASSERT_TRUE(EndDocPrinter(printer.h));
    }
    struct Case {
        DWORD first, count, expected;
    } cases[] = {{0, 10, 3}, {1, 1, 1}, {2, 5, 1}, {3, 1, 0}};
    for (const auto& c : cases) {
        DWORD needed = 0, returned = 0;
        EnumJobsW(printer.h, c.first, c.count, 1, nullptr, 0, &needed, &returned);
        std::vector<BYTE> buffer(needed + 1);
        ASSERT_TRUE(EnumJobsW(printer.h, c.first, c.count, 1, buffer.data(), needed, &needed, &returned));
        ASSERT_EQ(returned, c.expected);
        if (returned) {
            auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
            EXPECT_EQ(info[0].JobId, ids[c.first]);
            EXPECT_EQ(info[0].Position, c.first + 1);
        }
    }
}

// A job left spooling by a writer that no longer runs is removed with its
// spool file by the next open of its printer; a job whose writer runs stays.
// The writer is its process id and that process's start: an id the kernel
// gave again to another process does not keep a dead writer's job.
TEST_F(SpoolJobTest, JobsOfWritersThatEndedAreRemovedWhenTheQueueIsOpened)
{
    const DWORD live = StartJob(printer.h, u"live");
    ASSERT_NE(live, 0u);
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(printer.h, const_cast<char*>("live bytes"), 10, &written));

    Printer second;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &second.h, nullptr));
    const DWORD reused = StartJob(second.h, u"pid reused");
    ASSERT_NE(reused, 0u);
    ASSERT_TRUE(WritePrinter(second.h, const_cast<char*>("reused"), 6, &written));
    Printer third;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &third.h, nullptr));
    const DWORD ended = StartJob(third.h, u"writer ended");
    ASSERT_NE(ended, 0u);
    ASSERT_TRUE(WritePrinter(third.h, const_cast<char*>("ended"), 5, &written));

    // A process that ran and ended, reaped: its id names nobody now.
    const pid_t endedPid = zq::test::SpawnProgram({"/bin/true"});
    ASSERT_GT(endedPid, 0);
    ASSERT_EQ(::waitpid(endedPid, nullptr, 0), endedPid);
    // An id given again: a process that runs now under the id stored with
    // the start of another (this test's) process. Only the real start of
    // each tells them apart.
    std::optional<RunningChild> other;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One that started in this process's clock tick is made again in a later one.
    for (other.emplace(); !other->StartsApartFrom(::getpid()) && std::chrono::steady_clock::now() < deadline;)
        other.emplace();
    ASSERT_TRUE(other->StartsApartFrom(::getpid())) << "no process started in another clock tick than this one";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root.path() / ".machine" / "registry.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 30000);
    const std::string change = "UPDATE jobs SET writer_pid = " + std::to_string(other->Pid()) +
                               ", writer_started = (SELECT writer_started FROM jobs WHERE id = " +
                               std::to_string(live) + ") WHERE id = " + std::to_string(reused) +
                               "; UPDATE jobs SET writer_pid = " + std::to_string(endedPid) +
                               " WHERE id = " + std::to_string(ended) + ";";
    ASSERT_EQ(sqlite3_exec(db, change.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    for (DWORD id : {live, reused, ended})
        ASSERT_TRUE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, id)));

    testing::internal::CaptureStderr();
    Printer reopened;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &reopened.h, nullptr));
    const std::string said = testing::internal::GetCapturedStderr();
    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(kSpoolJobPrinter, jobs), ERROR_SUCCESS);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, live);
    // The size of what the live writer has written so far, though it ended
    // no page yet.
    EXPECT_EQ(jobs[0].size, 10u);
    EXPECT_TRUE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, live)));
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, reused)));
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, ended)));
    EXPECT_NE(said.find("warning: removed job " + std::to_string(reused) + " of Spool Printer with its spool file"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("warning: removed job " + std::to_string(ended) +
                        " of Spool Printer with its spool file: "
                        "the program writing it (process " +
                        std::to_string(endedPid) + ") ended before the job was complete\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    // The writers of the removed jobs learn that they were cancelled.
    EXPECT_FALSE(WritePrinter(third.h, const_cast<char*>("more"), 4, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    ASSERT_TRUE(EndDocPrinter(printer.h));
}

TEST_F(SpoolJobTest, AnotherProcessSeesTheJob)
{
    DWORD id = StartJob(printer.h, u"Shared doc");
    WritePage(printer.h, "12345");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    auto result = zq::test::RunProgram(zq::test::HelperPath(ZQ_TEST_HELPER_DIR, "registry_printer_reader"),
                                       {"--jobs", "spool printer"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::to_string(id) + " 5 1 Shared doc\n");
}

} // namespace

namespace {

std::vector<BYTE> DevModeWithCopies(short copies)
{
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + 16, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 16;
    dm->dmFields = DM_COPIES;
    dm->dmCopies = copies;
    bytes.back() = static_cast<BYTE>(copies); // the driver's private part travels too
    return bytes;
}

} // namespace

// A spool file is the job's alone: a job that goes leaves no data under
// another name of its file, and a job writes no file that stood under its
// file's name before it started (another name of someone's file).
TEST_F(SpoolJobTest, ASpoolFileHoldsNoDataUnderAnotherName)
{
    const DWORD first = StartJob(printer.h, u"First");
    ASSERT_NE(first, 0u);
    WritePage(printer.h, "first job's page");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    const std::filesystem::path hard = root.path() / "hard-link";
    std::filesystem::create_hard_link(zq::SpoolFilePath(kSpoolJobPrinter, first), hard);
    ASSERT_EQ(zq::test::ReadFileBytes(hard), "first job's page");
    ASSERT_EQ(zq::DeleteSpoolJob(kSpoolJobPrinter, first), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(zq::SpoolFilePath(kSpoolJobPrinter, first)));
    EXPECT_EQ(zq::test::ReadFileBytes(hard), "") << "the deleted job's data stayed under another name";

    // The next job's file name, taken before the job starts by another name
    // of a file of someone's own.
    const std::filesystem::path mine = root.path() / "mine.txt";
    zq::test::WriteFileBytes(mine, "my own text");
    std::filesystem::create_hard_link(mine, zq::SpoolFilePath(kSpoolJobPrinter, first + 1));
    const DWORD second = StartJob(printer.h, u"Second");
    ASSERT_EQ(second, first + 1);
    WritePage(printer.h, "second job's page");
    ASSERT_TRUE(EndDocPrinter(printer.h));
    EXPECT_EQ(zq::test::ReadFileBytes(mine), "my own text");
    std::vector<BYTE> bytes;
    ASSERT_EQ(zq::ReadSpoolJobBytes(kSpoolJobPrinter, second, bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second job's page");
}

// A job keeps the settings it was started with: those given when the handle
// was opened, else the user's own defaults, else the printer's; none when the
// printer has none.
// A job's data (its bytes, its settings, its spool file) is its owner's,
// SYSTEM's and the administrators': another user who may see the job queued
// is refused them.
TEST_F(SpoolJobTest, OnlyOwnerOrAdministratorReadsAJobsData)
{
    DWORD id = 0;
    std::vector<BYTE> settings = DevModeWithCopies(7);
    {
        zq::ScopedThreadUser alice(u"alice");
        PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<LPDEVMODEW>(settings.data()), PRINTER_ACCESS_USE};
        Printer p;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, &defaults));
        id = StartJob(p.h, u"Alice's");
        WritePage(p.h, "alice's page");
        ASSERT_TRUE(EndDocPrinter(p.h));
    }
    const std::filesystem::path file = zq::SpoolFilePath(kSpoolJobPrinter, id);
    const std::filesystem::path link = root.path() / "link-to-the-job";
    std::filesystem::create_symlink(file, link);
    // Another name of the same file, outside the spool: the file is the job's.
    const std::filesystem::path hard = root.path() / "hard-link-to-the-job";
    std::filesystem::create_hard_link(file, hard);
    const std::filesystem::path elsewhere = root.path() / "elsewhere.bin";
    zq::test::WriteFileBytes(elsewhere, "mine");
    struct Row {
        const char16_t* user;
        bool reads;
    };
    for (const Row& row : {Row{u"alice", true}, Row{u"bob", false}, Row{u"SYSTEM", true}, Row{u"root", true}}) {
        SCOPED_TRACE(zq::WideToUtf8(row.user));
        zq::ScopedThreadUser user(row.user);
        std::vector<BYTE> bytes;
        const DWORD read = zq::ReadSpoolJobBytes(kSpoolJobPrinter, id, bytes);
        EXPECT_EQ(read, row.reads ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.reads ? "alice's page" : "");
        const DWORD expected = row.reads ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_ACCESS_DENIED);
        EXPECT_EQ(zq::CheckSpoolFileRead(file), expected);
        EXPECT_EQ(zq::CheckSpoolFileRead(link), expected);
        EXPECT_EQ(zq::CheckSpoolFileRead(hard), expected);
        EXPECT_EQ(zq::CheckSpoolFileRead(elsewhere), ERROR_SUCCESS);
        for (const std::filesystem::path& name : {file, link, hard, elsewhere}) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << name;
            EXPECT_EQ(zq::CheckOpenedSpoolFileRead(fd), name == elsewhere ? ERROR_SUCCESS : expected) << name;
            ::close(fd);
        }
        // The job itself is listed for everyone; its settings only for its
        // readers, by each call that hands out a job's record.
        Printer p;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &p.h, nullptr));
        std::vector<BYTE> two = GetJob(p.h, id, 2);
        DWORD needed = 0, returned = 0;
        EnumJobsW(p.h, 0, 10, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> listed(needed);
        ASSERT_TRUE(EnumJobsW(p.h, 0, 10, 2, listed.data(), needed, &needed, &returned));
        ASSERT_EQ(returned, 1u);
        for (const std::vector<BYTE>* record : {&two, &listed}) {
            const auto* info = reinterpret_cast<const JOB_INFO_2W*>(record->data());
            EXPECT_EQ(std::u16string(info->pUserName), u"alice");
            ASSERT_EQ(info->pDevMode != nullptr, row.reads);
            if (info->pDevMode) {
                EXPECT_EQ(info->pDevMode->dmCopies, 7);
            }
        }
    }
}

TEST_F(SpoolJobTest, JobCarriesTheSettingsItWasStartedWith)
{
    auto copiesOfJob = [&](HANDLE h, DWORD id) -> int {
        std::vector<BYTE> two = GetJob(h, id, 2);
        auto* info = reinterpret_cast<JOB_INFO_2W*>(two.data());
        if (!info->pDevMode)
            return 0;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(info->pDevMode);
        EXPECT_EQ(bytes[info->pDevMode->dmSize + info->pDevMode->dmDriverExtra - 1], info->pDevMode->dmCopies);
        return info->pDevMode->dmCopies;
    };
    auto runJob = [&](HANDLE h) {
        DWORD id = StartJob(h, u"doc");
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(EndDocPrinter(h));
        return copiesOfJob(h, id);
    };

    EXPECT_EQ(runJob(printer.h), 0);

    std::vector<BYTE> printerDefault = DevModeWithCopies(3);
    PRINTER_INFO_8W eight{reinterpret_cast<LPDEVMODEW>(printerDefault.data())};
    ASSERT_TRUE(SetPrinterW(printer.h, 8, reinterpret_cast<LPBYTE>(&eight), 0)) << GetLastError();
    EXPECT_EQ(runJob(printer.h), 3);

    std::vector<BYTE> userDefault = DevModeWithCopies(5);
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(userDefault.data())};
    ASSERT_TRUE(SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
    EXPECT_EQ(runJob(printer.h), 5);

    std::vector<BYTE> given = DevModeWithCopies(7);
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<LPDEVMODEW>(given.data()), PRINTER_ACCESS_USE};
    Printer withSettings;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kSpoolJobPrinter), &withSettings.h, &defaults));
    EXPECT_EQ(runJob(withSettings.h), 7);
    // The settings belong to the handle, not to the printer.
    EXPECT_EQ(runJob(printer.h), 5);
}

// A DEVMODE may carry a job's password: the user's own settings and those of
// a queued job are kept sealed on disk, and read back whole.
TEST_F(SpoolJobTest, SettingsAreSealedOnDiskAndReadBackWhole)
{
    std::vector<BYTE> userDefault = DevModeWithCopies(6);
    const std::string secret = "SECRET-PASSWORD!";
    std::copy(secret.begin(), secret.end(), userDefault.end() - 16);
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(userDefault.data())};
    ASSERT_TRUE(SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
    const DWORD id = StartJob(printer.h, u"sealed");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(EndDocPrinter(printer.h));

    std::vector<BYTE> two = GetJob(printer.h, id, 2);
    const auto* info = reinterpret_cast<JOB_INFO_2W*>(two.data());
    ASSERT_NE(info->pDevMode, nullptr);
    const BYTE* record = reinterpret_cast<const BYTE*>(info->pDevMode);
    EXPECT_EQ(std::vector<BYTE>(record, record + userDefault.size()), userDefault);
    DWORD needed = 0;
    GetPrinterW(printer.h, 9, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(printer.h, 9, buffer.data(), needed, &needed)) << GetLastError();
    const auto* own = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data());
    ASSERT_NE(own->pDevMode, nullptr);
    EXPECT_EQ(own->pDevMode->dmCopies, 6);

    // The database, its log included, holds the record only sealed.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, kSpoolJobPrinter, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    std::vector<BYTE> stored(size);
    ASSERT_EQ(RegQueryValueExW(key, kSpoolJobPrinter, nullptr, nullptr, stored.data(), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), "ZQDP");
    EXPECT_EQ(std::search(stored.begin(), stored.end(), secret.begin(), secret.end()), stored.end());
    for (const char* file : {"registry.db", "registry.db-wal"}) {
        const std::string bytes = zq::test::ReadFileBytes(root.path() / ".machine" / file);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << file;
    }
}

// The user's own settings that cannot be opened (damaged, or the key that
// sealed them gone) give way to the printer's, and the user is told once:
// why, and that settings saved now get a new key. Reading makes no key.
TEST_F(SpoolJobTest, OwnSettingsThatCannotBeOpenedAreToldOfOnce)
{
    const auto ownCopies = [this]() -> int {
        DWORD needed = 0;
        GetPrinterW(printer.h, 9, nullptr, 0, &needed);
        std::vector<BYTE> buffer(std::max<DWORD>(needed, sizeof(PRINTER_INFO_9W)));
        if (!GetPrinterW(printer.h, 9, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
            return -1;
        const auto* own = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data());
        return own->pDevMode ? own->pDevMode->dmCopies : 0;
    };
    const std::filesystem::path keyFile = zq::DataProtectionKeyPath(zq::CurrentUserName());
    const struct {
        const char* what;
        bool flipBit; // else the key file goes
        const char* cause;
    } cases[] = {
        {"one flipped bit", true, "(they are damaged); the printer's default settings are used instead\n"},
        {"key gone", false,
         "(the key that sealed them is gone); the printer's default settings are used instead, and settings saved "
         "now are sealed with a new key\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zq::ForgetToldWarnings();
        std::vector<BYTE> mine = DevModeWithCopies(6);
        PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(mine.data())};
        ASSERT_TRUE(SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
        ASSERT_EQ(ownCopies(), 6);
        if (c.flipBit) {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_ALL_ACCESS, &key),
                      ERROR_SUCCESS);
            DWORD size = 0;
            ASSERT_EQ(RegQueryValueExW(key, kSpoolJobPrinter, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
            std::vector<BYTE> stored(size);
            ASSERT_EQ(RegQueryValueExW(key, kSpoolJobPrinter, nullptr, nullptr, stored.data(), &size), ERROR_SUCCESS);
            stored[stored.size() - 3] ^= 0x10;
            ASSERT_EQ(RegSetValueExW(key, kSpoolJobPrinter, 0, REG_BINARY, stored.data(), size), ERROR_SUCCESS);
            RegCloseKey(key);
        } else {
            ASSERT_TRUE(std::filesystem::remove(keyFile));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(ownCopies(), 0) << "none of the user's own";
        EXPECT_EQ(ownCopies(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string user = zq::WideToUtf8(zq::CurrentUserName());
        EXPECT_EQ(said, std::string(program_invocation_short_name) + ": warning: the printing preferences " + user +
                            " saved for Spool Printer cannot be opened " + c.cause);
        EXPECT_EQ(std::filesystem::exists(keyFile), c.flipBit) << "reading made no key";
        // Saved again, they open again.
        ASSERT_TRUE(SetPrinterW(printer.h, 9, reinterpret_cast<LPBYTE>(&nine), 0)) << GetLastError();
        EXPECT_EQ(ownCopies(), 6);
    }
}

// A machine whose spool table predates job settings is brought up to date on
// first use, and its queued jobs stay readable.
TEST_F(SpoolJobTest, DespoolerSetsAndReadsTheStatusOfAJob)
{
    DWORD id = StartJob(printer.h, u"Status.txt");
    ASSERT_NE(id, 0u);
    WritePage(printer.h, "one page");
    ASSERT_TRUE(EndDocPrinter(printer.h));

    EXPECT_EQ(zq::SetSpoolJobStatus(u"spool printer", id, JOB_STATUS_PRINTING, 1), static_cast<DWORD>(ERROR_SUCCESS));
    zq::SpoolJob job;
    ASSERT_EQ(zq::GetSpoolJob(kSpoolJobPrinter, id, job), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(job.status, static_cast<DWORD>(JOB_STATUS_PRINTING));
    EXPECT_EQ(job.pagesPrinted, 1u);
    EXPECT_EQ(job.pages, 1u);
    EXPECT_EQ(job.document, u"Status.txt");

    EXPECT_NE(zq::SetSpoolJobStatus(kSpoolJobPrinter, id + 100, JOB_STATUS_PRINTING, 0),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(zq::GetSpoolJob(kSpoolJobPrinter, id + 100, job), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(zq::SetSpoolJobStatus(u"No Such Printer", id, 0, 0), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST(SpoolSchemaTest, OlderMachineKeepsItsJobsAndGainsJobSettings)
{
    ScopedSystemRoot root;
    std::filesystem::create_directories(root.path() / ".machine");
    std::filesystem::create_directories(root.path() / "c");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root.path() / ".machine" / "registry.db").c_str(), &db), SQLITE_OK);
    const char* olderSchema = R"sql(
CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, lname TEXT NOT NULL, name TEXT NOT NULL,
  written INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, lname));
CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, lname TEXT NOT NULL, name TEXT NOT NULL,
  type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, lname));
CREATE TABLE jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL, document TEXT NOT NULL,
  user TEXT NOT NULL, machine TEXT NOT NULL, datatype TEXT NOT NULL, output TEXT NOT NULL, status INTEGER NOT NULL,
  size INTEGER NOT NULL, pages INTEGER NOT NULL, priority INTEGER NOT NULL, submitted INTEGER NOT NULL,
  printed INTEGER NOT NULL DEFAULT 0, status_text TEXT NOT NULL DEFAULT '', notify TEXT NOT NULL DEFAULT '');
INSERT INTO keys(id, parent, lname, name) VALUES(1, 0, 'hkey_local_machine', 'HKEY_LOCAL_MACHINE');
INSERT INTO keys(id, parent, lname, name) VALUES(2, 0, 'hkey_users', 'HKEY_USERS');
INSERT INTO jobs(printer, document, user, machine, datatype, output, status, size, pages, priority, submitted)
  VALUES('old printer', 'queued before', 'u', 'm', 'RAW', '', 0, 0, 0, 1, 0);
PRAGMA user_version = 1;
)sql";
    ASSERT_EQ(sqlite3_exec(db, olderSchema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);

    DRIVER_INFO_2W d{};
    d.pName = const_cast<LPWSTR>(u"Drv");
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&d))) << GetLastError();
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Old Printer");
    info.pDriverName = const_cast<LPWSTR>(u"Drv");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    Printer printer;
    printer.h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(printer.h, nullptr) << GetLastError();

    std::vector<zq::SpoolJob> jobs;
    ASSERT_EQ(zq::ListSpoolJobs(u"Old Printer", jobs), ERROR_SUCCESS);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"queued before");

    std::vector<BYTE> given = DevModeWithCopies(4);
    PRINTER_DEFAULTSW defaults{nullptr, reinterpret_cast<LPDEVMODEW>(given.data()), PRINTER_ACCESS_USE};
    Printer withSettings;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Old Printer"), &withSettings.h, &defaults));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"new"), nullptr, const_cast<LPWSTR>(u"RAW")};
    DWORD id = StartDocPrinterW(withSettings.h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u) << GetLastError();
    ASSERT_TRUE(EndDocPrinter(withSettings.h));
    DWORD needed = 0;
    GetJobW(withSettings.h, id, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetJobW(withSettings.h, id, 2, buffer.data(), needed, &needed)) << GetLastError();
    auto* job = reinterpret_cast<JOB_INFO_2W*>(buffer.data());
    ASSERT_NE(job->pDevMode, nullptr);
    EXPECT_EQ(job->pDevMode->dmCopies, 4);
}
