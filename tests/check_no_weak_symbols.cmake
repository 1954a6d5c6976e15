# Objects built with instruction-set flags beyond the generic class's (vector
# classes and schedules) define no weak or unique symbols: the linker keeps
# one copy of such a symbol for every caller, and a copy compiled for AVX2
# would then run on processors without it.
# -DOBJECTS=<;-list of object files> -DNM=<nm>
set(bad "")
set(checked 0)
foreach(obj IN LISTS OBJECTS)
  get_filename_component(name "${obj}" NAME)
  if(NOT name MATCHES "_(mmx|sse|sse2|ssse3|sse41|avx2|avx512|neon)\\.cpp\\.(o|obj)$")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  execute_process(COMMAND ${NM} "${obj}" OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${obj}")
  endif()
  string(REGEX MATCHALL "[^\n]* [WVu] [^\n]*" weak "${out}")
  # DW.ref.__gxx_personality_v0 (builds with exception tables, such as the
  # sanitizers') is a data word holding the personality routine's address,
  # no code.
  list(FILTER weak EXCLUDE REGEX " DW\\.ref\\.")
  if(weak)
    string(APPEND bad "${name}: ${weak}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "weak or unique symbols in instruction-set objects:\n${bad}")
endif()
message(STATUS "${checked} instruction-set objects without weak symbols")
