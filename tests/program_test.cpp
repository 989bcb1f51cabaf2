// The real program over pipes, with the scripted clock preloaded.
#include "child.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <optional>

namespace {

using child::Input;
using child::Options;
using child::Output;
using transcript::fiveLines;

struct RunCase {
    const char* name = "";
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
// What a whole run on the usual readings writes.
std::string usualRun() { return fiveLines(100, 3, 110, 10); }

INSTANTIATE_TEST_SUITE_P(
    Inputs, PipedRun,
    ::testing::Values(
        RunCase{"ThreeWords", {.readings = usual()}, "a b c\n", usualRun()},
        RunCase{"EmptyInput", {.readings = usual()}, "", usualRun()},
        RunCase{"ClosedInput", {.readings = usual(), .input = Input::Closed}, "", usualRun()},
        RunCase{
            "InputADirectory", {.readings = usual(), .input = Input::Directory}, "", usualRun()},
        RunCase{"ArgumentsIgnored",
                {.readings = usual(), .args = {"--help", "-v", "3"}},
                "a b c",
                usualRun()},
        // The program and the preloaded clock agree on time()'s width, so the
        // readings reach the program whole and it keeps their low 32 bits.
        RunCase{"ReadingsBeyondTwoToThe32",
                {.readings = {4294967396, 4294967399, 4294967406}},
                "a b c",
                usualRun()}),
    ::testing::PrintToStringParamName());

// One step of a session: what is typed (nothing: the input ends), what the
// program writes in reply, and whether it then waits for more or ends.
struct Step {
    std::optional<std::string> typed;
    std::string reply;
    bool waits = true;
};

struct SessionCase {
    const char* name = "";
    std::vector<Step> steps;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class Session : public ::testing::TestWithParam<SessionCase> {};

// Only a whole process shows when the program waits: it runs on a pipe that
// is written a step at a time.
TEST_P(Session, EachPromptIsShownBeforeItsWaitAndOnlyAWordEndsAWait) {
    if (const std::string why = child::whyWaitsUnseen(); !why.empty()) {
        GTEST_SKIP() << "the kernel does not show when the program waits: " << why;
    }
    const SessionCase& c = GetParam();
    child::Child program({.readings = usual()});
    EXPECT_EQ(program.awaitRead(), transcript::startPrompt);
    for (const Step& step : c.steps) {
        if (step.typed) {
            program.send(*step.typed);
        } else {
            program.closeInput();
        }
        if (step.waits) {
            EXPECT_EQ(program.awaitRead(), step.reply);
            continue;
        }
        const child::Result rest = program.awaitExit();
        EXPECT_EQ(rest.out, step.reply);
        EXPECT_EQ(rest.clockReads, 3);
        EXPECT_EQ(rest.status, 0);
        return;
    }
    FAIL() << "the session has no step that ends the program";
}

// The replies of a session on the usual readings.
std::string afterStart() {
    return transcript::concat(" startTime set to 100\n", transcript::livePrompt);
}
std::string afterLive() {
    return transcript::concat(transcript::liveLabel, "3 seconds (since start)\n",
                              "The stopwatch is still running...\n", transcript::stopPrompt);
}
std::string stopLines() {
    return " endTime set to 110\nIt took a total of 10 seconds between start and stop of the "
           "watch\n";
}

INSTANTIATE_TEST_SUITE_P(
    Typing, Session,
    ::testing::Values(
        SessionCase{
            "WordOnEachLine",
            {{"go\n", afterStart()}, {"now\n", afterLive()}, {"halt\n", stopLines(), false}}},
        SessionCase{"BlankLinesKeepItWaiting",
                    {{"\n\n", ""},
                     {"go\n", afterStart()},
                     {" \t \n", ""},
                     {"now\n", afterLive()},
                     {"\n", ""},
                     {"halt\n", stopLines(), false}}},
        SessionCase{
            "WordTypedInPieces",
            {{"g", ""}, {"o\n", afterStart()}, {"now halt\n", afterLive() + stopLines(), false}}},
        SessionCase{"ThreeWordsOnOneLine",
                    {{"x y z\n", afterStart() + afterLive() + stopLines(), false}}},
        SessionCase{"TabsAndBlankLinesAroundWords",
                    {{"\n\n\tstart\n \n", afterStart()},
                     {"live\t  stop\n", afterLive() + stopLines(), false}}},
        SessionCase{"InputEndsAfterOneWord",
                    {{"go\n", afterStart()}, {std::nullopt, afterLive() + stopLines(), false}}}),
    ::testing::PrintToStringParamName());

struct WriteErrorCase {
    const char* name = "";
    Input input = Input::Pipe;
    Output output = Output::Pipe;
    const char* message = "";
    std::size_t room = 0; // bytes of the run's text that the output takes
};

void PrintTo(const WriteErrorCase& c, std::ostream* out) { *out << c.name; }

class WriteError : public ::testing::TestWithParam<WriteErrorCase> {};

TEST_P(WriteError, RunsToTheEndThenReportsAndExitsOne) {
    const WriteErrorCase& c = GetParam();
    const child::Result result = child::run(
        {.readings = usual(), .input = c.input, .output = c.output, .fileSizeLimit = c.room},
        "a b c\n");
    EXPECT_EQ(result.out, usualRun().substr(0, c.room));
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.clockReads, 3);
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 1);
}

// The run's text up to the end of the last prompt: a file that can hold just
// that fails first at the stop line, after the last read.
std::size_t throughTheLastPrompt() {
    const std::string text = usualRun();
    return text.find(transcript::stopPrompt) + transcript::stopPrompt.size();
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteError,
    // A read that fails after the failed write must not lend it its own reason.
    ::testing::Values(WriteErrorCase{"DiskFull", Input::Pipe, Output::DevFull,
                                     "secwatch: write error: No space left on device\n"},
                      WriteErrorCase{"DiskFullInputADirectory", Input::Directory, Output::DevFull,
                                     "secwatch: write error: No space left on device\n"},
                      WriteErrorCase{"DiskFullInputClosed", Input::Closed, Output::DevFull,
                                     "secwatch: write error: No space left on device\n"},
                      WriteErrorCase{"ClosedOutput", Input::Pipe, Output::Closed,
                                     "secwatch: write error: Bad file descriptor\n"},
                      WriteErrorCase{"ClosedOutputInputADirectory", Input::Directory,
                                     Output::Closed,
                                     "secwatch: write error: Bad file descriptor\n"},
                      WriteErrorCase{"FileFullAfterTheLastRead", Input::Pipe, Output::LimitedFile,
                                     "secwatch: write error: File too large\n",
                                     throughTheLastPrompt()}),
    ::testing::PrintToStringParamName());

TEST(BrokenPipe, EndsTheProgramBySigpipe) {
    const child::Result result =
        child::run({.readings = usual(), .output = Output::ReaderGone}, "");
    ASSERT_TRUE(WIFSIGNALED(result.status));
    EXPECT_EQ(WTERMSIG(result.status), SIGPIPE);
    EXPECT_EQ(result.err, "");
}

} // namespace
