# Libraries that liblqrx links, by the part of the library that needs them.
# Each appends to LQRX_LINK_LIBS.

# pictures
# The per-pixel loops of the picture conversion are written to be vectorised.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/platform/raster.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/src/graphics/mono.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/src/graphics/pcx.cpp
                            TARGET_DIRECTORY lqrx_objects PROPERTIES COMPILE_OPTIONS "-O3")

# text and fonts
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
list(APPEND LQRX_LINK_LIBS PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::HARFBUZZ PkgConfig::CAIRO
     PkgConfig::FRIBIDI)

