# The fuzz build's compiler: clang++, whose libFuzzer and sanitizer runtimes the fuzz target
# links. Without it the configure says what to install instead of CMake's own "No
# CMAKE_CXX_COMPILER could be found".
find_program(MASKED_SPRITE_CLANGXX NAMES clang++)
if(NOT MASKED_SPRITE_CLANGXX)
  message(FATAL_ERROR "This build needs clang++ with libFuzzer: scripts/install-deps.sh fuzz "
                      "installs it (clang libclang-rt-dev llvm)")
endif()
set(CMAKE_CXX_COMPILER "${MASKED_SPRITE_CLANGXX}")
