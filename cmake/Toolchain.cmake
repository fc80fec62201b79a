# Build options, compiler cache, sanitizers and the flags for our own sources.

option(SOOTHGAGE_BUILD_TESTS "Build the GoogleTest suites" ON)
option(SOOTHGAGE_BUILD_BENCHMARKS "Build the benchmarks under bench/" OFF)
option(SOOTHGAGE_FFTW "JUCE's FFT on FFTW, linked statically (OFF: JUCE's built-in FFT, for comparison)" ON)
option(SOOTHGAGE_FUZZ "Build the fuzz target of the state loader (clang only; see tools/fuzz.sh)" OFF)
set(SOOTHGAGE_SANITIZER "" CACHE STRING
    "Build everything with a sanitizer: 'address,undefined' or 'thread' (empty for none)")

find_program(SOOTHGAGE_CCACHE ccache)
if(SOOTHGAGE_CCACHE)
    # JUCE stamps __DATE__/__TIME__ into a few files; without the sloppiness ccache never hits.
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros ${SOOTHGAGE_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

if(SOOTHGAGE_SANITIZER)
    add_compile_options(-fsanitize=${SOOTHGAGE_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${SOOTHGAGE_SANITIZER})
    if(SOOTHGAGE_SANITIZER MATCHES "undefined")
        # gcc leaves float-to-integer overflow out of "undefined"; the engine converts a lot.
        add_compile_options(-fsanitize=float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow)
        add_link_options(-fsanitize=float-cast-overflow)
    endif()
endif()

# The engine's arithmetic is specified to the operation: never let the compiler fuse a multiply
# and an add, and never relax IEEE semantics.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Marks files as ours: added to the target, with warnings as errors (JUCE's own files keep their
# warnings as warnings).
function(soothgage_own_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Werror")
endfunction()
