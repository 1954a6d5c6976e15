# The part shared by the mingw-w64 toolchain files: TZM_MINGW_PREFIX names
# the target (i686-w64-mingw32, x86_64-w64-mingw32), CMAKE_SYSTEM_PROCESSOR
# is set by the including file.
set(CMAKE_SYSTEM_NAME Windows)

# Prefer the posix thread model, fall back to the win32 one, then to the
# default alternative; the library itself creates no threads.
foreach(_tzm_variant posix win32 "")
  if(_tzm_variant)
    set(_tzm_suffix "-${_tzm_variant}")
  else()
    set(_tzm_suffix "")
  endif()
  find_program(_tzm_cxx ${TZM_MINGW_PREFIX}-g++${_tzm_suffix})
  find_program(_tzm_cc ${TZM_MINGW_PREFIX}-gcc${_tzm_suffix})
  if(_tzm_cxx AND _tzm_cc)
    break()
  endif()
  unset(_tzm_cxx CACHE)
  unset(_tzm_cc CACHE)
endforeach()
if(NOT _tzm_cxx)
  message(FATAL_ERROR "${TZM_MINGW_PREFIX}-g++ not found (apt-get install ${TZM_MINGW_PACKAGE})")
endif()
set(CMAKE_C_COMPILER ${_tzm_cc})
set(CMAKE_CXX_COMPILER ${_tzm_cxx})
set(CMAKE_RC_COMPILER ${TZM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TZM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs of the compiler: libgcc and libstdc++ are linked statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Programs built here (tests) run under Wine, through the build's own
# wine-run script (cmake/TzmWin32.cmake).
