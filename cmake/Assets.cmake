# The artwork and fonts compiled into the panel, as the BinaryData resources the editor reads.

# Checks every font that tools/fetch_fonts.sh fetched against the SHA-256 pinned in
# assets/fonts/fonts.lock and copies it under the file name that gives its resource name. A missing
# or altered font stops the configure step: the panel must never fall back to another typeface
# without anyone noticing.
function(soothgage_verified_fonts out_var)
    set(lock ${PROJECT_SOURCE_DIR}/assets/fonts/fonts.lock)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lock})
    file(STRINGS ${lock} entries REGEX "^[^#]*[^# \t]")

    set(fonts)
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "[ \t]+" ";" fields "${entry}")
        list(GET fields 0 resource_file)
        list(GET fields 2 member)
        list(GET fields 3 pinned_sum)
        get_filename_component(fetched_name ${member} NAME)
        set(fetched ${PROJECT_SOURCE_DIR}/third_party/fonts/${fetched_name})

        if(NOT EXISTS ${fetched})
            message(FATAL_ERROR "The font third_party/fonts/${fetched_name} is missing. Run tools/setup.sh, "
                "which fetches the pinned fonts, then configure again.")
        endif()
        file(SHA256 ${fetched} sum)
        if(NOT sum STREQUAL pinned_sum)
            message(FATAL_ERROR "The font third_party/fonts/${fetched_name} has SHA-256 ${sum}, but "
                "assets/fonts/fonts.lock pins ${pinned_sum}. Run tools/setup.sh, which fetches the pinned "
                "file again, then configure again.")
        endif()

        # configure_file also re-runs the configure step (and so this check) when the file changes.
        set(embedded ${CMAKE_CURRENT_BINARY_DIR}/fonts/${resource_file})
        configure_file(${fetched} ${embedded} COPYONLY)
        list(APPEND fonts ${embedded})
    endforeach()

    set(${out_var} ${fonts} PARENT_SCOPE)
endfunction()

# soothgage_add_assets(<target> <files...>): the files as a BinaryData library.
function(soothgage_add_assets target)
    juce_add_binary_data(${target} NAMESPACE BinaryData HEADER_NAME BinaryData.h SOURCES ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    # JUCE 7.0.5 regenerates the resources only when the list of files changes; an edited SVG or
    # a refetched font must rebuild them too.
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp)
    add_custom_command(OUTPUT ${generated} APPEND DEPENDS ${ARGN})
endfunction()
