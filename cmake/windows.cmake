# The Windows build: lqrx.dll and the port library lqrxport.dll, each with an
# import library for MinGW clients, and the tests that run under Wine.
# Included from CMakeLists.txt when WIN32 (cross-compiled with
# cmake/toolchain-mingw-i686.cmake or cmake/toolchain-mingw-x86_64.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/exports.cmake)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(LQRX_WINDOWS_BITS 32)
else()
  set(LQRX_WINDOWS_BITS 64)
endif()
if(NOT CMAKE_DLLTOOL)
  find_program(CMAKE_DLLTOOL NAMES ${LQRX_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
endif()
if(NOT CMAKE_OBJDUMP)
  find_program(CMAKE_OBJDUMP NAMES ${LQRX_MINGW_TRIPLE}-objdump objdump REQUIRED)
endif()

# The Windows code is kept free of warnings: scripts/test-windows.sh builds
# the libraries with every warning an error.
option(LQRX_WINDOWS_WERROR "Build the Windows libraries with warnings as errors" OFF)
if(LQRX_WINDOWS_WERROR)
  set(LQRX_LIBRARY_WARNINGS ${LQRX_LIBRARY_WARNINGS} -Werror)
endif()

# Windows 7 and later; the headers' min and max macros out of the way of std::min.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)

# The library's code, built once and linked both as the DLL and as a static
# archive that the tests use to reach its internals.
file(GLOB_RECURSE LQRX_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/frame/*.cpp
     ${PROJECT_SOURCE_DIR}/src/commands/*.cpp
     ${PROJECT_SOURCE_DIR}/src/graphics/*.cpp
     ${PROJECT_SOURCE_DIR}/src/symbols/*.cpp
     ${PROJECT_SOURCE_DIR}/src/text/*.cpp)
file(GLOB LQRX_PLATFORM_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/platform/*.cpp
     ${PROJECT_SOURCE_DIR}/src/platform/win32/*.cpp)
list(APPEND LQRX_SOURCES ${LQRX_PLATFORM_SOURCES})
add_library(lqrx_objects OBJECT ${LQRX_SOURCES})
target_include_directories(lqrx_objects PUBLIC
  ${PROJECT_SOURCE_DIR}/include ${LQRX_GENERATED_INCLUDE_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(lqrx_objects PRIVATE LQRX_BUILDING)
target_compile_options(lqrx_objects PRIVATE ${LQRX_LIBRARY_WARNINGS})
# The per-pixel loops of the picture conversion are written to be vectorised.
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/raster.cpp
                            ${PROJECT_SOURCE_DIR}/src/graphics/mono.cpp
                            ${PROJECT_SOURCE_DIR}/src/graphics/pcx.cpp
                            TARGET_DIRECTORY lqrx_objects PROPERTIES COMPILE_OPTIONS "-O3")
set(LQRX_WINDOWS_LIBS user32 gdi32 kernel32)
target_link_libraries(lqrx_objects PUBLIC ${LQRX_WINDOWS_LIBS})

# Makes <target>'s module-definition file from the list of exports, links by
# it (32-bit: --kill-at, so the stdcall names go out undecorated) and replaces
# the linker's import library with dlltool's, which MinGW clients link by the
# decorated names (dlltool -k on 32-bit).
function(lqrx_windows_exports target list dll)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  lqrx_write_def(${list} ${LQRX_WINDOWS_BITS} ${dll} ${def})
  target_sources(${target} PRIVATE ${def})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
  set(kill "")
  if(LQRX_WINDOWS_BITS EQUAL 32)
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    set(kill -k)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} ${kill} --input-def ${def} --dllname ${dll}
            --output-lib $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()

add_library(lqrx SHARED $<TARGET_OBJECTS:lqrx_objects>)
set_target_properties(lqrx PROPERTIES OUTPUT_NAME lqrx PREFIX "")
target_link_libraries(lqrx PRIVATE ${LQRX_WINDOWS_LIBS})
target_include_directories(lqrx PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${LQRX_GENERATED_INCLUDE_DIR}>)
lqrx_windows_exports(lqrx ${PROJECT_SOURCE_DIR}/src/lqrx.exports lqrx.dll)
add_library(lqrx::lqrx ALIAS lqrx)

add_library(lqrx_static STATIC $<TARGET_OBJECTS:lqrx_objects>)
target_link_libraries(lqrx_static PUBLIC lqrx_objects)
target_compile_definitions(lqrx_static INTERFACE LQRX_STATIC)

# The port library's readers of outside texts, a static part of their own
# (the tests link it too), and the DLL when its Windows side is there: that,
# the C interface and the code every port shares on every host.
add_library(lqrxport_text STATIC ${PROJECT_SOURCE_DIR}/src/port/printer_text.cpp)
target_include_directories(lqrxport_text PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
target_compile_options(lqrxport_text PRIVATE ${LQRX_LIBRARY_WARNINGS})
# Its C interface and the host-neutral code are shared with the POSIX port.
file(GLOB LQRXPORT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/port/win32/*.cpp)
if(LQRXPORT_SOURCES)
  add_library(lqrxport SHARED ${LQRXPORT_SOURCES} ${PROJECT_SOURCE_DIR}/src/port/exports.cpp
              ${PROJECT_SOURCE_DIR}/src/port/port_common.cpp)
  set_target_properties(lqrxport PROPERTIES OUTPUT_NAME lqrxport PREFIX "")
  target_include_directories(lqrxport PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(lqrxport PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_compile_definitions(lqrxport PRIVATE LQRX_PORT_BUILDING)
  target_compile_options(lqrxport PRIVATE ${LQRX_LIBRARY_WARNINGS})
  target_link_libraries(lqrxport PRIVATE lqrxport_text ws2_32 winspool setupapi user32 kernel32)
  lqrx_windows_exports(lqrxport ${PROJECT_SOURCE_DIR}/src/port/lqrxport.exports lqrxport.dll)
  add_library(lqrx::lqrxport ALIAS lqrxport)
endif()

# Installed as a Windows application takes it: the DLLs in bin/, the import
# libraries and module-definition files in lib/, the headers in include/.
set(LQRX_WINDOWS_INSTALL lqrx)
if(TARGET lqrxport)
  list(APPEND LQRX_WINDOWS_INSTALL lqrxport)
endif()
install(TARGETS ${LQRX_WINDOWS_INSTALL}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(target IN LISTS LQRX_WINDOWS_INSTALL)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/include/lqrx.h ${PROJECT_SOURCE_DIR}/include/lqrx_port.h
              ${LQRX_GENERATED_INCLUDE_DIR}/lqrx_version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(LQRX_BUILD_EXAMPLES)
  add_subdirectory(${PROJECT_SOURCE_DIR}/examples/windows ${CMAKE_BINARY_DIR}/examples/windows)
endif()
if(LQRX_BUILD_TESTS)
  enable_testing()
  include(${CMAKE_CURRENT_LIST_DIR}/windows_tests.cmake)
  # The differential test: its program beside the DLLs, and the comparison of
  # what it writes under Wine with what the Linux build's program writes.
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows/differential ${PROJECT_BINARY_DIR}/tests/windows/differential)
endif()
