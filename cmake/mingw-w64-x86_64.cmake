# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 (POSIX thread
# model, for std::thread).
#
# The Tk program needs a Windows Tcl/Tk 8.6: pass its install prefix, as
# printed by scripts/build-tcltk-windows.sh, in TCLTK_WINDOWS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(TCLTK_WINDOWS_PREFIX "" CACHE PATH "Install prefix of Tcl/Tk 8.6 built for Windows x86-64")
# try_compile projects read this file again; hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TCLTK_WINDOWS_PREFIX)

# Libraries and headers come from the MinGW sysroot and, when given, the
# Tcl/Tk prefix, never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(TCLTK_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TCLTK_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables, so wine needs no MinGW runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(WINE_PROGRAM NAMES wine64 wine PATHS /usr/lib/wine)
if(WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
