# Instruction-set flags per processor class. A source file belongs to the
# class its name ends with (_mmx.cpp, _sse.cpp, _sse2.cpp); every other file
# is generic. Each file gets its class's flags and no others.
#
# On x86-64 MMX, SSE and SSE2 are part of the base instruction set, so the
# flags only make the intrinsics available; on 32-bit x86 they also keep each
# class to its own instructions (the generic class uses x87 floating point).

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TZM_FLAGS_GENERIC -mno-mmx -mno-sse -mno-sse2 -mfpmath=387)
  set(TZM_FLAGS_MMX -mmmx -mno-sse -mno-sse2 -mfpmath=387)
  set(TZM_FLAGS_SSE -mmmx -msse -mno-sse2 -mfpmath=387)
  set(TZM_FLAGS_SSE2 -mmmx -msse -msse2 -mfpmath=387)
else()
  set(TZM_FLAGS_GENERIC "")
  set(TZM_FLAGS_MMX -mmmx)
  set(TZM_FLAGS_SSE -mmmx -msse)
  set(TZM_FLAGS_SSE2 -mmmx -msse -msse2)
endif()

function(tzm_apply_class_flags sources)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "_sse2$")
      set(flags ${TZM_FLAGS_SSE2})
    elseif(name MATCHES "_sse$")
      set(flags ${TZM_FLAGS_SSE})
    elseif(name MATCHES "_mmx$")
      set(flags ${TZM_FLAGS_MMX})
    else()
      set(flags ${TZM_FLAGS_GENERIC})
    endif()
    if(flags)
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
  endforeach()
endfunction()
