/*
 * Defines time() itself, so code linked with this file or run with it preloaded draws its readings
 * from one function-local state object. The environment fills that state on first use, and
 * script() and onRead() overwrite parts of it later. A read counts itself, runs the hook and
 * reports to the descriptor before it picks its reading, so the hook already sees the new count.
 */
#include "fake_clock.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <utility>

namespace {

struct Clock {
    std::vector<std::time_t> readings;
    std::size_t next = 0;
    int reads = 0;
    std::function<void()> hook;
    int reportFd = -1;
};

Clock fromEnvironment() {
    Clock clock;
    if (const char* list = std::getenv("FAKE_CLOCK")) {
        std::istringstream in(list);
        for (std::time_t reading = 0; in >> reading;) {
            clock.readings.push_back(reading);
        }
    }
    if (const char* fd = std::getenv("FAKE_CLOCK_FD")) {
        std::istringstream(fd) >> clock.reportFd;
    }
    return clock;
}

Clock& theClock() {
    static Clock clock = fromEnvironment();
    return clock;
}

} // namespace

namespace fake_clock {

void script(std::vector<std::time_t> readings) {
    Clock& clock = theClock();
    clock.readings = std::move(readings);
    clock.next = 0;
    clock.reads = 0;
}

int reads() { return theClock().reads; }

void onRead(std::function<void()> hook) { theClock().hook = std::move(hook); }

} // namespace fake_clock

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): theirs is reserved
extern "C" time_t time(time_t* result) noexcept {
    Clock& clock = theClock();
    ++clock.reads;
    if (clock.hook) {
        clock.hook();
    }
    if (clock.reportFd >= 0) {
        const char mark = 'r';
        [[maybe_unused]] const auto written = ::write(clock.reportFd, &mark, 1);
    }
    time_t reading = 0;
    if (!clock.readings.empty()) {
        // The index stops at the last entry: with {100, 103} a third read has next = 2, min(2, 1)
        // = 1, and gives 103.
        reading = clock.readings[std::min(clock.next, clock.readings.size() - 1)];
        ++clock.next;
    }
    if (result != nullptr) {
        *result = reading;
    }
    return reading;
}
