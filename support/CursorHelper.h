#pragma once

#include <cstdint>
#include <memory>

// Cursor numbers of the application-wide cursor, as the program's cursor guard uses them.
using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crAppStart = -19;

// The cursor shown over all of the program's windows. The default cursor (0) means no override,
// so every widget shows its own cursor again.
class TScreenCursor {
public:
    static TCursor Get();
    static void Set(TCursor cursor);
};

// A guard that switches the application-wide cursor and switches it back to the one in force
// when it was made once the last reference to it goes, on every path out of the caller's scope.
class TCursorHelper {
public:
    using IInterface = std::shared_ptr<void>;

    static IInterface Change(TCursor aNewCursor);
    static IInterface ChangeToHourglass() { return Change(crHourGlass); }
    static IInterface ChangeToSqlWait() { return Change(crSQLWait); }

    ~TCursorHelper();
    TCursorHelper(const TCursorHelper &) = delete;
    TCursorHelper &operator=(const TCursorHelper &) = delete;

private:
    TCursorHelper() = default;
    TCursor FOldCursor = crDefault;
};
