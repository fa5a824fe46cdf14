# Flags: each resource name of flags.txt becomes ":/flags/<name>", its drawing copied at configure time
# from the iso-flags-svg package or from own/. A missing drawing stops the configure with a message.
set(PARLOMAT_FLAG_DRAWINGS /usr/share/iso-flags-svg/country-4x3 CACHE PATH
    "Folder of the iso-flags-svg drawings (<code>.svg, 4:3)")
set(_flags_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT EXISTS ${PARLOMAT_FLAG_DRAWINGS}/de.svg)
    message(FATAL_ERROR
        "Flag drawings not found in ${PARLOMAT_FLAG_DRAWINGS}. Install the Debian package iso-flags-svg "
        "(scripts/deps.sh does) or set PARLOMAT_FLAG_DRAWINGS to its country-4x3 folder.")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_flags_dir}/flags.txt)
file(STRINGS ${_flags_dir}/flags.txt _flag_lines ENCODING UTF-8)
set(_flag_files "")
foreach(_line IN LISTS _flag_lines)
    if(_line STREQUAL "" OR _line MATCHES "^#")
        continue()
    endif()
    if(NOT _line MATCHES "^([A-Z][A-Z][A-Z]70) ([a-z][a-z]|own)$")
        message(FATAL_ERROR "flags.txt: cannot read the line \"${_line}\"")
    endif()
    set(_name ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 STREQUAL "own")
        set(_drawing ${_flags_dir}/own/${_name}.svg)
    else()
        set(_drawing ${PARLOMAT_FLAG_DRAWINGS}/${CMAKE_MATCH_2}.svg)
    endif()
    if(NOT EXISTS ${_drawing})
        message(FATAL_ERROR "Flag ${_name}: drawing ${_drawing} not found (is iso-flags-svg installed?)")
    endif()
    set(_copy ${CMAKE_BINARY_DIR}/resources/flags/${_name}.svg)
    configure_file(${_drawing} ${_copy} COPYONLY)
    set_source_files_properties(${_copy} PROPERTIES QT_RESOURCE_ALIAS ${_name})
    list(APPEND _flag_files ${_copy})
endforeach()

list(LENGTH _flag_files _flag_count)
if(NOT _flag_count EQUAL 248)
    message(FATAL_ERROR "flags.txt lists ${_flag_count} flags, expected 248")
endif()
qt_add_resources(parlomat "parlomat_flags" PREFIX "/flags" BASE ${CMAKE_BINARY_DIR}/resources/flags
    FILES ${_flag_files})
