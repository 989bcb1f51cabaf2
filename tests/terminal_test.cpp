// One run at a pseudo-terminal with the real clock and real waits: the only
// test that shows the program reads the system's clock.
#include "child.hpp"
#include "transcript.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Reads the terminal's screen until it ends with `wanted`, or to the end
// of the session when `wanted` is empty.
void readScreen(int master, std::string& screen, std::string_view wanted) {
    std::array<char, 1024> chunk{};
    while (wanted.empty() || !screen.ends_with(wanted)) {
        pollfd ready{.fd = master, .events = POLLIN, .revents = 0};
        ASSERT_EQ(poll(&ready, 1, 10000), 1) << "no output; screen so far:\n" << screen;
        const ssize_t n = read(master, chunk.data(), chunk.size());
        if (n <= 0) {
            // EIO once the program has closed the terminal.
            ASSERT_TRUE(wanted.empty()) << "session ended; screen:\n" << screen;
            return;
        }
        screen.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

// The clock as the program reads it: the low 32 bits of the calendar second,
// a modular conversion in C++20.
std::int32_t now() { return static_cast<std::int32_t>(std::time(nullptr)); }

// The seconds from one such reading to another, taken modulo 2^32 as the
// program takes them, so that they stay right where the readings wrap.
std::int32_t secondsFrom(std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) -
                                     static_cast<std::uint32_t>(from));
}

// The whole numbers in `text`, each with its sign, in order. Each is a 32-bit
// figure: std::stoi throws on any other.
std::vector<std::int32_t> numbersOn(const std::string& text) {
    constexpr std::string_view digits = "0123456789";
    std::vector<std::int32_t> numbers;
    for (std::size_t at = text.find_first_of(digits); at != std::string::npos;) {
        const std::size_t end = text.find_first_not_of(digits, at);
        const std::size_t from = at > 0 && text[at - 1] == '-' ? at - 1 : at;
        numbers.push_back(std::stoi(text.substr(from, end - from)));
        at = text.find_first_of(digits, end);
    }
    return numbers;
}

// `text` as a terminal shows it, each line feed preceded by a return.
std::string terminalLines(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

TEST(Terminal, EchoSplitsThePromptLinesAndTheReadingsFollowTheWaits) {
    using namespace transcript;
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::array<char, 64> name{};
    ASSERT_EQ(ptsname_r(master, name.data(), name.size()), 0);
    // Opened here, so that a terminal the test may not use fails it with the
    // reason; the program takes it as its controlling terminal.
    const int tty = open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0) << name.data() << ": " << std::strerror(errno);
    child::Process program({SECWATCH}, child::environment(), [tty] {
        setsid();
        ioctl(tty, TIOCSCTTY, 0);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
    });
    close(tty);

    std::string screen;
    std::array<std::int32_t, 3> sent{};     // just before each word was typed
    std::array<std::int32_t, 3> answered{}; // once its answer was on the screen
    const std::array<std::string_view, 3> next{livePrompt, stopPrompt, ""};
    const std::array<int, 3> waitAfter{2, 1, 0};
    ASSERT_NO_FATAL_FAILURE(readScreen(master, screen, startPrompt));
    for (std::size_t i = 0; i < 3; ++i) {
        sent.at(i) = now();
        ASSERT_EQ(write(master, "go\n", 3), 3);
        ASSERT_NO_FATAL_FAILURE(readScreen(master, screen, next.at(i)));
        answered.at(i) = now();
        std::this_thread::sleep_for(std::chrono::seconds(waitAfter.at(i)));
    }
    EXPECT_EQ(program.wait(), 0);
    close(master);

    // The prompts hold no digits, so the numbers on the screen are the four figures.
    const std::vector<std::int32_t> figures = numbersOn(screen);
    ASSERT_EQ(figures.size(), 4U) << screen;
    const std::int32_t start = figures[0];
    const std::int32_t live = figures[1];
    const std::int32_t stop = figures[2];
    const std::int32_t total = figures[3];

    // Each typed word and its return are echoed, ending the prompt's line.
    std::string expected = fiveLines(start, live, stop, total);
    for (const std::string_view prompt : {startPrompt, livePrompt, stopPrompt}) {
        expected.replace(expected.find(prompt), prompt.size(), concat(prompt, "go\n"));
    }
    EXPECT_EQ(screen, terminalLines(expected));

    // Each second falls between the typing and the answer, where the clock
    // may have wrapped: so every comparison is of seconds from one to another.
    EXPECT_GE(secondsFrom(sent[0], start), 0);
    EXPECT_GE(secondsFrom(start, answered[0]), 0);
    EXPECT_GE(live, secondsFrom(answered[0], sent[1]));
    EXPECT_LE(live, secondsFrom(sent[0], answered[1]));
    EXPECT_GE(live, 2);
    EXPECT_GE(secondsFrom(sent[2], stop), 0);
    EXPECT_GE(secondsFrom(stop, answered[2]), 0);
    EXPECT_EQ(total, secondsFrom(start, stop));
    EXPECT_GE(total, 3);
}

} // namespace
