# Checks that a plain configure on a system without SDL 3 stops with the program's own message,
# which names scripts/build-deps.sh desktop and the cached prefix the configure then looks in,
# instead of CMake's page on package configuration files. The system's SDL 3, where it has one,
# is hidden by rooting every package search in an empty folder.
# Usage: cmake -DSOURCE_DIR=<the source tree> -DWORK_DIR=<a scratch folder> -P ConfigureWithoutSdl3.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/cache" "${WORK_DIR}/empty-root")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_CACHE_HOME=${WORK_DIR}/cache
          ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
          -DCMAKE_FIND_ROOT_PATH=${WORK_DIR}/empty-root -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
file(REMOVE_RECURSE "${WORK_DIR}")
# CMake wraps the message's lines; the words are what counts.
string(REGEX REPLACE "[ \n]+" " " said "${err}")
set(prefix "${WORK_DIR}/cache/masked-sprite/deps/desktop")
if(status EQUAL 0)
  message(FATAL_ERROR "the configure went through without SDL 3:\n${out}")
endif()
foreach(expected IN ITEMS "scripts/build-deps.sh desktop" "${prefix}" "libsdl3-dev")
  string(FIND "${said}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the configure's error does not name ${expected}:\n${err}")
  endif()
endforeach()
string(FIND "${said}" "package configuration file" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "CMake's own words came too:\n${err}")
endif()
message(STATUS "without SDL 3 the configure says: ${said}")
