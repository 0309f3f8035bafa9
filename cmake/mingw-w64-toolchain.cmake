# Cross-build for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-posix). The programs and tests link statically, so a
# bare Windows (or a fresh Wine prefix) runs them without any DLL beside them;
# CTest runs the test programs under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPT_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: the win32 one lacks std::thread and std::mutex,
# which GoogleTest uses.
set(CMAKE_C_COMPILER ${SPT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SPT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SPT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(SPT_WINE wine)
find_program(SPT_BASH bash)
if(SPT_WINE AND SPT_BASH)
  # Through a wrapper that tries a run again only when wine failed to start
  # the program (status 1 before any output), never when the program ran.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPT_BASH} ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${SPT_WINE})
elseif(SPT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPT_WINE})
endif()
