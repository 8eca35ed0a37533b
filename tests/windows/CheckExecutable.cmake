# Checks a Windows build of the program: it imports only DLLs that every Windows has (the C++
# runtime, SDL2 and TurboJPEG are linked in), runs in the GUI subsystem without a console, and
# carries the sprite icon and the project's version.
# Usage: cmake -DOBJDUMP=<objdump> -DWINDRES=<windres> -DVERSION=<x.y> -DEXE=<exe> -P CheckExecutable.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable IN ITEMS OBJDUMP WINDRES VERSION EXE)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "${EXE} does not exist: build it with cmake --workflow --preset windows")
endif()

# Windows' own DLLs that SDL2 and the MinGW-w64 runtime call; msvcrt.dll has been part of
# Windows itself since Windows 2000.
set(system_dlls advapi32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 setupapi shell32 user32
                version winmm)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} RESULT_VARIABLE result OUTPUT_VARIABLE headers
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${errors}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "found no imported DLL in ${EXE}; objdump said:\n${headers}")
endif()
set(foreign "")
foreach(line IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *([^ ]+) *$" "\\1" dll "${line}")
  string(TOLOWER "${dll}" name)
  string(REGEX REPLACE "\\.dll$" "" name "${name}")
  if(NOT name IN_LIST system_dlls)
    list(APPEND foreign "${dll}")
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "${EXE} imports DLLs that Windows does not have: ${foreign}")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+2[ \t]+\\(Windows GUI\\)")
  message(FATAL_ERROR "${EXE} is not a window program (the GUI subsystem)")
endif()

execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc RESULT_VARIABLE result
                OUTPUT_VARIABLE resources ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${EXE}: ${errors}")
endif()
# The group lists the icon's images: 16, 32, 48, 64 and 128 pixels.
string(REGEX MATCHALL "Element no [0-9]+" icon_images "${resources}")
list(LENGTH icon_images icon_count)
if(NOT resources MATCHES "Type: group icon" OR NOT icon_count EQUAL 5)
  message(FATAL_ERROR "${EXE} has no icon of five images (found ${icon_count})")
endif()
string(REPLACE "." ";" numbers "${VERSION}")
list(LENGTH numbers count)
while(count LESS 4)
  list(APPEND numbers 0)
  list(LENGTH numbers count)
endwhile()
list(JOIN numbers ", " version_commas)
if(NOT resources MATCHES "FILEVERSION ${version_commas}\n"
   OR NOT resources MATCHES "VALUE \"ProductVersion\", \"${VERSION}\"")
  message(FATAL_ERROR "${EXE} does not carry version ${VERSION}:\n${resources}")
endif()
message(STATUS "${EXE}: imports ${imports}; GUI subsystem; icon and version ${VERSION}")
