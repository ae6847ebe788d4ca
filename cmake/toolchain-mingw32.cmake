# Cross-building for 32-bit Windows with Debian's mingw-w64.
#
# The -posix compilers: with the win32 thread model std::thread and
# std::mutex do not exist in GCC 12. -static: the program and the DLLs then
# need no libgcc, libstdc++ or winpthread DLL beside them, only system DLLs.
# -msse2 -mfpmath=sse: x87 arithmetic rounds floats differently from the
# Linux build, and the Vorbis encoder's output follows that rounding.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(SONBINDER_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${SONBINDER_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONBINDER_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SONBINDER_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${SONBINDER_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for the target")

set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# The Windows build is RelWithDebInfo, optimised as the Linux build is
# (-O2), and linked without symbols: the zip holds what a user runs.
set(CMAKE_EXE_LINKER_FLAGS_RELWITHDEBINFO_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELWITHDEBINFO_INIT "-s")

set(CMAKE_FIND_ROOT_PATH /usr/${SONBINDER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the cross-built tests under Wine; the caller provides the Wine
# prefix and a running wineserver (tools/test-windows.sh).
find_program(SONBINDER_WINE wine)
if(SONBINDER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SONBINDER_WINE})
endif()

# libogg, libvorbis and the maths set for the target (tools/build-deps.sh): only
# their pkg-config files, never the native ones.
set(SONBINDER_WIN_DEPS "" CACHE PATH "Prefix of libogg and libvorbis built for Windows")
if(SONBINDER_WIN_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${SONBINDER_WIN_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  list(APPEND CMAKE_FIND_ROOT_PATH ${SONBINDER_WIN_DEPS})
endif()
