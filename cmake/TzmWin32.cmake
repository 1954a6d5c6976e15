# The Windows library: ZandorexTZM.dll with exactly the four exports of
# src/dispatch/ZandorexTZM.def, an import library for hosts, and the programs
# beside the DLL so that they find it. The 32-bit DLL (__stdcall exports,
# cmake/toolchain-i686-w64-mingw32.cmake) and the 64-bit one (the one x64
# calling convention, cmake/toolchain-x86_64-w64-mingw32.cmake) have the
# same names and ordinals.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TZM_WIN64 OFF)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(TZM_WIN64 ON)
else()
  message(FATAL_ERROR "the Windows library is a 32-bit or 64-bit x86 DLL")
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

set(TZM_DEF_FILE ${PROJECT_SOURCE_DIR}/src/dispatch/ZandorexTZM.def)

# Programs run through Wine with a prefix of their own in the build tree.
if(CMAKE_CROSSCOMPILING)
  set(TZM_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# Host programs built here (tests, tool) start with the x87 unit in the
# state Windows gives a process: 53-bit precision, rounding to nearest. The
# compiler's runtime would otherwise switch it to 64-bit precision. (The
# 64-bit build does no x87 arithmetic; its hosts get the same state.)
set(TZM_HOST_LINK_OBJECTS ${CMAKE_FIND_ROOT_PATH}/lib/CRT_fp8.o)
if(NOT EXISTS ${TZM_HOST_LINK_OBJECTS})
  find_file(TZM_HOST_LINK_OBJECTS CRT_fp8.o PATH_SUFFIXES lib REQUIRED)
endif()

# The import library. 32-bit hosts compiled with tzm.h call the decorated
# __stdcall names (_tzmiResize_8u_C3R@68); the import library maps each of
# them to the undecorated export of the DLL. The linker's own import library
# would carry the undecorated names only, so it is replaced after the link.
# 64-bit names carry no decoration: the DLL is linked with the names and
# ordinals of the .def alone, and the linker's import library serves.
if(NOT CMAKE_DLLTOOL)
  string(REGEX REPLACE "(g\\+\\+|gcc|c\\+\\+)(-[a-z0-9]+)*$" "dlltool" _tzm_dlltool_guess
         "${CMAKE_CXX_COMPILER}")
  find_program(CMAKE_DLLTOOL NAMES ${_tzm_dlltool_guess} dlltool REQUIRED)
endif()
set(TZM_IMPORT_DEF_FILE ${CMAKE_BINARY_DIR}/ZandorexTZM-import.def)
set(TZM_DEF64_FILE ${CMAKE_BINARY_DIR}/ZandorexTZM-x64.def)
file(STRINGS ${TZM_DEF_FILE} _tzm_def_lines)
set(_tzm_import_def "LIBRARY \"ZandorexTZM.dll\"\nEXPORTS\n")
set(_tzm_def64 "${_tzm_import_def}")
set(_tzm_def_exports 0)
foreach(line IN LISTS _tzm_def_lines)
  if(line MATCHES "^[ \t]*([A-Za-z0-9_]+)[ \t]*=[ \t]*([A-Za-z0-9_]+@[0-9]+)[ \t]+(@[0-9]+)[ \t]*$")
    string(APPEND _tzm_import_def "  ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}\n")
    string(APPEND _tzm_def64 "  ${CMAKE_MATCH_1} ${CMAKE_MATCH_3}\n")
    math(EXPR _tzm_def_exports "${_tzm_def_exports} + 1")
  endif()
endforeach()
if(NOT _tzm_def_exports EQUAL 4)
  message(FATAL_ERROR "${TZM_DEF_FILE}: expected four 'name = name@bytes @ordinal' lines")
endif()
file(WRITE ${TZM_IMPORT_DEF_FILE} "${_tzm_import_def}")
file(WRITE ${TZM_DEF64_FILE} "${_tzm_def64}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TZM_DEF_FILE})

function(tzm_configure_dll target)
  if(TZM_WIN64)
    set(def ${TZM_DEF64_FILE})
  else()
    set(def ${TZM_DEF_FILE})
  endif()
  target_sources(${target} PRIVATE ${def})
  # Only the four exports of the .def: nothing is exported automatically.
  target_link_options(${target} PRIVATE "LINKER:--exclude-all-symbols" "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES PREFIX "" LINK_DEPENDS ${def})
  if(TZM_WIN64)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --input-def ${TZM_IMPORT_DEF_FILE} --dllname ZandorexTZM.dll
            --kill-at --output-lib $<TARGET_LINKER_FILE:${target}>
    COMMENT "Import library for ZandorexTZM.dll"
    VERBATIM)
endfunction()

# Test and tool programs: the host's floating-point state, and SSE2 scalar
# arithmetic for their own models so that they compute as on x86-64.
function(tzm_configure_host_program target)
  target_link_libraries(${target} PRIVATE ${TZM_HOST_LINK_OBJECTS})
  target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  # M_PI and friends, which the strict C++ mode of the Windows headers hides.
  target_compile_definitions(${target} PRIVATE _USE_MATH_DEFINES)
endfunction()

# The static library binds its exports when the program starts
# (src/dispatch/static/win32_attach.cpp); the DLL binds them in DllMain.
function(tzm_configure_static_library target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/dispatch/static/win32_attach.cpp)
  target_compile_options(${target} PRIVATE ${TZM_EXACT_FLAGS} ${TZM_FLAGS_DISPATCH})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  # C names carry a leading underscore on 32-bit Windows only.
  if(TZM_WIN64)
    target_link_options(${target} INTERFACE "LINKER:--undefined=TzmStaticLibraryAttach")
  else()
    target_link_options(${target} INTERFACE "LINKER:--undefined=_TzmStaticLibraryAttach")
  endif()
endfunction()
