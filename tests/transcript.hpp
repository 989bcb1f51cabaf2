#pragma once

#include <cstdint>
#include <string>

// The program's own texts, as a piped run writes them.
namespace transcript {

inline const std::string startPrompt = "Enter x and hit return to call doStart() ...";
inline const std::string livePrompt =
    "Enter x and hit return to call elapsedTime() (while running)...";
inline const std::string stopPrompt = "Enter x and hit return to call doStop()...";
inline const std::string liveLabel = "The current (live) elapsed time is  ";

// The five lines of a whole piped run: start second, live reading, stop second, total.
inline std::string fiveLines(std::int64_t start, std::int64_t live, std::int64_t stop,
                             std::int64_t total) {
    return startPrompt + " startTime set to " + std::to_string(start) + "\n" + livePrompt +
           liveLabel + std::to_string(live) + " seconds (since start)\n" +
           "The stopwatch is still running...\n" + stopPrompt + " endTime set to " +
           std::to_string(stop) + "\n" + "It took a total of " + std::to_string(total) +
           " seconds between start and stop of the watch\n";
}

} // namespace transcript
