# Disassembles the shared library with OBJDUMP and fails on any fused
# multiply-add instruction of the target (PROCESSOR): the library is built
# without contraction, because a fused multiply-add rounds once where the
# code rounds twice and would change float results.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIB}
                OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIB}")
endif()
if(PROCESSOR MATCHES "^(aarch64|arm64)")
  # Scalar fmadd/fmsub/fnmadd/fnmsub, vector fmla/fmls (by element too),
  # the widening half-precision forms, and the SVE forms.
  set(fused "^(fn?madd|fn?msub|fn?mla|fn?mls|fmlal2?|fmlsl2?|bfmlal[bt]?|fn?mad|fn?msb)$")
elseif(PROCESSOR MATCHES "^s390")
  set(fused "^(m[as][de]br?|[vw]fn?m[as][ds]?b?)$")
else()
  set(fused "^(v?fn?m(add|sub)[0-9]*[ps][sd]|vfmaddsub.*|vfmsubadd.*)$")
endif()
string(REGEX MATCHALL "\n *[0-9a-f]+:\t[a-z0-9.]+" insns "${out}")
set(found "")
foreach(insn IN LISTS insns)
  string(REGEX REPLACE "^\n *[0-9a-f]+:\t" "" mnemonic "${insn}")
  if(mnemonic MATCHES "${fused}")
    list(APPEND found ${mnemonic})
  endif()
endforeach()
list(LENGTH insns count)
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "fused multiply-add instructions in ${LIB}: ${found}")
endif()
message(STATUS "${count} instructions, none a fused multiply-add")
