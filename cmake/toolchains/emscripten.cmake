# Cross-compiles for the browser with Debian's Emscripten, against the SDL2 and TurboJPEG that
# scripts/build-deps.sh web built.

# emcc runs acorn from Debian's node modules; a node that is not Debian's does not look there.
set(MASKED_SPRITE_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} "${MASKED_SPRITE_NODE_PATH}")

find_program(MASKED_SPRITE_EMCC emcc REQUIRED)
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

include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# The environment above reaches emcc only while CMake configures; the builds link through
# `cmake -E env` so that emcc finds acorn then too.
set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${MASKED_SPRITE_NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_C_LINKER_LAUNCHER}")

include(${CMAKE_CURRENT_LIST_DIR}/DepsPrefix.cmake)
MaskedSpriteDepsPrefix(web)
if(MASKED_SPRITE_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${MASKED_SPRITE_DEPS_PREFIX}")
endif()
