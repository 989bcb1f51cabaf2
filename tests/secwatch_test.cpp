// The watch and the script in-process, against the scripted clock. The
// program's main is renamed so that this file can bring its own.
#define main secwatch_main
#include "main.cpp" // NOLINT(bugprone-suspicious-include): the class lives there
#undef main

#include "fake_clock.hpp"
#include "transcript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Keeps what is written and the length of the text at each flush.
class RecordingBuf : public std::stringbuf {
public:
    // Holds positions in the text, so two flushes with nothing written between them add the same
    // number twice.
    std::vector<std::size_t> flushes;

protected:
    // std::endl and flush() end up here. Returning 0 reports success, which keeps the stream good.
    int sync() override {
        flushes.push_back(str().size());
        return 0;
    }
};

// Puts the console streams on buffers of the test for the test's lifetime.
class Console : public ::testing::Test {
public:
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    Console(Console&&) = delete;
    Console& operator=(Console&&) = delete;

protected:
    RecordingBuf output;
    std::istringstream input;

    // The two buffers are declared before the saved pointers, so they are already built when these
    // initialisers hand them to the streams. rdbuf() with an argument returns the buffer it
    // replaces, which is what the destructor needs.
    Console() : savedOut(std::cout.rdbuf(&output)), savedIn(std::cin.rdbuf(input.rdbuf())) {}

    // The console streams outlive the fixture, so they must leave its buffers before those are
    // destroyed. The hook goes too, since one set in a test body may refer to locals that no
    // longer exist.
    ~Console() override {
        std::cout.rdbuf(savedOut);
        std::cin.rdbuf(savedIn);
        std::cout.clear();
        std::cin.clear();
        fake_clock::onRead({});
    }

    std::string written() const { return output.str(); }

private:
    std::streambuf* savedOut;
    std::streambuf* savedIn;
};

struct WatchCase {
    const char* name = "";
    std::vector<std::time_t> readings; // every one is read, and no more
    const char* calls = "";            // start, stop, reset, elapsed, running
    const char* transcript = "";       // lines written, and the queries' answers
};

// PrintToStringParamName() builds the test's name from this text, so a case name must be unique in
// its suite and hold only characters that GoogleTest allows there.
void PrintTo(const WatchCase& c, std::ostream* out) { *out << c.name; }

class Watch : public Console, public ::testing::WithParamInterface<WatchCase> {};

// Performs the words of `calls` in order on one new watch. Printed lines and query answers are
// joined in a single transcript, so their order relative to each other is checked as well.
TEST_P(Watch, FollowsTheClock) {
    const WatchCase& c = GetParam();
    // Must come before the calls, as it also sets the count of reads back to 0 for the check at
    // the end.
    fake_clock::script(c.readings);
    StopWatch watch;
    std::string transcript;
    std::istringstream calls(c.calls);
    for (std::string call; calls >> call;) {
        const std::size_t before = written().size();
        if (call == "start") {
            watch.doStart();
        } else if (call == "stop") {
            watch.doStop();
        } else if (call == "reset") {
            watch.doReset();
        } else if (call == "elapsed") {
            transcript += "elapsed " + std::to_string(watch.getElapsedTime()) + "\n";
        } else if (call == "running") {
            transcript += watch.getIsRunning() ? "running\n" : "stopped\n";
        } else {
            FAIL() << "unknown call " << call;
        }
        const std::string line = written().substr(before);
        // A call that does nothing, such as a second start, prints nothing and owes no flush.
        // After any other output, some flush must have happened at exactly the present length, or
        // part of the line would still be pending.
        if (!line.empty()) {
            EXPECT_THAT(output.flushes, ::testing::Contains(written().size()))
                << "not flushed after " << call;
        }
        transcript += line;
    }
    EXPECT_EQ(transcript, c.transcript);
    // The scripted clock repeats its last reading when the list runs out, so a surplus read could
    // leave the transcript unchanged. The count reveals it, and also a reading that was never
    // asked for.
    EXPECT_EQ(fake_clock::reads(), static_cast<int>(c.readings.size()));
}

