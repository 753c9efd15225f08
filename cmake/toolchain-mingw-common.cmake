# What both MinGW-w64 toolchain files share: the -posix thread model's compilers
# (its libstdc++ has std::mutex and std::thread) of LQRX_MINGW_TRIPLE.
set(CMAKE_C_COMPILER ${LQRX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LQRX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LQRX_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${LQRX_MINGW_TRIPLE}-dlltool)
set(CMAKE_OBJDUMP ${LQRX_MINGW_TRIPLE}-objdump)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${LQRX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime (libgcc, libstdc++, winpthreads) is linked in, so what is built
# imports only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
