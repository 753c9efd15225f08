# The tests of the Windows build, run under Wine (scripts/test-windows.sh sets
# CMAKE_CROSSCOMPILING_EMULATOR): the tests that run only on Windows
# (tests/windows/test_*.cpp), the unit tests shared with Linux that depend on
# nothing of POSIX, and the checks of both DLLs' export and import tables.
find_package(GTest REQUIRED)
include(GoogleTest)
set(LQRX_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests)

# The test program and its port libraries in a folder of their own, apart
# from lqrx.dll and lqrxport.dll: the tests load those by their paths, and a
# test of the port library's search finds no lqrxport.dll beside the program.
set(LQRX_WINDOWS_TEST_BIN ${CMAKE_BINARY_DIR}/tests)

# The port library the tests load: it records what the library hands it.
add_library(recording_port SHARED ${LQRX_TESTS_DIR}/support/recording_port.cpp)
target_include_directories(recording_port PUBLIC ${LQRX_TESTS_DIR}/support ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(recording_port PRIVATE RECPORT_BUILDING LQRX_PORT_BUILDING)
# A port library that lacks a function.
add_library(incomplete_port SHARED ${LQRX_TESTS_DIR}/support/incomplete_port.cpp)
target_include_directories(incomplete_port PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(incomplete_port PRIVATE LQRX_PORT_BUILDING)
foreach(port recording_port incomplete_port)
  set_target_properties(${port} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${LQRX_WINDOWS_TEST_BIN})
  if(LQRX_WINDOWS_BITS EQUAL 32)
    target_link_options(${port} PRIVATE -Wl,--kill-at)
  endif()
endforeach()

add_library(lqrx_test_support STATIC ${LQRX_TESTS_DIR}/support/fixture.cpp ${LQRX_TESTS_DIR}/support/main.cpp
            ${LQRX_TESTS_DIR}/support/pictures.cpp)
target_link_libraries(lqrx_test_support PUBLIC lqrx_static recording_port GTest::gtest)
target_compile_definitions(lqrx_test_support PRIVATE RECPORT_PATH="$<TARGET_FILE:recording_port>")
target_include_directories(lqrx_test_support PUBLIC ${LQRX_TESTS_DIR}/support)

# The unit tests of tests/ that need nothing of POSIX (FIFOs, links, pipes,
# fork, sockets, /tmp; odd_files.h has a Windows side), the virtual printer, zint, libpng or the Linux port
# library, and expect no host-drawn pictures or POSIX error texts; the rest
# stay Linux-only (tests/windows/ has the Windows side of those).
set(LQRX_SHARED_TESTS
    test_barcode test_buffers test_devices test_line test_lines test_open_close test_pcx test_port_text
    test_read_to_end test_registry test_settings test_symbols test_symbols_qr_datamatrix_rss test_system
    test_text test_forms test_printing test_chinese_font test_message_details test_jobs)
set(LQRX_WINDOWS_TEST_SOURCES "")
foreach(name IN LISTS LQRX_SHARED_TESTS)
  list(APPEND LQRX_WINDOWS_TEST_SOURCES ${LQRX_TESTS_DIR}/${name}.cpp)
endforeach()
file(GLOB LQRX_WINDOWS_ONLY_TESTS CONFIGURE_DEPENDS ${LQRX_TESTS_DIR}/windows/test_*.cpp)
list(APPEND LQRX_WINDOWS_TEST_SOURCES ${LQRX_WINDOWS_ONLY_TESTS})
add_executable(lqrx_windows_tests ${LQRX_WINDOWS_TEST_SOURCES})
set_target_properties(lqrx_windows_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LQRX_WINDOWS_TEST_BIN})
target_link_libraries(lqrx_windows_tests PRIVATE lqrx_test_support lqrxport_text ws2_32)  # ws2_32: the loopback printer
target_compile_definitions(lqrx_windows_tests PRIVATE
  LQRX_TEST_DATA="${LQRX_TESTS_DIR}/data"
  LQRX_GENERATED_INCLUDE_DIR="${LQRX_GENERATED_INCLUDE_DIR}"
  INCOMPLETE_PORT_PATH="$<TARGET_FILE:incomplete_port>"
  LQRX_DLL_PATH="$<TARGET_FILE:lqrx>")
add_dependencies(lqrx_windows_tests incomplete_port lqrx)
if(TARGET lqrxport)
  target_compile_definitions(lqrx_windows_tests PRIVATE LQRXPORT_PATH="$<TARGET_FILE:lqrxport>")
  add_dependencies(lqrx_windows_tests lqrxport)
endif()
# (Discovery runs the program under Wine too, which takes a moment. On two
# busy cores a network test of a new Wine prefix took 80 s once: the bound
# only stops a test that never ends.)
gtest_discover_tests(lqrx_windows_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 240)
# Wine takes a program's interface language and ANSI code page from the
# locale it starts in: the platform tests once more in Traditional and in
# Simplified Chinese (messages in 1028 and 2052, code pages 950 and 936).
foreach(run zh_TW.UTF-8=1028 zh_CN.UTF-8=2052)
  string(REPLACE "=" ";" run ${run})
  list(GET run 0 locale)
  list(GET run 1 language)
  add_test(NAME platform_win32_in_${language} COMMAND lqrx_windows_tests --gtest_filter=Win32Platform.*)
  set_tests_properties(platform_win32_in_${language} PROPERTIES TIMEOUT 90
                       ENVIRONMENT "LC_ALL=${locale};LQRX_TEST_UI_LANGUAGE=${language}")
endforeach()

# Both DLLs' export tables against their lists, and their imports.
add_test(NAME lqrx_dll_tables
         COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:lqrx> -DLIST=${PROJECT_SOURCE_DIR}/src/lqrx.exports
                 -DBITS=${LQRX_WINDOWS_BITS} -DOBJDUMP=${CMAKE_OBJDUMP}
                 -P ${LQRX_TESTS_DIR}/windows/check_dll_tables.cmake)
if(TARGET lqrxport)
  add_test(NAME lqrxport_dll_tables
           COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:lqrxport>
                   -DLIST=${PROJECT_SOURCE_DIR}/src/port/lqrxport.exports
                   -DBITS=${LQRX_WINDOWS_BITS} -DOBJDUMP=${CMAKE_OBJDUMP}
                   -P ${LQRX_TESTS_DIR}/windows/check_dll_tables.cmake)
endif()

# The C host prints its label through both DLLs, in a folder of its own; the
# C# and Visual Basic declarations match the list of exports.
if(TARGET windows_host)
  set(LQRX_HOST_RUN ${CMAKE_BINARY_DIR}/host-run)
  file(MAKE_DIRECTORY ${LQRX_HOST_RUN})
  add_test(NAME windows_c_host COMMAND windows_host WORKING_DIRECTORY ${LQRX_HOST_RUN})
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The serial-line tests once more, with COM5 of the Wine prefix mapped to a
# pseudo-terminal that sends every byte back (alone: the mapping is the
# prefix's).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_serial_line
           COMMAND Python3::Interpreter ${LQRX_TESTS_DIR}/windows/pty_echo.py --port COM5 --
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:lqrx_windows_tests> --gtest_filter=SerialPortTest.*)
  set_tests_properties(windows_serial_line PROPERTIES RUN_SERIAL TRUE TIMEOUT 120)
endif()
add_test(NAME windows_declarations
         COMMAND Python3::Interpreter ${LQRX_TESTS_DIR}/windows/check_declarations.py
                 ${PROJECT_SOURCE_DIR}/src/lqrx.exports ${PROJECT_SOURCE_DIR}/examples/windows/Lqrx.cs
                 ${PROJECT_SOURCE_DIR}/examples/windows/Lqrx.vb)

# A client linked with the import library (beside the DLL, so that it loads it).
add_executable(import_client ${LQRX_TESTS_DIR}/windows/import_client.cpp)
target_link_libraries(import_client PRIVATE lqrx)
set_target_properties(import_client PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME windows_import_library COMMAND import_client)
