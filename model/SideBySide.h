#pragma once

#include <exception>
#include <system_error>
#include <thread>

// Below this many bytes of a map, a second thread for its load or its scan costs more than it
// saves.
inline constexpr long long ParallelBytes = 1 << 20;

// Runs beside() on a second thread while here() runs on this one, and returns when both are done,
// throwing what either threw. The two must not write what the other reads. A thread costs more
// than it saves on small work: with parallel false, or when no thread can be started, both run
// here in turn.
template <typename TBeside, typename THere>
void RunSideBySide(TBeside &&beside, THere &&here, bool parallel)
{
    std::exception_ptr besideError;
    const auto runBeside = [&] {
        try {
            beside();
        } catch (...) {
            besideError = std::current_exception();
        }
    };
    std::jthread worker;
    if (parallel) {
        try {
            worker = std::jthread(runBeside);
        } catch (const std::system_error &) {
            parallel = false;
        }
    }
    if (!parallel)
        runBeside();
    here(); // should it throw, the worker is joined as it goes out of scope
    if (worker.joinable())
        worker.join();
    if (besideError)
        std::rethrow_exception(besideError);
}
