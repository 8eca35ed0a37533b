# Checks the Windows zip: one folder with the program, its README, its licence and the
# libraries' licences, nothing of the Linux desktop's, and a program that passes
# CheckExecutable.cmake itself.
# Usage: cmake -DZIP=<zip or glob> -DWORK_DIR=<dir> -DCHECK_SCRIPT=<CheckExecutable.cmake>
#        -DOBJDUMP=... -DWINDRES=... -DVERSION=<x.y> -P CheckZip.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB zips "${ZIP}")
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one zip at ${ZIP}, found ${count}: ${zips} "
                      "(cmake --workflow --preset windows makes it)")
endif()
set(folder masked-sprite-${VERSION}-windows-x86_64)
set(expected
    ${folder}/LICENSE.txt
    ${folder}/README.txt
    ${folder}/licenses/SDL3.txt
    ${folder}/licenses/libjpeg-turbo-ijg.txt
    ${folder}/licenses/libjpeg-turbo.md
    ${folder}/masked-sprite.exe)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zips} WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zips}: ${errors}")
endif()
file(GLOB_RECURSE files RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
  list(JOIN files "\n  " got)
  list(JOIN expected "\n  " want)
  message(FATAL_ERROR "${zips} holds\n  ${got}\nand should hold\n  ${want}")
endif()
# file(READ) drops carriage returns unless it reads the bytes as hex.
file(READ "${WORK_DIR}/${folder}/README.txt" readme)
file(READ "${WORK_DIR}/${folder}/README.txt" readme_bytes HEX)
if(NOT readme_bytes MATCHES "0d0a" OR NOT readme MATCHES "masked-sprite ${VERSION} for Windows")
  message(FATAL_ERROR "the zip's README.txt lacks Windows line ends or the version ${VERSION}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DWINDRES=${WINDRES}
                        -DVERSION=${VERSION} -DEXE=${WORK_DIR}/${folder}/masked-sprite.exe
                        -P ${CHECK_SCRIPT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the zip's masked-sprite.exe fails the checks above")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
