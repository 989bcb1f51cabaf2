#ifndef SECWATCH_TESTS_CHILD_HPP
#define SECWATCH_TESTS_CHILD_HPP

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace child {

// A started program. It is killed and reaped when the object goes, so a
// failed assertion leaves nothing running.
class Process {
public:
    // Runs `setUp` in the new process, which may make async-signal-safe calls
    // only, then executes args[0] with `args` and `env`.
    Process(std::vector<std::string> args, std::vector<std::string> env,
            const std::function<void()>& setUp);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&&) = delete;
    Process& operator=(Process&&) = delete;

    [[nodiscard]] pid_t id() const { return pid; }
    bool hasEnded();
    // Waits for the end and returns the status as waitpid() gives it.
    int wait();

private:
    pid_t pid = -1;
    int status = 0;
};

// Empty where this process may read what system call a child of its own is
// blocked in, as Child::awaitRead() needs; otherwise why it may not.
std::string whyWaitsUnseen();

// This process's environment, less each variable that starts with one of `drop`.
std::vector<std::string> environment(const std::vector<std::string>& drop = {});

enum class Input : std::uint8_t { Pipe, Closed, Directory };
// LimitedFile: a regular file that may grow to `fileSizeLimit` bytes, past
// which a write fails with EFBIG.
enum class Output : std::uint8_t { Pipe, DevFull, Closed, ReaderGone, LimitedFile };

struct Options {
    std::vector<std::time_t> readings{};
    std::vector<std::string> args{};
    Input input = Input::Pipe;
    Output output = Output::Pipe;
    std::size_t fileSizeLimit = 0;
};

struct Result {
    std::string out;
    std::string err;
    int status = 0; // as waitpid() gives it
    int clockReads = 0;
};

// The real program on pipes, with the scripted clock preloaded into it.
class Child {
public:
    explicit Child(const Options& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&&) = delete;
    Child& operator=(Child&&) = delete;

    void send(const std::string& text);

    // Waits until the program blocks reading an empty standard input and
    // returns what it wrote to standard output since the last call.
    std::string awaitRead();

    // Waits for the program to end by itself, with its input still open,
    // and collects what it wrote since the last call.
    Result awaitExit();

    void closeInput();

    // Ends standard input, then as awaitExit().
    Result finish();

private:
    int in = -1;    // our end of its standard input
    int out = -1;   // our end of its standard output, or the file itself
    int err = -1;   // our end of its standard error
    int clock = -1; // one byte per clock read
    bool outIsFile = false;
    std::unique_ptr<Process> process;
};

// One whole run with the given input.
Result run(const Options& options, const std::string& input);

} // namespace child

#endif // SECWATCH_TESTS_CHILD_HPP
