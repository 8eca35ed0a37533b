# Checks a Windows build of the program: it imports only DLLs that every Windows has (the C++
# runtime, SDL3 and TurboJPEG are linked in), runs in the GUI subsystem without a console, and
# carries the sprite icon in its square sizes, a manifest declaring per-monitor DPI awareness and
# the project's version.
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

# Windows' own DLLs that SDL3 and the MinGW-w64 runtime call; msvcrt.dll has been part of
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
# The group lists the icon's square images, 16 to 256 pixels; windres writes each entry's width
# and height as octal escapes, where 0 stands for 256.
set(expected_icon_sizes 16 20 24 32 40 48 64 96 128 256)
string(REGEX MATCHALL "\"\\\\[0-7][0-7][0-7]\\\\[0-7][0-7][0-7]\\\\000\\\\000\", 1, 32, [^\n]*Element no"
       icon_entries "${resources}")
set(icon_sizes "")
foreach(entry IN LISTS icon_entries)
  string(REGEX MATCH "^\"\\\\([0-7])([0-7])([0-7])\\\\([0-7])([0-7])([0-7])" ignored "${entry}")
  math(EXPR width "(${CMAKE_MATCH_1} * 64 + ${CMAKE_MATCH_2} * 8 + ${CMAKE_MATCH_3} + 255) % 256 + 1")
  math(EXPR height "(${CMAKE_MATCH_4} * 64 + ${CMAKE_MATCH_5} * 8 + ${CMAKE_MATCH_6} + 255) % 256 + 1")
  if(NOT width EQUAL height)
    message(FATAL_ERROR "${EXE} has an icon image of ${width} x ${height}, not square")
  endif()
  list(APPEND icon_sizes ${width})
endforeach()
if(NOT resources MATCHES "Type: group icon" OR NOT icon_sizes STREQUAL expected_icon_sizes)
  message(FATAL_ERROR "${EXE} has icon images of ${icon_sizes} pixels, not ${expected_icon_sizes}")
endif()
# The manifest declares per-monitor DPI awareness (version 2 first) and Windows 10 and 11 (the
# newest of the versions it names) as supported.
if(NOT resources MATCHES "1 24 /\\* RT_MANIFEST \\*/"
   OR NOT resources MATCHES "<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>"
   OR NOT resources MATCHES "<dpiAware[^>]*>true/pm</dpiAware>"
   OR NOT resources MATCHES "supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"")
  message(FATAL_ERROR "${EXE} has no manifest declaring per-monitor DPI awareness and Windows 10")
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
message(STATUS "${EXE}: imports ${imports}; GUI subsystem; icon of ${icon_sizes} pixels; "
               "DPI-aware manifest; version ${VERSION}")
