# Interface pictures (our own drawings), each under ":/pictures/<name>" with the name's letter case.
file(GLOB _picture_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.svg)
foreach(_file IN LISTS _picture_files)
    get_filename_component(_name ${_file} NAME_WE)
    set_source_files_properties(${_file} PROPERTIES QT_RESOURCE_ALIAS ${_name})
endforeach()
qt_add_resources(parlomat "parlomat_pictures" PREFIX "/pictures" BASE ${CMAKE_CURRENT_LIST_DIR}
    FILES ${_picture_files})
