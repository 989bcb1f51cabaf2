#ifndef SECWATCH_TESTS_TRANSCRIPT_HPP
#define SECWATCH_TESTS_TRANSCRIPT_HPP

#include <cstdint>
#include <string>
#include <string_view>

// The program's own texts, as a piped run writes them.
namespace transcript {

constexpr std::string_view startPrompt = "Enter x and hit return to call doStart() ...";
constexpr std::string_view livePrompt =
    "Enter x and hit return to call elapsedTime() (while running)...";
constexpr std::string_view stopPrompt = "Enter x and hit return to call doStop()...";
constexpr std::string_view liveLabel = "The current (live) elapsed time is  ";

template <typename... Parts> std::string concat(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

// The five lines of a whole piped run: start second, live reading, stop second, total.
inline std::string fiveLines(std::int64_t start, std::int64_t live, std::int64_t stop,
                             std::int64_t total) {
    using std::to_string;
    return concat(startPrompt, " startTime set to ", to_string(start), "\n", livePrompt, liveLabel,
                  to_string(live), " seconds (since start)\n",
                  "The stopwatch is still running...\n", stopPrompt, " endTime set to ",
                  to_string(stop), "\n", "It took a total of ", to_string(total),
                  " seconds between start and stop of the watch\n");
}

} // namespace transcript

#endif // SECWATCH_TESTS_TRANSCRIPT_HPP
