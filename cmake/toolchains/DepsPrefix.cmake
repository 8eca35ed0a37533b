# Finds where scripts/build-deps.sh installed a target's libraries (SDL3, TurboJPEG), for the toolchains.
#
# The script keeps one prefix per target and version under the user's cache and points
# <cache>/masked-sprite/deps/<target> at the current one. -DMASKED_SPRITE_DEPS_PREFIX=<dir> or the
# environment variable of that name chooses another. The script's own builds of the two libraries
# set MASKED_SPRITE_BUILDING_DEPS, as they need no prefix yet. The arguments after the target are
# files the prefix must hold, relative to it (TurboJPEG's pkg-config file when none are named).
# The folder under the user's cache where scripts/build-deps.sh puts `target`'s libraries, in `out`.
function(MaskedSpriteDepsDir out target)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(${out} "$ENV{XDG_CACHE_HOME}/masked-sprite/deps/${target}" PARENT_SCOPE)
  else()
    set(${out} "$ENV{HOME}/.cache/masked-sprite/deps/${target}" PARENT_SCOPE)
  endif()
endfunction()

function(MaskedSpriteDepsPrefix target)
  # pkg-config must see the target's libraries only, never the build machine's.
  set(ENV{PKG_CONFIG_PATH} "")
  if(DEFINED ENV{MASKED_SPRITE_BUILDING_DEPS})
    set(ENV{PKG_CONFIG_LIBDIR} "/nonexistent")
    set(MASKED_SPRITE_DEPS_PREFIX "" PARENT_SCOPE)
    return()
  endif()
  if(MASKED_SPRITE_DEPS_PREFIX)
    set(prefix "${MASKED_SPRITE_DEPS_PREFIX}")
  elseif(DEFINED ENV{MASKED_SPRITE_DEPS_PREFIX})
    set(prefix "$ENV{MASKED_SPRITE_DEPS_PREFIX}")
  else()
    MaskedSpriteDepsDir(prefix ${target})
  endif()
  set(required ${ARGN})
  if(NOT required)
    set(required lib/pkgconfig/libturbojpeg.pc)
  endif()
  foreach(file IN LISTS required)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "The libraries for ${target} are not built yet (no ${file} in ${prefix}): "
                          "run scripts/build-deps.sh ${target}")
    endif()
  endforeach()
  # The libraries' own files name the versioned directory, not the link to it, so the search
  # roots must name it too.
  file(REAL_PATH "${prefix}" prefix)
  set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig")
  set(MASKED_SPRITE_DEPS_PREFIX "${prefix}" PARENT_SCOPE)
endfunction()

# Checks in try_compile read the toolchain again and must find the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MASKED_SPRITE_DEPS_PREFIX)
