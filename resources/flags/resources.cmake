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

# Small rasters of every flag as ":/flags/thumbs/<name>.png": list rows draw flags 16 points high (21 wide
# for a 4:3 flag, in a 27 × 16 row picture), and decoding a thumbnail there is far cheaper than parsing the
# full drawing. 4× the row height covers the usual device pixel ratios; larger requests still render the
# drawing.
set(PARLOMAT_FLAG_THUMBNAIL_HEIGHT 64)
add_executable(parlomat_flagthumbs ${CMAKE_SOURCE_DIR}/tools/flagthumbs.cpp)
target_compile_options(parlomat_flagthumbs PRIVATE -Wall -Wextra)
target_include_directories(parlomat_flagthumbs PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(parlomat_flagthumbs PRIVATE Qt6::Gui Qt6::Svg)
set(_thumbs_dir ${CMAKE_BINARY_DIR}/resources/flags/thumbs)
set(_thumb_files "")
foreach(_copy IN LISTS _flag_files)
    get_filename_component(_name ${_copy} NAME_WE)
    set(_thumb ${_thumbs_dir}/${_name}.png)
    set_source_files_properties(${_thumb} PROPERTIES QT_RESOURCE_ALIAS thumbs/${_name}.png GENERATED TRUE)
    list(APPEND _thumb_files ${_thumb})
endforeach()
# Runs headless; a sanitizer build's leak report on exit would only fail the build.
add_custom_command(
    OUTPUT ${_thumb_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
        $<TARGET_FILE:parlomat_flagthumbs> ${PARLOMAT_FLAG_THUMBNAIL_HEIGHT} ${_thumbs_dir} ${_flag_files}
    DEPENDS parlomat_flagthumbs ${_flag_files} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Rendering flag thumbnails"
    VERBATIM)
qt_add_resources(parlomat "parlomat_flag_thumbs" PREFIX "/flags" BASE ${CMAKE_BINARY_DIR}/resources/flags
    FILES ${_thumb_files})
