# Sets TZM_VERSION_FROM_HEADER from the version macros of include/tzm/tzm.h.
# The release number is kept in the public header, which works without a
# build; the project version, and from it the package version file, the
# soname and the pkg-config file, come from there.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/tzm/tzm.h _tzm_version_lines
     REGEX "^#define TZM_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(_tzm_part MAJOR MINOR PATCH STRING)
  set(_tzm_version_${_tzm_part} "")
  foreach(_tzm_line IN LISTS _tzm_version_lines)
    if(_tzm_line MATCHES "^#define TZM_VERSION_${_tzm_part} \"?([0-9.]+)\"?$")
      set(_tzm_version_${_tzm_part} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
set(TZM_VERSION_FROM_HEADER ${_tzm_version_MAJOR}.${_tzm_version_MINOR}.${_tzm_version_PATCH})
if(NOT TZM_VERSION_FROM_HEADER MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$"
   OR NOT _tzm_version_STRING STREQUAL TZM_VERSION_FROM_HEADER)
  message(FATAL_ERROR "include/tzm/tzm.h: TZM_VERSION_MAJOR/MINOR/PATCH (${TZM_VERSION_FROM_HEADER}) "
                      "and TZM_VERSION_STRING (${_tzm_version_STRING}) disagree or are missing")
endif()
