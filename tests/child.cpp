#include "child.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace child {
namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::array<int, 2> makePipe() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return ends;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Everything left in the pipe; with `wait`, up to its end.
std::string drain(int fd, bool wait) {
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || (errno == EAGAIN && !wait)) {
            return text;
        } else if (errno != EINTR && errno != EAGAIN) {
            fail("read");
        }
    }
}

// The null-terminated array that exec takes.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> array;
    array.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(array),
                   [](std::string& text) { return text.data(); });
    array.push_back(nullptr);
    return array;
}

// Whether the process sits in read(2) on descriptor 0. The file gives the
// system call's number, which differs from port to port.
bool blockedReadingStdin(pid_t pid) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    std::string number;
    std::string fd;
    syscall >> number >> fd;
    return number == std::to_string(SYS_read) && fd == "0x0";
}

} // namespace

Child::Child(const Options& options) {
    const auto inPipe = makePipe();
    const auto outPipe = makePipe();
    const auto errPipe = makePipe();
    const auto clockPipe = makePipe();

    // Built before the fork, since the child may only make async-signal-safe calls.
    std::vector<std::string> args{STOPWATCH};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::ostringstream readings;
    for (const std::time_t reading : options.readings) {
        readings << reading << ' ';
    }
    std::vector<std::string> env{"LD_PRELOAD=" FAKE_CLOCK_LIBRARY, "FAKE_CLOCK=" + readings.str(),
                                 "FAKE_CLOCK_FD=3"};
    for (char** var = environ; *var != nullptr; ++var) {
        const std::string_view entry(*var);
        if (!entry.starts_with("LD_PRELOAD=") && !entry.starts_with("FAKE_CLOCK")) {
            env.emplace_back(entry);
        }
    }
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const int devFull = open("/dev/full", O_WRONLY | O_CLOEXEC);
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (devFull < 0 || directory < 0) {
        fail("open /dev/full or /");
    }

    pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        // Reading a directory fails with EISDIR.
        dup2(options.input == Input::Directory ? directory : inPipe[0], 0);
        dup2(options.output == Output::DevFull ? devFull : outPipe[1], 1);
        dup2(errPipe[1], 2);
        dup2(clockPipe[1], 3);
        if (options.input == Input::Closed) {
            close(0);
        }
        if (options.output == Output::Closed) {
            close(1);
        }
        if (signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    close(devFull);
    close(directory);
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    close(clockPipe[1]);
    in = inPipe[1];
    out = outPipe[0];
    err = errPipe[0];
    clock = clockPipe[0];
    if (options.output == Output::ReaderGone) {
        closeFd(out);
    }
    // We may write to a program that has already ended.
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
        fail("signal");
    }
}

Child::~Child() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int* fd : {&in, &out, &err, &clock}) {
        closeFd(*fd);
    }
}

void Child::send(const std::string& text) {
    if (write(in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        fail("write to the program");
    }
}

std::string Child::awaitRead() {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(10);
    for (;;) {
        int pending = 0;
        if (ioctl(in, FIONREAD, &pending) != 0) {
            fail("FIONREAD");
        }
        // The input is consumed first, so a read seen after that is a new one.
        if (pending == 0 && blockedReadingStdin(pid)) {
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) != 0 || steady_clock::now() > deadline) {
            throw std::runtime_error("the program did not wait for input");
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    fcntl(out, F_SETFL, O_NONBLOCK);
    return drain(out, false);
}

Result Child::finish() {
    closeFd(in);
    Result result;
    if (waitpid(pid, &result.status, 0) != pid) {
        fail("waitpid");
    }
    pid = -1;
    if (out >= 0) {
        fcntl(out, F_SETFL, 0);
        result.out = drain(out, true);
    }
    result.err = drain(err, true);
    result.clockReads = static_cast<int>(drain(clock, true).size());
    return result;
}

Result run(const Options& options, const std::string& input) {
    Child program(options);
    if (options.input == Input::Pipe) {
        program.send(input);
    }
    return program.finish();
}

} // namespace child
