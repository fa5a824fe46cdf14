# Each resource area (texts, pictures, flags) brings its own resources.cmake that adds to the parlomat target.
file(GLOB PARLOMAT_RESOURCE_PARTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/resources.cmake)
list(SORT PARLOMAT_RESOURCE_PARTS)
foreach(part IN LISTS PARLOMAT_RESOURCE_PARTS)
    include(${part})
endforeach()
