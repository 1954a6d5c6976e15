# Cross-build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686,
# posix or win32 thread model). Tests run through Wine (cmake/wine-run.sh.in).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TZM_MINGW_PREFIX i686-w64-mingw32)
set(TZM_MINGW_PACKAGE g++-mingw-w64-i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
