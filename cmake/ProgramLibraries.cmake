# The program's own libraries: SDL3 for the window on the desktop and Windows (the system's where
# it is 3.4 or later, else the static one scripts/build-deps.sh desktop builds into the cache) and
# TurboJPEG. The browser build has a backend of its own, without SDL.
if(NOT EMSCRIPTEN)
  find_package(SDL3 3.4 CONFIG QUIET)
  if(NOT SDL3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    if(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
      set(masked_sprite_cache "$ENV{XDG_CACHE_HOME}")
    else()
      set(masked_sprite_cache "$ENV{HOME}/.cache")
    endif()
    list(APPEND CMAKE_PREFIX_PATH "${masked_sprite_cache}/masked-sprite/deps/desktop")
  endif()
  find_package(SDL3 3.4 CONFIG REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
