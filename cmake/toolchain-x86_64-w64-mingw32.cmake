# Cross-build for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64, posix or win32 thread model). Tests run through
# Wine's 64-bit loader (cmake/wine-run.sh.in).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TZM_MINGW_PREFIX x86_64-w64-mingw32)
set(TZM_MINGW_PACKAGE g++-mingw-w64-x86-64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
