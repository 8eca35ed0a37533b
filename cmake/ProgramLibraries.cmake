# The program's own libraries: SDL3 for the window on the desktop and Windows (the system's where
# it is 3.4 or later, else the static one scripts/build-deps.sh desktop builds into the cache) and
# TurboJPEG. The browser build has a backend of its own, without SDL.
if(NOT EMSCRIPTEN)
  find_package(SDL3 3.4 CONFIG QUIET)
  if(NOT SDL3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    include(${PROJECT_SOURCE_DIR}/cmake/toolchains/DepsPrefix.cmake)
    MaskedSpriteDepsDir(masked_sprite_sdl3_prefix desktop)
    list(APPEND CMAKE_PREFIX_PATH "${masked_sprite_sdl3_prefix}")
    find_package(SDL3 3.4 CONFIG QUIET)
    # One line that says what to do instead of CMake's page on package configuration files.
    if(NOT SDL3_FOUND)
      message(FATAL_ERROR "SDL 3.4 or later is not installed (apt install libsdl3-dev where the "
                          "release has 3.4). Where it has none or an older one (Debian 12 and "
                          "13), scripts/build-deps.sh desktop builds it into "
                          "${masked_sprite_sdl3_prefix}, where this configure then finds it.")
    endif()
  endif()
  find_package(SDL3 3.4 CONFIG REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# zlib compresses the PNG files the tools write (the icons, the tests' screenshots); those run
# on the build machine only.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(ZLIB REQUIRED)
endif()
