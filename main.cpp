// A whole-second stopwatch at the console: three prompts, each waiting for a
// word, start the watch, show its live reading and stop it.
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>
#include <system_error>

using namespace std;

class StopWatch {
private:
    int32_t startTime;
    int32_t stopTime;
    bool isRunning;

public:
    StopWatch() { doReset(); }

    void doStart() {
        if (isRunning) {
            return;
        }
        // Keeps the low 32 bits of the clock, a modular conversion in C++20.
        startTime = static_cast<int32_t>(time(nullptr));
        isRunning = true;
        cout << " startTime set to " << startTime << endl;
    }

    void doStop() {
        if (!isRunning) {
            return;
        }
        stopTime = static_cast<int32_t>(time(nullptr));
        isRunning = false;
        cout << " endTime set to " << stopTime << endl;
    }

    int32_t getElapsedTime() {
        const int32_t end = isRunning ? static_cast<int32_t>(time(nullptr)) : stopTime;
        // Unsigned subtraction wraps where a signed one would overflow, so the
        // difference stays right across the 32-bit boundary.
        return static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(startTime));
    }

    void doReset() {
        startTime = 0;
        stopTime = 0;
        isRunning = false;
    }

    bool getIsRunning() { return isRunning; }
};

int main() {
    StopWatch s1;
    string s;

    // The prompts are not flushed here: cin is tied to cout, so each read
    // shows them first.
    cout << "Enter x and hit return to call doStart() ...";
    cin >> s;
    s1.doStart();

    cout << "Enter x and hit return to call elapsedTime() (while running)...";
    cin >> s;
    // The left operand of << is sequenced first, so the label is out before
    // the clock is read.
    cout << "The current (live) elapsed time is  " << s1.getElapsedTime()
         << " seconds (since start)" << endl;
    if (s1.getIsRunning()) {
        cout << "The stopwatch is still running..." << endl;
    }

    cout << "Enter x and hit return to call doStop()...";
    cin >> s;
    s1.doStop();
    cout << "It took a total of " << s1.getElapsedTime()
         << " seconds between start and stop of the watch" << endl;

    // A lost result must not pass for success. Once cout has failed it writes
    // nothing more, so errno still holds the write's reason (unless a read of
    // standard input has failed since).
    if (!cout) {
        const int reason = errno;
        cerr << "stopwatch: write error: " << generic_category().message(reason) << '\n';
        return 1;
    }
    return 0;
}
