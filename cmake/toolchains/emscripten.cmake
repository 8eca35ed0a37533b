# Cross-compiles for the browser with Debian's Emscripten, against the TurboJPEG that
# scripts/build-deps.sh web built.

# emcc is a Python program that runs acorn on node: it should run on Debian's python3, which it
# was packaged for (a python3 earlier on PATH, from pyenv say, costs a tenth of a second a call),
# and find acorn among Debian's node modules, where a node that is not Debian's does not look.
# The environment set here reaches emcc while CMake configures; for the build itself the
# launchers below set it again.
set(MASKED_SPRITE_EMCC_ENV EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs)
foreach(assignment IN LISTS MASKED_SPRITE_EMCC_ENV)
  string(REGEX MATCH "^([^=]*)=(.*)$" _ "${assignment}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()

find_program(MASKED_SPRITE_EMCC emcc REQUIRED)
# /usr/bin/emcc links into Emscripten's own directory, which holds its CMake files too.
file(REAL_PATH "${MASKED_SPRITE_EMCC}" emcc)
get_filename_component(emscripten_root "${emcc}" DIRECTORY)

# Checks that run a test program run it in node. Emscripten's own default adds a flag that
# newer node refuses, and node 18 and later fetch the .wasm as a URL, which fails for a file
# path; without fetch, the generated loader reads the file instead.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MASKED_SPRITE_NODE NAMES node nodejs REQUIRED)
  execute_process(COMMAND "${MASKED_SPRITE_NODE}" --no-experimental-fetch -e 0
                  RESULT_VARIABLE no_fetch_refused OUTPUT_QUIET ERROR_QUIET)
  if(no_fetch_refused)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${MASKED_SPRITE_NODE}")
  else()
    set(CMAKE_CROSSCOMPILING_EMULATOR "${MASKED_SPRITE_NODE};--no-experimental-fetch")
  endif()
endif()

# Every check of a configure reads this file again, and Emscripten's own file then asks emcc
# for its version twice; asked once, the answers travel with the checks.
if(NOT MASKED_SPRITE_EMSCRIPTEN_VERSION)
  execute_process(COMMAND "${MASKED_SPRITE_EMCC}" -v ERROR_VARIABLE version OUTPUT_QUIET)
  string(REGEX MATCH "clang version ([0-9.]+)" _ "${version}")
  set(MASKED_SPRITE_EMCC_CLANG_VERSION "${CMAKE_MATCH_1}")
  string(REGEX MATCH "emcc \\(.*\\) ([0-9.]+)" _ "${version}")
  set(MASKED_SPRITE_EMSCRIPTEN_VERSION "${CMAKE_MATCH_1}")
endif()
if(MASKED_SPRITE_EMSCRIPTEN_VERSION AND MASKED_SPRITE_EMCC_CLANG_VERSION)
  set(CMAKE_C_COMPILER_VERSION "${MASKED_SPRITE_EMCC_CLANG_VERSION}")
  set(CMAKE_CXX_COMPILER_VERSION "${MASKED_SPRITE_EMCC_CLANG_VERSION}")
  set(EMSCRIPTEN_VERSION "${MASKED_SPRITE_EMSCRIPTEN_VERSION}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MASKED_SPRITE_EMSCRIPTEN_VERSION
     MASKED_SPRITE_EMCC_CLANG_VERSION CMAKE_CROSSCOMPILING_EMULATOR)

include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

set(launcher "${CMAKE_COMMAND};-E;env;${MASKED_SPRITE_EMCC_ENV}")
foreach(language C CXX)
  set(CMAKE_${language}_COMPILER_LAUNCHER "${launcher}")
  set(CMAKE_${language}_LINKER_LAUNCHER "${launcher}")
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/DepsPrefix.cmake)
MaskedSpriteDepsPrefix(web)
# First, before Emscripten's sysroot, so that the prefix's TurboJPEG is the one found.
if(MASKED_SPRITE_DEPS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${MASKED_SPRITE_DEPS_PREFIX}")
  # pkg-config finds the prefix's libraries through CMAKE_PREFIX_PATH, which FindPkgConfig adds
  # to its search path when it runs: Debian 13's Emscripten platform file sets
  # PKG_CONFIG_LIBDIR again to its own sysroot when CMake reads it after this file, so the
  # PKG_CONFIG_LIBDIR set above does not last there.
  list(PREPEND CMAKE_PREFIX_PATH "${MASKED_SPRITE_DEPS_PREFIX}")
endif()
