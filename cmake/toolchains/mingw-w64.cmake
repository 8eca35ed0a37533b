# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, against the SDL3 and TurboJPEG that
# scripts/build-deps.sh windows built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 thread model needs no winpthread DLL; the program runs on one thread and SDL uses
# Windows threads itself, so nothing here needs the posix model.
set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# The runtime goes into the executable, so that it needs only the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

include(${CMAKE_CURRENT_LIST_DIR}/DepsPrefix.cmake)
MaskedSpriteDepsPrefix(windows lib/cmake/SDL3/SDL3Config.cmake lib/pkgconfig/libturbojpeg.pc)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${MASKED_SPRITE_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
