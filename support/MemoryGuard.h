#pragma once

#include <cstdio>
#include <new>

// Runs a program's body so that running out of memory anywhere ends it with a clear message and
// exit code 3 rather than an abort. Nothing is allocated on the way out.
template <typename TBody> int RunWithMemoryGuard(const char *program, TBody body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        std::fputs(program, stderr);
        std::fputs(": not enough memory\n", stderr);
        return 3;
    }
}
