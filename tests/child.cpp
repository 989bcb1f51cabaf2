#include "child.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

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

// A new regular file, already unlinked, open for reading and writing.
int anonymousFile() {
    std::string path = (std::filesystem::temp_directory_path() / "secwatch-output-XXXXXX").string();
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("mkostemp");
    }
    unlink(path.c_str());
    return fd;
}

// The null-terminated array that exec takes.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> array;
    array.reserve(strings.size() + 1);
    // A named std::string& here, cppcheck would ask to make const, which
    // would give data() the wrong type for exec.
    std::ranges::transform(strings, std::back_inserter(array),
                           [](auto& text) { return text.data(); });
    array.push_back(nullptr);
    return array;
}

// Gives up on a program that neither waits nor ends.
class Deadline {
public:
    [[nodiscard]] bool passed() const { return std::chrono::steady_clock::now() > end; }

private:
    std::chrono::steady_clock::time_point end =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
};

// The system call that a process is blocked in and the descriptor that is
// its first argument, as its /proc file shows them ("running" while it
// runs), or why the file cannot be read: the kernel gives it only with the
// architecture's tracehook, and only to a caller that may trace the process.
struct Blocked {
    std::string call;
    std::int64_t fd = -1;
    std::string unreadable;
};

Blocked blockedIn(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    Blocked blocked;
    std::array<char, 256> text{};
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = file < 0 ? -1 : read(file, text.data(), text.size());
    if (n < 0) {
        blocked.unreadable = path + ": " + std::generic_category().message(errno);
    } else {
        std::istringstream fields(std::string(text.data(), static_cast<std::size_t>(n)));
        std::uint64_t first = 0;
        // The kernel shows the whole register, whose upper half the caller
        // of a call that takes an int need not clear.
        if (fields >> blocked.call >> std::hex >> first) {
            blocked.fd = static_cast<std::int64_t>(first & 0xffffffffU);
        }
    }
    if (file >= 0) {
        close(file);
    }
    return blocked;
}

// The number that /proc shows for read(2), or why no /proc file shows what
// a child process is blocked in. The number is SYS_read where the tests run
// natively, but the emulator's own where qemu-user runs the tests and the
// program of another architecture, since the kernel sees only its calls. A
// child of this process, blocked in a read of a pipe, shows which.
struct ReadCall {
    std::string number;
    std::string unseen;
};

const ReadCall& readCall() {
    static const ReadCall found = [] {
        std::array<int, 2> ends = makePipe();
        const int readEnd = ends[0];
        const pid_t pid = fork();
        if (pid < 0) {
            fail("fork");
        }
        if (pid == 0) {
            // Its read ends when our end of the pipe closes.
            close(ends[1]);
            char byte = 0;
            _exit(read(readEnd, &byte, 1) < 0 ? 1 : 0);
        }
        Blocked blocked;
        for (const Deadline deadline; !deadline.passed();
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            blocked = blockedIn(pid);
            if (!blocked.unreadable.empty() || blocked.fd == readEnd) {
                break;
            }
        }
        closeFd(ends[1]);
        waitpid(pid, nullptr, 0);
        closeFd(ends[0]);
        if (!blocked.unreadable.empty()) {
            return ReadCall{.number = "", .unseen = blocked.unreadable};
        }
        if (blocked.fd != readEnd) {
            throw std::runtime_error("no /proc file shows a process blocked in read(2)");
        }
        return ReadCall{.number = blocked.call, .unseen = ""};
    }();
    return found;
}

// Whether the process sits in read(2) on descriptor 0.
bool blockedReadingStdin(pid_t pid) {
    const Blocked blocked = blockedIn(pid);
    if (!blocked.unreadable.empty()) {
        throw std::runtime_error(blocked.unreadable);
    }
    return blocked.call == readCall().number && blocked.fd == 0;
}

// The scripted clock's library, open for every child to inherit. LD_PRELOAD
// splits its list at spaces and colons, so it names this descriptor rather
// than a path that may hold either; the descriptor lies above those that a
// child's set-up replaces.
int clockLibrary() {
    static const int library = [] {
        const int opened = open(FAKE_CLOCK_LIBRARY, O_RDONLY | O_CLOEXEC);
        const int above = opened < 0 ? -1 : fcntl(opened, F_DUPFD_CLOEXEC, 4);
        if (above < 0) {
            fail("open " FAKE_CLOCK_LIBRARY);
        }
        close(opened);
        return above;
    }();
    return library;
}

} // namespace

