# The real program's answers to its arguments, without a display: --help and --version answer
# on standard output with status 0, any other argument is named in one line with status 2, and
# none of them opens a window (or, with no display, would end with the display's error).
# Usage: cmake -DPROGRAM=<masked-sprite> -DVERSION=<the project's version> -P CommandLine.cmake
#        [-DWINE_PREFIX_FILE=<file naming a booted prefix>: the Windows program under wine]
cmake_minimum_required(VERSION 3.25)

set(launcher "")
if(WINE_PREFIX_FILE)
  file(STRINGS "${WINE_PREFIX_FILE}" prefix LIMIT_COUNT 1)
  set(launcher wine)
  set(ENV{WINEPREFIX} "${prefix}")
  set(ENV{WINEDEBUG} "-all")
  set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
endif()

set(failures "")
# Runs the program with the arguments after the three expectations; checks its status, and its
# standard output and standard error against regular expressions.
function(expect status out_regex err_regex)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${launcher} ${PROGRAM} ${ARGN}
                  RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err
                  TIMEOUT 20)
  if(NOT got_status STREQUAL "${status}" OR NOT got_out MATCHES "${out_regex}"
     OR NOT got_err MATCHES "${err_regex}")
    string(APPEND failures "masked-sprite ${ARGN}: status ${got_status} (expected ${status}), "
                           "stdout [${got_out}], stderr [${got_err}]\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

string(REPLACE "." "\\." version_regex "${VERSION}")
expect(0 "^Usage: masked-sprite \\[--help \\| --version\\]\n.*\n$" "^$" --help)
expect(0 "^Usage: masked-sprite " "^$" -h)
expect(0 "^masked-sprite ${version_regex}\n$" "^$" --version)
set(see "\\(see masked-sprite --help\\)\n$")
expect(2 "^$" "^masked-sprite: unknown argument '--bogus' ${see}" --bogus)
expect(2 "^$" "^masked-sprite: unknown argument 'photo\\.jpg' ${see}" photo.jpg)
expect(2 "^$" "^masked-sprite: unknown argument '--bogus' ${see}" --help --bogus)
# Without an argument the program looks for a display, finds none here and says so in one line
# (Wine has no display to give the Windows program either, and says so itself).
if(NOT launcher)
  expect(1 "^$" "^masked-sprite: [^\n]+\n$")
else()
  # The prefix's server goes with this test, so that the next test's programs get one on their
  # own display.
  execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
  execute_process(COMMAND wineserver -w OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the program answers its arguments")
