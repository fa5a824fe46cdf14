# The About window's QR code comes from libqrencode.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(parlomat PRIVATE PkgConfig::QRENCODE)
