# Libraries that liblqrx links, by the part of the library that needs them.
# Each appends to LQRX_LINK_LIBS.

# pictures

# text and fonts
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
list(APPEND LQRX_LINK_LIBS PkgConfig::FREETYPE PkgConfig::FONTCONFIG PkgConfig::HARFBUZZ PkgConfig::CAIRO)

