#ifndef SECWATCH_TESTS_FAKE_CLOCK_HPP
#define SECWATCH_TESTS_FAKE_CLOCK_HPP

#include <ctime>
#include <functional>
#include <vector>

// Replaces the C library's time() with answers from a scripted list, so that
// tests decide what the clock says and see how often it is asked. Linked into
// a test it is driven from here; preloaded into the program it takes its list
// from FAKE_CLOCK (readings separated by spaces) and, when FAKE_CLOCK_FD names
// an open descriptor, writes one byte there per read.
namespace fake_clock {

// The readings to give from now on, one per read; once they run out the last
// one is repeated. Also restarts the count of reads.
void script(std::vector<std::time_t> readings);

// Reads since the last script().
int reads();

// Runs at every read, before the reading is returned; empty to stop.
void onRead(std::function<void()> hook);

} // namespace fake_clock

#endif // SECWATCH_TESTS_FAKE_CLOCK_HPP
