#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

// The real program as a child process on pipes, with the scripted clock
// preloaded into it.
namespace child {

enum class Input { Pipe, Closed, Directory };
enum class Output { Pipe, DevFull, Closed, ReaderGone };

struct Options {
    std::vector<std::time_t> readings{};
    std::vector<std::string> args{};
    Input input = Input::Pipe;
    Output output = Output::Pipe;
};

struct Result {
    std::string out;
    std::string err;
    int status = 0; // as waitpid() gives it
    int clockReads = 0;
};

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

    // Ends standard input, waits for the exit and collects everything.
    Result finish();

private:
    pid_t pid = -1;
    int in = -1;    // our end of its standard input
    int out = -1;   // our end of its standard output
    int err = -1;   // our end of its standard error
    int clock = -1; // one byte per clock read
};

// One whole run with the given input.
Result run(const Options& options, const std::string& input);

} // namespace child
