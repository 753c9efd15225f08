# Libraries that the default port library links (target lqrxport).

# ports
# libcups for print queues; the Avahi headers only (libavahi-client is
# loaded at run time when it is there).
# (Debian's libcups2-dev has no pkg-config file: CMake's FindCups finds it.)
find_package(Cups REQUIRED)
pkg_check_modules(AVAHI_CLIENT REQUIRED avahi-client)
target_link_libraries(lqrxport PRIVATE Cups::Cups ${CMAKE_DL_LIBS})
target_include_directories(lqrxport PRIVATE ${AVAHI_CLIENT_INCLUDE_DIRS})

