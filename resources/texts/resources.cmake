# Localization tables: resources/texts/<language>/*.json become ":/texts/<language>/*.json"; every JSON
# object in a language's folder is part of that language's table.
file(GLOB PARLOMAT_TEXT_TABLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/*.json)
list(SORT PARLOMAT_TEXT_TABLES)
qt_add_resources(parlomat "parlomat_texts"
    PREFIX "/texts"
    BASE ${CMAKE_CURRENT_LIST_DIR}
    FILES ${PARLOMAT_TEXT_TABLES})
