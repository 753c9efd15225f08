# Libraries that liblqrx links, by the part of the library that needs them.
# Each appends to LQRX_LINK_LIBS.

# pictures
# The per-pixel loops of the picture conversion are written to be vectorised.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/platform/raster.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/src/graphics/mono.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/src/graphics/pcx.cpp
                            TARGET_DIRECTORY lqrx_objects PROPERTIES COMPILE_OPTIONS "-O3")

# text and fonts

