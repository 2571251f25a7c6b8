# maptags for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model, which std::thread and
# Qt need), its tests run under Wine. Qt and libxml2 for Windows come from the prefix that
# scripts/windows-toolchain.sh builds: pass it as MAPTAGS_WIN64_PREFIX (scripts/windows.sh does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The prefix reaches try_compile() projects through the environment.
if(MAPTAGS_WIN64_PREFIX)
    set(ENV{MAPTAGS_WIN64_PREFIX} "${MAPTAGS_WIN64_PREFIX}")
else()
    set(MAPTAGS_WIN64_PREFIX "$ENV{MAPTAGS_WIN64_PREFIX}")
endif()

# Libraries, headers and packages for Windows only; programs (moc, rcc, uic, wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${MAPTAGS_WIN64_PREFIX})
set(CMAKE_PREFIX_PATH ${MAPTAGS_WIN64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's host tools are Debian's own Linux Qt of the same version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