// The large readings follow the cut to 32 bits. 4294967294 is kept as -2 and 4294967299 as 3, so
// the elapsed time is 3 - (-2) = 5. 2147483653 is 5 past two to the 31 and is kept as -2147483643;
// from a start at 0 the difference no longer fits 31 bits and comes out as that same negative
// number.
INSTANTIATE_TEST_SUITE_P(
    Readings, Watch,
    ::testing::Values(
        WatchCase{"NewWatchIsStoppedAtZero", {}, "running elapsed", "stopped\nelapsed 0\n"},
        WatchCase{"StopOnNewWatchDoesNothing", {}, "stop running elapsed", "stopped\nelapsed 0\n"},
        WatchCase{"SecondStartKeepsTheFirst",
                  {100, 107},
                  "start start running elapsed",
                  " startTime set to 100\nrunning\nelapsed 7\n"},
        WatchCase{"LiveWhileRunningThenFrozen",
                  {100, 101, 103, 104},
                  "start elapsed elapsed stop elapsed elapsed running stop",
                  " startTime set to 100\nelapsed 1\nelapsed 3\n endTime set to 104\n"
                  "elapsed 4\nelapsed 4\nstopped\n"},
        WatchCase{"StartAndStopInOneSecond",
                  {100, 100},
                  "start stop elapsed",
                  " startTime set to 100\n endTime set to 100\nelapsed 0\n"},
        WatchCase{"RestartCountsFromTheNewStart",
                  {100, 105, 200, 203, 210},
                  "start stop start elapsed stop elapsed",
                  " startTime set to 100\n endTime set to 105\n startTime set to 200\n"
                  "elapsed 3\n endTime set to 210\nelapsed 10\n"},
        WatchCase{"ResetWhileRunningStopsSilently",
                  {100},
                  "start reset running elapsed stop elapsed",
                  " startTime set to 100\nstopped\nelapsed 0\nelapsed 0\n"},
        WatchCase{"ResetAfterStopClearsTheTotal",
                  {100, 104},
                  "start stop reset elapsed",
                  " startTime set to 100\n endTime set to 104\nelapsed 0\n"},
        WatchCase{"ClockSetBackGivesNegativeTimes",
                  {1000, 990, 985},
                  "start elapsed stop elapsed",
                  " startTime set to 1000\nelapsed -10\n endTime set to 985\nelapsed -15\n"},
        WatchCase{"ReadingsAcrossTwoToThe31",
                  {2147483646, 2147483648, 2147483649},
                  "start elapsed stop elapsed",
                  " startTime set to 2147483646\nelapsed 2\n endTime set to -2147483647\n"
                  "elapsed 3\n"},
        WatchCase{"ReadingsAcrossTwoToThe32",
                  {4294967294, 4294967299, 4294967306},
                  "start elapsed stop elapsed",
                  " startTime set to -2\nelapsed 5\n endTime set to 10\nelapsed 12\n"},
        WatchCase{"ReadingsFarBeyond32Bits",
                  {8589934692, 8589934695},
                  "start stop elapsed",
                  " startTime set to 100\n endTime set to 103\nelapsed 3\n"},
        WatchCase{"ElapsedBeyond31BitsWraps",
                  {0, 2147483653},
                  "start stop elapsed",
                  " startTime set to 0\n endTime set to -2147483643\nelapsed -2147483643\n"}),
    ::testing::PrintToStringParamName());

struct ScriptCase {
    const char* name = "";
    const char* input = "";
    // The prompts shown by the flush that a read makes first; a read of a
    // failed input makes none, and its prompt goes out with the next line.
    std::vector<std::string_view> promptsFlushedAlone;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class Script : public Console, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(Script, WritesEachLabelBeforeItsReadingAndFlushesAtEachLineEndAndRead) {
    using namespace transcript;
    const ScriptCase& c = GetParam();
    input.str(c.input);
    // Three readings suffice: the live time is 103 - 100 = 3, and the total, 110 - 100 = 10, uses
    // the stored stop time without a further read.
    fake_clock::script({100, 103, 110});
    std::vector<std::string> seenAtReads;
    // The hook runs before the reading is returned, so each snapshot holds just what was written
    // by the time the clock was asked.
    fake_clock::onRead([&] { seenAtReads.push_back(written()); });

    EXPECT_EQ(secwatch_main(), 0);

    const std::string text = written();
    EXPECT_EQ(text, fiveLines(100, 3, 110, 10));
    using ::testing::EndsWith;
    // The middle entry depends on the label being written before getElapsedTime() is evaluated.
    // Reading the clock first would leave the snapshot ending with the live prompt.
    EXPECT_THAT(seenAtReads, ::testing::ElementsAre(EndsWith(std::string(startPrompt)),
                                                    EndsWith(std::string(liveLabel)),
                                                    EndsWith(std::string(stopPrompt))));
    // Where the output is flushed is where it is written, write for write.
    std::set<std::size_t> expected;
    // Each line ends in std::endl, so a flush is due at the length just past each newline.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', end + 1)) {
        expected.insert(end + 1);
    }
    // A prompt has no newline of its own, so its flush falls at the end of its first occurrence in
    // the text.
    std::ranges::transform(
        c.promptsFlushedAlone, std::inserter(expected, expected.end()),
        [&text](std::string_view prompt) { return text.find(prompt) + prompt.size(); });
    // Sets are compared because a position may be flushed twice: readWord() flushes the prompt,
    // and the read from the tied cin then flushes again at the same length.
    EXPECT_EQ(std::set<std::size_t>(output.flushes.begin(), output.flushes.end()), expected);
}

// With empty input the first read leaves cin at its end and failed. cin.good() is then false, so
// the later prompts get no flush of their own.
INSTANTIATE_TEST_SUITE_P(Inputs, Script,
                         ::testing::Values(ScriptCase{"AWordForEachRead",
                                                      "a b c",
                                                      {transcript::startPrompt,
                                                       transcript::livePrompt,
                                                       transcript::stopPrompt}},
                                           ScriptCase{"EmptyInput", "", {transcript::startPrompt}}),
                         ::testing::PrintToStringParamName());

} // namespace
