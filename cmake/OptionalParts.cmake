# The optional parts of the build (tests, benchmarks, the fuzz target), one call each.
#
# Each part is an option MASKED_SPRITE_<PART>, AUTO by default: built when what it needs is
# found, and otherwise skipped with one line naming what to install, so that a plain configure
# needs only the program's own libraries. ON insists on the part and stops the configure when
# it cannot be built; the presets use ON, so a preset never quietly runs fewer tests than it
# promises. OFF leaves it out, and nothing it needs is looked for.
#
#   masked_sprite_optional_part(<PART> <what, for people>
#     DOC <the option's description>
#     GROUP <the scripts/install-deps.sh group that installs it>
#     [FIND_PACKAGES <package>...]   find_package(<package> QUIET) each
#     [FIND_PROGRAMS <program>...]   find_program(MASKED_SPRITE_PROGRAM_<program>) each
#     [CHECK <function>]             called after the finds, to set variables NEEDS reads
#     NEEDS <need> <variable> <Debian package> ...)
#
# NEEDS names, for each thing the part needs, the words for people, the variable that is true
# when it was found and the Debian package that brings it. Sets MASKED_SPRITE_BUILD_<PART>,
# MASKED_SPRITE_REQUIRED_<PART> (ON when the part is insisted on) and adds the part to
# MASKED_SPRITE_PARTS_BUILT.

macro(masked_sprite_optional_part part what)
  cmake_parse_arguments(_part "" "DOC;GROUP;CHECK" "FIND_PACKAGES;FIND_PROGRAMS;NEEDS" ${ARGN})
  set(MASKED_SPRITE_${part} AUTO CACHE STRING "${_part_DOC} (AUTO, ON or OFF)")
  set_property(CACHE MASKED_SPRITE_${part} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${MASKED_SPRITE_${part}}" _part_choice)
  if(_part_choice MATCHES "^(ON|TRUE|YES|Y|1)$")
    set(_part_choice ON)
  elseif(_part_choice MATCHES "^(OFF|FALSE|NO|N|0)$")
    set(_part_choice OFF)
  elseif(NOT _part_choice STREQUAL "AUTO")
    message(FATAL_ERROR "MASKED_SPRITE_${part} is '${MASKED_SPRITE_${part}}'; use AUTO, ON or OFF")
  endif()

  set(MASKED_SPRITE_BUILD_${part} OFF)
  set(MASKED_SPRITE_REQUIRED_${part} OFF)
  if(_part_choice STREQUAL "ON")
    set(MASKED_SPRITE_REQUIRED_${part} ON)
  endif()
  if(NOT _part_choice STREQUAL "OFF")
    # A macro, so that what the finds define is there for the rest of the build.
    foreach(_part_package IN LISTS _part_FIND_PACKAGES)
      find_package(${_part_package} QUIET)
    endforeach()
    foreach(_part_program IN LISTS _part_FIND_PROGRAMS)
      find_program(MASKED_SPRITE_PROGRAM_${_part_program} ${_part_program})
    endforeach()
    if(_part_CHECK)
      cmake_language(CALL ${_part_CHECK})
    endif()
    _masked_sprite_decide(${part} "${what}" "${_part_choice}" "${_part_GROUP}" ${_part_NEEDS})
  endif()
endmacro()

# Sets MASKED_SPRITE_BUILD_<PART> in the caller from the NEEDS triples.
function(_masked_sprite_decide part what choice group)
  set(missing "")
  set(packages "")
  while(ARGN)
    list(POP_FRONT ARGN need variable package)
    if(NOT ${variable})
      list(APPEND missing "${need}")
      list(APPEND packages "${package}")
    endif()
  endwhile()
  if(NOT missing)
    set(MASKED_SPRITE_BUILD_${part} ON PARENT_SCOPE)
    set_property(GLOBAL APPEND PROPERTY MASKED_SPRITE_PARTS_BUILT "${what}")
    return()
  endif()
  list(REMOVE_DUPLICATES packages)
  list(POP_BACK missing last)
  list(JOIN missing ", " needs)
  if(needs)
    string(APPEND needs " and ")
  endif()
  string(APPEND needs "${last}")
  list(JOIN packages " " install)
  set(how "scripts/install-deps.sh ${group} (or apt install ${install})")
  if(choice STREQUAL "ON")
    message(FATAL_ERROR "MASKED_SPRITE_${part}=ON, but the ${what} cannot be built without "
                        "${needs}: ${how}")
  endif()
  message(STATUS "masked-sprite: ${what} skipped (need ${needs}: ${how})")
endfunction()

# One line saying what this build has.
function(masked_sprite_report_parts)
  get_property(parts GLOBAL PROPERTY MASKED_SPRITE_PARTS_BUILT)
  list(PREPEND parts "the program")
  list(JOIN parts ", " parts)
  message(STATUS "masked-sprite: building ${parts}")
endfunction()

# libFuzzer comes with clang only; a link test also finds a clang without its runtimes. Sets
# MASKED_SPRITE_CXX_IS_CLANG and MASKED_SPRITE_HAVE_LIBFUZZER.
function(masked_sprite_check_libfuzzer)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Another compiler is the one thing to say: its runtimes are not clang's to look for.
    set(MASKED_SPRITE_CXX_IS_CLANG OFF PARENT_SCOPE)
    set(MASKED_SPRITE_HAVE_LIBFUZZER ON PARENT_SCOPE)
    return()
  endif()
  set(MASKED_SPRITE_CXX_IS_CLANG ON PARENT_SCOPE)
  include(CheckCXXSourceCompiles)
  # A failed check is tried again on the next configure, after the runtimes are installed.
  if(NOT MASKED_SPRITE_HAVE_LIBFUZZER)
    unset(MASKED_SPRITE_HAVE_LIBFUZZER CACHE)
  endif()
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer,address,undefined)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer,address,undefined)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
  ]] MASKED_SPRITE_HAVE_LIBFUZZER)
  set(MASKED_SPRITE_HAVE_LIBFUZZER ${MASKED_SPRITE_HAVE_LIBFUZZER} PARENT_SCOPE)
endfunction()
