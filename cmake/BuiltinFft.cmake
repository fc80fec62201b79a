# JUCE's DSP module once more, on its built-in FFT, for tools that compare it with the FFTW build.
#
# soothgage_add_builtin_fft_objects(<name> <shared code target>) compiles juce_dsp.cpp with exactly
# the shared code's settings, less JUCE_DSP_USE_STATIC_FFTW. An executable that links <name> gets
# these objects ahead of the shared code's library, so the linker takes the FFT from them and never
# pulls the shared code's own (FFTW) juce_dsp object: the same processor on the other FFT, without
# compiling everything twice. Were both ever pulled, the link would fail on their duplicate
# definitions rather than mix them.
function(soothgage_add_builtin_fft_objects name shared_code)
    add_library(${name} OBJECT ${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp)

    set(definitions "$<TARGET_PROPERTY:${shared_code},COMPILE_DEFINITIONS>")
    set_target_properties(${name} PROPERTIES
        COMPILE_DEFINITIONS "$<FILTER:${definitions},EXCLUDE,^JUCE_DSP_USE_STATIC_FFTW>"
        INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${shared_code},INCLUDE_DIRECTORIES>"
        COMPILE_OPTIONS "$<TARGET_PROPERTY:${shared_code},COMPILE_OPTIONS>")

    foreach(property POSITION_INDEPENDENT_CODE C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
        get_target_property(value ${shared_code} ${property})
        if(NOT value STREQUAL "value-NOTFOUND")
            set_target_properties(${name} PROPERTIES ${property} ${value})
        endif()
    endforeach()
endfunction()
