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
    // The reason of the first write to fail, kept before a failing read of
    // standard input can overwrite errno.
    int writeError = 0;
    // cin is tied to cout, so a read first flushes the pending prompt; that
    // flush is done here, where its failure can still be told from the read's.
    const auto readWord = [&s, &writeError] {
        if (cin.good()) {
            cout.flush();
        }
        if (!cout && writeError == 0) {
            writeError = errno;
        }
        cin >> s;
    };

    cout << "Enter x and hit return to call doStart() ...";
    readWord();
    s1.doStart();

    cout << "Enter x and hit return to call elapsedTime() (while running)...";
    readWord();
    // The left operand of << is sequenced first, so the label is out before
    // the clock is read.
    cout << "The current (live) elapsed time is  " << s1.getElapsedTime()
         << " seconds (since start)" << endl;
    if (s1.getIsRunning()) {
        cout << "The stopwatch is still running..." << endl;
    }

    cout << "Enter x and hit return to call doStop()...";
    readWord();
    s1.doStop();
    cout << "It took a total of " << s1.getElapsedTime()
         << " seconds between start and stop of the watch" << endl;

    // A lost result must not pass for success. With no read after it, a write
    // that failed since the last read still has its reason in errno.
    if (!cout) {
        if (writeError == 0) {
            writeError = errno;
        }
        cerr << "secwatch: write error: " << generic_category().message(writeError) << '\n';
        return 1;
    }
    return 0;
}