Process::Process(std::vector<std::string> args, std::vector<std::string> env,
                 const std::function<void()>& setUp) {
    // Built before the fork, since the child may only make async-signal-safe calls.
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        setUp();
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

Process::~Process() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool Process::hasEnded() {
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
    }
    return pid < 0;
}

int Process::wait() {
    if (pid > 0) {
        if (waitpid(pid, &status, 0) != pid) {
            fail("waitpid");
        }
        pid = -1;
    }
    return status;
}

std::string whyWaitsUnseen() { return readCall().unseen; }

std::vector<std::string> environment(const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** var = environ; *var != nullptr; ++var) {
        const std::string_view entry(*var);
        if (std::ranges::none_of(
                drop, [&](const std::string& name) { return entry.starts_with(name); })) {
            env.emplace_back(entry);
        }
    }
    return env;
}

Child::Child(const Options& options) {
    const auto inPipe = makePipe();
    const auto outPipe = makePipe();
    const auto errPipe = makePipe();
    const auto clockPipe = makePipe();

    std::vector<std::string> args{SECWATCH};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::ostringstream readings;
    for (const std::time_t reading : options.readings) {
        readings << reading << ' ';
    }
    const int library = clockLibrary();
    std::vector<std::string> env = environment({"LD_PRELOAD=", "FAKE_CLOCK"});
    env.insert(env.end(), {"LD_PRELOAD=/proc/self/fd/" + std::to_string(library),
                           "FAKE_CLOCK=" + readings.str(), "FAKE_CLOCK_FD=3"});
    const int devFull = open("/dev/full", O_WRONLY | O_CLOEXEC);
    const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (devFull < 0 || directory < 0) {
        fail("open /dev/full or /");
    }
    outIsFile = options.output == Output::LimitedFile;
    const int file = outIsFile ? anonymousFile() : -1;
    int output = outPipe[1];
    if (options.output == Output::DevFull) {
        output = devFull;
    } else if (outIsFile) {
        output = file;
    }
    const rlimit fileSize{.rlim_cur = options.fileSizeLimit, .rlim_max = options.fileSizeLimit};

    process = std::make_unique<Process>(std::move(args), std::move(env), [&] {
        // Reading a directory fails with EISDIR.
        dup2(options.input == Input::Directory ? directory : inPipe[0], 0);
        dup2(output, 1);
        dup2(errPipe[1], 2);
        dup2(clockPipe[1], 3);
        if (fcntl(library, F_SETFD, 0) != 0) {
            _exit(127);
        }
        if (options.input == Input::Closed) {
            close(0);
        }
        if (options.output == Output::Closed) {
            close(1);
        }
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG
        // instead of ending the program.
        if (outIsFile &&
            (setrlimit(RLIMIT_FSIZE, &fileSize) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR)) {
            _exit(127);
        }
        if (signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
            _exit(127);
        }
    });

    close(devFull);
    close(directory);
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    close(clockPipe[1]);
    in = inPipe[1];
    out = outPipe[0];
    if (outIsFile) {
        closeFd(out);
        out = file;
    }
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
    process.reset();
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
    const Deadline deadline;
    for (;;) {
        int pending = 0;
        if (ioctl(in, FIONREAD, &pending) != 0) {
            fail("FIONREAD");
        }
        // The input is consumed first, so a read seen after that is a new one.
        if (pending == 0 && blockedReadingStdin(process->id())) {
            break;
        }
        if (process->hasEnded() || deadline.passed()) {
            throw std::runtime_error("the program did not wait for input");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fcntl(out, F_SETFL, O_NONBLOCK);
    return drain(out, false);
}

Result Child::awaitExit() {
    const Deadline deadline;
    while (!process->hasEnded()) {
        if (deadline.passed()) {
            throw std::runtime_error("the program did not end");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Result result;
    result.status = process->wait();
    if (out >= 0) {
        fcntl(out, F_SETFL, 0);
        if (outIsFile && lseek(out, 0, SEEK_SET) != 0) {
            fail("lseek");
        }
        result.out = drain(out, true);
    }
    result.err = drain(err, true);
    result.clockReads = static_cast<int>(drain(clock, true).size());
    return result;
}

void Child::closeInput() { closeFd(in); }

Result Child::finish() {
    closeInput();
    return awaitExit();
}

Result run(const Options& options, const std::string& input) {
    Child program(options);
    if (options.input == Input::Pipe) {
        program.send(input);
    }
    return program.finish();
}

} // namespace child
