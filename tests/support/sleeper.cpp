// A process that only waits: `sleeper SECONDS`. Copied under other names, it stands for a program
// the tests look for in the process list.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
