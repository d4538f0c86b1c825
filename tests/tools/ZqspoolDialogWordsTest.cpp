// The words of the sample printers' dialogs name what they show: the paper
// source information labels the media and size it shows, not values alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/tools/SamplePrinters.h"
#include "tests/tools/ZqspoolProgram.h"

namespace {

using zq::test::ProcessResult;
using zq::test::Zqspool;

class ZqspoolDialogWordsTest : public zq::test::SamplePrintersTest {};

} // namespace

TEST_F(ZqspoolDialogWordsTest, EachControlNamesWhatItShows)
{
    struct Row {
        const char* printer;
        std::vector<std::string> command;
        const char* shown;
        const char* why;
    };
    const Row rows[] = {
        {"Ink", {"dialog", "Ink", "7830", "--show-text", "38004", "--show-text", "38002"},
         "text 38004: Media\ntext 38002: : Plain Paper\n", "the paper source information labels its media"},
        {"Ink", {"dialog", "Ink", "7830", "--show-text", "38005", "--show-text", "38003"},
         "text 38005: Size\ntext 38003: : Letter\n", "the paper source information labels its size"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.printer) + ": " + row.why);
        const ProcessResult r = Zqspool(row.command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find(row.shown), std::string::npos) << r.out;
    }
}
