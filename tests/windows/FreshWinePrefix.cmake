# Makes a fresh Wine prefix in a temporary folder for one run of the Wine tests (ACTION=create)
# and removes it afterwards (ACTION=remove); PATH_FILE tells the tests where it is. The prefix is
# at the Windows version WINDOWS_VERSION (winecfg's name, such as win10).
# Usage: cmake -DACTION=create|remove -DPATH_FILE=<file> [-DWINDOWS_VERSION=<version>]
#   -P FreshWinePrefix.cmake
cmake_minimum_required(VERSION 3.25)
set(wine_environment WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)

# wineserver keeps its socket and lock file in a folder of the temporary folder: Debian's Wine
# in wine-XXXXXX (named in the prefix's file "wineserver"), upstream's in .wine-<uid>, each in a
# server-<device>-<inode> of the prefix folder. The socket goes with the server, the lock file
# and the folders stay unless they are removed with the prefix.
function(remove_server_folder prefix temporary)
  if(EXISTS "${prefix}/wineserver")
    file(STRINGS "${prefix}/wineserver" name LIMIT_COUNT 1)
    # Wine makes it where TMPDIR says, as the prefix was made, or in /tmp.
    foreach(base IN ITEMS "${temporary}" /tmp)
      if(name MATCHES "^wine-[A-Za-z0-9]+$" AND IS_DIRECTORY "${base}/${name}")
        file(REMOVE_RECURSE "${base}/${name}")
      endif()
    endforeach()
    return()
  endif()
  execute_process(COMMAND stat -c "%d;%i" "${prefix}" OUTPUT_VARIABLE ids
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT ids MATCHES "^[0-9]+;[0-9]+$")
    return()
  endif()
  set(hex "")
  foreach(id IN LISTS ids)
    math(EXPR id "${id}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" id "${id}")
    list(APPEND hex "${id}")
  endforeach()
  list(JOIN hex "-" hex)
  file(REMOVE_RECURSE "/tmp/.wine-${uid}/server-${hex}")
endfunction()

# Ends the prefix's processes and removes it, with the file that names it.
function(remove_prefix)
  if(NOT EXISTS "${PATH_FILE}")
    return()
  endif()
  file(STRINGS "${PATH_FILE}" prefix LIMIT_COUNT 1)
  # Only a folder this script made is removed, whatever the file says.
  if(prefix MATCHES "/masked-sprite-wine-[a-z0-9]+$" AND IS_DIRECTORY "${prefix}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wine_environment}
                            wineserver -k OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wine_environment}
                            wineserver -w OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    get_filename_component(temporary "${prefix}" DIRECTORY)
    remove_server_folder("${prefix}" "${temporary}")
    file(REMOVE_RECURSE "${prefix}")
  endif()
  file(REMOVE "${PATH_FILE}")
endfunction()

if(ACTION STREQUAL "remove")
  remove_prefix()
elseif(ACTION STREQUAL "create")
  # A prefix left by an interrupted run goes first.
  remove_prefix()
  if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temporary "$ENV{TMPDIR}")
  else()
    set(temporary /tmp)
  endif()
  string(RANDOM LENGTH 12 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 suffix)
  set(prefix "${temporary}/masked-sprite-wine-${suffix}")
  file(MAKE_DIRECTORY "${prefix}")
  file(WRITE "${PATH_FILE}" "${prefix}\n")
  # Runs a Wine command in the new prefix, without a display (none of these needs one, and the
  # tests give each program its own), then waits until the server has written the prefix out
  # and ended, which the command returns before; a failure removes the prefix and stops.
  function(run_in_prefix timeout)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                            WINEPREFIX=${prefix} ${wine_environment} ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output
                    TIMEOUT ${timeout})
    if(NOT result EQUAL 0)
      remove_prefix()
      list(JOIN ARGN " " command)
      message(FATAL_ERROR "${command} failed (${result}):\n${output}")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wine_environment}
                            wineserver -w TIMEOUT 60)
  endfunction()
  run_in_prefix(240 wineboot --init)
  if(WINDOWS_VERSION)
    run_in_prefix(120 wine winecfg /v ${WINDOWS_VERSION})
  endif()
  message(STATUS "Wine prefix ${prefix}")
else()
  message(FATAL_ERROR "usage: cmake -DACTION=create|remove -DPATH_FILE=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
