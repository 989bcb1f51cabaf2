// The least a program can do for the same run: the same reads, clock reads
// and writes, with nothing around them. The cost test measures against it.
#include <cstdint>
#include <ctime>
#include <iostream>
#include <string>

int main() {
    std::string word;
    std::cout << "Enter x and hit return to call doStart() ...";
    std::cin >> word;
    const auto start = static_cast<std::uint32_t>(std::time(nullptr));
    std::cout << " startTime set to " << static_cast<std::int32_t>(start) << std::endl;
    std::cout << "Enter x and hit return to call elapsedTime() (while running)...";
    std::cin >> word;
    std::cout << "The current (live) elapsed time is  "
              << static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)) - start)
              << " seconds (since start)" << std::endl;
    std::cout << "The stopwatch is still running..." << std::endl;
    std::cout << "Enter x and hit return to call doStop()...";
    std::cin >> word;
    const auto stop = static_cast<std::uint32_t>(std::time(nullptr));
    std::cout << " endTime set to " << static_cast<std::int32_t>(stop) << std::endl;
    std::cout << "It took a total of " << static_cast<std::int32_t>(stop - start)
              << " seconds between start and stop of the watch" << std::endl;
}
