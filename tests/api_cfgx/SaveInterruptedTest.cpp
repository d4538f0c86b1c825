// A process killed while it saves the configuration document leaves the
// target file as it was before that save or as the save wrote it, never cut.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "api/cfgx/CfgXUstXDataHandler.h"
#include "tests/api_cfgx/CfgXTestHandle.h"

namespace zq::test {
namespace {

constexpr char16_t kTarget[] = u"target.xml";
constexpr int kRounds = 8;
constexpr int kExtraFunctions = 3000;

// The ink model with thousands of extra functions, so that one save takes
// long enough to be killed in the middle.
std::string LargeModel()
{
    std::string functions;
    // Gives ids 5000 to 7999 with eight elements each, 24000 elements in all.
    for (int id = 5000; id < 5000 + kExtraFunctions; ++id) {
        functions += "<F f=\"" + std::to_string(id) + "\" t=\"0\" F=\"0\">";
        for (int e = 0; e < 8; ++e)
            functions += "<E e=\"" + std::to_string(e) + "\" H=\"300\" V=\"300\"/>";
        functions += "</F>";
    }
    std::string text = DriverDataFile("ZQCFGXI.XML");
    // The 3 is the length of the opening f tag, so the new functions go in front of the model's
    // own. The model file must contain that tag without attributes.
    text.insert(text.find("<f>") + 3, functions);
    return text;
}

pid_t StartSaveLoop()
{
    // All strings are made before the fork, so the child has nothing left to do but exec.
    const std::string program = HelperPath(ZQ_TEST_HELPER_DIR, "cfgx_save_loop");
    const std::string cfgx = WideToUtf8(ConfigPath(kCfgXName));
    const std::string ustx = WideToUtf8(ConfigPath(kUstXName));
    const std::string folder = WideToUtf8(kConfigFolder);
    const std::string target = WideToUtf8(kTarget);
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), cfgx.c_str(), ustx.c_str(), folder.c_str(), target.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves at once, without running the exit handlers or
        // flushing the output buffers copied from the test process.
        _exit(127);
    }
    return pid;
}

// False after a minute.
bool WaitForFile(const std::filesystem::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(file))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a file that appeared during the final sleep.
    return std::filesystem::exists(file);
}

class SaveInterruptedTest : public CfgXHandleFixture {};

TEST_F(SaveInterruptedTest, KilledSaveLeavesTheOldOrTheNewFile)
{
    WriteConfigFile(kCfgXName, LargeModel());
    WriteConfigFile(kUstXName, DriverDataFile("ZQUSTX.XML"));
    // The two files a save of the loop can leave.
    CFGXAPI::CCfgXUstXDataHandler documents;
    ASSERT_TRUE(documents.Open(ConfigPath(kCfgXName).c_str(), ConfigPath(kUstXName).c_str()));
    ASSERT_TRUE(documents.SetSettingState(1, 1, CFGXAPI::DocumentState::Hidden, false));
    ASSERT_TRUE(documents.SaveConfiguration(kConfigFolder, u"hidden.xml"));
    ASSERT_TRUE(documents.SetSettingState(1, 1, CFGXAPI::DocumentState::Shown, false));
    ASSERT_TRUE(documents.SaveConfiguration(kConfigFolder, u"shown.xml"));
    const std::string hidden = ReadConfigFile(u"hidden.xml");
    const std::string shown = ReadConfigFile(u"shown.xml");
    // If the two documents were equal, the comparison at the end of each round could not tell one
    // save from the other.
    ASSERT_NE(hidden, shown);

    const std::filesystem::path target = HostPathOf(ConfigPath(kTarget).c_str());
    for (int round = 0; round < kRounds; ++round) {
        const pid_t pid = StartSaveLoop();
        ASSERT_GT(pid, 0);
        const bool started = WaitForFile(target);
        // The delay grows from 1 ms in round 0 to 22 ms in round 7, so that the kills fall at
        // different points of a save.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round + 1));
        // The child is killed and reaped before the assertions, because a failed assertion leaves
        // the test at once and would leave the loop running. SIGKILL cannot be caught, so the
        // child gets no chance to tidy up.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(started) << "the save loop wrote nothing";
        // A child that ended by itself was not interrupted, so the round would prove nothing. An
        // exit status of 127 here means that the helper could not be started.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself: " << WEXITSTATUS(status);
        const std::string left = ReadConfigFile(kTarget);
        // The whole content must match one of the two documents, so a file cut short or mixed from
        // both fails. The message gives just the length, as the documents are very large.
        EXPECT_TRUE(left == hidden || left == shown) << "round " << round << ": " << left.size() << " bytes";
    }
}

} // namespace
} // namespace zq::test
