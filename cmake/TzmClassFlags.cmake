# Instruction-set flags per processor class and schedule. A source file
# belongs to the class its name ends with (_mmx.cpp, _sse.cpp, _sse2.cpp);
# every other file is generic. Each file gets its class's flags and no others.
#
# Schedules (several instruction-set forms of one class's arithmetic) are
# files named <routine>_<class>_<isa>.cpp, in the namespace <class>_<isa>:
# the last suffix chooses the flags (_sse2, _ssse3, _sse41, _avx2, _avx512 on
# x86; _neon on aarch64, which needs none), the class is the one whose bytes
# the file gives. yuv420_generic_avx2.cpp is the generic class's colour
# conversion in AVX2 instructions. No schedule gets -mfma: the arithmetic is
# written without fused multiply-adds, and they must not appear.
#
# On x86-64 MMX, SSE and SSE2 are part of the base instruction set, so the
# flags only make the intrinsics available. On 32-bit x86 they also keep each
# class to the processors it is bound on:
# - generic: any processor, even one without CPUID; plain 386 instructions and
#   the x87 unit.
# - mmx: family-6 processors with MMX, so the P6 base set (cmov, fcomi) plus
#   MMX, and no SSE additions to MMX (pshufw, pavgb, ...).
# - sse: P6 plus MMX and SSE; scalar float arithmetic in SSE registers, double
#   arithmetic on the x87 unit.
# - sse2: P6 plus MMX, SSE, SSE2; all scalar float and double arithmetic in SSE
#   registers, as on x86-64.
# Float and double results must equal the x86-64 build's. The x87 unit runs
# with 53-bit precision (the state Windows gives a process), so each double
# +, -, * and / is rounded exactly as in SSE2 as long as its result lies in
# the range of normal doubles (x87 registers have a wider exponent, so an
# overflow or a subnormal result would not be rounded as a double). A float
# result kept in an x87 register would carry excess precision, and the C++
# front end does not implement -fexcess-precision=standard; explicit
# conversions to float are rounded through memory anyway (without
# -funsafe-math-optimizations), and a double rounded to 53 bits and then to
# 24 gives the correctly rounded float for +, -, *, / and sqrt.
#
# So the x87 classes (generic, mmx) store every float and double variable to
# memory (-ffloat-store), except in the files of TZM_X87_REGISTER_SOURCES:
# per-pixel kernels that do no float arithmetic (floats are only loaded,
# converted explicitly and stored) and whose doubles are shown, in the file,
# to stay in the normal range. There the stores would only cost time. The
# SSE class keeps its doubles in x87 registers everywhere (no -ffloat-store);
# its double arithmetic is in the same kernels.
set(TZM_X87_REGISTER_SOURCES cubic_rows_generic super_rows_generic super_rows_mmx)

# The vector classes exist only for x86 targets; elsewhere the library is the
# generic class alone (tzm_filter_class_sources leaves the other files out).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|[aA][mM][dD]64|i[3-6]86|[xX]86)$")
  set(TZM_X86 ON)
else()
  set(TZM_X86 OFF)
endif()

if(NOT TZM_X86)
  set(TZM_FLAGS_GENERIC "")
  set(TZM_FLAGS_DISPATCH "")
  set(TZM_FLAGS_MMX "")
  set(TZM_FLAGS_SSE "")
  set(TZM_FLAGS_SSE2 "")
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_tzm_tune -mtune=generic)
  set(TZM_FLAGS_GENERIC -march=i386 ${_tzm_tune} -mno-mmx -mno-sse -mno-sse2 -mfpmath=387
      -ffloat-store)
  # The dispatch layer does no floating-point arithmetic. Storing floats would make the
  # exports copy their double arguments through the x87 unit instead of
  # jumping straight to the implementation.
  set(TZM_FLAGS_DISPATCH -march=i386 ${_tzm_tune} -mno-mmx -mno-sse -mno-sse2 -mfpmath=387)
  set(TZM_FLAGS_MMX -march=pentium2 ${_tzm_tune} -mmmx -mno-sse -mno-sse2 -mfpmath=387
      -ffloat-store)
  set(TZM_FLAGS_SSE -march=pentium3 ${_tzm_tune} -mmmx -msse -mno-sse2 -mfpmath=sse)
  set(TZM_FLAGS_SSE2 -march=pentium4 ${_tzm_tune} -mmmx -msse -msse2 -mfpmath=sse)
  set(TZM_FLAGS_SSSE3 ${TZM_FLAGS_SSE2} -msse3 -mssse3)
  set(TZM_FLAGS_SSE41 ${TZM_FLAGS_SSSE3} -msse4.1)
  set(TZM_FLAGS_AVX2 ${TZM_FLAGS_SSE2} -mavx2 -mno-fma)
  set(TZM_FLAGS_AVX512 ${TZM_FLAGS_AVX2} -mavx512f -mavx512bw -mavx512vl)
else()
  set(TZM_FLAGS_GENERIC "")
  set(TZM_FLAGS_DISPATCH "")
  set(TZM_FLAGS_MMX -mmmx)
  set(TZM_FLAGS_SSE -mmmx -msse)
  set(TZM_FLAGS_SSE2 -mmmx -msse -msse2)
  set(TZM_FLAGS_SSSE3 ${TZM_FLAGS_SSE2} -msse3 -mssse3)
  set(TZM_FLAGS_SSE41 ${TZM_FLAGS_SSSE3} -msse4.1)
  set(TZM_FLAGS_AVX2 ${TZM_FLAGS_SSE2} -mavx2 -mno-fma)
  set(TZM_FLAGS_AVX512 ${TZM_FLAGS_AVX2} -mavx512f -mavx512bw -mavx512vl)
endif()

function(tzm_apply_class_flags sources)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "_avx512$")
      set(flags ${TZM_FLAGS_AVX512})
    elseif(name MATCHES "_avx2$")
      set(flags ${TZM_FLAGS_AVX2})
    elseif(name MATCHES "_sse41$")
      set(flags ${TZM_FLAGS_SSE41})
    elseif(name MATCHES "_ssse3$")
      set(flags ${TZM_FLAGS_SSSE3})
    elseif(name MATCHES "_neon$")
      set(flags "")
    elseif(name MATCHES "_sse2$")
      set(flags ${TZM_FLAGS_SSE2})
    elseif(name MATCHES "_sse$")
      set(flags ${TZM_FLAGS_SSE})
    elseif(name MATCHES "_mmx$")
      set(flags ${TZM_FLAGS_MMX})
    elseif(src MATCHES "/src/dispatch/")
      set(flags ${TZM_FLAGS_DISPATCH})
    else()
      set(flags ${TZM_FLAGS_GENERIC})
    endif()
    if(name IN_LIST TZM_X87_REGISTER_SOURCES)
      list(REMOVE_ITEM flags -ffloat-store)
    endif()
    if(flags)
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
  endforeach()
endfunction()

# Off x86 the files of the vector classes and x86 schedules are not built;
# the NEON schedules only for aarch64.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(TZM_AARCH64 ON)
else()
  set(TZM_AARCH64 OFF)
endif()
function(tzm_filter_class_sources var)
  set(sources ${${var}})
  if(NOT TZM_X86)
    list(FILTER sources EXCLUDE REGEX "_(mmx|sse|sse2|ssse3|sse41|avx2|avx512)\\.cpp$")
  endif()
  if(NOT TZM_AARCH64)
    list(FILTER sources EXCLUDE REGEX "_neon\\.cpp$")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()
