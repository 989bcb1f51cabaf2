// The real program over pipes, with the scripted clock preloaded.
#include "child.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

namespace {

using child::Input;
using child::Options;
using child::Output;
using transcript::fiveLines;

struct RunCase {
    const char* name;
    Options options;
    std::string input;
    std::string expected;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class PipedRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(PipedRun, WritesTheFiveLinesAndExitsZero) {
    const RunCase& c = GetParam();
    const child::Result result = child::run(c.options, c.input);
    EXPECT_EQ(result.out, c.expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.clockReads, 3);
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
}

std::vector<std::time_t> usual() { return {100, 103, 110}; }

INSTANTIATE_TEST_SUITE_P(
    Inputs, PipedRun,
    ::testing::Values(
        RunCase{"WordOnEachLine", {.readings = usual()}, "a\nb\nc\n", fiveLines(100, 3, 110, 10)},
        RunCase{
            "ThreeWordsOnOneLine", {.readings = usual()}, "x y z\n", fiveLines(100, 3, 110, 10)},
        RunCase{"BlankLinesAndTabsAroundWords",
                {.readings = usual()},
                "\n\n\tstart\n \nlive   stop",
                fiveLines(100, 3, 110, 10)},
        RunCase{"EmptyInput", {.readings = usual()}, "", fiveLines(100, 3, 110, 10)},
        RunCase{"InputEndsAfterOneWord", {.readings = usual()}, "go\n", fiveLines(100, 3, 110, 10)},
        RunCase{"ClosedInput",
                {.readings = usual(), .input = Input::Closed},
                "",
                fiveLines(100, 3, 110, 10)},
        RunCase{"InputADirectory",
                {.readings = usual(), .input = Input::Directory},
                "",
                fiveLines(100, 3, 110, 10)},
        RunCase{"ArgumentsIgnored",
                {.readings = usual(), .args = {"--help", "-v", "3"}},
                "a b c",
                fiveLines(100, 3, 110, 10)},
        RunCase{
            "ClockSetBack", {.readings = {1000, 995, 990}}, "a b c", fiveLines(1000, -5, 990, -10)},
        RunCase{"ReadingsAcrossTwoToThe31",
                {.readings = {2147483646, 2147483647, 2147483649}},
                "a b c",
                fiveLines(2147483646, 1, -2147483647, 3)},
        RunCase{"ReadingsBeyondTwoToThe32",
                {.readings = {4294967396, 4294967399, 4294967406}},
                "a b c",
                fiveLines(100, 3, 110, 10)}),
    ::testing::PrintToStringParamName());

TEST(Prompts, EachIsShownBeforeItsWaitAndOnlyAWordEndsTheWait) {
    using namespace transcript;
    child::Child program({.readings = usual()});
    EXPECT_EQ(program.awaitRead(), startPrompt);
    program.send("\n\n");
    EXPECT_EQ(program.awaitRead(), "");
    program.send("go\n");
    EXPECT_EQ(program.awaitRead(), concat(" startTime set to 100\n", livePrompt));
    program.send(" \n");
    EXPECT_EQ(program.awaitRead(), "");
    program.send("now\n");
    EXPECT_EQ(program.awaitRead(), concat(liveLabel, "3 seconds (since start)\n",
                                          "The stopwatch is still running...\n", stopPrompt));
    program.send("halt\n");
    const child::Result rest = program.finish();
    EXPECT_EQ(rest.out, " endTime set to 110\nIt took a total of 10 seconds between start and "
                        "stop of the watch\n");
    EXPECT_EQ(rest.clockReads, 3);
    EXPECT_EQ(rest.status, 0);
}

struct WriteErrorCase {
    const char* name;
    Input input;
    Output output;
    const char* message;
};

void PrintTo(const WriteErrorCase& c, std::ostream* out) { *out << c.name; }

class WriteError : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, RunsToTheEndThenReportsAndExitsOne) {
    const WriteErrorCase& c = GetParam();
    const child::Result result =
        child::run({.readings = usual(), .input = c.input, .output = c.output}, "a b c\n");
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.clockReads, 3);
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteError,
    // A read that fails after the failed write must not lend it its own reason.
    ::testing::Values(WriteErrorCase{"DiskFull", Input::Pipe, Output::DevFull,
                                     "stopwatch: write error: No space left on device\n"},
                      WriteErrorCase{"DiskFullInputADirectory", Input::Directory, Output::DevFull,
                                     "stopwatch: write error: No space left on device\n"},
                      WriteErrorCase{"DiskFullInputClosed", Input::Closed, Output::DevFull,
                                     "stopwatch: write error: No space left on device\n"},
                      WriteErrorCase{"ClosedOutput", Input::Pipe, Output::Closed,
                                     "stopwatch: write error: Bad file descriptor\n"},
                      WriteErrorCase{"ClosedOutputInputADirectory", Input::Directory,
                                     Output::Closed,
                                     "stopwatch: write error: Bad file descriptor\n"}),
    ::testing::PrintToStringParamName());

TEST(BrokenPipe, EndsTheProgramBySigpipe) {
    const child::Result result =
        child::run({.readings = usual(), .output = Output::ReaderGone}, "");
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGPIPE);
    EXPECT_EQ(result.err, "");
}

} // namespace
