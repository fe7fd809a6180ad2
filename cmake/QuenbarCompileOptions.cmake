# Warnings as errors for the project's own code, and the sanitizer switch.
add_library(quenbar_warnings INTERFACE)
target_compile_options(quenbar_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wcast-align
  -Wnon-virtual-dtor -Woverloaded-virtual -Wdouble-promotion -Werror)

option(QUENBAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUENBAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# quenbar_isa_sources(AVX2 <files> SSE2 <files>): the options of the files that hold one
# instruction set's loops, which are wider than the build's baseline (SSE2 on i686) and chosen at
# run time from the processor's features. Fused multiply-adds only where the code asks for them:
# the FFT's in-place and out-of-place paths share their arithmetic but not their inlining and must
# agree to the bit, and the module's outputs are held to recorded digests.
function(quenbar_isa_sources)
  cmake_parse_arguments(ISA "" "" "AVX2;SSE2" ${ARGN})
  set(avx2_options -mavx2 -mfma -ffp-contract=off)
  set(sse2_options "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # 32-bit Windows callers keep the stack only 4-byte aligned; vector spills need more.
    list(APPEND avx2_options -mstackrealign)
    list(APPEND sse2_options -mstackrealign)
  endif()
  if(ISA_AVX2)
    set_source_files_properties(${ISA_AVX2} PROPERTIES COMPILE_OPTIONS "${avx2_options}")
  endif()
  if(ISA_SSE2 AND sse2_options)
    set_source_files_properties(${ISA_SSE2} PROPERTIES COMPILE_OPTIONS "${sse2_options}")
  endif()
endfunction()
