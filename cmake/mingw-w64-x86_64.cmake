# Cross-builds the Windows executable with Debian's mingw-w64 toolchain, in
# its posix threads model (std::thread needs it), against a static runtime
# so that prg2zarvo.exe is one file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRG2ZARVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PRG2ZARVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRG2ZARVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PRG2ZARVO_MINGW_TRIPLE}-windres)

# The target's libraries: mingw-w64's, and any given on the command line
# (those built for it from Debian's sources, see libgit2-mingw.sh).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${PRG2ZARVO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under Wine, in a prefix of the build's own, with no
# debugging chatter and without the .NET and browser add-ons it would offer
# to install.
find_program(PRG2ZARVO_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(PRG2ZARVO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= ${PRG2ZARVO_WINE})
endif()
